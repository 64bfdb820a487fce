/*
 * Pins the random generator to known sequences and checks that skipping draws and drawing on a
 * caller's own state agree with ordinary draws. Random works on the global RandSeed, so each test
 * sets the seed before it draws.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/Random.h"

namespace {

std::vector<std::uint32_t> Draw(std::uint32_t seed, std::uint32_t n, int count) {
  RandSeed = seed;
  std::vector<std::uint32_t> out;
  for (int i = 0; i < count; ++i) out.push_back(Random(n));
  return out;
}

TEST(Random, GivesTheSameSequenceOnEveryMachine) {
  EXPECT_EQ(Draw(0, 100, 5), (std::vector<std::uint32_t>{0, 3, 86, 20, 27}));
  // From seed 1 the first draw of 1000 is 31, a fraction of .031; the tests of the rolling digits
  // count on this same sequence.
  EXPECT_EQ(Draw(1, 1000, 5), (std::vector<std::uint32_t>{31, 861, 202, 272, 671}));
}

TEST(Random, StaysBelowItsBound) {
  RandSeed = 12345;
  for (int i = 0; i < 10000; ++i) ASSERT_LT(Random(7), 7u);
  EXPECT_EQ(Random(1), 0u);
}

TEST(Random, SkippingMovesTheStateAsTheDrawsWould) {
  for (std::uint32_t seed : {0u, 1u, 77u, 0xdeadbeefu, 0xffffffffu}) {
    for (std::uint32_t count : {0u, 1u, 2u, 3u, 319u, 320u, 321u, 1000u, 65536u, 1000003u}) {
      RandSeed = seed;
      // SkipRandom gets only a count, so a draw must move the state alike whatever its bound.
      for (std::uint32_t k = 0; k < count; ++k) Random(5);
      const std::uint32_t drawn = RandSeed;
      RandSeed = seed;
      SkipRandom(count);
      EXPECT_EQ(RandSeed, drawn) << seed << " after " << count;
    }
  }
}

TEST(Random, DrawingOnAHeldStateGivesTheSameSequence) {
  std::uint32_t held = 12345;
  RandSeed = 12345;
  for (std::uint32_t n : {0u, 1u, 20u, 1000u, 0xffffffffu}) {
    for (int k = 0; k < 100; ++k) ASSERT_EQ(RandomFrom(held, n), Random(n));
  }
  // Small bounds hide most of the state, so the full states are compared after the 500 paired
  // draws.
  EXPECT_EQ(held, RandSeed);
}

}  // namespace
