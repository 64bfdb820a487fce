#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "SceneRun.h"
#include "core/Random.h"
#include "raster/RomText.h"
#include "scenes/CurveText.h"

namespace {

constexpr std::string_view kText = "8 * FRANT * 8";

// The scene on a headless machine with a fresh state, one refresh shown before it starts.
class CurveText : public ::testing::Test, protected SceneRun {
 protected:
  CurveText() : SceneRun(false) {}
};

// Page3 as it should hold text: lit glyph pixels shaded by row, 0 at the top, 63 at the foot.
Surface ShadedText(std::string_view text) {
  constexpr std::array<int, 16> kRowColour = {0,  4,  8,  13, 17, 21, 25, 29,
                                              34, 38, 42, 46, 50, 55, 59, 63};
  Surface glyphs;
  DrawRomTextCentred(text, 0, 0, 319, 199, 63, 63, glyphs);
  Surface out;
  for (int y = 92; y <= 107; ++y) {
    for (int x = 0; x < 320; ++x) {
      if (GetPixel(x, y, glyphs) == 63) PutPixel(x, y, kRowColour[y - 92], out);
    }
  }
  return out;
}

TEST_F(CurveText, LoadsTwoRampsWhoseRedWrapsPast63) {
  for (int i = 0; i <= 255; ++i) SetDacColor(i, 1, 2, 3);
  machine.platform.PressAt(0, ' ');
  PlayCurveText(state);
  const Dac& dac = DacRegisters();
  struct Case {
    int i, r, g, b;
  };
  // Entries past 63 are not written: the fade before the scene left them black.
  for (const Case& c :
       {Case{0, 0, 0, 0}, Case{1, 0, 0, 1}, Case{31, 0, 15, 31}, Case{32, 0, 15, 32},
        Case{33, 2, 17, 33}, Case{35, 6, 19, 35}, Case{37, 10, 23, 37}, Case{48, 32, 39, 48},
        Case{62, 60, 60, 62}, Case{63, 62, 61, 63}, Case{64, 1, 2, 3}, Case{255, 1, 2, 3}}) {
    EXPECT_EQ(dac.Rgb[3 * c.i], c.r) << "entry " << c.i;
    EXPECT_EQ(dac.Rgb[3 * c.i + 1], c.g) << "entry " << c.i;
    EXPECT_EQ(dac.Rgb[3 * c.i + 2], c.b) << "entry " << c.i;
  }
}

TEST_F(CurveText, DrawsItsOffsetsBeforeTheFirstFrame) {
  CurveTextRun run;
  StartCurveText(state, run);
  RandSeed = 1;
  for (int i = 0; i < 20; ++i) EXPECT_EQ(state.WaveOffset[i], Random(90)) << "offset " << i;
  for (int i = 20; i < 30; ++i) EXPECT_EQ(state.WaveOffset[i], 0) << "offset " << i;
  EXPECT_EQ(state.BezierCount, 10);
  EXPECT_EQ(run.Shown, "8");
  EXPECT_EQ(pages[2].Pixels, ShadedText("8").Pixels);
}

// The text gains one character in every frame whose first offset, once moved, is a
// multiple of 10, and Page3 always holds the text shown so far.
TEST_F(CurveText, GrowsOneCharacterPerFrameOnATenAndKeepsOffsetsInRange) {
  CurveTextRun run;
  StartCurveText(state, run);
  std::size_t length = 1;
  int completedAt = 0;
  for (int frame = 1; frame <= 251; ++frame) {
    const auto rising = state.WaveRising;
    PlayCurveTextFrame(state, run);
    ASSERT_EQ(run.FrameCount, frame);
    for (int i = 0; i < 20; ++i) {
      ASSERT_TRUE(state.WaveOffset[i] >= 0 && state.WaveOffset[i] <= 90) << "offset " << i;
      // Every offset starts by shrinking.
      if (frame == 1) {
        ASSERT_FALSE(rising[i]);
      }
    }
    if (length < kText.size() && state.WaveOffset[0] % 10 == 0) ++length;
    ASSERT_EQ(run.Shown, kText.substr(0, length)) << "frame " << frame;
    ASSERT_EQ(run.TextDone, length == kText.size()) << "frame " << frame;
    if (run.TextDone && completedAt == 0) completedAt = frame;
    ASSERT_EQ(pages[2].Pixels, ShadedText(run.Shown).Pixels) << "frame " << frame;
  }
  // The run is long enough for this seed to spell the whole line.
  EXPECT_GT(completedAt, 12);
}

// With the top offsets held at 0 and the bottom ones at 90, the band of rows 90..110 is
// spread from row 0 to row 109.
TEST_F(CurveText, StretchesTheTextBandBetweenTheTwoCurves) {
  CurveTextRun run;
  StartCurveText(state, run);
  for (int i = 0; i < 10; ++i) state.WaveOffset[i] = 0;
  for (int i = 10; i < 20; ++i) {
    state.WaveOffset[i] = 90;
    state.WaveRising[i] = true;
  }
  PlayCurveTextFrame(state, run);
  for (int x = 0; x < 320; ++x) {
    ASSERT_EQ(state.EdgeTab2[x], 0) << "column " << x;
    ASSERT_EQ(state.EdgeTab[x], 109) << "column " << x;
  }
  int lit = 0;
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      const bool inBand = y >= 90 && y <= 110;
      if (!inBand) {
        ASSERT_EQ(GetPixel(x, y, pages[1]), 0) << "Page2 " << x << "," << y;
      }
      if (y > 109) {
        ASSERT_EQ(GetPixel(x, y, pages[0]), 0) << "Page1 " << x << "," << y;
      }
      lit += GetPixel(x, y, pages[0]) != 0;
    }
  }
  EXPECT_GT(lit, 1000);
}

// Each frame darkens the last one by 5 before lighting the new text onto it, so a column
// the stretched band leaves dark shows only the faded trail.
TEST_F(CurveText, DarkensTheTrailsBeforeDrawing) {
  CurveTextRun run;
  StartCurveText(state, run);
  for (int frame = 1; frame <= 40; ++frame) PlayCurveTextFrame(state, run);
  const Surface previous = pages[0];
  PlayCurveTextFrame(state, run);
  int darkColumns = 0;
  for (int x = 0; x < 320; ++x) {
    bool bandDark = true;
    for (int y = 90; y <= 110; ++y) bandDark = bandDark && GetPixel(x, y, pages[1]) == 0;
    for (int y = 0; y < 200; ++y) {
      const int faded = std::max(GetPixel(x, y, previous) - 5, 0);
      if (bandDark) {
        ASSERT_EQ(GetPixel(x, y, pages[0]), faded) << x << "," << y;
      } else {
        ASSERT_GE(GetPixel(x, y, pages[0]), faded) << x << "," << y;
      }
    }
    darkColumns += bandDark;
  }
  EXPECT_GT(darkColumns, 0);
}

}  // namespace
