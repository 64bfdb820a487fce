#pragma once
// Console fonts from files, in place of the built-in one.

#include <cstddef>
#include <cstdint>
#include <string>

#include "machine/Font.h"

struct FontLoadResult {
  bool Ok = false;
  std::string Error;  // one line, set when !Ok
  RomFontData Font{};
};

// Parses a PSF1 or PSF2 file of 8-pixel-wide, 16-row glyphs. Every length is checked
// against the size of the data.
FontLoadResult ParsePsfFont(const std::uint8_t* data, std::size_t size);
FontLoadResult LoadPsfFont(const std::string& path);
