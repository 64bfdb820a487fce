/*
 * Checks the sine and cosine tables and the point rotation that uses them, down to the rounding
 * that picks a pixel. The fixture builds the tables before each test, so tests can run alone.
 * Expected values include the tables' small errors, so exact sines and cosines would fail here.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "ExtMath.h"
#include "geometry/Trig.h"

namespace {

class TrigTest : public ::testing::Test {
 protected:
  void SetUp() override { BuildTrigTables(); }
};

TEST_F(TrigTest, TablesFollowTheDecimalDegreeFactor) {
  EXPECT_EQ(Ext(CosTab[0]), 1);
  EXPECT_EQ(Ext(SinTab[0]), 0);
  struct Case {
    Ext Value, Near, Tolerance;
  };
  const Case cases[] = {
      {CosTab[90], -5.1e-12_x87, 0.1e-12_x87},
      {SinTab[180], -1.02e-11_x87, 0.02e-11_x87},
      {CosTab[270], 1.53e-11_x87, 0.02e-11_x87},
      {SinTab[30] - 0.5_x87, 1.5e-12_x87, 0.46e-12_x87},  // half the stored spacing at 0.5
      {CosTab[60] - 0.5_x87, -2.9e-12_x87, 0.46e-12_x87},
  };
  for (const Case& c : cases) EXPECT_NEAR(D(c.Value), D(c.Near), D(c.Tolerance));
}

TEST_F(TrigTest, StoresDecideTheHalfPixels) {
  Real x = 0, y = 3;
  // The stored cosine of 60 is about 2.9e-12 short of 0.5, which leaves y about 8.7e-12 below 1.5;
  // an exact 1.5 would round to the even 2.
  RotatePoint(x, y, 0, 0, 60);
  EXPECT_LT(Ext(y), 1.5_x87);
  EXPECT_EQ(Round(y), 1);

  // 98.50000000000884 before the store, exactly 98.5 after it: the even neighbour wins.
  Real px = 160, py = 97;
  RotatePoint(px, py, 160, 100, 60);
  EXPECT_EQ(Ext(py), 98.5_x87);
  EXPECT_EQ(Round(px), 163);
  EXPECT_EQ(Round(py), 98);
}

TEST_F(TrigTest, AnglesComeIntoRangeByTheirMagnitude) {
  struct Case {
    int Angle, Acts;
  };
  // The sign is dropped before whole turns are: -365 becomes 365, then 5, not 355.
  const Case cases[] = {{0, 0},    {360, 0},  {725, 5},  {-90, 90},   {-30, 30},
                        {-360, 0}, {-365, 5}, {-720, 0}, {1560, 120}, {359, 359}};
  for (const Case& c : cases) {
    EXPECT_EQ(NormaliseAngle(c.Angle), c.Acts) << c.Angle;
    Real x = 170, y = 95, wx = 170, wy = 95;
    RotatePoint(x, y, 160, 100, c.Angle);
    RotatePoint(wx, wy, 160, 100, c.Acts);
    EXPECT_EQ(Ext(x), Ext(wx));
    EXPECT_EQ(Ext(y), Ext(wy));
  }
}

TEST_F(TrigTest, TurnsClockwiseOnTheScreen) {
  Real x = 161, y = 100;
  RotatePoint(x, y, 160, 100, -90);  // acts as +90: right of the centre goes below it
  EXPECT_EQ(Round(x), 160);
  EXPECT_EQ(Round(y), 101);

  const int r = 30;
  for (int a : {0, 17, 90, 200, 359}) {
    Real ax = 160, ay = 100 - r;
    RotatePoint(ax, ay, 160, 100, a);
    // The start is straight above the centre, so 90 degrees leads to about (190, 100).
    EXPECT_NEAR(D(Ext(ax)), D(160 + r * Ext(SinTab[a])), D(1e-9_x87)) << a;
    EXPECT_NEAR(D(Ext(ay)), D(100 - r * Ext(CosTab[a])), D(1e-9_x87)) << a;
    // The centre's offsets are zero, so the result must be exact.
    Real cx = 160, cy = 100;
    RotatePoint(cx, cy, 160, 100, a);
    EXPECT_EQ(Ext(cx), 160);
    EXPECT_EQ(Ext(cy), 100);
  }
}

}  // namespace
