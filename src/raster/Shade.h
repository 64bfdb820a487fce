#pragma once
// Moving colour indices along the 0..63 ramp.

#include <cstdint>

#include "video/Surface.h"

// current moved toward target by level / 63 of the distance.
std::uint8_t ShadeColor(std::uint8_t current, std::uint8_t target, std::uint8_t level);
// The same in extended-precision arithmetic, as the table behind ShadeColor is built.
std::uint8_t ShadeColorPlain(std::uint8_t current, std::uint8_t target, std::uint8_t level);
void PutShaded(std::int16_t x, std::int16_t y, std::uint8_t target, std::uint8_t level,
               Surface& surface);
// Round(part / whole * full) below whole, full from there; above 63 drops to 0.
std::int16_t ScaleLevel(std::int16_t part, std::int16_t whole, std::int16_t full);
