#include "scenes/Credits.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "raster/RomText.h"
#include "raster/Shade.h"
#include "raster/Stretch.h"
#include "scenes/Pages.h"
#include "video/Fades.h"
#include "video/Video.h"

namespace {

// Entry 16 is never set: the frame after the last line shows it, empty.
using CreditList = std::array<std::string, 16>;

constexpr int kLineCount = 15;
constexpr std::uint8_t kPhases = 63;
constexpr std::uint8_t kGlowColour = 47;
constexpr int kDedicationLine = 4;

void SetCredits(CreditList& credits) {
  credits[0] = "CODE: quask";
  credits[1] = "GFX: me also";
  credits[2] = "MSX: no one, sorry";
  credits[3] = "Vimo, this one's for you";
  credits[4] = "GREETINGS:";
  credits[5] = "tralvonix";
  credits[6] = "korell";
  credits[7] = "frumel";
  credits[8] = "quobarn";
  credits[9] = "pelto";
  credits[10] = "all coders in the universe";
  credits[11] = "all scene";
  credits[12] = "guy who invented mirvo clodex";
  credits[13] = "thanks for watching";
  credits[14] = "T H E   E N D";
}

void Centred(std::string_view text, std::uint8_t colour, std::uint8_t level, Surface& surface) {
  DrawRomTextCentred(text, 0, 0, 319, 199, colour, level, surface);
}

// The glow's light, dimmer as the line ages, moves the shown frame toward grey.
// Every pixel of the page, row by row: no clipping needed. Most of the glow is black, and
// black leaves the page as it is: eight pixels are tested at once.
void ShadeGlow(const Surface& glow, std::uint8_t p, Surface& page) {
  for (int i0 = 0; i0 < kSurfaceBytes; i0 += 8) {
    std::uint64_t eight;
    std::memcpy(&eight, &glow.Pixels[i0], 8);
    if (eight == 0) continue;
    for (int i = i0; i < i0 + 8; ++i) {
      const std::uint8_t c = glow.Pixels[i];
      if (c == 0) continue;
      const int v = std::clamp(c - p, 0, 63);
      page.Pixels[i] = ShadeColor(page.Pixels[i], kGlowColour, static_cast<std::uint8_t>(v));
    }
  }
}

void SetUp(DemoState& state) {
  Delay(1000);
  ClearScreenAndPages(state);
  for (int i = 0; i <= 63; ++i) SetDacColor(i, i, i, i);
}

// "T H E   E N D" turns black on a background that brightens to white.
void Closing(const std::string& last, DemoState& state) {
  Delay(500);
  SetDacColor(0, 0, 0, 0);
  SetDacColor(1, 0, 0, 0);
  Centred(last, 1, 63, Screen);
  for (int step = 1; step <= 63; ++step) {
    GetDacColor(0, state.DacRed, state.DacGreen, state.DacBlue);
    if (state.DacRed < 63) ++state.DacRed;
    if (state.DacGreen < 63) ++state.DacGreen;
    if (state.DacBlue < 63) ++state.DacBlue;
    SetDacColor(0, state.DacRed, state.DacGreen, state.DacBlue);
    Delay(3);
  }
  FadeToBlack(state);
}

}  // namespace

void DrawCreditFrame(std::string_view text, std::uint8_t p, DemoState& state) {
  Surface& page1 = *state.Page1;
  Surface& page2 = *state.Page2;
  Surface& page3 = *state.Page3;
  FillPage(0, page1);
  FillPage(0, page2);
  FillPage(0, page3);
  const int n = static_cast<int>(text.size());
  Centred(text, 63, 63, page2);
  Centred(text, p < 32 ? 63 : static_cast<std::uint8_t>(63 - 2 * (p - 32)), 63, page1);
  const auto left = static_cast<std::int16_t>(156 - 4 * n);
  const auto right = static_cast<std::int16_t>(160 + 4 * n);
  for (std::int16_t y = 90; y <= 110; ++y) {
    StretchRow(left, right, y, static_cast<std::int16_t>(left - p),
               static_cast<std::int16_t>(right + p), y, page2, page3);
  }
  CopyPage(page3, page2);
  FillPage(0, page3);
  const auto top = static_cast<std::int16_t>(90 - p / 2);
  const auto bottom = static_cast<std::int16_t>(110 + p / 2);
  StretchColumns(90, 110, top, bottom, page2, page3);
  ShadeGlow(page3, p, page1);
}

void PlayCredits(DemoState& state) {
  SetUp(state);
  CreditList credits;
  SetCredits(credits);
  std::uint8_t p = 0;
  int l = 1;
  while (l <= kLineCount) {
    if (++p == kPhases) {
      p = 0;
      ++l;
    }
    if (p == 0 && l == kLineCount) {
      FillPage(0, Screen);
      Delay(1000);
    }
    DrawCreditFrame(credits[l - 1], p, state);
    if (l == kDedicationLine) Delay(20);
    WaitRetrace();
    CopyPage(*state.Page1, Screen);
    // Escape ends the program here, once the frame is on the screen.
    if (KeyPressed()) TakeKey();
  }
  Closing(credits[kLineCount - 1], state);
}
