#include "scenes/Production.h"

#include <cmath>

#include "core/Int16.h"
#include "core/Random.h"
#include "core/Real.h"
#include "raster/Line.h"
#include "raster/RomText.h"
#include "raster/SegText.h"
#include "raster/Shade.h"
#include "raster/Stretch.h"
#include "scenes/PlainRules.h"
#include "scenes/RampFade.h"
#include "video/Video.h"

namespace {

void DarkSetUp(Surface& page1) {
  for (int i = 0; i <= 63; ++i) SetDacColor(i, 0, 0, 0);
  Delay(500);
  DrawBackdrop(page1);
  DrawUnlitDisplay(10, page1);
  CopyPage(page1, Screen);
}

// Black through blue to almost white.
void SetTargetPalette(DemoState& state) {
  for (int i = 0; i <= 31; ++i) {
    state.PalRed[i] = 0;
    state.PalGreen[i] = i;
    state.PalBlue[i] = 2 * i;
  }
  for (int i = 32; i <= 63; ++i) {
    state.PalRed[i] = 2 * (i - 32);
    state.PalGreen[i] = i;
    state.PalBlue[i] = 63;
  }
}

void FadeIn(DemoState& state) {
  for (int step = 0; step <= 63; ++step) {
    StepRampUp(state);
    WaitRetrace();
    Delay(50);
  }
  Delay(200);
}

void ShowCredit(Surface& page1, Surface& page2) {
  CopyPage(page1, page2);
  for (int i = 1; i <= 63; ++i) {
    CopyPage(page2, page1);
    DrawUnlitDisplay(i, page1);
    const auto textLevel = static_cast<std::uint8_t>(i / 2);
    DrawRomTextCentred("QUASK'S PRODUCTION", 0, 30, 319, 40, 63, textLevel, page1);
    DrawRomTextCentred("hit any key to skip this...", 0, 170, 319, 199, 63, textLevel, page1);
    CopyPage(page1, Screen);
    WaitRetrace();
  }
}

// Fades the display's previous text out under a new one coming in, then holds it.
void ShowOnDisplay(std::string_view text, std::uint32_t holdMs, Surface& page1, Surface& page2) {
  CopyPage(page1, page2);
  for (int i = 1; i <= 63; ++i) {
    CopyPage(page2, page1);
    DrawUnlitDisplay(i, page1);
    DrawSegTextCentred(text, 0, 0, 319, 199, 63, i, page1, '0', 0, 0);
    Delay(10);
    WaitRetrace();
    CopyPage(page1, Screen);
  }
  Delay(holdMs);
}

}  // namespace

void DrawBackdropPlain(Surface& page) {
  for (int y = 0; y <= kMaxY; ++y) {
    for (int x = 0; x <= kMaxX; ++x) {
      const Ext dy = 100 - y;
      const Ext dx = 160 - x;
      const auto d = Round(Sqrt(dy * dy + dx * dx));
      const std::int16_t level = ScaleLevel(Wrap16(160 - d), 300, 62);
      PutPixel(Wrap16(x), Wrap16(y), static_cast<std::uint8_t>(level), page);
    }
  }
}

// The distance is the rounded square root of a whole number n, which lies at least a
// quarter from (k + 1/2)^2 = k^2 + k + 1/4: its root is more than 1e-3 from a half, so the
// double-precision root rounds to the same distance. The level depends on that alone.
void DrawBackdrop(Surface& page) {
  constexpr int kFarthest = 189;  // the corners: the root of 160^2 + 100^2, rounded
  std::array<std::uint8_t, kFarthest + 1> levels;
  for (int d = 0; d <= kFarthest; ++d) {
    levels[d] = static_cast<std::uint8_t>(ScaleLevel(Wrap16(160 - d), 300, 62));
  }
  for (int y = 0; y <= kMaxY; ++y) {
    for (int x = 0; x <= kMaxX; ++x) {
      const int n = (100 - y) * (100 - y) + (160 - x) * (160 - x);
      // The root of a whole number is whole or irrational, never a half, so adding a half
      // and truncating rounds it as Round does.
      // NOLINTNEXTLINE(bugprone-incorrect-roundings)
      const auto d = static_cast<int>(std::sqrt(static_cast<double>(n)) + 0.5);
      page.Pixels[kScreenWidth * y + x] = levels[d];
    }
  }
}

void DrawUnlitDisplay(std::uint8_t level, Surface& page) {
  DrawSegTextCentred("88888888", 1, 1, 319, 199, 10, level, page, '0', 0, 0);
  DrawSegTextCentred("88888888", 0, 0, 319, 199, 0, level, page, '0', 0, 0);
}

std::string RollDigits(std::array<bool, 8>& locked, std::uint8_t counter) {
  std::string digits;
  for (bool& lock : locked) {
    char digit = '8';
    if (!lock) {
      const std::uint32_t r = Random(30);
      if (r != 0 || counter != 100) {
        do {
          digit = static_cast<char>('0' + Random(10));
        } while (digit == '8');
      }
    }
    digits += digit;
    if (digit == '8') lock = true;
  }
  return digits;
}

int PlayRandomDigits(DemoState& state) {
  Surface& page1 = *state.Page1;
  std::array<bool, 8> locked{};
  std::uint8_t counter = 0;
  int passes = 0;
  for (;;) {
    ++passes;
    if (counter < 100) ++counter;
    DrawUnlitDisplay(63, page1);
    const std::string digits = RollDigits(locked, counter);
    DrawSegTextCentred(digits, 0, 0, 319, 199, 35, counter / 2, page1, '8', 63, 50);
    CopyPage(page1, Screen);
    WaitRetrace();
    WaitRetrace();
    Delay(50);
    if (KeyPressed() || digits == "88888888") break;
  }
  FlushKeys();
  return passes;
}

void PlayClosingBars(DemoState& state) {
  Surface& page1 = *state.Page1;
  Surface& page2 = *state.Page2;
  CopyPage(page1, page2);
  for (int i = 1; i <= 63; ++i) {
    CopyPage(page2, page1);
    const auto level = static_cast<std::uint8_t>(i);
    for (int y = 0; y <= i; ++y) DrawLineShaded(0, Wrap16(y), 319, Wrap16(y), 0, level, page1);
    for (int y = kMaxY; y >= kMaxY - i; --y)
      DrawLineShaded(0, Wrap16(y), 319, Wrap16(y), 0, level, page1);
    CopyPage(page1, Screen);
    WaitRetrace();
    Delay(10);
  }
  Delay(700);
}

std::uint8_t StretchedTextLevel(int v, int i) {
  std::int64_t m = i < 5 ? v - 63 + 12 * i : Round((v - i) * 2.5_x87);
  if (m < 0) m = 0;
  if (m > 63) m = 63;
  return static_cast<std::uint8_t>(m);
}

void ComposeStretchedText(std::string_view text, int i, DemoState& state) {
  Surface& page2 = *state.Page2;
  Surface& page3 = *state.Page3;
  const int half = 4 * static_cast<int>(text.size());
  FillPage(0, page3);
  FillPage(0, page2);
  DrawRomTextCentred(text, 0, 0, 319, 199, 63, 63, page3);
  for (int y = 90; y <= 110; ++y) {
    StretchRow(Wrap16(156 - half), Wrap16(160 + half), Wrap16(y), Wrap16(63 - i), Wrap16(256 + i),
               Wrap16(y), page3, page2);
  }
  CopyPage(page2, page3);
  FillPage(0, page2);
  StretchColumns(90, 110, Wrap16(90 - i / 2), Wrap16(110 + i / 2), page3, page2);
  CopyPage(page2, page3);
  // The stretched text is light on black now; lay it over the title word's picture.
  CopyPage(*state.Page1, page2);
  // Every pixel of the page, row by row: no clipping needed.
  for (int p = 0; p < kSurfaceBytes; ++p) {
    const std::uint8_t v = page3.Pixels[p];
    if (v != 0) page2.Pixels[p] = ShadeColor(page2.Pixels[p], 47, StretchedTextLevel(v, i));
  }
}

void PlayStretchedTexts(DemoState& state) {
  for (std::string_view text : {"F R A N T", "T H E   D E M O", "or whatever it is"}) {
    for (int i = 0; i <= 63; ++i) {
      if (KeyPressed()) TakeKey();
      ComposeStretchedText(text, i, state);
      WaitRetrace();
      Delay(27);
      CopyPage(*state.Page2, Screen);
    }
  }
}

void PlayProduction(DemoState& state) {
  Surface& page1 = *state.Page1;
  Surface& page2 = *state.Page2;
  DarkSetUp(page1);
  SetTargetPalette(state);
  FadeIn(state);
  ShowCredit(page1, page2);
  PlayRandomDigits(state);
  PlayClosingBars(state);
  ShowOnDisplay("_FRANTt_", 1700, page1, page2);
  PlayStretchedTexts(state);
  ShowOnDisplay("Fur dich", 1000, page1, page2);
}
