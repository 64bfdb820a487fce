#pragma once
// The original's integers are 16 bits wide: sums and products that leave the range wrap
// around, and the kits keep that wherever a result is stored.

#include <cstdint>

constexpr std::int16_t Wrap16(std::int64_t value) {
  return static_cast<std::int16_t>(value);
}

// |value| in 16 bits: the absolute value of -32768 wraps back onto itself.
constexpr std::int16_t Abs16(std::int16_t value) {
  return Wrap16(value < 0 ? -value : value);
}
