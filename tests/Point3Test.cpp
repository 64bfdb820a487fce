#include <gtest/gtest.h>

#include <cmath>

#include "ExtMath.h"
#include "geometry/Point3.h"
#include "geometry/Trig.h"
#include "raster/Line.h"
#include "raster/Line3D.h"

namespace {

// A pixel at the pivot's depth is about 1.4e-3 units. The tables' deviations (up to
// ~1.5e-11) on radii of 0.1 or less, and the stores, stay well inside this.
constexpr Ext kClose = 1e-12_x87;

class Point3Test : public ::testing::Test {
 protected:
  void SetUp() override { BuildTrigTables(); }
};

Point3 At(Ext x, Ext y, Ext z) {
  return {x, y, z};
}

void ExpectNear(const Point3& p, Ext x, Ext y, Ext z) {
  EXPECT_NEAR(D(Ext(p.x)), D(x), D(kClose));
  EXPECT_NEAR(D(Ext(p.y)), D(y), D(kClose));
  EXPECT_NEAR(D(Ext(p.z)), D(z), D(kClose));
}

void ExpectSame(const Point3& a, const Point3& b) {
  EXPECT_EQ(Ext(a.x), Ext(b.x));
  EXPECT_EQ(Ext(a.y), Ext(b.y));
  EXPECT_EQ(Ext(a.z), Ext(b.z));
}

TEST_F(Point3Test, NearAndBehindTheViewerProjectOntoTheCentre) {
  for (Real z : {Real(0.005_x87), Real(0), Real(-0.3_x87), Real(-5), NearZ}) {
    const Point3 p{0.3_x87, -0.2_x87, z};
    EXPECT_EQ(ProjectX(p), 160) << Ext(z);
    EXPECT_EQ(ProjectY(p), 100) << Ext(z);
  }
  // The edge belongs to the centre; the next stored depth above it is projected.
  const Point3 beyond{0.001_x87, 0.001_x87, NextAbove(NearZ)};
  EXPECT_EQ(ProjectX(beyond), 171);
  EXPECT_EQ(ProjectY(beyond), 111);
  Point3 stored;
  SetPoint3(0.001_x87, 0.001_x87, 0.01_x87, stored);
  EXPECT_EQ(ProjectX(stored), 160);
  EXPECT_EQ(ProjectY(stored), 100);
}

TEST_F(Point3Test, ProjectionDividesByDepthAndRounds) {
  EXPECT_EQ(ProjectX(At(0.5_x87, 0, 0.15_x87)), 527);  // 526.67, off the surface and kept
  EXPECT_EQ(ProjectY(At(0, -0.1_x87, 0.25_x87)), 56);
  EXPECT_EQ(ProjectY(At(0, 2, 0.5_x87)), 540);
  EXPECT_EQ(ProjectX(At(-1, 0, 0.1_x87)), -940);
  // Exact halves go to the even column: 0.125 * 110 / 2.5 = 5.5.
  EXPECT_EQ(ProjectX(At(0.125_x87, 0, 2.5_x87)), 166);
  EXPECT_EQ(ProjectX(At(-0.125_x87, 0, 2.5_x87)), 154);
  EXPECT_EQ(ProjectY(At(0, 0.125_x87, 2.5_x87)), 106);
  for (Ext z : {0.02_x87, 0.15_x87, 1.0_x87, 22.69_x87}) {
    EXPECT_EQ(ProjectX(At(0, 0.07_x87, z)), 160);
    EXPECT_EQ(ProjectY(At(-0.07_x87, 0, z)), 100);
  }
}

TEST_F(Point3Test, WholeTurnsActAsNoTurn) {
  const Point3 start = At(0.031_x87, -0.047_x87, 0.19_x87);
  for (std::int16_t angle : {0, 360, 1440, -360}) {
    Point3 p = start;
    RotateZ(p, angle);
    ExpectSame(p, start);  // CosTab[0] and SinTab[0] are exact
    Point3 q = start;
    RotateX(q, angle);
    RotateY(q, angle);
    ExpectNear(q, Ext(start.x), Ext(start.y), Ext(start.z));
  }
}

TEST_F(Point3Test, AnglesReduceByTheSharedRule) {
  struct Case {
    std::int16_t angle, same;
  };
  for (Case c : {Case{1134, 54}, Case{725, 5}, Case{-30, 30}, Case{-365, 5}}) {
    Point3 a = At(0.02_x87, 0.05_x87, 0.11_x87), b = a;
    RotateX(a, c.angle), RotateX(b, c.same);
    RotateY(a, c.angle), RotateY(b, c.same);
    RotateZ(a, c.angle), RotateZ(b, c.same);
    ExpectSame(a, b);
  }
}

TEST_F(Point3Test, QuarterTurnsGoTheScreensWay) {
  Point3 p = At(0.04_x87, 0, 0.3_x87);
  RotateZ(p, 90);  // right of the axis moves down
  ExpectNear(p, 0, 0.04_x87, 0.3_x87);

  p = At(0, 0.05_x87, PivotDepth);
  RotateX(p, 90);  // below the pivot moves away
  ExpectNear(p, 0, 0, 0.2_x87);

  p = At(0, 0, 0.1_x87);
  RotateY(p, 90);  // in front of the pivot moves left
  ExpectNear(p, -0.05_x87, 0, PivotDepth);

  p = At(0.03_x87, 0.02_x87, 0.17_x87);
  RotateX(p, 90);  // x is untouched, y takes -(z - pivot), z takes y
  EXPECT_EQ(Ext(p.x), Ext(Real(0.03_x87)));
  ExpectNear(p, 0.03_x87, -0.02_x87, 0.17_x87);
}

TEST_F(Point3Test, RotationsKeepDistances) {
  const Point3 points[] = {At(0.05_x87, 0, 0.15_x87), At(-0.03_x87, 0.07_x87, 0.2_x87),
                           At(0.1_x87, -0.02_x87, 0.04_x87)};
  auto pivot = [](const Point3& p) {
    return Hypot(Hypot(Ext(p.x), Ext(p.y)), Ext(p.z) - PivotDepth);
  };
  auto axis = [](const Point3& p) { return Hypot(Ext(p.x), Ext(p.y)); };
  for (const Point3& start : points) {
    for (std::int16_t angle : {1, 17, 89, 90, 135, 181, 270, 359, 1134}) {
      Point3 p = start;
      RotateX(p, angle);
      EXPECT_NEAR(D(pivot(p)), D(pivot(start)), D(kClose));
      EXPECT_EQ(Ext(p.x), Ext(start.x));
      p = start;
      RotateY(p, angle);
      EXPECT_NEAR(D(pivot(p)), D(pivot(start)), D(kClose));
      EXPECT_EQ(Ext(p.y), Ext(start.y));
      p = start;
      RotateZ(p, angle);
      EXPECT_NEAR(D(axis(p)), D(axis(start)), D(kClose));
      EXPECT_EQ(Ext(p.z), Ext(start.z));
    }
  }
  Point3 p = At(0, 0, PivotDepth);
  RotateX(p, 33), RotateY(p, 77), RotateZ(p, 200);
  ExpectNear(p, 0, 0, PivotDepth);
}

TEST_F(Point3Test, DepthIsStoredBeforeThePivotIsAddedBack) {
  // At 10 degrees a point 0.03 off the pivot lands on a different stored depth when the
  // turned offset and the pivot are summed in one store.
  const Ext c = CosTab[10], s = SinTab[10];
  const Real d = Real(PivotDepth) - PivotDepth;
  const Real y = 0.03_x87;

  const Real turnedX = y * s + d * c;
  const Real expectedX = turnedX + PivotDepth;
  ASSERT_NE(Ext(expectedX), Ext(Real(y * s + d * c + PivotDepth)));
  Point3 p = At(0, 0.03_x87, PivotDepth);
  RotateX(p, 10);
  EXPECT_EQ(Ext(p.z), Ext(expectedX));

  const Real turnedY = d * c - y * s;
  const Real expectedY = turnedY + PivotDepth;
  ASSERT_NE(Ext(expectedY), Ext(Real(d * c - y * s + PivotDepth)));
  p = At(0.03_x87, 0, PivotDepth);
  RotateY(p, 10);
  EXPECT_EQ(Ext(p.z), Ext(expectedY));
}

TEST_F(Point3Test, SpherePointsLieOnTheirSphere) {
  for (std::int16_t lon = 0; lon <= 19; ++lon) {
    Point3 p;
    SpherePoint(p, lon, 0, 0, 0, 0);
    ExpectNear(p, 0, 0.02_x87, PivotDepth);
  }
  Point3 p;
  SpherePoint(p, 0, 5, 0, 0, 40);
  ExpectNear(p, 0, 0, 0.25_x87);
  SpherePoint(p, 3, 2, 0, 0, 40);  // alpha = 36, beta = 54
  const Ext r = 0.1_x87, sa = SinTab[36], ca = CosTab[36];
  ExpectNear(p, r * sa * Ext(SinTab[54]), r * ca, PivotDepth + r * sa * Ext(CosTab[54]));
  for (std::int16_t spin : {0, 37, 214, 1134}) {
    SpherePoint(p, 7, 3, 2 * spin, spin, 58);
    EXPECT_NEAR(D(Hypot(Hypot(Ext(p.x), Ext(p.y)), Ext(p.z) - PivotDepth)),
                D(58 / 500.0_x87 + 0.02_x87), D(kClose));
  }
}

TEST_F(Point3Test, LineAtTheViewerIsTheCentrePixel) {
  Surface surface{};
  DrawLine3D(At(0.3_x87, 0.2_x87, 0.01_x87), At(-0.4_x87, 0.1_x87, -2), 9, surface);
  for (int i = 0; i < kSurfaceBytes; ++i) {
    EXPECT_EQ(surface.Pixels[i], i == 320 * 100 + 160 ? 9 : 0) << "pixel " << i;
  }
}

TEST_F(Point3Test, LineJoinsTheProjections) {
  const Point3 a = At(-0.02_x87, 0.03_x87, 0.15_x87), b = At(0.5_x87, -0.01_x87, 0.6_x87);
  Surface drawn{}, expected{};
  DrawLine3D(a, b, 17, drawn);
  DrawLine(ProjectX(a), ProjectY(a), ProjectX(b), ProjectY(b), 17, expected);
  EXPECT_EQ(drawn.Pixels, expected.Pixels);
  EXPECT_NE(drawn.Pixels, Surface{}.Pixels);
}

}  // namespace
