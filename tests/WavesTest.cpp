/*
 * Checks how MoveWaves shifts wave offsets between two limits, with fixed seeds making its random
 * steps predictable. Both tests share the global RandSeed, so each sets it right before the call
 * whose draws matter.
 */
#include <gtest/gtest.h>

#include "core/Random.h"
#include "scenes/Waves.h"

namespace {

struct Case {
  std::int16_t low, high, offset;
  bool rising;
  std::uint32_t seed;
  std::int16_t want;
  bool wantRising;
};

// The step each seed draws, Random (3) + 2.
int StepFor(std::uint32_t seed) {
  RandSeed = seed;
  return static_cast<int>(Random(3)) + 2;
}

TEST(MoveWaves, StepsTwoToFourAndTurnsAtEitherEnd) {
  // The table's wanted values rest on these three steps, so a changed generator stops the test
  // here.
  ASSERT_EQ(StepFor(1), 2);
  ASSERT_EQ(StepFor(1995), 3);
  ASSERT_EQ(StepFor(2992), 4);
  // Seed 1995 steps 3, so 87 rising lands on 90 and turns; 89 with a step of 4 would pass 90 and
  // is held there.
  const Case cases[] = {
      {0, 90, 50, true, 1, 52, true},          {0, 90, 50, false, 2992, 46, false},
      {0, 90, 87, true, 1995, 90, false},      {0, 90, 89, true, 2992, 90, false},
      {0, 90, 88, true, 1, 90, false},         {0, 90, 3, false, 1995, 0, true},
      {0, 90, 2, false, 1, 0, true},           {0, 90, 0, false, 2992, 0, true},
      {0, 90, 90, false, 1, 88, false},        {0, 90, 0, true, 1995, 3, true},
      {-100, 100, 97, true, 1995, 100, false}, {-100, 100, -98, false, 1, -100, true},
      {-100, 100, -99, true, 2992, -95, true}, {-100, 100, 0, false, 1995, -3, false},
  };
  for (const Case& c : cases) {
    DemoState state;
    state.WaveOffset[0] = c.offset;
    state.WaveRising[0] = c.rising;
    RandSeed = c.seed;
    MoveWaves(state, 1, c.low, c.high);
    EXPECT_EQ(state.WaveOffset[0], c.want) << c.offset << (c.rising ? " rising" : " falling");
    EXPECT_EQ(state.WaveRising[0], c.wantRising) << c.offset;
  }
}

TEST(MoveWaves, DrawsOneStepPerOffsetAndMovesOnlyTheFirstCount) {
  DemoState state;
  // WaveRising is left as constructed, and the expected values below count on it meaning falling.
  for (int i = 0; i < kWaves; ++i) state.WaveOffset[i] = 40;
  RandSeed = 5;
  MoveWaves(state, 20, 0, 90);
  const std::uint32_t after = RandSeed;
  // Rewinding the seed replays the same draws, in index order.
  RandSeed = 5;
  for (int i = 0; i < 20; ++i) {
    EXPECT_EQ(state.WaveOffset[i], 40 - 2 - static_cast<int>(Random(3))) << "offset " << i;
  }
  // Equal seeds show that no extra number was drawn.
  EXPECT_EQ(RandSeed, after);
  for (int i = 20; i < kWaves; ++i) EXPECT_EQ(state.WaveOffset[i], 40) << "offset " << i;
}

}  // namespace
