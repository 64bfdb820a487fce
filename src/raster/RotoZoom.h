#pragma once
// The rotate-and-zoom copy: a rectangle of the source scaled onto the whole destination and
// turned about its centre, one bilinear sample per 3 x 3 block.

#include <cstdint>

#include "core/Real.h"
#include "machine/Surface.h"

// Writes every pixel of dest. The picture repeats past the source's right and bottom edges.
void RotoZoom(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2,
              std::int16_t angle, const Surface& source, Surface& dest);
// The rule as it reads, each sample turned by RotatePoint and each pixel put: the fast one
// is checked against it, and it is what runs when the source is the destination.
void RotoZoomPlain(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2,
                   std::int16_t angle, const Surface& source, Surface& dest);

// Stored(Stored(a - b) + c): a coordinate of a turned sample, from the two extended
// products of the rotation and the centre. In double precision where that stores the same.
double TurnStored(Ext a, Ext b, int c);

// Round(a * (1 - f) + b * f) with f held to 0..1; a itself when either index lies outside
// 10..245, so that a palette cycled through all 256 entries is not mixed across its seam.
std::uint8_t LerpSample(std::uint8_t a, std::uint8_t b, Real f);
