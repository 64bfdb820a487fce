#include <gtest/gtest.h>

#include "SceneRun.h"
#include "scenes/PlainRules.h"
#include "scenes/Spiral.h"
#include "video/Fades.h"

namespace {

class SpiralTest : public ::testing::Test {
 protected:
  void SetUp() override { BuildTrigTables(); }
};

// Twist as a triangle wave of period 150: up by 4 to 296, held a frame, down to 0, held.
int ExpectedTwist(int frame) {
  const int r = (frame - 1) % 150 + 1;
  if (r <= 74) return 4 * r;
  if (r == 75) return 296;
  if (r <= 149) return 296 - 4 * (r - 75);
  return 0;
}

TEST_F(SpiralTest, SpinRestartsAtFrame310AndTwistIsATriangleWave) {
  SpiralMotion m;
  for (int frame = 1; frame <= 620; ++frame) {
    AdvanceSpiral(m);
    ASSERT_EQ(m.FrameCount, frame);
    ASSERT_EQ(m.Spin, frame < 310 ? frame : frame - 309) << frame;
    ASSERT_EQ(m.Twist, ExpectedTwist(frame)) << frame;
  }
  EXPECT_EQ(ExpectedTwist(311), 44);
}

TEST_F(SpiralTest, PlacesEachDotByItsRingAndAngle) {
  struct Case {
    std::int32_t frame;
    std::int16_t spin, twist, j, i;
    SpiralDot want;
  };
  const Case cases[] = {
      // a = -60 turns by +60: mirrored to the right of the centre.
      {100, 100, 0, 40, 0, {195, 80, 47}},
      // y = 98.5 once stored, which rounds to the even row.
      {3, 3, 12, 3, 3, {163, 98, 62}},
      // Ring 80 sits on the half: 31.5 rounds to 32; the rim is colour 0.
      {1, 1, 4, 80, 0, {239, 85, 32}},
      {1, 1, 4, 160, 0, {217, 249, 0}},
      // Second half: 160 x 296 / 300 = 157.87, the product taken whole, so a = -202.
      {400, 0, 296, 160, 0, {100, 248, 0}},
      {400, 30, 120, 100, 31, {60, 100, 24}},
  };
  for (const Case& c : cases) {
    const SpiralMotion m{c.frame, c.spin, c.twist, false};
    const SpiralDot dot = PlaceSpiralDot(c.j, c.i, m);
    EXPECT_EQ(dot.X, c.want.X) << "ring " << c.j << " dot " << c.i << " frame " << c.frame;
    EXPECT_EQ(dot.Y, c.want.Y) << "ring " << c.j << " dot " << c.i << " frame " << c.frame;
    EXPECT_EQ(dot.Colour, c.want.Colour) << "ring " << c.j << " dot " << c.i;
  }
}

TEST_F(SpiralTest, RingZeroIsTheWhiteCentreInEveryFrame) {
  for (const SpiralMotion m : {SpiralMotion{1, 1, 4, false}, SpiralMotion{500, 191, 120, true}}) {
    for (std::int16_t i = 0; i <= 70; ++i) {
      const SpiralDot dot = PlaceSpiralDot(0, i, m);
      EXPECT_EQ(dot.X, 160);
      EXPECT_EQ(dot.Y, 100);
      EXPECT_EQ(dot.Colour, 63);
    }
  }
}

Rgb Target(int i) {
  return i <= 31 ? Rgb{0, 0, 2 * i} : Rgb{2 * (i - 32), 2 * (i - 32), 63};
}

TEST_F(SpiralTest, PlaysSixHundredTwentyFramesFadingInAndOutTwice) {
  SceneRun run;
  PlaySpiral(run.state);
  ASSERT_EQ(run.Frames(), 620u);
  // Fully lit after 63 steps up, black after 63 down, and so again.
  for (int i = 0; i <= 63; ++i) {
    for (int frame : {63, 247, 373, 557})
      EXPECT_EQ(Entry(run.Refresh(frame).Palette, i), Target(i));
    for (int frame : {310, 620}) EXPECT_EQ(Entry(run.Refresh(frame).Palette, i), (Rgb{0, 0, 0}));
  }
  EXPECT_EQ(Entry(run.Refresh(62).Palette, 63), (Rgb{62, 62, 62}));
  EXPECT_EQ(Entry(run.Refresh(248).Palette, 63), (Rgb{61, 61, 62}));
  EXPECT_EQ(Entry(run.Refresh(311).Palette, 32), (Rgb{0, 0, 1}));
  EXPECT_EQ(Entry(run.Refresh(619).Palette, 32), (Rgb{0, 0, 1}));
  for (int i = 0; i <= 255; ++i) EXPECT_EQ(Entry(DacRegisters(), i), (Rgb{0, 0, 0})) << i;
  // The table keeps the target for the sphere that follows.
  for (int i = 0; i <= 63; ++i) {
    EXPECT_EQ((Rgb{run.state.PalRed[i], run.state.PalGreen[i], run.state.PalBlue[i]}), Target(i));
  }
  // The dot of ring 40 turned by +60 is on the screen in frame 100; the centre always.
  EXPECT_EQ(GetPixel(195, 80, run.Refresh(101).Screen), 47);
  for (int frame : {1, 100, 311}) EXPECT_EQ(GetPixel(160, 100, run.Refresh(frame + 1).Screen), 63);
  EXPECT_EQ(GetPixel(160, 100, Screen), 63);
}

void PutDots(const SpiralMotion& m, Surface& page) {
  for (std::int16_t j = 0; j <= 160; ++j) {
    for (std::int16_t i = 0; i <= 70; ++i) {
      const SpiralDot dot = PlaceSpiralDot(j, i, m);
      PutPixel(dot.X, dot.Y, dot.Colour, page);
    }
  }
}

TEST_F(SpiralTest, EachFrameDarkensTheLastByFiveAndDrawsOverIt) {
  SceneRun run;
  run.PressDuringFrame(2);
  PlaySpiral(run.state);
  ASSERT_EQ(run.Frames(), 2u);
  // Nothing is shown before the first copy.
  EXPECT_EQ(run.Refresh(1).Screen.Pixels, Surface{}.Pixels);
  SpiralMotion m;
  Surface want;
  AdvanceSpiral(m);
  PutDots(m, want);
  EXPECT_EQ(run.Refresh(2).Screen.Pixels, want.Pixels);
  const Surface first = want;
  DarkenPage(5, want);
  AdvanceSpiral(m);
  PutDots(m, want);
  EXPECT_EQ(Screen.Pixels, want.Pixels);
  // Enough of frame 1 is left uncovered to show as trails.
  int trails = 0;
  for (int p = 0; p < kSurfaceBytes; ++p) {
    trails += first.Pixels[p] > 5 && want.Pixels[p] == first.Pixels[p] - 5;
  }
  EXPECT_GT(trails, 1000);
}

TEST_F(SpiralTest, AKeyEndsTheSceneAfterThatFramesCopyAndStaysWaiting) {
  SceneRun run(false);
  run.PressDuringFrame(100);
  PlaySpiral(run.state);
  EXPECT_EQ(run.Frames(), 100u);
  EXPECT_EQ(Screen.Pixels, run.state.Page1->Pixels);
  EXPECT_TRUE(KeyPressed());
  // No fade follows: the palette stays lit.
  EXPECT_EQ(Entry(DacRegisters(), 63), Target(63));
}

TEST(SpiralDotTable, DrawsWhatPlacingEachDotDrawsInEveryFrameOfTheScene) {
  SpiralMotion m;
  SpiralDotTable table;
  for (int frame = 1; frame <= 620; ++frame) {
    AdvanceSpiral(m);
    Surface fast, plain;
    DrawSpiralDots(m, table, fast);
    DrawSpiralDotsPlain(m, plain);
    ASSERT_EQ(fast.Pixels, plain.Pixels) << "frame " << frame;
  }
}

}  // namespace
