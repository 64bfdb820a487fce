#include "raster/Stretch.h"

#include "raster/Shade.h"
#include "video/Video.h"

namespace {

// 16-bit signed arithmetic, wrapping as the original's integers do.
std::int16_t Wrap(std::int64_t value) {
  return static_cast<std::int16_t>(value);
}
std::int16_t Abs16(std::int16_t value) {
  return Wrap(value < 0 ? -value : value);
}

// Lays source positions srcFrom..srcFrom + |srcTo - srcFrom| onto dstFrom..dstTo;
// read(i) gives source pixel i along the span, light(j, level) shades destination pixel j.
template <typename Read, typename Light>
void StretchSpan(std::int16_t srcFrom, std::int16_t srcTo, std::int16_t dstFrom, std::int16_t dstTo,
                 Read read, Light light) {
  if (dstFrom > dstTo) return;
  const std::int16_t srcLength = Abs16(Wrap(srcTo - srcFrom));
  const std::int16_t dstLength = Abs16(Wrap(dstTo - dstFrom));
  // A one-pixel span would divide by zero; no caller makes one, so it draws nothing.
  if (dstLength == 0) return;
  for (int d = dstFrom; d <= dstTo; ++d) {
    // From the start for every pixel, so that no error accumulates along the span.
    const Real t = srcFrom + Ext(srcLength) / dstLength * Wrap(d - dstFrom);
    const std::uint8_t c1 = read(Wrap(Trunc(t)));
    const std::uint8_t c2 = read(Wrap(Trunc(t + 1)));
    if (c1 == 0 && c2 == 0) continue;
    const Real f = t - Trunc(t);
    light(Wrap(d), LerpIndex(c1, c2, f));
  }
}

}  // namespace

void StretchColumn(std::int16_t srcX, std::int16_t srcTop, std::int16_t srcBottom,
                   std::int16_t dstX, std::int16_t dstTop, std::int16_t dstBottom,
                   const Surface& source, Surface& dest) {
  StretchSpan(
      srcTop, srcBottom, dstTop, dstBottom,
      [&](std::int16_t y) { return GetPixel(srcX, y, source); },
      [&](std::int16_t y, std::uint8_t level) { PutShaded(dstX, y, 63, level, dest); });
}

void StretchRow(std::int16_t srcLeft, std::int16_t srcRight, std::int16_t srcY,
                std::int16_t dstLeft, std::int16_t dstRight, std::int16_t dstY,
                const Surface& source, Surface& dest) {
  StretchSpan(
      srcLeft, srcRight, dstLeft, dstRight,
      [&](std::int16_t x) { return GetPixel(x, srcY, source); },
      [&](std::int16_t x, std::uint8_t level) { PutShaded(x, dstY, 63, level, dest); });
}

std::uint8_t LerpIndex(std::uint8_t a, std::uint8_t b, Real f) {
  if (f > 1) f = 1;
  if (f < 0) f = 0;
  return static_cast<std::uint8_t>(Round(a * (1 - Ext(f)) + b * Ext(f)));
}
