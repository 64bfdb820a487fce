/*
 * Checks the points MakeShape writes against coordinates and formulas. The fixture builds the
 * trigonometry tables first, because many expected values read CosTab and SinTab, then marks the
 * three arrays and keeps a copy, so that tests can tell written entries from untouched ones.
 * Target 0 writes ShapeNow, 1 ShapeFrom and 2 ShapeTo. Table-based coordinates are compared within
 * kClose, while points free of table rounding must match exactly.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "ExtMath.h"
#include "geometry/Shapes.h"
#include "geometry/Trig.h"

namespace {

// A pixel at the pivot's depth is about 1.4e-3 units. The tables' deviations (up to
// ~1.5e-11) on radii of 0.1 or less, and the stores, stay well inside this.
constexpr Ext kClose = 1e-12_x87;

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
    // The copy is taken after marking, so an array equal to its part of this one has not been
    // written since SetUp.
    marked = shapes;
  }

  // Entry e as the demo numbers it, from 1.
  const Point3& Entry(int e) const { return shapes.ShapeNow[e - 1]; }

  // Compares without tolerance, so that even one coordinate changed in its last bit counts as a
  // write.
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
  // The first three calls pair a usable target with a shape outside 0 to 11, the last three a
  // usable shape with a target above 2, so each check is reached alone.
  for (Call c : {Call{12, 1}, Call{13, 2}, Call{-1, 0}, Call{3, 5}, Call{0, 3}, Call{11, 255}}) {
    MakeShape(c.shape, c.target, shapes);
    // The target is a std::uint8_t, which a stream would print as a character without the cast.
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
  // Equality here shows two things: the target does not affect the points made, and the second
  // call left the first call's array alone.
  EXPECT_TRUE(Same(shapes.ShapeFrom, shapes.ShapeTo));
  EXPECT_TRUE(Same(shapes.ShapeNow, marked.ShapeNow));
}

TEST_F(ShapesTest, EveryShapeFillsAllEntriesNearThePivot) {
  for (std::int16_t shape = 0; shape <= 11; ++shape) {
    // Marks the arrays afresh, so an entry this shape failed to write cannot pass on the previous
    // shape's point. A mark such as (0, 1, 2) lies about 2.1 from the pivot, far beyond the limit
    // below.
    SetUp();
    MakeShape(shape, 0, shapes);
    for (int e = 1; e <= kShapePoints; ++e) {
      const Point3& p = Entry(e);
      // Distance from the pivot point (0, 0, PivotDepth). The limit is tight: entry 125 of shape 8
      // has x = 0.0827 and a depth offset of 0.0413, a reach of about 0.0924.
      const Ext reach = Hypot(Hypot(Ext(p.x), Ext(p.y)), Ext(p.z) - PivotDepth);
      EXPECT_LT(reach, 0.095_x87) << "shape " << shape << " entry " << e;
    }
  }
}

TEST_F(ShapesTest, CollapsedPointIsEveryEntry) {
  MakeShape(0, 0, shapes);
  for (int e = 1; e <= kShapePoints; ++e) {
    // The expected value goes through Real first because the field was stored as one; the
    // unrounded extended 0.05 would differ from it in the low bits.
    EXPECT_EQ(Ext(Entry(e).x), Ext(Real(0.05_x87))) << e;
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
  const Ext r = 0.05_x87;
  // For shape 1 the entry is 25 f + 5 p + l + 1 with steps of 0.025, so entry 63 has f = p = l = 2
  // and sits in the middle. Shape 7 has layers of 25 points, 0.008 apart in y: entry 63 is the
  // 13th point of the third layer, at 13 * 14.4 = 187.2, so table entry 187.
  const EntryCase cases[] = {
      {1, 1, -0.05_x87, -0.05_x87, 0.1_x87},
      {1, 63, 0, 0, 0.15_x87},
      {1, 125, 0.05_x87, 0.05_x87, 0.2_x87},
      {1, 2, -0.05_x87, -0.05_x87, 0.125_x87},  // l runs innermost, along z
      {1, 6, -0.025_x87, -0.05_x87, 0.1_x87},   // then p, along x
      {1, 26, -0.05_x87, -0.025_x87, 0.1_x87},  // then f, along y
      {2, 125, 0.05_x87, 0, 0.15_x87},
      {2, 1, r * CosTab[3], r * SinTab[3], 0.15_x87},
      {2, 50, r * CosTab[144], r * SinTab[144], 0.15_x87},
      {6, 1, -0.05_x87, -0.05_x87, 0.1625_x87},
      {6, 125, 0.01_x87, 0.01_x87, 0.2125_x87},
      {6, 57, -0.0125_x87, 0, 0.175_x87},
      {7, 25, -0.05_x87, -0.016_x87, 0.15_x87},
      {7, 1, -r * CosTab[14], -0.016_x87, 0.15_x87 + r * SinTab[14]},
      {7, 63, -r * CosTab[187], 0, 0.15_x87 + r * SinTab[187]},
      {8, 1, 0, 0, 0.15_x87},
      {8, 125, 124 / 1500.0_x87, 0, 124 / 3000.0_x87 + 0.15_x87},
      {8, 40, 39 / 1500.0_x87 * CosTab[101], 39 / 1500.0_x87 * SinTab[101],
       39 / 3000.0_x87 + 0.15_x87},
      {9, 1, 0, -0.074_x87, 0.15_x87},
      {9, 38, 0, 0, 0.15_x87},
      {9, 75, 0, 0.074_x87, 0.15_x87},
      {9, 76, 0, -0.076_x87, 0.15_x87},
      {9, 100, -0.048_x87, -0.028_x87, 0.15_x87},
      {9, 101, 0, -0.076_x87, 0.15_x87},
      {9, 125, 0.048_x87, -0.028_x87, 0.15_x87},
      {10, 15, 1 / 30.0_x87, -0.048_x87, 0.15_x87},
      {10, 60, 0, -0.003_x87, 0.15_x87},
      {10, 5, 0.5_x87 / 30, -0.058_x87, 0.15_x87},
      {11, 1, 0.015_x87 * CosTab[21], 0.015_x87 * SinTab[21], 0.15_x87},
      {11, 17, 0.015_x87, 0, 0.15_x87},
      {11, 18, 0.025_x87 * CosTab[67], 0.025_x87 * SinTab[67], 0.15_x87},
      {11, 35, 0.065_x87 * CosTab[120], 0.065_x87 * SinTab[120], 0.15_x87},
      {11, 36, 0.025_x87 * CosTab[60], 0.025_x87 * SinTab[60], 0.15_x87},
      {11, 44, 0.065_x87 * CosTab[60], 0.065_x87 * SinTab[60], 0.15_x87},
      {11, 89, 0.065_x87 * CosTab[240], 0.065_x87 * SinTab[240], 0.15_x87},
      {11, 125, 0.065_x87, 0, 0.15_x87},
  };
  for (const EntryCase& c : cases) {
    MakeShape(c.shape, 0, shapes);
    const Point3& p = Entry(c.entry);
    EXPECT_NEAR(D(Ext(p.x)), D(c.x), D(kClose)) << "shape " << c.shape << " entry " << c.entry;
    EXPECT_NEAR(D(Ext(p.y)), D(c.y), D(kClose)) << "shape " << c.shape << " entry " << c.entry;
    EXPECT_NEAR(D(Ext(p.z)), D(c.z), D(kClose)) << "shape " << c.shape << " entry " << c.entry;
  }
}

TEST_F(ShapesTest, RingIsExactWhereTurnedByAWholeCircle) {
  // Entry 125 turns by 125 * 2.88 = 360 degrees, where the cosine is 1 and the sine 0, so no table
  // deviation is left and exact comparison is possible.
  MakeShape(2, 0, shapes);
  EXPECT_EQ(Ext(Entry(125).x), Ext(Real(0.05_x87)));
  EXPECT_EQ(Ext(Entry(125).y), 0);
  EXPECT_EQ(Ext(Entry(125).z), Ext(Real(PivotDepth)));
}

TEST_F(ShapesTest, WindingCurvesTiltAboutTheXAxis) {
  // theta = Round(2.88 i), phi = Round(2.88 i m); the point is
  // (r cos theta, r sin theta cos phi, pivot + r sin theta sin phi).
  const Ext r = 0.05_x87;
  for (std::int16_t m = 1; m <= 3; ++m) {
    MakeShape(static_cast<std::int16_t>(2 + m), 0, shapes);
    for (int i : {1, 7, 30, 44, 62, 100, 124}) {
      // Rounding comes before the wrap to 0..359, the range of the tables. For i = 100 and m = 3,
      // theta is 288 and phi is 864, which wraps to 144.
      const int theta = static_cast<int>(Round(i * 2.88_x87)) % 360;
      const int phi = static_cast<int>(Round(i * 2.88_x87 * m)) % 360;
      const Point3& p = Entry(i);
      EXPECT_NEAR(D(Ext(p.x)), D(r * CosTab[theta]), D(kClose)) << m << " " << i;
      EXPECT_NEAR(D(Ext(p.y)), D(r * SinTab[theta] * CosTab[phi]), D(kClose)) << m << " " << i;
      EXPECT_NEAR(D(Ext(p.z)), D(PivotDepth + r * SinTab[theta] * SinTab[phi]), D(kClose))
          << m << " " << i;
    }
  }
}

TEST_F(ShapesTest, WaveEvaluatesItsOwnSine) {
  // The degree tables would be off by up to 1.4e-12 here and would put a trace of
  // 7e-13 at entry 60; the extended sine of p / 30 * pi does not.
  MakeShape(10, 0, shapes);
  for (int p = 1; p <= kShapePoints; ++p) {
    const Ext x = Sin(Ext(p) / 30 * std::numbers::pi_v<Ext>) / 30;
    EXPECT_NEAR(D(Ext(Entry(p).x)), D(x), D(3e-14_x87)) << p;  // half a stored unit
  }
  // Entry 60 takes the sine of 2 pi. With pi rounded to extended precision a residue near 1e-19
  // remains before the division by 30, so the test asks for a tiny value and not for zero.
  EXPECT_LT(Abs(Ext(Entry(60).x)), 1e-17_x87);
}

}  // namespace
