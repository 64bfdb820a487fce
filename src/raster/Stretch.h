#pragma once
// Resampled span copies: one column or row of the source laid onto a destination span of
// another length. Source indices act as light on the 0..63 ramp and are added toward 63.

#include <cstdint>

#include "core/Real.h"
#include "machine/Surface.h"

void StretchColumn(std::int16_t srcX, std::int16_t srcTop, std::int16_t srcBottom,
                   std::int16_t dstX, std::int16_t dstTop, std::int16_t dstBottom,
                   const Surface& source, Surface& dest);
void StretchRow(std::int16_t srcLeft, std::int16_t srcRight, std::int16_t srcY,
                std::int16_t dstLeft, std::int16_t dstRight, std::int16_t dstY,
                const Surface& source, Surface& dest);

// StretchColumn for every column x from 0 to 319 onto the same column of dest.
void StretchColumns(std::int16_t srcTop, std::int16_t srcBottom, std::int16_t dstTop,
                    std::int16_t dstBottom, const Surface& source, Surface& dest);

// Round(a * (1 - f) + b * f) with f held to 0..1.
std::uint8_t LerpIndex(std::uint8_t a, std::uint8_t b, Real f);
// The same in extended precision throughout, as the rule reads: LerpIndex mixes in double
// precision where that gives the same index, and hands this the rest.
std::uint8_t LerpIndexPlain(std::uint8_t a, std::uint8_t b, Real f);
