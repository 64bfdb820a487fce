#pragma once

#include <array>
#include <cstdint>

constexpr int kScreenWidth = 320;
constexpr int kScreenHeight = 200;
constexpr int kSurfaceBytes = kScreenWidth * kScreenHeight;
// The last column and row: drawing clips to 0..kMaxX x 0..kMaxY.
constexpr int kMaxX = kScreenWidth - 1;
constexpr int kMaxY = kScreenHeight - 1;

// 320 x 200 colour indices, row by row from the top.
struct Surface {
  std::array<std::uint8_t, kSurfaceBytes> Pixels{};
};

// The adapter's palette: 256 entries of red, green, blue, each 0..63.
struct Dac {
  std::array<std::uint8_t, 256 * 3> Rgb{};
};

// A DAC component as the 8-bit value a modern display takes: the six bits, then their top
// two repeated into the low two, so that 0 stays black and 63 becomes full white.
constexpr std::uint8_t ExpandDacComponent(std::uint8_t v) {
  return static_cast<std::uint8_t>((v << 2) | (v >> 4));
}
