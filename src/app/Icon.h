#pragma once
// The program's icon: a frame of the demo's own rotozoom, drawn at build time by
// tools/MakeIcon.cpp, kIconSize pixels square, 8-bit RGBA row by row.

#include <cstdint>

extern const int kIconSize;
extern const std::uint8_t kIconRgba[];
