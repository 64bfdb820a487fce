/*
 * Checks the sphere scene at two levels: its pulse and drawing called directly, and the whole
 * scene played under SceneRun, which keeps the screen and palette of each refresh. Pages drawn
 * directly with a frame's numbers serve as the expected screens. A frame's picture is seen one
 * refresh later, so Refresh(n).Screen holds frame n - 1.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "SceneRun.h"
#include "scenes/Sphere.h"
#include "video/Fades.h"

namespace {

class SphereTest : public ::testing::Test {
 protected:
  void SetUp() override { BuildTrigTables(); }
};

TEST_F(SphereTest, PulseSinksToZeroAndSwellsBackWithAPeriodOf79) {
  SpherePulse s;
  std::vector<int> pulse(1);  // from frame 1
  for (int n = 1; n <= 420; ++n) {
    StepPulse(s);
    pulse.push_back(s.Pulse);
    // Frames 79 and 80 both give 39, as the remainder goes from 78 to 0, while 0 lasts a single
    // frame: frame 40 gives 39 - 39.
    ASSERT_EQ(s.Pulse, std::abs((n - 1) % 79 - 39)) << n;
  }
  EXPECT_EQ(pulse[1], 39);
  EXPECT_EQ(pulse[40], 0);
  EXPECT_EQ(pulse[79], 39);
  EXPECT_EQ(pulse[80], 39);
  EXPECT_EQ(pulse[81], 38);
}

struct Lit {
  int count = 0;
  int darkest = 255;
  int brightest = 0;
};

Lit LitPixels(const Surface& s) {
  Lit lit;
  for (std::uint8_t c : s.Pixels) {
    if (c == 0) continue;
    ++lit.count;
    lit.darkest = std::min<int>(lit.darkest, c);
    lit.brightest = std::max<int>(lit.brightest, c);
  }
  return lit;
}

TEST_F(SphereTest, DotsAreShadedByDepthNearestWhitest) {
  // Frame 1 at full size: the far point of the equator is at depth 0.248, the near one 0.052.
  Surface s;
  DrawSphere(1, 1, 1, 39, s);
  const Lit lit = LitPixels(s);
  EXPECT_EQ(lit.darkest, 38);
  EXPECT_EQ(lit.brightest, 58);
  // A pixel hit by several dots counts once, hence bounds and not an exact count.
  EXPECT_LE(lit.count, 180);
  EXPECT_GT(lit.count, 100);
}

TEST_F(SphereTest, Frame207DrawsDotsAndFrame208ClosedRingsThroughThem) {
  // The spins and pulse of frame 208, drawn by both modes.
  Surface dots, wire;
  // Only the first argument differs between the two calls, so any difference in the pages comes
  // from the mode it selects.
  DrawSphere(207, 28, 208, 10, dots);
  DrawSphere(208, 28, 208, 10, wire);
  const Lit d = LitPixels(dots), w = LitPixels(wire);
  EXPECT_LT(d.brightest, 63);
  EXPECT_EQ(w.darkest, 63);
  EXPECT_GT(w.count, 2 * d.count);
  for (int p = 0; p < kSurfaceBytes; ++p) {
    if (dots.Pixels[p] != 0) {
      ASSERT_EQ(wire.Pixels[p], 63) << "dot at " << p % 320 << "," << p / 320;
    }
  }
}

// The spiral's ramp, as the palette table holds it when this scene starts.
Rgb Target(int i) {
  return i <= 31 ? Rgb{0, 0, 2 * i} : Rgb{2 * (i - 32), 2 * (i - 32), 63};
}

// Takes the place of the spiral, which leaves these targets in the table for the fades here to
// climb to.
void SetTargets(DemoState& state) {
  for (int i = 0; i <= 63; ++i) {
    state.PalRed[i] = static_cast<std::uint8_t>(Target(i).r);
    state.PalGreen[i] = static_cast<std::uint8_t>(Target(i).g);
    state.PalBlue[i] = static_cast<std::uint8_t>(Target(i).b);
  }
}

TEST_F(SphereTest, PlaysFourHundredTwentyFramesDotsThenWireEachFadedInAndOut) {
  SceneRun run;
  SetTargets(run.state);
  PlaySphere(run.state);
  ASSERT_EQ(run.Frames(), 420u);
  const Rgb black{0, 0, 0};
  for (int i = 0; i <= 63; ++i) {
    // Fades take 63 steps: down from 143 to 206, up from 208 to 271, and down from 357 to 420.
    for (int frame : {63, 143, 271, 357})
      EXPECT_EQ(Entry(run.Refresh(frame).Palette, i), Target(i));
    for (int frame : {206, 208, 420}) EXPECT_EQ(Entry(run.Refresh(frame).Palette, i), black);
  }
  EXPECT_EQ(Entry(run.Refresh(62).Palette, 32), (Rgb{0, 0, 62}));
  EXPECT_EQ(Entry(run.Refresh(144).Palette, 63), (Rgb{61, 61, 62}));
  EXPECT_EQ(Entry(run.Refresh(209).Palette, 32), (Rgb{0, 0, 1}));
  EXPECT_EQ(Entry(run.Refresh(419).Palette, 32), (Rgb{0, 0, 1}));
  for (int i = 0; i <= 255; ++i) EXPECT_EQ(Entry(DacRegisters(), i), black) << i;
  // The fades must leave the target table as it was and change the DAC alone.
  for (int i = 0; i <= 63; ++i) {
    EXPECT_EQ((Rgb{run.state.PalRed[i], run.state.PalGreen[i], run.state.PalBlue[i]}), Target(i));
  }
  // Dots and their trails stay below 63 through frame 207; frame 208 draws lines in 63.
  EXPECT_LE(LitPixels(run.Refresh(208).Screen).brightest, 58);
  EXPECT_EQ(LitPixels(run.Refresh(209).Screen).brightest, 63);
  EXPECT_EQ(Screen.Pixels, run.state.Page1->Pixels);
}

TEST_F(SphereTest, TrailsFadeByFiveAFrame) {
  SceneRun run;
  run.PressDuringFrame(2);
  PlaySphere(run.state);
  ASSERT_EQ(run.Frames(), 2u);
  Surface want;
  DrawSphere(1, 1, 1, 39, want);
  EXPECT_EQ(run.Refresh(2).Screen.Pixels, want.Pixels);
  // Darkening comes before drawing; the other way round would dim the new dots by 5 as well. Frame
  // 2 has pulse 38.
  DarkenPage(5, want);
  DrawSphere(2, 2, 2, 38, want);
  EXPECT_EQ(Screen.Pixels, want.Pixels);
}

TEST_F(SphereTest, AKeyEndsTheSceneAfterThatFramesCopyAndStaysWaiting) {
  SceneRun run(false);
  SetTargets(run.state);
  run.PressDuringFrame(30);
  PlaySphere(run.state);
  EXPECT_EQ(run.Frames(), 30u);
  EXPECT_EQ(Screen.Pixels, run.state.Page1->Pixels);
  EXPECT_TRUE(KeyPressed());
  // The palette keeps the level it had reached.
  EXPECT_EQ(Entry(DacRegisters(), 63), (Rgb{30, 30, 30}));
}

}  // namespace
