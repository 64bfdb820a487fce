#include "core/Random.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<std::uint32_t> Draw(std::uint32_t seed, std::uint32_t n, int count) {
  RandSeed = seed;
  std::vector<std::uint32_t> out;
  for (int i = 0; i < count; ++i) out.push_back(Random(n));
  return out;
}

TEST(Random, GivesTheSameSequenceOnEveryMachine) {
  EXPECT_EQ(Draw(0, 100, 5), (std::vector<std::uint32_t>{0, 3, 86, 20, 27}));
  EXPECT_EQ(Draw(1, 1000, 5), (std::vector<std::uint32_t>{31, 861, 202, 272, 671}));
}

TEST(Random, StaysBelowItsBound) {
  RandSeed = 12345;
  for (int i = 0; i < 10000; ++i) ASSERT_LT(Random(7), 7u);
  EXPECT_EQ(Random(1), 0u);
}

}  // namespace
