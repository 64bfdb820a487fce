#include "video/Fades.h"

#include "video/PlainRules.h"
#include "video/Video.h"

namespace {

constexpr int kFadeSteps = 63;

// One unit toward goal; the second test sees the result of the first.
void StepToward(std::uint8_t& component, int goal) {
  if (component > goal) --component;
  if (component < goal) ++component;
}

void StepDown(std::uint8_t& component) {
  if (component > 0) --component;
}

}  // namespace

void FadeToInverse(PaletteTable& pal) {
  for (int i = 0; i <= 255; ++i) GetDacColor(i, pal.PalRed[i], pal.PalGreen[i], pal.PalBlue[i]);
  for (int step = 1; step <= kFadeSteps; ++step) {
    for (int i = 0; i <= 255; ++i) {
      GetDacColor(i, pal.DacRed, pal.DacGreen, pal.DacBlue);
      // Goals come from the saved table, so components already there stay put.
      StepToward(pal.DacRed, 63 - pal.PalRed[i]);
      StepToward(pal.DacGreen, 63 - pal.PalGreen[i]);
      StepToward(pal.DacBlue, 63 - pal.PalBlue[i]);
      SetDacColor(i, pal.DacRed, pal.DacGreen, pal.DacBlue);
    }
    Delay(3);
  }
}

void FadeToBlack(PaletteTable& pal) {
  for (int step = 1; step <= kFadeSteps; ++step) {
    for (int i = 0; i <= 255; ++i) {
      GetDacColor(i, pal.DacRed, pal.DacGreen, pal.DacBlue);
      StepDown(pal.DacRed);
      StepDown(pal.DacGreen);
      StepDown(pal.DacBlue);
      SetDacColor(i, pal.DacRed, pal.DacGreen, pal.DacBlue);
    }
    Delay(30);
  }
}

void DarkenPagePlain(std::uint8_t amount, Surface& surface) {
  for (std::int16_t x = 0; x <= kMaxX; ++x) {
    for (std::int16_t y = 0; y <= kMaxY; ++y) {
      int c = GetPixel(x, y, surface);
      if (c > 0) {
        int v = c - amount;
        if (v < 0) v = 0;
        PutPixel(x, y, static_cast<std::uint8_t>(v), surface);
      }
    }
  }
}

// No pixel depends on another, so the order of the visit is free: straight through
// memory, which the compiler turns into vector code.
void DarkenPage(std::uint8_t amount, Surface& surface) {
  for (std::uint8_t& c : surface.Pixels) c = c > amount ? static_cast<std::uint8_t>(c - amount) : 0;
}
