/*
 * Holds the shading arithmetic to expected integers in three ways: listed rows, a whole-number
 * rule written here, and a comparison of ShadeColor with ShadeColorPlain. IntegerRule covers
 * currents, targets and levels below 64; larger bytes rest on the plain arithmetic and a few rows.
 * The other tests draw shaded pixels and scale levels, and share no state.
 */
#include <gtest/gtest.h>

#include "raster/Shade.h"
#include "video/Video.h"

namespace {

TEST(ShadeColor, MovesAlongTheRamp) {
  struct Case {
    int Current, Target, Level, Want;
  };
  // Fractions drop whichever way the color moves: 0 to 15 at level 32 is 480 / 63, so 7, and 63 to
  // 15 is 38.6, so 38. A result above 63 is expected as 0, as in 30 to 100 at level 63.
  const Case cases[] = {
      {0, 63, 63, 63}, {63, 0, 63, 0},  {10, 10, 40, 10},  {0, 15, 32, 7},   {63, 15, 32, 38},
      {0, 45, 21, 14}, {200, 40, 0, 0}, {200, 40, 63, 40}, {30, 100, 63, 0}, {5, 50, 255, 50},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ShadeColor(c.Current, c.Target, c.Level), c.Want)
        << c.Current << " " << c.Target << " " << c.Level;
  }
}

// The integer rule, and the five arguments where the extended-precision quotient falls
// just below a whole number.
int IntegerRule(int current, int target, int level) {
  if (current > target) return current - ((current - target) * level + 62) / 63;
  if (current < target) {
    int r = current + (target - current) * level / 63;
    const int exceptions[][3] = {{0, 45, 21}, {0, 45, 42}, {1, 46, 21}, {1, 46, 42}, {2, 47, 42}};
    for (const auto& e : exceptions) {
      if (current == e[0] && target == e[1] && level == e[2]) return r - 1;
    }
    return r;
  }
  return target;
}

TEST(ShadeColor, MatchesTheIntegerRuleWithItsFiveExceptionsEverywhere) {
  for (int c = 0; c < 64; ++c) {
    for (int t = 0; t < 64; ++t) {
      for (int l = 0; l < 64; ++l) {
        ASSERT_EQ(ShadeColor(c, t, l), IntegerRule(c, t, l)) << c << " " << t << " " << l;
      }
      ASSERT_EQ(ShadeColor(c, t, 63), t);
      ASSERT_EQ(ShadeColor(c, t, 0), c);
    }
  }
}

TEST(ShadeColor, TheTableGivesThePlainArithmeticForEveryByte) {
  for (int c = 0; c < 256; ++c) {
    for (int t = 0; t < 256; ++t) {
      for (int l = 0; l < 256; l += (t < 64 && c < 64) ? 1 : 7) {
        ASSERT_EQ(ShadeColor(c, t, l), ShadeColorPlain(c, t, l)) << c << " " << t << " " << l;
      }
    }
  }
}

TEST(PutShaded, ShadesOnTheSurfaceAndIgnoresPointsOff_it) {
  Surface s;
  s.Pixels.fill(10);
  PutShaded(3, 4, 40, 63, s);
  EXPECT_EQ(GetPixel(3, 4, s), 40);
  // In a flat array of 320-pixel rows an unchecked (320, 0) would land on the start of row 1, so
  // counting every changed pixel catches a wrapped write.
  PutShaded(320, 0, 40, 63, s);
  PutShaded(0, -1, 40, 63, s);
  PutShaded(-1, 0, 40, 63, s);
  PutShaded(0, 200, 40, 63, s);
  int changed = 0;
  for (auto p : s.Pixels) changed += p != 10;
  EXPECT_EQ(changed, 1);
}

TEST(ScaleLevel, RoundsTheRatioAndDropsAbove63ToZero) {
  struct Case {
    int Part, Whole, Full, Want;
  };
  // The ratio stops at 1 before scaling: 20/15 of 63 gives 63, and 100/80 of 70 gives 70, which
  // then drops to 0. Halves go to the even number: 31.5 to 32, but 30.5 to 30.
  const Case cases[] = {
      {5, 15, 63, 21},    {20, 15, 63, 63}, {0, 160, 63, 0}, {100, 80, 70, 0},
      {-30, 300, 62, -6}, {1, 2, 63, 32},   {1, 2, 61, 30},  {15, 15, 63, 63},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ScaleLevel(c.Part, c.Whole, c.Full), c.Want) << c.Part << "/" << c.Whole;
  }
}

}  // namespace
