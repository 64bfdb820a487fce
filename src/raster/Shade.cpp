/*
 * Computes steps along the 0..63 colour ramp, tabulates them for every in-range input, and scales
 * progress values to shading levels.
 */
#include "raster/Shade.h"

#include "core/Real.h"

std::uint8_t ShadeColorPlain(std::uint8_t current, std::uint8_t target, std::uint8_t level) {
  if (current > 63) current = 0;
  if (target > 63) target = 0;
  if (level > 63) level = 63;
  // The divisor is the single-precision 63.0; every step rounds to extended precision.
  constexpr Ext kFull = static_cast<float>(63.0);
  // The result is truncated, not the step, so both directions round down: at level 32, 10 toward
  // 20 gives 15, but 20 toward 10 gives 14.
  if (current > target) {
    return static_cast<std::uint8_t>(Trunc(current - Ext(current - target) / kFull * level));
  }
  if (current < target) {
    return static_cast<std::uint8_t>(Trunc(current + Ext(target - current) / kFull * level));
  }
  return target;
}

ShadeTable::ShadeTable() {
  for (int c = 0; c < 64; ++c) {
    for (int t = 0; t < 64; ++t) {
      for (int l = 0; l < 64; ++l) Result[c][t][l] = ShadeColorPlain(c, t, l);
    }
  }
}

const ShadeTable kShadeTable;

std::int16_t ScaleLevel(std::int16_t part, std::int16_t whole, std::int16_t full) {
  std::int64_t r = full;
  if (part < whole) r = Round(Ext(part) / whole * full);
  // A result of 64 becomes 0, not 63.
  if (r > 63) r = 0;
  return static_cast<std::int16_t>(r);
}
