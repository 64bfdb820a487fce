/*
 * Draws plain and shaded lines by giving one walker, WalkLine, a step type that places the pixels
 * and a lambda that paints them, so that a fast version and its Plain twin differ in the step type
 * alone.
 */
#include "raster/Line.h"

#include "core/LineSteps.h"
#include "raster/PlainRules.h"
#include "raster/Shade.h"
#include "video/Video.h"

namespace {
// Every pixel past the surface's last row or column is clipped.
constexpr std::uint16_t kLastRow = kMaxY;
constexpr std::uint16_t kLastColumn = kMaxX;
}  // namespace

void DrawLine(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2,
              std::uint8_t colour, Surface& surface) {
  WalkLine<LineSteps>(x1, y1, x2, y2, kLastRow, kLastColumn,
                      [&](std::int16_t x, std::int16_t y) { PutPixel(x, y, colour, surface); });
}

void DrawLineShaded(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2,
                    std::uint8_t target, std::uint8_t level, Surface& surface) {
  // Shading builds on the pixel already there, so a pixel visited twice would move further toward
  // target.
  WalkLine<LineSteps>(x1, y1, x2, y2, kLastRow, kLastColumn, [&](std::int16_t x, std::int16_t y) {
    PutShaded(x, y, target, level, surface);
  });
}

void DrawLinePlain(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2,
                   std::uint8_t colour, Surface& surface) {
  // Same bounds and same painting as DrawLine, so a differing pixel can only come from the steps.
  WalkLine<LineStepsPlain>(
      x1, y1, x2, y2, kLastRow, kLastColumn,
      [&](std::int16_t x, std::int16_t y) { PutPixel(x, y, colour, surface); });
}

void DrawLineShadedPlain(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2,
                         std::uint8_t target, std::uint8_t level, Surface& surface) {
  WalkLine<LineStepsPlain>(
      x1, y1, x2, y2, kLastRow, kLastColumn,
      [&](std::int16_t x, std::int16_t y) { PutShaded(x, y, target, level, surface); });
}
