// The VGA's power-on palette for the 256-colour mode: the sixteen text colours, a grey
// ramp, then nine 24-entry hue wheels (three brightnesses by three saturations).

#include <array>

#include "video/Video.h"

namespace {

using Levels = std::array<std::uint8_t, 5>;

void AddWheel(Dac& dac, int& entry, const Levels& l) {
  auto put = [&](int r, int g, int b) {
    dac.Rgb[3 * entry] = l[r];
    dac.Rgb[3 * entry + 1] = l[g];
    dac.Rgb[3 * entry + 2] = l[b];
    ++entry;
  };
  for (int i = 0; i < 4; ++i) put(i, 0, 4);  // blue to magenta
  for (int i = 4; i > 0; --i) put(4, 0, i);  // magenta to red
  for (int i = 0; i < 4; ++i) put(4, i, 0);  // red to yellow
  for (int i = 4; i > 0; --i) put(i, 4, 0);  // yellow to green
  for (int i = 0; i < 4; ++i) put(0, 4, i);  // green to cyan
  for (int i = 4; i > 0; --i) put(0, i, 4);  // cyan to blue
}

Dac MakeDefaultPalette() {
  static constexpr std::uint8_t kText[16][3] = {
      {0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},  {42, 0, 0},   {42, 0, 42},
      {42, 21, 0},  {42, 42, 42}, {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
      {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63}};
  static constexpr std::uint8_t kGrey[16] = {0,  5,  8,  11, 14, 17, 20, 24,
                                             28, 32, 36, 40, 45, 50, 56, 63};
  static constexpr Levels kWheels[9] = {
      {0, 16, 31, 47, 63}, {31, 39, 47, 55, 63}, {45, 49, 54, 58, 63},
      {0, 7, 14, 21, 28},  {14, 17, 21, 24, 28}, {20, 22, 24, 26, 28},
      {0, 4, 8, 12, 16},   {8, 10, 12, 14, 16},  {11, 12, 13, 15, 16}};
  Dac dac;
  int entry = 0;
  for (const auto& c : kText) {
    for (int k = 0; k < 3; ++k) dac.Rgb[3 * entry + k] = c[k];
    ++entry;
  }
  for (std::uint8_t g : kGrey) {
    for (int k = 0; k < 3; ++k) dac.Rgb[3 * entry + k] = g;
    ++entry;
  }
  for (const Levels& l : kWheels) AddWheel(dac, entry, l);
  return dac;  // entries 248..255 stay black
}

}  // namespace

const Dac& DefaultPalette() {
  static const Dac kPalette = MakeDefaultPalette();
  return kPalette;
}
