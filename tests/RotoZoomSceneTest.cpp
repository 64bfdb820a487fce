#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

#include "SceneRun.h"
#include "core/Random.h"
#include "raster/RotoZoom.h"
#include "scenes/PlainRules.h"
#include "scenes/RotoZoomScene.h"

namespace {

// The scene on a headless machine with a fresh state, one refresh shown before it starts.
class RotoZoomScene : public ::testing::Test, protected SceneRun {
 protected:
  // The window after the given number of frames, from the direction seed 1 draws first.
  static RotoWindow WindowAfter(int frames) {
    RandSeed = 1;
    RotoWindow window{110, 50, static_cast<std::uint8_t>(Random(4) + 1)};
    RandSeed = 1;
    for (int i = 0; i < frames; ++i) MoveWindow(window);
    return window;
  }
  Surface Turned(const RotoWindow& w, int angle) {
    Surface out;
    RotoZoom(w.X, w.Y, w.X + 100, w.Y + 100, angle, pages[0], out);
    return out;
  }
};

TEST(WavePicture, HoldsTheValuesOfTheWavesWrappedToBytes) {
  Surface page;
  DrawWavePicture(page);
  struct Case {
    int x, y, value;
  };
  for (const Case& c : {Case{0, 0, 0}, Case{20, 0, 236}, Case{100, 100, 142}, Case{160, 100, 192},
                        Case{319, 199, 33}}) {
    EXPECT_EQ(GetPixel(c.x, c.y, page), c.value) << c.x << "," << c.y;
  }
  for (int y = 0; y < 200; ++y) ASSERT_EQ(GetPixel(0, y, page), 0) << "row " << y;
}

// The picture is the whole domain of the turned sine: every pixel is compared.
TEST(WavePicture, TheTurnedSineGivesThePlainPictureEverywhere) {
  Surface fast, plain;
  DrawWavePicture(fast);
  DrawWavePicturePlain(plain);
  EXPECT_EQ(fast.Pixels, plain.Pixels);
}

TEST(RotoZoomWindow, BouncesWithTheSecondTestDeciding) {
  struct Case {
    RotoWindow from, to;
  };
  const Case cases[] = {
      // Into the bottom right corner: both tests fire, the second one wins.
      {{198, 78, 1}, {198, 78, 2}},
      {{198, 78, 2}, {198, 77, 3}},
      {{22, 22, 3}, {22, 22, 4}},
      {{22, 78, 4}, {22, 78, 3}},
      {{198, 22, 2}, {198, 22, 1}},
      // One edge at a time.
      {{198, 50, 1}, {198, 51, 4}},
      {{100, 78, 1}, {101, 78, 2}},
      {{22, 50, 4}, {22, 51, 1}},
      {{50, 22, 3}, {49, 22, 4}},
      {{50, 22, 2}, {51, 22, 1}},
      {{22, 40, 3}, {22, 39, 2}},
      {{60, 78, 4}, {59, 78, 3}},
      // Inside, no bounce: both edges themselves are reachable.
      {{197, 77, 1}, {198, 78, 1}},
      {{23, 23, 3}, {22, 22, 3}},
  };
  for (const Case& c : cases) {
    RotoWindow w = c.from;
    MoveWindow(w);
    EXPECT_EQ(w.X, c.to.X) << c.from.X << "," << c.from.Y << " d " << int(c.from.D);
    EXPECT_EQ(w.Y, c.to.Y) << c.from.X << "," << c.from.Y << " d " << int(c.from.D);
    EXPECT_EQ(w.D, c.to.D) << c.from.X << "," << c.from.Y << " d " << int(c.from.D);
  }
}

TEST(RotoZoomWindow, NeverLeavesItsBounds) {
  for (std::uint8_t d = 1; d <= 4; ++d) {
    RotoWindow w{110, 50, d};
    for (int i = 0; i < 5000; ++i) {
      MoveWindow(w);
      ASSERT_TRUE(w.X >= 22 && w.X <= 198 && w.Y >= 22 && w.Y <= 78) << w.X << "," << w.Y;
      ASSERT_TRUE(w.D >= 1 && w.D <= 4);
    }
  }
}

TEST_F(RotoZoomScene, Shows151FramesEndingAtAngle302) {
  PlayRotoZoom(state);
  EXPECT_EQ(Frames(), 151u);
  Surface picture;
  DrawWavePicture(picture);
  EXPECT_EQ(pages[0].Pixels, picture.Pixels);
  // The first refresh still shows the unturned picture, copied while the palette was black.
  EXPECT_EQ(Refresh(1).Screen.Pixels, picture.Pixels);
  // The last picture stays in Page2 for the transition, and is on the screen.
  EXPECT_EQ(pages[1].Pixels, Turned(WindowAfter(151), 302).Pixels);
  EXPECT_EQ(Screen.Pixels, pages[1].Pixels);
  EXPECT_EQ(Refresh(151).Screen.Pixels, Turned(WindowAfter(150), 300).Pixels);
  EXPECT_FALSE(KeyPressed());
}

TEST_F(RotoZoomScene, AKeyEndsTheLoopAfterItsFrameAndStaysWaiting) {
  PressDuringFrame(40);
  PlayRotoZoom(state);
  EXPECT_EQ(Frames(), 40u);
  EXPECT_EQ(pages[1].Pixels, Turned(WindowAfter(40), 80).Pixels);
  EXPECT_TRUE(KeyPressed());
}

TEST_F(RotoZoomScene, AKeyAlreadyWaitingLeavesOneFrameAtAngle2) {
  machine.platform.PressAt(0, ' ');
  PlayRotoZoom(state);
  EXPECT_EQ(Frames(), 1u);
  EXPECT_EQ(pages[1].Pixels, Turned(WindowAfter(1), 2).Pixels);
  EXPECT_TRUE(KeyPressed());
}

TEST_F(RotoZoomScene, TargetsFourBandsThatCloseIntoACycle) {
  machine.platform.PressAt(0, ' ');
  PlayRotoZoom(state);
  struct Case {
    int i, r, g, b;
  };
  for (const Case& c :
       {Case{0, 63, 63, 0}, Case{1, 63, 63, 0}, Case{2, 63, 62, 0}, Case{63, 63, 32, 0},
        Case{64, 63, 32, 0}, Case{100, 27, 32, 36}, Case{127, 0, 32, 63}, Case{128, 0, 32, 63},
        Case{129, 1, 32, 62}, Case{191, 63, 1, 0}, Case{192, 63, 0, 0}, Case{255, 63, 63, 0}}) {
    EXPECT_EQ(state.PalRed[c.i], c.r) << "entry " << c.i;
    EXPECT_EQ(state.PalGreen[c.i], c.g) << "entry " << c.i;
    EXPECT_EQ(state.PalBlue[c.i], c.b) << "entry " << c.i;
  }
}

// Each colour climbs one unit a frame toward the target it started under while the palette
// turns 4 entries a frame; after 64 frames every colour is at its target.
TEST_F(RotoZoomScene, FadesInWhileTurningFourEntriesAFrame) {
  PlayRotoZoom(state);
  ASSERT_EQ(Frames(), 151u);
  const std::array<std::uint8_t, 256>* targets[] = {&state.PalRed, &state.PalGreen, &state.PalBlue};
  for (int n = 1; n <= 151; ++n) {
    const Dac& dac = Refresh(n).Palette;
    for (int i = 0; i < 256; ++i) {
      const int from = (i - 4 * n) & 255;
      for (int c = 0; c < 3; ++c) {
        const int want = std::min<int>(n, (*targets[c])[from]);
        ASSERT_EQ(dac.Rgb[3 * i + c], want) << "frame " << n << " entry " << i;
      }
    }
  }
}

}  // namespace
