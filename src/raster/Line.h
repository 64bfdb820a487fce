#pragma once
// Straight lines between two integer points, placed by a rounded real quotient per pixel.
// A line whose smaller coordinate on its stepped axis is negative draws nothing: the
// counter along that axis is a 16-bit unsigned one.

#include <cstdint>

#include "machine/Surface.h"

void DrawLine(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2,
              std::uint8_t colour, Surface& surface);
// Shades each pixel of the line toward target by level, each exactly once.
void DrawLineShaded(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2,
                    std::uint8_t target, std::uint8_t level, Surface& surface);
