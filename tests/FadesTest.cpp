/*
 * Runs the palette fades on a headless platform and checks the colours and the display time they
 * leave behind. The fixture attaches its own platform and switches to graphics mode before each
 * test, and a sink on that platform copies the palette at each refresh, so a test can compare the
 * intermediate steps as well as the end. The DarkenPage tests need none of this and work on plain
 * surfaces.
 */
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

#include "platform/HeadlessPlatform.h"
#include "video/Fades.h"
#include "video/PlainRules.h"
#include "video/Video.h"

namespace {

using Rgb = std::array<int, 3>;

Rgb Entry(const Dac& dac, int i) {
  return {dac.Rgb[3 * i], dac.Rgb[3 * i + 1], dac.Rgb[3 * i + 2]};
}
Rgb Entry(int i) {
  return Entry(DacRegisters(), i);
}

// Keeps the time and the palette of every refresh shown.
struct DacLog : FrameSink {
  struct Shown {
    std::int64_t TimeNs;
    Dac Palette;
  };
  // Not owned: the list belongs to the fixture, so a test can still read it after the sink has
  // been handed to the platform.
  std::vector<Shown>* Log;
  explicit DacLog(std::vector<Shown>* log) : Log(log) {}
  void Refresh(std::uint64_t, std::int64_t timeNs, const Surface&, const Dac& dac) override {
    Log->push_back({timeNs, dac});
  }
};

class Fades : public ::testing::Test {
 protected:
  void SetUp() override {
    AttachPlatform(&platform_);
    SetGraphMode();
    platform_.AddSink(std::make_unique<DacLog>(&shown_));
  }
  // The attachment outlasts a single test, so it is cleared before platform_ is destroyed with the
  // fixture.
  void TearDown() override { AttachPlatform(nullptr); }

  HeadlessPlatform platform_;
  std::vector<DacLog::Shown> shown_;
  PaletteTable pal_;
};

TEST_F(Fades, InverseEndsOnTheComplementAndSavesTheStart) {
  SetDacColor(5, 10, 63, 0);
  SetDacColor(255, 1, 2, 3);
  const Dac start = DacRegisters();
  FadeToInverse(pal_);
  for (int i = 0; i <= 255; ++i) {
    const Rgb was = Entry(start, i);
    EXPECT_EQ(Entry(i), (Rgb{63 - was[0], 63 - was[1], 63 - was[2]})) << "entry " << i;
    EXPECT_EQ((Rgb{pal_.PalRed[i], pal_.PalGreen[i], pal_.PalBlue[i]}), was) << "entry " << i;
  }
  EXPECT_EQ(Entry(5), (Rgb{53, 0, 63}));
  // These fields end on the colour of the last entry, 255: 63 minus 1, 2 and 3.
  EXPECT_EQ((Rgb{pal_.DacRed, pal_.DacGreen, pal_.DacBlue}), (Rgb{62, 61, 60}));
  EXPECT_EQ(platform_.DisplayTimeNs(), 63 * 3'000'000);
}

TEST_F(Fades, InverseMovesOneUnitAStepAndStopsAtTheGoal) {
  SetDacColor(7, 32, 32, 32);
  SetDacColor(8, 0, 63, 40);
  FadeToInverse(pal_);
  ASSERT_FALSE(shown_.empty());
  // Every refresh falls after the first step; the grey reaches its goal at once and stays.
  for (const auto& frame : shown_) EXPECT_EQ(Entry(frame.Palette, 7), (Rgb{31, 31, 31}));
  // Step k ends at 3k ms; a refresh shows the steps done by its time.
  for (const auto& frame : shown_) {
    // Rounds up, because a step's colours are already set while its delay runs: at 10 ms the sum
    // gives 4, the step lasting from 9 to 12 ms. Time 0 gives 0, which the next line raises to 1.
    const int steps = static_cast<int>((frame.TimeNs + 2'999'999) / 3'000'000);
    const int k = steps < 1 ? 1 : steps;
    // Blue goes from 40 to 63 - 40 = 23, so it arrives after 17 steps and then holds.
    EXPECT_EQ(Entry(frame.Palette, 8), (Rgb{k, 63 - k, k > 17 ? 23 : 40 - k})) << frame.TimeNs;
  }
}

TEST_F(Fades, InverseTwiceRestoresThePalette) {
  SetDacColor(5, 10, 63, 0);
  const Dac start = DacRegisters();
  FadeToInverse(pal_);
  FadeToInverse(pal_);
  EXPECT_EQ(DacRegisters().Rgb, start.Rgb);
}

TEST_F(Fades, BlackStepsDownOverItsDelaysAndIsShownStepByStep) {
  for (int i = 0; i <= 255; ++i) SetDacColor(i, 63, 10, 0);
  FadeToBlack(pal_);
  EXPECT_EQ(platform_.DisplayTimeNs(), 1'890'000'000);
  // 1.89 x 70 is 132.3, so the last refresh is 132; counting from refresh 0 makes 133 shown.
  EXPECT_EQ(platform_.LastRefresh(), 132);  // 1.89 s x 70
  ASSERT_EQ(shown_.size(), 133u);
  for (const auto& frame : shown_) {
    const int steps = static_cast<int>((frame.TimeNs + 29'999'999) / 30'000'000);
    const int k = steps < 1 ? 1 : steps;
    const Rgb expected{63 - k, k > 10 ? 0 : 10 - k, 0};
    EXPECT_EQ(Entry(frame.Palette, 0), expected) << frame.TimeNs;
    EXPECT_EQ(Entry(frame.Palette, 255), expected) << frame.TimeNs;
  }
  for (int i = 0; i <= 255; ++i) EXPECT_EQ(Entry(i), (Rgb{0, 0, 0}));
  EXPECT_EQ((Rgb{pal_.DacRed, pal_.DacGreen, pal_.DacBlue}), (Rgb{0, 0, 0}));
}

TEST_F(Fades, BlackOnABlackPaletteStillTakesItsDelays) {
  for (int i = 0; i <= 255; ++i) SetDacColor(i, 0, 0, 0);
  // A marker value that would be overwritten if this fade stored its starting palette.
  pal_.PalRed.fill(9);
  FadeToBlack(pal_);
  EXPECT_EQ(platform_.DisplayTimeNs(), 1'890'000'000);
  for (int i = 0; i <= 255; ++i) EXPECT_EQ(Entry(i), (Rgb{0, 0, 0}));
  EXPECT_EQ(pal_.PalRed[0], 9);  // only the inverse fade saves the table
}

TEST(DarkenPage, LowersLitPixelsAndStopsAtZero) {
  struct Case {
    std::uint8_t Amount, Before, After;
  };
  const Case cases[] = {{10, 5, 0},  {10, 200, 190}, {10, 0, 0}, {10, 10, 0},
                        {0, 77, 77}, {255, 255, 0},  {5, 6, 1},  {6, 255, 249}};
  for (const Case& c : cases) {
    Surface s;
    FillPage(c.Before, s);
    // The last pixel of the page, set apart from the fill so that a loop ending early shows up.
    PutPixel(319, 199, 1, s);
    DarkenPage(c.Amount, s);
    EXPECT_EQ(GetPixel(0, 0, s), c.After) << int(c.Amount) << " " << int(c.Before);
    EXPECT_EQ(GetPixel(200, 100, s), c.After);
    EXPECT_EQ(GetPixel(319, 199, s), c.Amount >= 1 ? 0 : 1);
  }
}

TEST(DarkenPage, StraightThroughMemoryAgreesWithThePlainVisitForEveryByteAndAmount) {
  Surface every;
  // As 7 is odd, any 256 neighbouring bytes hold each value once.
  for (int i = 0; i < kSurfaceBytes; ++i) every.Pixels[i] = static_cast<std::uint8_t>(i * 7);
  for (int amount = 0; amount <= 255; ++amount) {
    Surface fast = every, plain = every;
    DarkenPage(static_cast<std::uint8_t>(amount), fast);
    DarkenPagePlain(static_cast<std::uint8_t>(amount), plain);
    ASSERT_EQ(fast.Pixels, plain.Pixels) << amount;
  }
}

}  // namespace
