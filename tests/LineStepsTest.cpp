/*
 * Checks that LineSteps gives the same rounded offsets as LineStepsPlain. Both start from one
 * quotient and advance together, compared before each Next, so step k stands for k times num /
 * den. A last test checks halves against values worked out by hand.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "core/LineSteps.h"

namespace {

// Every quotient of small whole numbers over a surface's length of steps.
TEST(LineSteps, AgreeWithTheStoredRealQuotientForEverySmallQuotient) {
  // Both ranges pass through zero, so a zero divisor and every pairing of signs are covered.
  for (int den = -120; den <= 120; ++den) {
    for (int num = -120; num <= 120; ++num) {
      LineSteps fast(num, den);
      LineStepsPlain plain(num, den);
      for (int k = 0; k <= 320; ++k, fast.Next(), plain.Next()) {
        ASSERT_EQ(fast.Offset(), plain.Offset()) << num << " / " << den << " x " << k;
      }
    }
  }
}

// The whole 16-bit range, over the longest count an unsigned 16-bit counter makes.
TEST(LineSteps, AgreeWithTheStoredRealQuotientAcrossSixteenBits) {
  std::uint32_t s = 99;
  auto next = [&s] {
    s = s * 1103515245u + 12345u;
    return static_cast<std::int32_t>(static_cast<std::int16_t>(s >> 12));
  };
  const std::int32_t edges[] = {-32768, -32767, -1, 0, 1, 32766, 32767};
  for (int pair = 0; pair < 250; ++pair) {
    std::int32_t num = next(), den = next();
    // The first 49 pairs cross all seven edges with each other: pair 10 takes num = edges[3] = 0
    // and den = edges[1] = -32767.
    if (pair < 49) num = edges[pair % 7], den = edges[pair / 7];
    LineSteps fast(num, den);
    LineStepsPlain plain(num, den);
    for (int k = 0; k <= 65535; ++k, fast.Next(), plain.Next()) {
      ASSERT_EQ(fast.Offset(), plain.Offset()) << num << " / " << den << " x " << k;
    }
  }
}

TEST(LineSteps, ExactHalvesGoToTheEvenNeighbour) {
  struct Case {
    int Num, Den, K, Offset;
  };
  // For example, 3 x 1/2 = 1.5 goes to 2, but 1 x 5/2 = 2.5 also goes to 2.
  const Case cases[] = {{1, 2, 1, 0},  {1, 2, 3, 2}, {-1, 2, 1, 0}, {-1, 2, 3, -2},
                        {3, -6, 1, 0}, {1, 6, 9, 2}, {5, 2, 1, 2},  {0, 0, 7, 0}};
  for (const Case& c : cases) {
    LineSteps steps(c.Num, c.Den);
    for (int k = 0; k < c.K; ++k) steps.Next();
    EXPECT_EQ(steps.Offset(), c.Offset) << c.Num << " / " << c.Den << " x " << c.K;
  }
}

}  // namespace
