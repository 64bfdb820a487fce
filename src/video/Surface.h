#pragma once

#include <array>
#include <cstdint>

constexpr int kScreenWidth = 320;
constexpr int kScreenHeight = 200;
constexpr int kSurfaceBytes = kScreenWidth * kScreenHeight;

// 320 x 200 colour indices, row by row from the top.
struct Surface {
  std::array<std::uint8_t, kSurfaceBytes> Pixels{};
};

// The adapter's palette: 256 entries of red, green, blue, each 0..63.
struct Dac {
  std::array<std::uint8_t, 256 * 3> Rgb{};
};
