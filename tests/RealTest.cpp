#include "core/Real.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

Ext Pow2(int e) { return std::ldexp(Ext(1), e); }

TEST(Real, StoresRoundToFortyBitsWithTiesAwayFromZero) {
  struct Case {
    Ext In;
    Ext Want;
  };
  const Ext ulp1 = Pow2(-39);  // spacing of stored reals in [1, 2)
  const Case cases[] = {
      {0, 0},
      {1, 1},
      {Pow2(100), Pow2(100)},
      {Pow2(-100), Pow2(-100)},
      {1 + ulp1 / 2, 1 + ulp1},               // a tie goes away from zero ...
      {-(1 + ulp1 / 2), -(1 + ulp1)},         // ... on both sides
      {Pow2(40) + 1, Pow2(40) + 2},           // ... even where the even neighbour is below
      {-(Pow2(40) + 1), -(Pow2(40) + 2)},
      {1 + ulp1 / 2 - Pow2(-63), 1},          // just below the tie
      {1 + ulp1 / 2 + Pow2(-62), 1 + ulp1},   // just above it
      {Pow2(40) - 1, Pow2(40) - 1},           // forty bits fit
      {2 - Pow2(-41), 2},                     // rounding up carries into the exponent
      {Pow2(-128), Pow2(-128)},               // the smallest stored magnitude
      {Pow2(-129), 0},                        // below it: zero, no subnormals
      {-Pow2(-130), 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Ext(Real(c.In)), c.Want) << static_cast<double>(c.In);
  }
}

TEST(Real, HugeValuesSaturateAtTheLargestStoredReal) {
  const Ext largest = (Pow2(40) - 1) * Pow2(87);
  EXPECT_EQ(Ext(Real(largest)), largest);
  EXPECT_EQ(Ext(Real(Pow2(200))), largest);
  EXPECT_EQ(Ext(Real(-Pow2(200))), -largest);
}

TEST(Real, DecimalsKeepFortyBits) {
  Real tenth = 0.1L;
  EXPECT_NE(Ext(tenth), 0.1L);
  EXPECT_LT(std::fabs(Ext(tenth) - 0.1L), Pow2(-44));
  // A stored real converts back exactly, so storing twice changes nothing.
  EXPECT_EQ(Ext(Real(Ext(tenth))), Ext(tenth));
}

TEST(Real, RoundGoesToEvenAndTruncDropsTheFraction) {
  struct Case {
    Ext In;
    std::int64_t Round, Trunc;
  };
  const Case cases[] = {
      {0.5L, 0, 0},   {1.5L, 2, 1},    {2.5L, 2, 2},   {-0.5L, 0, 0},  {-1.5L, -2, -1},
      {-2.5L, -2, -2}, {2.4999L, 2, 2}, {-1.7L, -2, -1}, {1.7L, 2, 1},  {100000.5L, 100000, 100000},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Round(c.In), c.Round) << static_cast<double>(c.In);
    EXPECT_EQ(Trunc(c.In), c.Trunc) << static_cast<double>(c.In);
  }
}

}  // namespace
