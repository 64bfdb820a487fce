/*
 * Keeps the palette in the shared DisplayDac and hands mode, timing, key and font calls to the
 * platform; page calls are plain writes to the given surface.
 */
#include "video/Video.h"

#include <algorithm>

#include "machine/ExitProgram.h"
#include "machine/Keys.h"
#include "machine/Machine.h"

void SetGraphMode() {
  // Page and palette are set before the switch, so graphics mode begins with a black screen.
  FillPage(0, Screen);
  DisplayDac = DefaultPalette();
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
  DisplayDac.Rgb[3 * index] = red & 63;
  // Values above 63 wrap rather than stop: 64 is stored as 0.
  DisplayDac.Rgb[3 * index + 1] = green & 63;
  DisplayDac.Rgb[3 * index + 2] = blue & 63;
}

void GetDacColor(std::uint8_t index, std::uint8_t& red, std::uint8_t& green, std::uint8_t& blue) {
  red = DisplayDac.Rgb[3 * index];
  green = DisplayDac.Rgb[3 * index + 1];
  blue = DisplayDac.Rgb[3 * index + 2];
}

const Dac& DacRegisters() {
  return DisplayDac;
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
  // The exception also leaves FlushKeys, so keys behind Escape stay unread.
  if (ThePlatform().ReadKey() == kEscapeKey) throw ExitProgram{0};
}

void FlushKeys() {
  while (KeyPressed()) TakeKey();
}

const RomFontData& RomFont() {
  return ThePlatform().Font();
}
