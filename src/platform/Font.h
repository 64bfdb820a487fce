#pragma once

#include <array>
#include <cstdint>
#include <string>

// 256 glyphs of 16 rows, bit 7 of each row byte the leftmost pixel.
using RomFontData = std::array<std::uint8_t, 256 * 16>;

// Our own 8 x 16 drawing of codes 32..126 in the PC layout; other codes blank.
const RomFontData& BuiltinFont();

struct FontLoadResult {
  bool Ok = false;
  std::string Error;  // one line, set when !Ok
  RomFontData Font{};
};

// Parses a PSF1 or PSF2 file of 8-pixel-wide, 16-row glyphs. Every length is checked
// against the size of the data.
FontLoadResult ParsePsfFont(const std::uint8_t* data, std::size_t size);
FontLoadResult LoadPsfFont(const std::string& path);
