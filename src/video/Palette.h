#pragma once
// The demo's palette table and the three scratch bytes that the fades and the scenes'
// palette loops read and write one entry through.

#include <array>
#include <cstdint>

struct PaletteTable {
  std::array<std::uint8_t, 256> PalRed{};
  std::array<std::uint8_t, 256> PalGreen{};
  std::array<std::uint8_t, 256> PalBlue{};
  std::uint8_t DacRed = 0;
  std::uint8_t DacGreen = 0;
  std::uint8_t DacBlue = 0;
};
