#pragma once
// The rules as they read, step by step, kept to check the fast paths against: only the
// tests and benchmarks use these. (Where a plain rule is also the way the program works in
// some case, it stays in the kit's own header.)

#include "raster/Line.h"
#include "raster/Stretch.h"

// DrawLine and DrawLineShaded with each offset the stored real quotient, against which the
// integer steps are checked.
void DrawLinePlain(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2,
                   std::uint8_t colour, Surface& surface);
void DrawLineShadedPlain(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2,
                         std::uint8_t target, std::uint8_t level, Surface& surface);

// StretchColumn and StretchRow with each pixel's source positions computed where it is
// drawn; the fast ones keep the positions of recent spans.
void StretchColumnPlain(std::int16_t srcX, std::int16_t srcTop, std::int16_t srcBottom,
                        std::int16_t dstX, std::int16_t dstTop, std::int16_t dstBottom,
                        const Surface& source, Surface& dest);
void StretchRowPlain(std::int16_t srcLeft, std::int16_t srcRight, std::int16_t srcY,
                     std::int16_t dstLeft, std::int16_t dstRight, std::int16_t dstY,
                     const Surface& source, Surface& dest);
