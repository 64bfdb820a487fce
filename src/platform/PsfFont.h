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

// Parses a PSF1 or PSF2 file of 8-pixel-wide, 16-row glyphs, gzip-compressed or not (as
// Debian ships its console fonts); packed or unpacked, at most 1 MiB. Every length is
// checked against the size of the unpacked data.
FontLoadResult ParsePsfFont(const std::uint8_t* data, std::size_t size);
// Reads a regular file only: a FIFO, a device or a directory is refused at once.
FontLoadResult LoadPsfFont(const std::string& path);
