#include "video/Video.h"

#include <algorithm>
#include <stdexcept>

#include "platform/Platform.h"
#include "video/ExitProgram.h"

Surface Screen;

namespace {
Platform* gPlatform = nullptr;
Dac gDac;
}  // namespace

void AttachPlatform(Platform* platform) {
  gPlatform = platform;
  if (gPlatform != nullptr) gPlatform->Attach(&Screen, &gDac);
}

Platform& ThePlatform() {
  if (gPlatform == nullptr) throw std::logic_error("no platform attached to the display");
  return *gPlatform;
}

void SetGraphMode() {
  FillPage(0, Screen);
  gDac = DefaultPalette();
  ThePlatform().SetMode(DisplayMode::Graphics);
}

void SetTextMode() {
  ThePlatform().SetMode(DisplayMode::Text);
}

void FillPage(std::uint8_t colour, Surface& surface) {
  surface.Pixels.fill(colour);
}

void CopyPage(const Surface& source, Surface& dest) {
  dest.Pixels = source.Pixels;
}

void SetDacColor(std::uint8_t index, std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  // The adapter keeps the low six bits of each component.
  gDac.Rgb[3 * index] = red & 63;
  gDac.Rgb[3 * index + 1] = green & 63;
  gDac.Rgb[3 * index + 2] = blue & 63;
}

void GetDacColor(std::uint8_t index, std::uint8_t& red, std::uint8_t& green, std::uint8_t& blue) {
  red = gDac.Rgb[3 * index];
  green = gDac.Rgb[3 * index + 1];
  blue = gDac.Rgb[3 * index + 2];
}

const Dac& DacRegisters() {
  return gDac;
}

void WaitRetrace() {
  ThePlatform().WaitRetrace();
}

void Delay(std::uint32_t ms) {
  ThePlatform().Delay(ms);
}

bool KeyPressed() {
  return ThePlatform().KeyPressed();
}

void TakeKey() {
  if (ThePlatform().ReadKey() == 27) throw ExitProgram{0};
}

void FlushKeys() {
  while (KeyPressed()) TakeKey();
}

const RomFontData& RomFont() {
  return ThePlatform().Font();
}
