#pragma once
// Every refresh as an indexed-colour PNG, so that the colour indices themselves are kept
// and a frame can be compared index for index.

#include <array>
#include <cstdint>
#include <string>

#include "machine/FrameSink.h"

// Writes a 320 x 200, 8-bit, colour type 3 PNG with a 256-entry palette. The file appears
// whole or not at all (written beside it, then renamed). Throws std::runtime_error.
void WritePalettedPng(const std::string& path, const Surface& screen, const Dac& dac);

struct PalettedPng {
  Surface Indices;
  std::array<std::uint8_t, 256 * 3> Palette{};  // 8-bit r, g, b; unused entries are 0
};

// Reads back a 320 x 200, 8-bit paletted PNG; anything else throws std::runtime_error.
PalettedPng ReadPalettedPng(const std::string& path);

// DIR/NNNNNN.png per refresh, NNNNNN the refresh index.
class PngSink : public FrameSink {
 public:
  // Creates the directory if it is missing (one level).
  explicit PngSink(std::string dir);
  void Refresh(std::uint64_t index, std::int64_t timeNs, const Surface& screen,
               const Dac& dac) override;
  // The file Refresh(index) writes.
  std::string FramePath(std::uint64_t index) const;

 private:
  std::string dir_;
};
