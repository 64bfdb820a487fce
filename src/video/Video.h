#pragma once
// The display layer the demo draws through: the visible surface, clipped pixel access,
// the palette registers, the retrace, the keyboard and the mode switch.

#include <cstdint>

#include "machine/Font.h"
#include "machine/Machine.h"  // Screen, the palette registers and the backend
#include "machine/Surface.h"

void SetGraphMode();
void SetTextMode();

void FillPage(std::uint8_t colour, Surface& surface);
void CopyPage(const Surface& source, Surface& dest);

inline void PutPixel(std::int16_t x, std::int16_t y, std::uint8_t colour, Surface& surface) {
  if (x >= 0 && x <= kMaxX && y >= 0 && y <= kMaxY) surface.Pixels[kScreenWidth * y + x] = colour;
}

inline std::uint8_t GetPixel(std::int16_t x, std::int16_t y, const Surface& surface) {
  if (x >= 0 && x <= kMaxX && y >= 0 && y <= kMaxY) return surface.Pixels[kScreenWidth * y + x];
  return 0;
}

void SetDacColor(std::uint8_t index, std::uint8_t red, std::uint8_t green, std::uint8_t blue);
void GetDacColor(std::uint8_t index, std::uint8_t& red, std::uint8_t& green, std::uint8_t& blue);
const Dac& DacRegisters();

void WaitRetrace();
void Delay(std::uint32_t ms);
bool KeyPressed();
// Reads one character and discards it; Escape (27) ends the program.
void TakeKey();
// While a key waits, take it.
void FlushKeys();

// The 8 x 16 character font of the display.
const RomFontData& RomFont();

// The palette the graphics mode switch loads: the standard 256-colour set.
const Dac& DefaultPalette();
