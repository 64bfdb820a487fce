#pragma once

#include <array>
#include <cstdint>

// 256 glyphs of 16 rows, bit 7 of each row byte the leftmost pixel.
using RomFontData = std::array<std::uint8_t, 256 * 16>;

// Our own 8 x 16 drawing of codes 32..126 in the PC layout; other codes blank.
const RomFontData& BuiltinFont();
