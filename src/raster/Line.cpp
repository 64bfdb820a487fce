#include "raster/Line.h"

#include <utility>

#include "core/LineSteps.h"
#include "raster/Shade.h"
#include "video/Video.h"

namespace {

// 16-bit signed arithmetic, wrapping as the original's integers do.
std::int16_t Wrap(int value) {
  return static_cast<std::int16_t>(value);
}
std::int16_t Abs16(std::int16_t value) {
  return Wrap(value < 0 ? -value : value);
}

// Visits the pixels of the line in order along the stepped axis; plot(x, y) draws one.
// Steps gives the rounded offsets.
template <typename Steps, typename Plot>
void WalkLine(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2, Plot plot) {
  const std::int16_t dx = Wrap(x2 - x1);
  const std::int16_t dy = Wrap(y2 - y1);
  const bool steep = Abs16(dy) > Abs16(dx);
  // Taken before the exchange: both would change sign, their quotient would not.
  Steps steps(steep ? dx : dy, steep ? dy : dx);
  if (steep ? y1 > y2 : x1 > x2) {
    std::swap(x1, x2);
    std::swap(y1, y2);
  }
  const std::int16_t start = steep ? y1 : x1;
  const std::int16_t end = steep ? y2 : x2;
  const std::int16_t base = steep ? x1 : y1;
  // The counter is a 16-bit unsigned one: a negative start becomes a large value and the
  // loop never runs. Past the surface's last row or column every pixel is clipped, so the
  // walk stops there.
  const std::uint16_t first = static_cast<std::uint16_t>(start);
  std::uint16_t last = static_cast<std::uint16_t>(end);
  const std::uint16_t edge = steep ? 199 : 319;
  if (first > last || first > edge) return;
  if (last > edge) last = edge;
  for (std::uint32_t s = first; s <= last; ++s, steps.Next()) {
    const std::int16_t along = static_cast<std::int16_t>(s);
    const std::int16_t across = Wrap(base + steps.Offset());
    if (steep) {
      plot(across, along);
    } else {
      plot(along, across);
    }
  }
}

}  // namespace

void DrawLine(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2,
              std::uint8_t colour, Surface& surface) {
  WalkLine<LineSteps>(x1, y1, x2, y2,
                      [&](std::int16_t x, std::int16_t y) { PutPixel(x, y, colour, surface); });
}

void DrawLineShaded(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2,
                    std::uint8_t target, std::uint8_t level, Surface& surface) {
  WalkLine<LineSteps>(x1, y1, x2, y2, [&](std::int16_t x, std::int16_t y) {
    PutShaded(x, y, target, level, surface);
  });
}

void DrawLinePlain(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2,
                   std::uint8_t colour, Surface& surface) {
  WalkLine<LineStepsPlain>(
      x1, y1, x2, y2, [&](std::int16_t x, std::int16_t y) { PutPixel(x, y, colour, surface); });
}

void DrawLineShadedPlain(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2,
                         std::uint8_t target, std::uint8_t level, Surface& surface) {
  WalkLine<LineStepsPlain>(x1, y1, x2, y2, [&](std::int16_t x, std::int16_t y) {
    PutShaded(x, y, target, level, surface);
  });
}
