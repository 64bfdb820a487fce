// The mode announcement as a viewer sees it, refresh by refresh: which digits, in which
// order and place, how bright in each frame, how long each stays, and what it leaves.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "SceneRun.h"
#include "raster/SegText.h"
#include "scenes/Announcement.h"
#include "video/Video.h"

namespace {

constexpr std::array<const char*, 4> kNumbers = {"320", "200", "256", "13H"};
// The three glyph boxes of a three-character text centred on the screen.
constexpr std::array<int, 3> kGlyphX = {125, 150, 175};
constexpr int kGlyphY = 82;

// The refreshes of the scene: 550 ms of black, then per number 63 frames of one refresh
// each and a second (70 refreshes) of holding it.
constexpr int kBlackRefreshes = 38;
constexpr int kFadeFrames = 63;
constexpr int kHoldRefreshes = 70;
constexpr int kPerNumber = kFadeFrames + kHoldRefreshes;
constexpr int kRefreshes = kBlackRefreshes + 4 * kPerNumber;

// Segments lit by the characters the scene shows, numbered 1 top, 2 upper-left,
// 3 upper-right, 4 middle, 5 lower-left, 6 lower-right, 7 bottom.
bool Lit(char c, int segment) {
  const char* pattern = c == '3'   ? "1011011"
                        : c == '2' ? "1011101"
                        : c == '0' ? "1110111"
                        : c == '5' ? "1101011"
                        : c == '6' ? "1101111"
                        : c == '1' ? "0010010"
                        : c == 'H' ? "0111110"
                                   : "1111111";
  return pattern[segment - 1] == '1';
}

struct SegmentPixel {
  int Offset;    // into the surface
  int Position;  // 0..2, the character
  int Segment;   // 1..7
};

// Every pixel of the three "8"s, each with the bar it belongs to.
const std::vector<SegmentPixel>& SegmentPixels() {
  static const std::vector<SegmentPixel> pixels = [] {
    std::vector<SegmentPixel> all;
    for (int p = 0; p < 3; ++p) {
      for (int s = 1; s <= 7; ++s) {
        std::string alone = "0000000";
        alone[s - 1] = '1';
        Surface bar;
        DrawSegGlyph(alone, kGlyphX[p], kGlyphY, 1, 63, bar);
        for (int i = 0; i < kSurfaceBytes; ++i) {
          if (bar.Pixels[i] != 0) all.push_back({i, p, s});
        }
      }
    }
    return all;
  }();
  return pixels;
}

// A shading step along the ramp; no target here is one whose quotient falls just short.
int Shade(int c, int target, int k) {
  if (c > target) return c - ((c - target) * k + 62) / 63;
  return c + (target - c) * k / 63;
}

// One bar of number m in its frame k: from black for the first number, else from the
// previous number's final picture; first toward the dim 15, then, if lit, toward 63.
int BarValue(int m, int k, int position, int segment) {
  int c = 0;
  if (m > 0) c = Lit(kNumbers[m - 1][position], segment) ? 63 : 15;
  c = Shade(c, 15, k);
  if (Lit(kNumbers[m][position], segment)) c = Shade(c, 63, k);
  return c;
}

Surface Expected(int m, int k) {
  Surface s;
  for (const SegmentPixel& px : SegmentPixels()) {
    s.Pixels[px.Offset] = static_cast<std::uint8_t>(BarValue(m, k, px.Position, px.Segment));
  }
  return s;
}

std::string FirstDifference(const Surface& got, const Surface& want) {
  std::ostringstream said;
  for (int i = 0; i < kSurfaceBytes; ++i) {
    if (got.Pixels[i] != want.Pixels[i]) {
      said << "(" << i % kScreenWidth << ", " << i / kScreenWidth << ") is " << +got.Pixels[i]
           << ", not " << +want.Pixels[i];
      break;
    }
  }
  return said.str();
}

// Whatever the title left: a picture on every page and a palette in every entry.
void Clutter(SceneRun& run) {
  Screen = AllIndices();
  *run.state.Page1 = AllIndices();
  *run.state.Page2 = AllIndices();
  *run.state.Page3 = AllIndices();
  const Dac d = Distinct();
  for (int i = 0; i < 256; ++i) SetDacColor(i, d.Rgb[3 * i], d.Rgb[3 * i + 1], d.Rgb[3 * i + 2]);
}

// The grey ramp in 0..63; the rest as they were.
Dac RampOver(const Dac& before) {
  Dac d = before;
  for (int i = 0; i <= 63; ++i) d.Rgb[3 * i] = d.Rgb[3 * i + 1] = d.Rgb[3 * i + 2] = i;
  return d;
}

TEST(Announcement, EachNumberFadesInFrameByFrameThenHoldsForOneSecond) {
  SceneRun run;
  Clutter(run);
  const Dac palette = RampOver(Distinct());
  PlayModeAnnouncement(run.state);
  ASSERT_EQ(run.Frames(), static_cast<std::size_t>(kRefreshes));
  for (int j = 1; j <= kRefreshes; ++j) {
    const ShownRefresh& shown = run.Refresh(j);
    ASSERT_EQ(shown.Index, static_cast<std::uint64_t>(run.lastBefore + j));
    ASSERT_EQ(shown.Palette.Rgb, palette.Rgb) << "refresh " << j;
    if (j <= kBlackRefreshes) {
      ASSERT_EQ(shown.Screen.Pixels, Surface{}.Pixels) << "refresh " << j << ": not black";
      continue;
    }
    const int m = (j - kBlackRefreshes - 1) / kPerNumber;
    const int r = (j - kBlackRefreshes - 1) % kPerNumber;
    const int k = r < kFadeFrames ? r + 1 : kFadeFrames;
    const Surface want = Expected(m, k);
    ASSERT_EQ(shown.Screen.Pixels, want.Pixels)
        << "refresh " << j << ", \"" << kNumbers[m] << "\" frame " << k << ": "
        << FirstDifference(shown.Screen, want);
  }
  // The last frame's 10 ms and the last second pass before the scene returns.
  const std::int64_t lastFrame = run.lastBefore + kRefreshes - kHoldRefreshes;
  EXPECT_EQ(run.machine.platform.DisplayTimeNs(), RefreshTimeNs(lastFrame) + Ms(1010));
}

// The check values given for the scene, so that the model above is held to them too.
TEST(Announcement, BarsTakeTheBrightnessesOfTheirFrame) {
  struct Case {
    int Number, Frame, Position, Segment, Value;
  };
  const Case cases[] = {
      // "320", frame 1: the screen all but black.
      {0, 1, 0, 2, 0},
      {0, 1, 0, 1, 1},
      // Frame 32 of "320": the dim 8s at 7, the lit bars at 7 + 56 x 32 / 63.
      {0, 32, 1, 2, 7},
      {0, 32, 1, 1, 35},
      {0, 63, 2, 4, 15},
      {0, 63, 2, 1, 63},
      // "200" frame 32 over "320": lit in both dips to 50, old only sinks, new only rises.
      {1, 32, 0, 1, 50},
      {1, 32, 0, 6, 38},
      {1, 32, 0, 5, 39},
      {1, 32, 2, 4, 15},
      {1, 63, 0, 6, 15},
      {1, 63, 0, 5, 63},
      // "13H": "1" upper-right and lower-right only; "H" without top and bottom.
      {3, 63, 0, 3, 63},
      {3, 63, 0, 6, 63},
      {3, 63, 0, 1, 15},
      {3, 63, 0, 4, 15},
      {3, 63, 2, 1, 15},
      {3, 63, 2, 7, 15},
      {3, 63, 2, 4, 63},
  };
  SceneRun run;
  PlayModeAnnouncement(run.state);
  ASSERT_EQ(run.Frames(), static_cast<std::size_t>(kRefreshes));
  for (const Case& c : cases) {
    EXPECT_EQ(BarValue(c.Number, c.Frame, c.Position, c.Segment), c.Value);
    const int j = kBlackRefreshes + c.Number * kPerNumber + c.Frame;
    const Surface& shown = run.Refresh(j).Screen;
    for (const SegmentPixel& px : SegmentPixels()) {
      if (px.Position == c.Position && px.Segment == c.Segment) {
        ASSERT_EQ(shown.Pixels[px.Offset], c.Value)
            << "\"" << kNumbers[c.Number] << "\" frame " << c.Frame << ", character "
            << c.Position + 1 << ", segment " << c.Segment;
      }
    }
  }
}

TEST(Announcement, LeavesThirteenHOnScreenAndTwoFiftySixInPageTwo) {
  SceneRun run(false);
  Clutter(run);
  PlayModeAnnouncement(run.state);
  EXPECT_EQ(Screen.Pixels, Expected(3, 63).Pixels) << FirstDifference(Screen, Expected(3, 63));
  EXPECT_EQ(run.state.Page1->Pixels, Expected(3, 63).Pixels);
  EXPECT_EQ(run.state.Page2->Pixels, Expected(2, 63).Pixels)
      << FirstDifference(*run.state.Page2, Expected(2, 63));
  EXPECT_EQ(run.state.Page3->Pixels, AllIndices().Pixels);  // never touched
  EXPECT_EQ(DacRegisters().Rgb, RampOver(Distinct()).Rgb);
}

TEST(Announcement, AKeyIsNeitherReadNorActedOn) {
  SceneRun run(false);
  run.machine.platform.PressAt(RefreshTimeNs(run.lastBefore + 1), 'a');
  run.machine.platform.PressAt(RefreshTimeNs(run.lastBefore + kBlackRefreshes + 5), 'b');
  PlayModeAnnouncement(run.state);
  EXPECT_EQ(run.Frames(), static_cast<std::size_t>(kRefreshes));
  ASSERT_TRUE(KeyPressed());
  EXPECT_EQ(run.machine.platform.ReadKey(), 'a');
  EXPECT_EQ(run.machine.platform.ReadKey(), 'b');
}

}  // namespace
