/*
 * Checks the opening production picture, its rolling digits, the stretched texts and the closing
 * bars against fixed values, plain reference drawings and scripted keys. The tests build a Scene
 * first where they need the random state, the pages, the clock or the keyboard, put a picture in
 * Page1, run one player or composer, and compare the global Screen or Page2 with a picture built
 * separately. Screen and RandSeed are shared by the whole program, so a value needed later is
 * copied before the next run changes it.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "SceneRun.h"
#include "core/Random.h"
#include "machine/ExitProgram.h"
#include "raster/PlainRules.h"
#include "raster/RomText.h"
#include "raster/SegText.h"
#include "raster/Shade.h"
#include "raster/Stretch.h"
#include "scenes/PlainRules.h"
#include "scenes/Production.h"

namespace {

// A fresh demo state with its three pages, on a headless machine, from time 0.
struct Scene : SceneRun {
  explicit Scene(std::vector<ScriptedKey> keys = {})
      : SceneRun({.keys = std::move(keys), .keepPictures = false, .leadRefresh = false}) {}
  Surface& Page1() { return pages[0]; }
};

// What Page1 holds when the random digits begin, without the credit texts.
Surface DisplayOverBackdrop(std::uint8_t level) {
  Surface s;
  DrawBackdrop(s);
  DrawUnlitDisplay(level, s);
  return s;
}

// Row 199 lies 99 rows from the centre row 100 and row 0 lies 100 away, so the bottom is one step
// brighter: 13 against 12. The corners fall to -6, which an unsigned byte holds as 256 - 6 = 250.
TEST(ProductionBackdrop, GlowsFromTheCentreAndWrapsBelowZeroInTheCorners) {
  Surface s;
  DrawBackdrop(s);
  struct Case {
    int x, y, value;
  };
  constexpr Case kCases[] = {
      {160, 100, 33}, {160, 0, 12},  {160, 199, 13}, {0, 100, 0},     {319, 100, 0},
      {0, 0, 250},    {319, 0, 250}, {0, 199, 250},  {319, 199, 250},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(GetPixel(c.x, c.y, s), c.value) << c.x << "," << c.y;
  }
}

// The picture is the whole domain of the whole-number root: every pixel is compared.
TEST(ProductionBackdrop, TheDoubleRootGivesThePlainPictureEverywhere) {
  Surface fast, plain;
  DrawBackdrop(fast);
  DrawBackdropPlain(plain);
  EXPECT_EQ(fast.Pixels, plain.Pixels);
}

TEST(ProductionDigits, NothingSettlesBeforeTheCounterReachesAHundred) {
  Scene scene;
  std::array<bool, 8> locked{};
  // The locked array belongs to the caller and carries the settled positions from one pass to the
  // next, so it has to stay outside the loop.
  for (int counter = 1; counter <= 99; ++counter) {
    const std::string digits = RollDigits(locked, counter);
    ASSERT_EQ(digits.size(), 8u);
    ASSERT_EQ(digits.find('8'), std::string::npos) << "pass " << counter << ": " << digits;
    for (char c : digits) ASSERT_TRUE(c >= '0' && c <= '9') << digits;
  }
  EXPECT_EQ(locked, (std::array<bool, 8>{}));
  // From then on the 8s only ever spread, until all positions have settled.
  std::string before = "--------";
  int passes = 0;
  // The cap of 2000 passes turns digits that fail to settle into a failed check instead of an
  // endless loop.
  while (before != "88888888" && passes < 2000) {
    const std::string digits = RollDigits(locked, 100);
    for (int p = 0; p < 8; ++p) {
      if (before[p] == '8') {
        ASSERT_EQ(digits[p], '8') << "position " << p + 1;
      }
      // The flag and the digit must agree both ways: a locked position shows an 8, and an 8 shows
      // only where the position is locked.
      ASSERT_EQ(locked[p], digits[p] == '8');
    }
    before = digits;
    ++passes;
  }
  EXPECT_EQ(before, "88888888");
  EXPECT_GT(passes, 1);
}

TEST(ProductionDigits, EachPositionDrawsItsChanceFirstThenRedrawsAnEight) {
  Scene scene;
  // From seed 1 the generator's fractions run .031, .861, .202, .272, .671: position 1
  // draws its 1-in-30 chance (0), then 8 (drawn again) and 2; position 2 its chance, then 6.
  std::array<bool, 8> locked{};
  // Position 1's chance comes up, .031 * 30 giving 0, yet it shows 2 and not 8, because the
  // counter is still below a hundred. For position 2, .272 * 30 gives 8, no hit, and .671 * 10
  // gives the 6. The test sets no seed itself and relies on Scene being built first.
  EXPECT_EQ(RollDigits(locked, 1).substr(0, 2), "26");
}

TEST(ProductionDigits, LockedPositionsDrawNoRandomNumbers) {
  Scene scene;
  std::array<bool, 8> locked;
  locked.fill(true);
  // Read after the Scene is built, so that a change can come only from RollDigits.
  const std::uint32_t seed = RandSeed;
  EXPECT_EQ(RollDigits(locked, 100), "88888888");
  EXPECT_EQ(RandSeed, seed);
}

TEST(ProductionDigits, AWaitingKeyEndsTheLoopAfterOnePassWithTheDisplayUnlit) {
  // The key is due at time 0 and so is already waiting when the first pass checks for one.
  Scene scene({{0, false, ' '}});
  scene.Page1() = DisplayOverBackdrop(10);
  EXPECT_EQ(PlayRandomDigits(scene.state), 1);
  // The first pass draws its digits at level 0: only the erased display shows.
  EXPECT_EQ(Screen.Pixels, DisplayOverBackdrop(63).Pixels);
  EXPECT_FALSE(KeyPressed());
}

TEST(ProductionDigits, WithoutAKeyTheyRunAHundredPassesAndEndOnEights) {
  Scene scene;
  scene.Page1() = DisplayOverBackdrop(10);
  // Nothing can settle before the counter reaches a hundred, so fewer passes would mean the loop
  // stopped without its eights.
  EXPECT_GE(PlayRandomDigits(scene.state), 100);
  Surface want = DisplayOverBackdrop(63);
  DrawSegTextCentred("88888888", 0, 0, 319, 199, 35, 50, want, '8', 63, 50);
  EXPECT_EQ(Screen.Pixels, want.Pixels);
}

TEST(ProductionDigits, EscapeDuringTheLoopEndsTheProgramAtTheFlushAfterThePass) {
  Scene scene({{Ms(1000), false, 27}});
  scene.Page1() = DisplayOverBackdrop(10);
  EXPECT_THROW(PlayRandomDigits(scene.state), ExitProgram);
  // A pass is two retraces and 50 ms.
  EXPECT_GE(scene.machine.platform.DisplayTimeNs(), Ms(1000));
  // Two retraces of about 14.3 ms and the 50 ms wait make a pass of roughly 79 ms. The 100 ms
  // window therefore has room for the pass in progress to finish, but not for a further one.
  EXPECT_LT(scene.machine.platform.DisplayTimeNs(), Ms(1100));
}

TEST(ProductionScene, EscapeBeforeTheDigitsEndsTheProgramBeforeTheBars) {
  Scene scene({{Ms(100), false, 27}});
  EXPECT_THROW(PlayProduction(scene.state), ExitProgram);
  // The closing bars would have darkened the top row at once.
  Surface backdrop;
  DrawBackdrop(backdrop);
  for (int x = 0; x <= 319; ++x) ASSERT_EQ(GetPixel(x, 0, Screen), GetPixel(x, 0, backdrop));
}

TEST(ProductionScene, PlaysToTheEndOnEntriesZeroToSixtyThreeOnly) {
  Scene scene({{Ms(100), false, ' '}});
  // Clearing all 256 entries first makes a colour written above entry 63 stand out in the loop
  // below.
  for (int i = 0; i <= 255; ++i) SetDacColor(i, 0, 0, 0);
  PlayProduction(scene.state);
  EXPECT_FALSE(KeyPressed());
  const Dac& dac = DacRegisters();
  for (int i = 0; i <= 255; ++i) {
    const bool ramp = i <= 63;
    // The DAC bytes lie in threes, red, green and blue, so entry i starts at 3 * i.
    EXPECT_EQ(dac.Rgb[3 * i], ramp ? scene.state.PalRed[i] : 0) << i;
    EXPECT_EQ(dac.Rgb[3 * i + 1], ramp ? scene.state.PalGreen[i] : 0) << i;
    EXPECT_EQ(dac.Rgb[3 * i + 2], ramp ? scene.state.PalBlue[i] : 0) << i;
  }
  // Fixed values for the red of entry 63 and the blue of entry 31. Without them the loop above
  // would also pass if the state's palette were all black.
  EXPECT_EQ(dac.Rgb[3 * 63], 62);
  EXPECT_EQ(dac.Rgb[3 * 31 + 2], 62);
}

TEST(ProductionBars, TheLastFrameIsBlackAtTheTopAndBottomAndUntouchedBetween) {
  Scene scene;
  const Surface start = DisplayOverBackdrop(63);
  scene.Page1() = start;
  PlayClosingBars(scene.state);
  for (int y = 0; y <= 199; ++y) {
    for (int x = 0; x <= 319; ++x) {
      // The bars end 64 rows deep on each side, rows 0 to 63 and 136 to 199, which leaves the 72
      // rows from 64 to 135 as they were.
      const int want = (y <= 63 || y >= 136) ? 0 : GetPixel(x, y, start);
      ASSERT_EQ(GetPixel(x, y, Screen), want) << x << "," << y;
    }
  }
}

// In the fade the cases with v 63 fit 2.5 * (63 - i) capped at 63: i = 37 gives 65, capped to 63;
// i = 38 gives 62.5 and so 62; i = 40 gives 57.5 and so 58.
TEST(ProductionStretchedText, LevelsRiseInFiveFramesHoldAndFadeOut) {
  struct Case {
    int v, i, level;
  };
  // Exact halves at i = 38 and 40 round to the even neighbour, down then up.
  constexpr Case kCases[] = {
      {63, 0, 0},   {63, 1, 12},  {63, 2, 24}, {63, 3, 36}, {63, 4, 48}, {63, 5, 63}, {63, 37, 63},
      {63, 38, 62}, {63, 40, 58}, {63, 63, 0}, {30, 4, 15}, {1, 0, 0},   {10, 20, 0}, {40, 20, 50},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(StretchedTextLevel(c.v, c.i), c.level) << "v " << c.v << ", i " << c.i;
  }
}

TEST(ProductionStretchedText, EachFrameChangesOnlyItsStretchedBox) {
  Scene scene;
  scene.Page1() = DisplayOverBackdrop(63);
  for (int i : {0, 5, 20, 63}) {
    // Page2 is not cleared between frames, so the comparison with Page1 also catches text left
    // over from the frame before. The box grows from x 63 to 256 and y 90 to 110 at i = 0, to x 0
    // to 319 and y 59 to 141 at i = 63.
    ComposeStretchedText("T H E   D E M O", i, scene.state);
    int changed = 0;
    for (int y = 0; y <= 199; ++y) {
      for (int x = 0; x <= 319; ++x) {
        if (GetPixel(x, y, *scene.state.Page2) == GetPixel(x, y, scene.Page1())) continue;
        ++changed;
        ASSERT_TRUE(x >= 63 - i && x <= 256 + i && y >= 90 - i / 2 && y <= 110 + i / 2)
            << "i " << i << " at " << x << "," << y;
      }
    }
    // The first and the last frames leave the background as it was.
    EXPECT_EQ(changed > 0, i != 0 && i != 63) << "i " << i;
  }
}

// The frame from the plain kits, one clipped pixel at a time, over the picture in Page1.
Surface PlainStretchedText(std::string_view text, int i, const Surface& picture) {
  Surface page2, page3;
  // Half the text's width at 8 pixels a character. "F R A N T" has 9, so half is 36 and the source
  // span below runs from x 120 to 196.
  const int half = 4 * static_cast<int>(text.size());
  auto i16 = [](int v) { return static_cast<std::int16_t>(v); };
  DrawRomTextCentred(text, 0, 0, 319, 199, 63, 63, page3);
  for (int y = 90; y <= 110; ++y) {
    StretchRowPlain(i16(156 - half), i16(160 + half), i16(y), i16(63 - i), i16(256 + i), i16(y),
                    page3, page2);
  }
  // The row pass wrote to page2; it becomes the source of the column pass, which starts on an
  // empty page.
  page3 = page2;
  page2 = Surface{};
  for (int x = 0; x <= 319; ++x) {
    // The 21 source rows spread over 21 + 2 * (i / 2) rows, which is 83 in the last frame.
    StretchColumnPlain(i16(x), 90, 110, i16(x), i16(90 - i / 2), i16(110 + i / 2), page3, page2);
  }
  page3 = page2;
  page2 = picture;
  for (int y = 0; y <= 199; ++y) {
    for (int x = 0; x <= 319; ++x) {
      const std::uint8_t v = GetPixel(i16(x), i16(y), page3);
      // Zero is the empty ground around the letters; skipping it leaves the picture there
      // untouched.
      if (v != 0) PutShaded(i16(x), i16(y), 47, StretchedTextLevel(v, i), page2);
    }
  }
  return page2;
}

TEST(ProductionStretchedText, EveryFrameAgreesWithThePlainKits) {
  Scene scene;
  scene.Page1() = DisplayOverBackdrop(63);
  for (std::string_view text : {"F R A N T", "T H E   D E M O", "or whatever it is"}) {
    for (int i = 0; i <= 63; ++i) {
      ComposeStretchedText(text, i, scene.state);
      ASSERT_EQ(scene.state.Page2->Pixels, PlainStretchedText(text, i, scene.Page1()).Pixels)
          << text << " at " << i;
    }
  }
}

TEST(ProductionStretchedText, KeysAreTakenOnePerFrameAndEscapeEndsTheProgram) {
  Scene scene({{0, false, 'a'}, {0, false, 'b'}, {0, false, 27}});
  scene.Page1() = DisplayOverBackdrop(63);
  EXPECT_THROW(PlayStretchedTexts(scene.state), ExitProgram);
  // The Escape was read by the third frame: the second frame is on the screen.
  ComposeStretchedText("F R A N T", 1, scene.state);
  EXPECT_EQ(Screen.Pixels, scene.state.Page2->Pixels);
  // Frame 0 is the bare background. That the screen differs from it shows that the match above is
  // not just two pictures without text.
  ComposeStretchedText("F R A N T", 0, scene.state);
  EXPECT_NE(Screen.Pixels, scene.state.Page2->Pixels);
}

TEST(ProductionStretchedText, OtherKeysHaveNoOtherEffect) {
  Scene plain;
  plain.Page1() = DisplayOverBackdrop(63);
  PlayStretchedTexts(plain.state);
  // Both runs draw on the one global Screen, so the first result is copied before the second run
  // replaces it.
  const Surface plainEnd = Screen;
  const std::size_t plainRefreshes = plain.machine.shown.size();

  std::vector<ScriptedKey> keys(5, ScriptedKey{0, false, 'a'});
  Scene keyed(keys);
  keyed.Page1() = DisplayOverBackdrop(63);
  PlayStretchedTexts(keyed.state);
  EXPECT_FALSE(KeyPressed());
  // Equal refresh counts show that the keys neither shorten nor lengthen the texts, though all
  // five were taken.
  EXPECT_EQ(keyed.machine.shown.size(), plainRefreshes);
  EXPECT_EQ(Screen.Pixels, plainEnd.Pixels);
}

}  // namespace
