/*
 * Plays the ribbons scene without a window and checks its palette, random draws, growth phases and
 * drawn pixels, then the routine that fades the trails. The scene tests share one path:
 * StartRibbons fills the run and the shared state, and PlayRibbonsFrame then advances both by one
 * frame, drawing into page 0. StartRibbons has to come first, since it makes the draws and sets
 * the counters that the frames build on. The fade tests need no scene and work on surfaces of
 * their own, comparing the fast routine with a plain one.
 */
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "SceneRun.h"
#include "core/Random.h"
#include "scenes/PlainRules.h"
#include "scenes/Ribbons.h"

namespace {

// The scene on a headless machine with a fresh state, one refresh shown before it starts.
class Ribbons : public ::testing::Test, protected SceneRun {
 protected:
  Ribbons() : SceneRun(false) {}
};

TEST_F(Ribbons, LoadsThreeRampsAndLeavesTheRestAlone) {
  // Marks all 256 entries with a recognisable colour, so that 192 and 255 still reading 1, 2, 3
  // shows that the scene loaded just its three ramps of 64.
  for (int i = 0; i <= 255; ++i) SetDacColor(i, 1, 2, 3);
  RibbonsRun run;
  StartRibbons(state, run);
  const Dac& dac = DacRegisters();
  struct Case {
    int i, r, g, b;
  };
  // 3.2 is held a little above its decimal: 8 / 3.2 and 24 / 3.2 fall below the half.
  for (const Case& c :
       {Case{0, 0, 0, 0}, Case{63, 35, 63, 42}, Case{64, 0, 0, 0}, Case{100, 36, 20, 16},
        Case{127, 63, 35, 27}, Case{128, 0, 0, 0}, Case{136, 2, 4, 8}, Case{152, 7, 11, 24},
        Case{160, 10, 15, 32}, Case{168, 12, 19, 40}, Case{184, 17, 27, 56}, Case{191, 20, 30, 63},
        Case{192, 1, 2, 3}, Case{255, 1, 2, 3}}) {
    EXPECT_EQ(dac.Rgb[3 * c.i], c.r) << "entry " << c.i;
    EXPECT_EQ(dac.Rgb[3 * c.i + 1], c.g) << "entry " << c.i;
    EXPECT_EQ(dac.Rgb[3 * c.i + 2], c.b) << "entry " << c.i;
  }
}

TEST_F(Ribbons, DrawsAllOffsetsBeforeAnyDirection) {
  RibbonsRun run;
  StartRibbons(state, run);
  // Rewinding the generator replays the draws StartRibbons made. The order matters: 30 offsets in
  // -100..99 come first, then 30 directions, so drawing them in pairs would fail here.
  RandSeed = 1;
  for (int i = 0; i < 30; ++i) {
    EXPECT_EQ(state.WaveOffset[i], static_cast<int>(Random(200)) - 100) << "offset " << i;
  }
  for (int i = 0; i < 30; ++i) EXPECT_EQ(state.WaveRising[i], Random(2) == 1) << "wave " << i;
  EXPECT_EQ(state.BezierCount, 10);
}

// The table of phases: grow one curve after another, hold 100 frames, withdraw.
TEST_F(Ribbons, GrowsHoldsAndWithdrawsOnTheirFrames) {
  struct Phase {
    int frame, reach1, reach2, reach3, hold;
  };
  // Each curve starts once the one before it has reached 60, and withdraws once that one is down
  // to 100. Frame 379 both counts hold 100 and takes the first step back, from 160 to 159.
  const Phase phases[] = {
      {1, 1, 0, 0, 0},           {60, 60, 0, 0, 0},         {61, 61, 1, 0, 0},
      {120, 120, 60, 0, 0},      {121, 121, 61, 1, 0},      {160, 160, 100, 40, 0},
      {161, 160, 101, 41, 0},    {220, 160, 160, 100, 0},   {221, 160, 160, 101, 0},
      {279, 160, 160, 159, 0},   {280, 160, 160, 160, 1},   {378, 160, 160, 160, 99},
      {379, 159, 160, 160, 100}, {438, 100, 160, 160, 100}, {439, 99, 159, 160, 100},
      {498, 40, 100, 160, 100},  {499, 39, 99, 159, 100},   {538, 0, 60, 120, 100},
      {539, 0, 59, 119, 100},    {598, 0, 0, 60, 100},      {599, 0, 0, 59, 100},
      {658, 0, 0, 0, 100},
  };
  RibbonsRun run;
  StartRibbons(state, run);
  const Phase* next = phases;
  for (int frame = 1; frame <= 658; ++frame) {
    ASSERT_FALSE(RibbonsDone(run)) << "frame " << frame;
    PlayRibbonsFrame(state, run);
    // Swing runs -29 .. 29, then -30, with period 60.
    ASSERT_EQ(run.Swing, frame % 60 - 30) << "frame " << frame;
    for (int i = 0; i < 30; ++i) {
      ASSERT_TRUE(state.WaveOffset[i] >= -100 && state.WaveOffset[i] <= 100) << "offset " << i;
    }
    // The end test comes first because next points past the table once the row for frame 658 is
    // used.
    if (next != std::end(phases) && next->frame == frame) {
      EXPECT_EQ(run.Reach1, next->reach1) << "frame " << frame;
      EXPECT_EQ(run.Reach2, next->reach2) << "frame " << frame;
      EXPECT_EQ(run.Reach3, next->reach3) << "frame " << frame;
      EXPECT_EQ(run.FrameCount, next->hold) << "frame " << frame;
      ++next;
    }
  }
  // A row whose frame was never met would stop next short of the end, leaving later rows
  // unchecked.
  EXPECT_EQ(next, std::end(phases));
  EXPECT_TRUE(RibbonsDone(run));
}

TEST_F(Ribbons, FirstFrameDrawsOnlyTheEdgeColumnsOfTheLastCurve) {
  RibbonsRun run;
  StartRibbons(state, run);
  PlayRibbonsFrame(state, run);
  int lit = 0;
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      const int c = GetPixel(x, y, pages[0]);
      if (x != 0 && x != 319) {
        ASSERT_EQ(c, 0) << x << "," << y;
      } else if (c != 0) {
        // Swing -29: colour 33 - 29 on one side of the curve, 63 on the other.
        ASSERT_TRUE(c == 4 || c == 63) << x << "," << y << ": " << c;
        ++lit;
      }
    }
  }
  // Two columns, each with two strokes of five pixels that do not overlap at this swing.
  EXPECT_EQ(lit, 4 * 5);
}

TEST_F(Ribbons, AtSwingZeroTheSecondStrokeCoversTheFirst) {
  RibbonsRun run;
  StartRibbons(state, run);
  // Frame 30 gives swing 30 % 60 - 30 = 0 and a reach of 30, so columns 0..29 and 290..319 are
  // drawn; the loop below samples both ends of each range.
  for (int frame = 1; frame <= 30; ++frame) PlayRibbonsFrame(state, run);
  ASSERT_EQ(run.Swing, 0);
  ASSERT_EQ(run.Reach2, 0);
  for (int x : {0, 29, 290, 319}) {
    const int e = state.EdgeTab[x];
    for (int y = e; y <= e + 4; ++y) EXPECT_EQ(GetPixel(x, y, pages[0]), 63) << x << "," << y;
  }
}

TEST(RibbonTrails, FadeFiveStepsDownTheirOwnRamp) {
  struct Case {
    int from, to;
  };
  // A step takes 5 off but stops at the start of the colour's own ramp of 64: 70 gives 65, while
  // 66 stays at 64 and does not slip into the ramp below.
  const Case cases[] = {{0, 0},   {3, 0},   {5, 0},     {6, 1},     {63, 58},   {64, 64},  {66, 64},
                        {69, 64}, {70, 65}, {127, 122}, {128, 128}, {130, 128}, {191, 186}};
  Surface page;
  for (int k = 0; k < 13; ++k)
    PutPixel(10 * k, 7 * k, static_cast<std::uint8_t>(cases[k].from), page);
  FadeRibbonTrails(page);
  for (int k = 0; k < 13; ++k)
    EXPECT_EQ(GetPixel(10 * k, 7 * k, page), cases[k].to) << cases[k].from;
}

TEST(RibbonTrails, Colour63TakesThirteenFramesToReachBlack) {
  Surface page;
  PutPixel(160, 100, 63, page);
  std::vector<int> seen;
  while (GetPixel(160, 100, page) != 0) {
    FadeRibbonTrails(page);
    seen.push_back(GetPixel(160, 100, page));
  }
  EXPECT_EQ(seen, (std::vector<int>{58, 53, 48, 43, 38, 33, 28, 23, 18, 13, 8, 3, 0}));
}

TEST(RibbonTrails, StraightThroughMemoryAgreesWithThePlainVisitForEveryByte) {
  Surface fast;
  // Since 7 is odd, i * 7 runs through all 256 byte values in any 256 neighbouring pixels.
  for (int i = 0; i < kSurfaceBytes; ++i) fast.Pixels[i] = static_cast<std::uint8_t>(i * 7);
  Surface plain = fast;
  for (int frame = 0; frame < 14; ++frame) {
    FadeRibbonTrails(fast);
    FadeRibbonTrailsPlain(plain);
    ASSERT_EQ(fast.Pixels, plain.Pixels) << frame;
  }
}

}  // namespace
