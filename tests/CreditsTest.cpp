#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "FrameEnd.h"
#include "TestSupport.h"
#include "machine/ExitProgram.h"
#include "raster/PlainRules.h"
#include "raster/RomText.h"
#include "raster/Shade.h"
#include "raster/Stretch.h"
#include "scenes/Credits.h"
#include "scenes/Morph.h"

namespace {

constexpr int kFrames = 945;  // 62 + 14 x 63 + 1

class CallbackSink : public FrameSink {
 public:
  using Callback = std::function<void(std::int64_t, const Surface&, const Dac&)>;
  explicit CallbackSink(Callback callback) : callback_(std::move(callback)) {}
  void Refresh(std::uint64_t index, std::int64_t, const Surface& screen, const Dac& dac) override {
    callback_(static_cast<std::int64_t>(index), screen, dac);
  }

 private:
  Callback callback_;
};

// The line as the credits centre it, in one colour on black.
Surface TextIn(std::string_view text, std::uint8_t colour) {
  Surface s;
  DrawRomTextCentred(text, 0, 0, 319, 199, colour, 63, s);
  return s;
}

bool Black(const Surface& s) {
  return std::all_of(s.Pixels.begin(), s.Pixels.end(), [](std::uint8_t c) { return c == 0; });
}

bool GreyRamp(const Dac& dac) {
  for (int i = 0; i <= 63; ++i) {
    if (DacEntry(dac, i) != static_cast<std::uint32_t>(i * 0x010101)) return false;
  }
  return true;
}

std::uint64_t Hash(const Surface& s) {
  std::uint64_t h = 1469598103934665603ull;
  for (std::uint8_t c : s.Pixels) h = (h ^ c) * 1099511628211ull;
  return h;
}

// Frame k's first and last frame of line l: line 1 starts at phase 1, the others at 0.
int FirstFrameOfLine(int l) {
  return l == 1 ? 1 : 62 + 63 * (l - 2) + 1;
}

struct FrameLog {
  std::vector<std::uint64_t> pictures;  // Screen at the end of each frame
  std::vector<std::int64_t> refreshes;  // the last refresh shown by then
  std::vector<std::size_t> waiting;     // characters waiting at the key test
  bool rampHeld = true;
  int exitCode = -1;  // stays -1 when the credits return
};

// Plays the credits, noting each frame as it ends.
FrameLog PlayLogged(EndOfFrameRun& run) {
  FrameLog log;
  run.platform.OnFrameEnd = [&](int) {
    log.pictures.push_back(Hash(Screen));
    log.refreshes.push_back(run.platform.LastRefresh());
    log.waiting.push_back(run.platform.Keys().Size());
    log.rampHeld = log.rampHeld && GreyRamp(DacRegisters());
  };
  try {
    PlayCredits(run.state);
  } catch (const ExitProgram& exit) {
    log.exitCode = exit.Code;
  }
  return log;
}

TEST(CreditFrame, AtPhaseZeroTheGlowIsTheLineItselfAndAtTheLastPhaseItIsGone) {
  // At p = 0 the stretches copy the line as it is, and its full light pulls the white
  // letters down to the glow's grey; at p = 62 the darkened letters stand alone.
  struct Case {
    std::uint8_t p;
    std::uint8_t shown;
  };
  for (Case c : {Case{0, 47}, Case{62, 3}}) {
    EndOfFrameRun run;
    DrawCreditFrame("CODE: quask", c.p, run.state);
    EXPECT_EQ(run.pages[0].Pixels, TextIn("CODE: quask", c.shown).Pixels) << int(c.p);
  }
  EndOfFrameRun run;
  DrawCreditFrame("CODE: quask", 0, run.state);
  EXPECT_EQ(run.pages[2].Pixels, TextIn("CODE: quask", 63).Pixels);
  DrawCreditFrame("", 30, run.state);
  EXPECT_TRUE(Black(run.pages[0]));
}

// The frame from the plain kits, one clipped pixel at a time: what the row-by-row column
// stretch and the glow tested eight pixels at once must give.
std::array<Surface, 3> PlainCreditFrame(std::string_view text, int p) {
  std::array<Surface, 3> pages;  // Page1, Page2, Page3
  const int n = static_cast<int>(text.size());
  DrawRomTextCentred(text, 0, 0, 319, 199, 63, 63, pages[1]);
  const auto shown = static_cast<std::uint8_t>(p < 32 ? 63 : 63 - 2 * (p - 32));
  DrawRomTextCentred(text, 0, 0, 319, 199, shown, 63, pages[0]);
  const auto left = static_cast<std::int16_t>(156 - 4 * n);
  const auto right = static_cast<std::int16_t>(160 + 4 * n);
  for (std::int16_t y = 90; y <= 110; ++y) {
    StretchRowPlain(left, right, y, static_cast<std::int16_t>(left - p),
                    static_cast<std::int16_t>(right + p), y, pages[1], pages[2]);
  }
  pages[1] = pages[2];
  pages[2] = Surface{};
  const auto top = static_cast<std::int16_t>(90 - p / 2);
  const auto bottom = static_cast<std::int16_t>(110 + p / 2);
  for (std::int16_t x = 0; x <= 319; ++x) {
    StretchColumnPlain(x, 90, 110, x, top, bottom, pages[1], pages[2]);
  }
  for (std::int16_t y = 0; y <= 199; ++y) {
    for (std::int16_t x = 0; x <= 319; ++x) {
      const int c = GetPixel(x, y, pages[2]);
      const auto level = static_cast<std::uint8_t>(std::clamp(c - p, 0, 63));
      if (c != 0) PutShaded(x, y, 47, level, pages[0]);
    }
  }
  return pages;
}

TEST(CreditFrame, EveryPhaseAgreesWithThePlainKits) {
  for (std::string_view text : {"guy who invented mirvo clodex", "pelto", ""}) {
    for (int p = 0; p <= 62; ++p) {
      EndOfFrameRun run;
      DrawCreditFrame(text, static_cast<std::uint8_t>(p), run.state);
      const std::array<Surface, 3> plain = PlainCreditFrame(text, p);
      for (int k = 0; k < 3; ++k) {
        ASSERT_EQ(run.pages[k].Pixels, plain[k].Pixels)
            << text << " at " << p << ", page " << k + 1;
      }
    }
  }
}

struct Extent {
  int left = 320, right = -1, top = 200, bottom = -1;
};

Extent LitExtent(const Surface& s) {
  Extent e;
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      if (GetPixel(x, y, s) == 0) continue;
      e.left = std::min(e.left, x), e.right = std::max(e.right, x);
      e.top = std::min(e.top, y), e.bottom = std::max(e.bottom, y);
    }
  }
  return e;
}

TEST(CreditFrame, TheGlowIsTheLineStretchedPWiderEachSideAndHalfPTaller) {
  constexpr std::string_view text = "thanks for watching";
  const int n = static_cast<int>(text.size());
  for (int p : {1, 20, 45, 62}) {
    EndOfFrameRun run;
    const Extent letters = LitExtent(TextIn(text, 63));
    DrawCreditFrame(text, static_cast<std::uint8_t>(p), run.state);
    // Source columns 156 - 4n..160 + 4n onto p more each side; rows 90..110 onto p / 2
    // more above and below. A lit source pixel lights up to one scale step around it.
    const int srcLeft = 156 - 4 * n, dstLeft = srcLeft - p;
    const double sx = (8.0 * n + 4 + 2 * p) / (8 * n + 4), sy = (20.0 + 2 * (p / 2)) / 20;
    const Extent glow = LitExtent(run.pages[2]);
    EXPECT_NEAR(glow.left, dstLeft + (letters.left - srcLeft) * sx, sx + 1) << p;
    EXPECT_NEAR(glow.right, dstLeft + (letters.right - srcLeft) * sx, sx + 1) << p;
    EXPECT_NEAR(glow.top, 90 - p / 2 + (letters.top - 90) * sy, sy + 1) << p;
    EXPECT_NEAR(glow.bottom, 90 - p / 2 + (letters.bottom - 90) * sy, sy + 1) << p;
    // What is shown stays within the glow.
    const Extent shown = LitExtent(run.pages[0]);
    EXPECT_GE(shown.left, glow.left) << p;
    EXPECT_LE(shown.right, glow.right) << p;
    EXPECT_GE(shown.top, glow.top) << p;
    EXPECT_LE(shown.bottom, glow.bottom) << p;
  }
}

TEST(Credits, PlaysFifteenLinesIn945FramesWithABlackSecondBeforeTheLast) {
  EndOfFrameRun run;
  std::vector<bool> blackAt;  // by refresh
  run.platform.AddSink(std::make_unique<CallbackSink>(
      [&](std::int64_t, const Surface& s, const Dac&) { blackAt.push_back(Black(s)); }));
  const FrameLog log = PlayLogged(run);
  ASSERT_EQ(log.pictures.size(), static_cast<std::size_t>(kFrames));
  EXPECT_TRUE(log.rampHeld);

  // The set-up second, then one refresh a frame; line 4's frames wait 20 ms more.
  std::int64_t want = 70;
  for (int k = 1; k <= kFrames; ++k) {
    bool dedication = k >= FirstFrameOfLine(4) && k < FirstFrameOfLine(5);
    want += k == FirstFrameOfLine(15) ? 71 : dedication ? 2 : 1;
    ASSERT_EQ(log.refreshes[k - 1], want) << "frame " << k;
  }
  // Every line is seen, the 16th entry is empty.
  for (int k = 1; k < kFrames; ++k) ASSERT_NE(log.pictures[k - 1], Hash(Surface{})) << k;
  EXPECT_EQ(log.pictures[kFrames - 1], Hash(Surface{}));
  // The screen goes black after line 14 and stays so until the first frame of line 15.
  const std::int64_t before = log.refreshes[FirstFrameOfLine(15) - 2];
  const std::int64_t first = log.refreshes[FirstFrameOfLine(15) - 1];
  EXPECT_FALSE(blackAt[before]);
  for (std::int64_t r = before + 1; r <= first; ++r) ASSERT_TRUE(blackAt[r]) << r;
  EXPECT_FALSE(blackAt[first + 1]);
}

TEST(Credits, TheClosingLineTurnsBlackOnWhiteThenEverythingFades) {
  EndOfFrameRun run;
  bool closing = false;
  std::vector<std::uint32_t> background;  // entry 0 at each refresh after the last frame
  int blackScreens = 0, letterScreens = 0, otherScreens = 0;
  bool lettersBlack = true;
  const Surface letters = TextIn("T H E   E N D", 1);
  run.platform.OnFrameEnd = [&](int k) { closing = k == kFrames; };
  run.platform.AddSink(
      std::make_unique<CallbackSink>([&](std::int64_t, const Surface& s, const Dac& dac) {
        if (!closing) return;
        background.push_back(DacEntry(dac, 0));
        if (Black(s)) {
          ++blackScreens;
        } else if (s.Pixels == letters.Pixels) {
          ++letterScreens;
          lettersBlack = lettersBlack && DacEntry(dac, 1) == 0;
        } else {
          ++otherScreens;
        }
      }));
  PlayCredits(run.state);
  // 500 ms of the empty frame, then the letters in colour 1 on colour 0.
  EXPECT_EQ(blackScreens, 35);
  EXPECT_EQ(otherScreens, 0);
  EXPECT_GT(letterScreens, 13 + 120);
  EXPECT_TRUE(lettersBlack);
  EXPECT_EQ(Screen.Pixels, letters.Pixels);
  // The background climbs grey by grey toward white, then falls with the whole palette.
  for (std::uint32_t c : background) ASSERT_EQ(c, (c & 0x3f) * 0x010101u) << std::hex << c;
  for (int r = 0; r < 35; ++r) EXPECT_EQ(background[r], 0u) << r;
  auto peak = std::max_element(background.begin(), background.end());
  EXPECT_GE(*peak & 0x3f, 60u);
  EXPECT_TRUE(std::is_sorted(background.begin(), peak));
  EXPECT_TRUE(std::is_sorted(peak, background.end(), std::greater<>()));
  EXPECT_EQ(background.back(), 0u);
  EXPECT_EQ(DacRegisters().Rgb, Dac{}.Rgb);
}

TEST(Credits, KeysOtherThanEscapeAreTakenOneAFrameAndChangeNothing) {
  // Both runs end at the Escape of 2.5 s, at the end of frame 105.
  const ScriptedKey escape{Ms(2500), false, 27};
  auto play = [](std::vector<ScriptedKey> keys) {
    EndOfFrameRun run(std::move(keys));
    return PlayLogged(run);
  };
  const FrameLog alone = play({escape});
  const FrameLog withKeys = play({{Ms(1500), false, 'a'},
                                  {Ms(1500), false, 'b'},
                                  {Ms(1500), false, 13},
                                  {Ms(2000), true, 72},
                                  escape});
  ASSERT_EQ(alone.pictures.size(), 105u);
  EXPECT_EQ(withKeys.exitCode, 0);
  EXPECT_EQ(withKeys.pictures, alone.pictures);
  EXPECT_EQ(withKeys.refreshes, alone.refreshes);
  // Three characters, then the arrow key's two, one taken at the end of each frame.
  std::vector<std::size_t> seen;
  for (std::size_t w : withKeys.waiting) {
    if (w != 0) seen.push_back(w);
  }
  EXPECT_EQ(seen, (std::vector<std::size_t>{3, 2, 1, 2, 1, 1}));
  auto first = std::find(withKeys.waiting.begin(), withKeys.waiting.end(), 3u);
  ASSERT_LE(first + 4, withKeys.waiting.end());
  EXPECT_EQ(std::vector<std::size_t>(first, first + 4), (std::vector<std::size_t>{3, 2, 1, 0}));
}

TEST(Credits, EscapeEndsTheProgramAtTheEndOfTheFrameThatReadsIt) {
  struct Case {
    std::vector<ScriptedKey> keys;
    int frame;
  };
  // Frame k ends at refresh 70 + k: 1.5 s is the end of frame 35.
  const std::vector<Case> cases = {
      {{{Ms(1500), false, 27}}, 35},
      {{{Ms(1500) - 1, false, 27}}, 35},
      {{{Ms(1500), false, ' '}, {Ms(1500), false, 27}}, 36},
  };
  for (const Case& c : cases) {
    EndOfFrameRun run(c.keys);
    int code = -1;
    try {
      PlayCredits(run.state);
    } catch (const ExitProgram& exit) {
      code = exit.Code;
    }
    EXPECT_EQ(code, 0);
    EXPECT_EQ(run.platform.frames, c.frame);
    // The frame is on the screen; no closing, no fade.
    EXPECT_EQ(Screen.Pixels, run.pages[0].Pixels);
    EXPECT_FALSE(Black(Screen));
    EXPECT_TRUE(GreyRamp(DacRegisters()));
  }
}

TEST(Credits, TheKeyThatEndedTheMorphIsTakenByTheFirstCreditsFrame) {
  // The morph ends at the end of its frame 35; the credits follow with nothing between.
  for (std::uint8_t key : {std::uint8_t{' '}, std::uint8_t{27}}) {
    EndOfFrameRun run({{Ms(500), false, key}, {Ms(1600), false, 27}});
    PlayMorph(run.state);
    ASSERT_EQ(run.platform.frames, 35);
    ASSERT_EQ(run.platform.Keys().Size(), 1u);
    run.platform.frames = 0;
    std::vector<std::size_t> waiting;
    run.platform.OnFrameEnd = [&](int) { waiting.push_back(run.platform.Keys().Size()); };
    EXPECT_THROW(PlayCredits(run.state), ExitProgram);
    if (key == 27) {
      EXPECT_EQ(waiting, (std::vector<std::size_t>{1}));
    } else {
      ASSERT_GE(waiting.size(), 2u);
      EXPECT_EQ(waiting[0], 1u);
      EXPECT_EQ(waiting[1], 0u);
    }
  }
}

}  // namespace
