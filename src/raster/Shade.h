#pragma once
// Moving colour indices along the 0..63 ramp.

#include <cstdint>

#include "machine/Surface.h"

// The rule in extended-precision arithmetic: the table behind ShadeColor is built from it.
std::uint8_t ShadeColorPlain(std::uint8_t current, std::uint8_t target, std::uint8_t level);

// Every pixel of the soft effects is shaded: the real arithmetic is looked up, computed
// once at start-up for every current, target and level.
struct ShadeTable {
  ShadeTable();
  std::uint8_t Result[64][64][64];
};
extern const ShadeTable kShadeTable;

// current moved toward target by level / 63 of the distance.
inline std::uint8_t ShadeColor(std::uint8_t current, std::uint8_t target, std::uint8_t level) {
  if (current > 63) current = 0;
  if (target > 63) target = 0;
  if (level > 63) level = 63;
  return kShadeTable.Result[current][target][level];
}

inline void PutShaded(std::int16_t x, std::int16_t y, std::uint8_t target, std::uint8_t level,
                      Surface& surface) {
  if (x >= 0 && x <= kMaxX && y >= 0 && y <= kMaxY) {
    std::uint8_t& pixel = surface.Pixels[kScreenWidth * y + x];
    pixel = ShadeColor(pixel, target, level);
  }
}

// Round(part / whole * full) below whole, full from there; above 63 drops to 0.
std::int16_t ScaleLevel(std::int16_t part, std::int16_t whole, std::int16_t full);
