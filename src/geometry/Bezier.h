#pragma once
// Smooth curves across the screen, kept as one y per column rather than as pixels.

#include <array>
#include <cstdint>

#include "core/Real.h"
#include "machine/Surface.h"

struct Point2 {
  Real x;
  Real y;
};

constexpr int kMaxBezierPoints = 32;
constexpr int kBezierSteps = 60;

// Control points from the start of the curve to its end; the demo's point k is entry k - 1.
using ControlPoints = std::array<Point2, kMaxBezierPoints>;
// The y (low 8 bits) of the last curve point written into each column.
using EdgeTable = std::array<std::uint8_t, kScreenWidth>;

struct Pen {
  std::int16_t x;
  std::int16_t y;
};
// The pen before the first step and after each of the steps.
using BezierTrace = std::array<Pen, kBezierSteps + 1>;

// Writes the points that DrawLine would plot between the two ends, y by column. Points off
// columns 0..319 or above row 0 are not stored.
void EdgeLine(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2,
              EdgeTable& edgeTab);

// r := the point at fraction t of the way from a to b; r may alias a or b.
void LerpPoint(Point2 a, Point2 b, Real t, Point2& r);

// The pen positions of the curve through the first bezierCount points. A count above 32
// acts as 32; a count of 0 acts as 1.
BezierTrace TraceBezier(const ControlPoints& bezierPoints, std::uint8_t bezierCount);

// Writes the curve into edgeTab as 60 segments; a count of 0 writes nothing. Columns the
// curve does not reach keep what they held.
void DrawBezier(const ControlPoints& bezierPoints, std::uint8_t bezierCount, EdgeTable& edgeTab);
