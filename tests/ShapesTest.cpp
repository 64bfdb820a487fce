#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "geometry/Shapes.h"
#include "geometry/Trig.h"

namespace {

// A pixel at the pivot's depth is about 1.4e-3 units. The tables' deviations (up to
// ~1.5e-11) on radii of 0.1 or less, and the stores, stay well inside this.
constexpr Ext kClose = 1e-12L;

class ShapesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    BuildTrigTables();
    // Distinct marks in every entry, so that any write shows.
    for (int i = 0; i < kShapePoints; ++i) {
      shapes.ShapeNow[i] = {i, 1, 2};
      shapes.ShapeFrom[i] = {i, 3, 4};
      shapes.ShapeTo[i] = {i, 5, 6};
    }
    marked = shapes;
  }

  // Entry e as the demo numbers it, from 1.
  const Point3& Entry(int e) const { return shapes.ShapeNow[e - 1]; }

  static bool Same(const Shape& a, const Shape& b) {
    for (int i = 0; i < kShapePoints; ++i) {
      if (Ext(a[i].x) != Ext(b[i].x) || Ext(a[i].y) != Ext(b[i].y) || Ext(a[i].z) != Ext(b[i].z)) {
        return false;
      }
    }
    return true;
  }

  ShapeSet shapes;
  ShapeSet marked;
};

TEST_F(ShapesTest, OtherShapesAndTargetsWriteNothing) {
  struct Call {
    std::int16_t shape;
    std::uint8_t target;
  };
  for (Call c : {Call{12, 1}, Call{13, 2}, Call{-1, 0}, Call{3, 5}, Call{0, 3}, Call{11, 255}}) {
    MakeShape(c.shape, c.target, shapes);
    EXPECT_TRUE(Same(shapes.ShapeNow, marked.ShapeNow)) << c.shape << " " << int(c.target);
    EXPECT_TRUE(Same(shapes.ShapeFrom, marked.ShapeFrom)) << c.shape << " " << int(c.target);
    EXPECT_TRUE(Same(shapes.ShapeTo, marked.ShapeTo)) << c.shape << " " << int(c.target);
  }
}

TEST_F(ShapesTest, EachTargetIsItsOwnArray) {
  MakeShape(1, 1, shapes);
  EXPECT_TRUE(Same(shapes.ShapeNow, marked.ShapeNow));
  EXPECT_FALSE(Same(shapes.ShapeFrom, marked.ShapeFrom));
  EXPECT_TRUE(Same(shapes.ShapeTo, marked.ShapeTo));
  MakeShape(1, 2, shapes);
  EXPECT_TRUE(Same(shapes.ShapeFrom, shapes.ShapeTo));
  EXPECT_TRUE(Same(shapes.ShapeNow, marked.ShapeNow));
}

TEST_F(ShapesTest, EveryShapeFillsAllEntriesNearThePivot) {
  for (std::int16_t shape = 0; shape <= 11; ++shape) {
    SetUp();
    MakeShape(shape, 0, shapes);
    for (int e = 1; e <= kShapePoints; ++e) {
      const Point3& p = Entry(e);
      const Ext reach = std::hypot(std::hypot(Ext(p.x), Ext(p.y)), Ext(p.z) - PivotDepth);
      EXPECT_LT(reach, 0.095L) << "shape " << shape << " entry " << e;
    }
  }
}

TEST_F(ShapesTest, CollapsedPointIsEveryEntry) {
  MakeShape(0, 0, shapes);
  for (int e = 1; e <= kShapePoints; ++e) {
    EXPECT_EQ(Ext(Entry(e).x), Ext(Real(0.05L))) << e;
    EXPECT_EQ(Ext(Entry(e).y), 0) << e;
    EXPECT_EQ(Ext(Entry(e).z), Ext(Real(PivotDepth))) << e;
  }
}

struct EntryCase {
  std::int16_t shape;
  int entry;
  Ext x, y, z;
};

TEST_F(ShapesTest, EntriesLandWhereTheirFormulasPutThem) {
  const Ext r = 0.05L;
  const EntryCase cases[] = {
      {1, 1, -0.05L, -0.05L, 0.1L},
      {1, 63, 0, 0, 0.15L},
      {1, 125, 0.05L, 0.05L, 0.2L},
      {1, 2, -0.05L, -0.05L, 0.125L},  // l runs innermost, along z
      {1, 6, -0.025L, -0.05L, 0.1L},   // then p, along x
      {1, 26, -0.05L, -0.025L, 0.1L},  // then f, along y
      {2, 125, 0.05L, 0, 0.15L},
      {2, 1, r * CosTab[3], r * SinTab[3], 0.15L},
      {2, 50, r * CosTab[144], r * SinTab[144], 0.15L},
      {6, 1, -0.05L, -0.05L, 0.1625L},
      {6, 125, 0.01L, 0.01L, 0.2125L},
      {6, 57, -0.0125L, 0, 0.175L},
      {7, 25, -0.05L, -0.016L, 0.15L},
      {7, 1, -r * CosTab[14], -0.016L, 0.15L + r * SinTab[14]},
      {7, 63, -r * CosTab[187], 0, 0.15L + r * SinTab[187]},
      {8, 1, 0, 0, 0.15L},
      {8, 125, 124 / 1500.0L, 0, 124 / 3000.0L + 0.15L},
      {8, 40, 39 / 1500.0L * CosTab[101], 39 / 1500.0L * SinTab[101], 39 / 3000.0L + 0.15L},
      {9, 1, 0, -0.074L, 0.15L},
      {9, 38, 0, 0, 0.15L},
      {9, 75, 0, 0.074L, 0.15L},
      {9, 76, 0, -0.076L, 0.15L},
      {9, 100, -0.048L, -0.028L, 0.15L},
      {9, 101, 0, -0.076L, 0.15L},
      {9, 125, 0.048L, -0.028L, 0.15L},
      {10, 15, 1 / 30.0L, -0.048L, 0.15L},
      {10, 60, 0, -0.003L, 0.15L},
      {10, 5, 0.5L / 30, -0.058L, 0.15L},
      {11, 1, 0.015L * CosTab[21], 0.015L * SinTab[21], 0.15L},
      {11, 17, 0.015L, 0, 0.15L},
      {11, 18, 0.025L * CosTab[67], 0.025L * SinTab[67], 0.15L},
      {11, 35, 0.065L * CosTab[120], 0.065L * SinTab[120], 0.15L},
      {11, 36, 0.025L * CosTab[60], 0.025L * SinTab[60], 0.15L},
      {11, 44, 0.065L * CosTab[60], 0.065L * SinTab[60], 0.15L},
      {11, 89, 0.065L * CosTab[240], 0.065L * SinTab[240], 0.15L},
      {11, 125, 0.065L, 0, 0.15L},
  };
  for (const EntryCase& c : cases) {
    MakeShape(c.shape, 0, shapes);
    const Point3& p = Entry(c.entry);
    EXPECT_NEAR(Ext(p.x), c.x, kClose) << "shape " << c.shape << " entry " << c.entry;
    EXPECT_NEAR(Ext(p.y), c.y, kClose) << "shape " << c.shape << " entry " << c.entry;
    EXPECT_NEAR(Ext(p.z), c.z, kClose) << "shape " << c.shape << " entry " << c.entry;
  }
}

TEST_F(ShapesTest, RingIsExactWhereTurnedByAWholeCircle) {
  MakeShape(2, 0, shapes);
  EXPECT_EQ(Ext(Entry(125).x), Ext(Real(0.05L)));
  EXPECT_EQ(Ext(Entry(125).y), 0);
  EXPECT_EQ(Ext(Entry(125).z), Ext(Real(PivotDepth)));
}

TEST_F(ShapesTest, WindingCurvesTiltAboutTheXAxis) {
  // theta = Round(2.88 i), phi = Round(2.88 i m); the point is
  // (r cos theta, r sin theta cos phi, pivot + r sin theta sin phi).
  const Ext r = 0.05L;
  for (std::int16_t m = 1; m <= 3; ++m) {
    MakeShape(static_cast<std::int16_t>(2 + m), 0, shapes);
    for (int i : {1, 7, 30, 44, 62, 100, 124}) {
      const int theta = static_cast<int>(Round(i * 2.88L)) % 360;
      const int phi = static_cast<int>(Round(i * 2.88L * m)) % 360;
      const Point3& p = Entry(i);
      EXPECT_NEAR(Ext(p.x), r * CosTab[theta], kClose) << m << " " << i;
      EXPECT_NEAR(Ext(p.y), r * SinTab[theta] * CosTab[phi], kClose) << m << " " << i;
      EXPECT_NEAR(Ext(p.z), PivotDepth + r * SinTab[theta] * SinTab[phi], kClose) << m << " " << i;
    }
  }
}

TEST_F(ShapesTest, WaveEvaluatesItsOwnSine) {
  // The degree tables would be off by up to 1.4e-12 here and would put a trace of
  // 7e-13 at entry 60; the extended sine of p / 30 * pi does not.
  MakeShape(10, 0, shapes);
  for (int p = 1; p <= kShapePoints; ++p) {
    const Ext x = std::sin(Ext(p) / 30 * std::numbers::pi_v<Ext>) / 30;
    EXPECT_NEAR(Ext(Entry(p).x), x, 3e-14L) << p;  // half a stored unit
  }
  EXPECT_LT(std::fabs(Ext(Entry(60).x)), 1e-17L);
}

}  // namespace
