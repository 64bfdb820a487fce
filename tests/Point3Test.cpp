#include <gtest/gtest.h>

#include <cmath>

#include "geometry/Point3.h"
#include "geometry/Trig.h"
#include "raster/Line.h"
#include "raster/Line3D.h"

namespace {

// A pixel at the pivot's depth is about 1.4e-3 units. The tables' deviations (up to
// ~1.5e-11) on radii of 0.1 or less, and the stores, stay well inside this.
constexpr Ext kClose = 1e-12L;

class Point3Test : public ::testing::Test {
 protected:
  void SetUp() override { BuildTrigTables(); }
};

Point3 At(Ext x, Ext y, Ext z) {
  return {x, y, z};
}

void ExpectNear(const Point3& p, Ext x, Ext y, Ext z) {
  EXPECT_NEAR(Ext(p.x), x, kClose);
  EXPECT_NEAR(Ext(p.y), y, kClose);
  EXPECT_NEAR(Ext(p.z), z, kClose);
}

void ExpectSame(const Point3& a, const Point3& b) {
  EXPECT_EQ(Ext(a.x), Ext(b.x));
  EXPECT_EQ(Ext(a.y), Ext(b.y));
  EXPECT_EQ(Ext(a.z), Ext(b.z));
}

// The next stored real above a positive value: one unit in its 40th significant bit.
Real NextAbove(Real value) {
  int exponent = 0;
  std::frexp(Ext(value), &exponent);
  return Ext(value) + std::ldexp(Ext(1), exponent - 40);
}

TEST_F(Point3Test, NearAndBehindTheViewerProjectOntoTheCentre) {
  for (Real z : {Real(0.005L), Real(0), Real(-0.3L), Real(-5), NearZ}) {
    const Point3 p{0.3L, -0.2L, z};
    EXPECT_EQ(ProjectX(p), 160) << Ext(z);
    EXPECT_EQ(ProjectY(p), 100) << Ext(z);
  }
  // The edge belongs to the centre; the next stored depth above it is projected.
  const Point3 beyond{0.001L, 0.001L, NextAbove(NearZ)};
  EXPECT_EQ(ProjectX(beyond), 171);
  EXPECT_EQ(ProjectY(beyond), 111);
  Point3 stored;
  SetPoint3(0.001L, 0.001L, 0.01L, stored);
  EXPECT_EQ(ProjectX(stored), 160);
  EXPECT_EQ(ProjectY(stored), 100);
}

TEST_F(Point3Test, ProjectionDividesByDepthAndRounds) {
  EXPECT_EQ(ProjectX(At(0.5L, 0, 0.15L)), 527);  // 526.67, off the surface and kept
  EXPECT_EQ(ProjectY(At(0, -0.1L, 0.25L)), 56);
  EXPECT_EQ(ProjectY(At(0, 2, 0.5L)), 540);
  EXPECT_EQ(ProjectX(At(-1, 0, 0.1L)), -940);
  // Exact halves go to the even column: 0.125 * 110 / 2.5 = 5.5.
  EXPECT_EQ(ProjectX(At(0.125L, 0, 2.5L)), 166);
  EXPECT_EQ(ProjectX(At(-0.125L, 0, 2.5L)), 154);
  EXPECT_EQ(ProjectY(At(0, 0.125L, 2.5L)), 106);
  for (Ext z : {0.02L, 0.15L, 1.0L, 22.69L}) {
    EXPECT_EQ(ProjectX(At(0, 0.07L, z)), 160);
    EXPECT_EQ(ProjectY(At(-0.07L, 0, z)), 100);
  }
}

TEST_F(Point3Test, WholeTurnsActAsNoTurn) {
  const Point3 start = At(0.031L, -0.047L, 0.19L);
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
    Point3 a = At(0.02L, 0.05L, 0.11L), b = a;
    RotateX(a, c.angle), RotateX(b, c.same);
    RotateY(a, c.angle), RotateY(b, c.same);
    RotateZ(a, c.angle), RotateZ(b, c.same);
    ExpectSame(a, b);
  }
}

TEST_F(Point3Test, QuarterTurnsGoTheScreensWay) {
  Point3 p = At(0.04L, 0, 0.3L);
  RotateZ(p, 90);  // right of the axis moves down
  ExpectNear(p, 0, 0.04L, 0.3L);

  p = At(0, 0.05L, PivotDepth);
  RotateX(p, 90);  // below the pivot moves away
  ExpectNear(p, 0, 0, 0.2L);

  p = At(0, 0, 0.1L);
  RotateY(p, 90);  // in front of the pivot moves left
  ExpectNear(p, -0.05L, 0, PivotDepth);

  p = At(0.03L, 0.02L, 0.17L);
  RotateX(p, 90);  // x is untouched, y takes -(z - pivot), z takes y
  EXPECT_EQ(Ext(p.x), Ext(Real(0.03L)));
  ExpectNear(p, 0.03L, -0.02L, 0.17L);
}

TEST_F(Point3Test, RotationsKeepDistances) {
  const Point3 points[] = {At(0.05L, 0, 0.15L), At(-0.03L, 0.07L, 0.2L), At(0.1L, -0.02L, 0.04L)};
  auto pivot = [](const Point3& p) {
    return std::hypot(std::hypot(Ext(p.x), Ext(p.y)), Ext(p.z) - PivotDepth);
  };
  auto axis = [](const Point3& p) { return std::hypot(Ext(p.x), Ext(p.y)); };
  for (const Point3& start : points) {
    for (std::int16_t angle : {1, 17, 89, 90, 135, 181, 270, 359, 1134}) {
      Point3 p = start;
      RotateX(p, angle);
      EXPECT_NEAR(pivot(p), pivot(start), kClose);
      EXPECT_EQ(Ext(p.x), Ext(start.x));
      p = start;
      RotateY(p, angle);
      EXPECT_NEAR(pivot(p), pivot(start), kClose);
      EXPECT_EQ(Ext(p.y), Ext(start.y));
      p = start;
      RotateZ(p, angle);
      EXPECT_NEAR(axis(p), axis(start), kClose);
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
  const Real y = 0.03L;

  const Real turnedX = y * s + d * c;
  const Real expectedX = turnedX + PivotDepth;
  ASSERT_NE(Ext(expectedX), Ext(Real(y * s + d * c + PivotDepth)));
  Point3 p = At(0, 0.03L, PivotDepth);
  RotateX(p, 10);
  EXPECT_EQ(Ext(p.z), Ext(expectedX));

  const Real turnedY = d * c - y * s;
  const Real expectedY = turnedY + PivotDepth;
  ASSERT_NE(Ext(expectedY), Ext(Real(d * c - y * s + PivotDepth)));
  p = At(0.03L, 0, PivotDepth);
  RotateY(p, 10);
  EXPECT_EQ(Ext(p.z), Ext(expectedY));
}

TEST_F(Point3Test, SpherePointsLieOnTheirSphere) {
  for (std::int16_t lon = 0; lon <= 19; ++lon) {
    Point3 p;
    SpherePoint(p, lon, 0, 0, 0, 0);
    ExpectNear(p, 0, 0.02L, PivotDepth);
  }
  Point3 p;
  SpherePoint(p, 0, 5, 0, 0, 40);
  ExpectNear(p, 0, 0, 0.25L);
  SpherePoint(p, 3, 2, 0, 0, 40);  // alpha = 36, beta = 54
  const Ext r = 0.1L, sa = SinTab[36], ca = CosTab[36];
  ExpectNear(p, r * sa * Ext(SinTab[54]), r * ca, PivotDepth + r * sa * Ext(CosTab[54]));
  for (std::int16_t spin : {0, 37, 214, 1134}) {
    SpherePoint(p, 7, 3, 2 * spin, spin, 58);
    EXPECT_NEAR(std::hypot(std::hypot(Ext(p.x), Ext(p.y)), Ext(p.z) - PivotDepth),
                58 / 500.0L + 0.02L, kClose);
  }
}

TEST_F(Point3Test, LineAtTheViewerIsTheCentrePixel) {
  Surface surface{};
  DrawLine3D(At(0.3L, 0.2L, 0.01L), At(-0.4L, 0.1L, -2), 9, surface);
  for (int i = 0; i < kSurfaceBytes; ++i) {
    EXPECT_EQ(surface.Pixels[i], i == 320 * 100 + 160 ? 9 : 0) << "pixel " << i;
  }
}

TEST_F(Point3Test, LineJoinsTheProjections) {
  const Point3 a = At(-0.02L, 0.03L, 0.15L), b = At(0.5L, -0.01L, 0.6L);
  Surface drawn{}, expected{};
  DrawLine3D(a, b, 17, drawn);
  DrawLine(ProjectX(a), ProjectY(a), ProjectX(b), ProjectY(b), 17, expected);
  EXPECT_EQ(drawn.Pixels, expected.Pixels);
  EXPECT_NE(drawn.Pixels, Surface{}.Pixels);
}

}  // namespace
