#include "geometry/Bezier.h"

#include <algorithm>
#include <bit>
#include <utility>

#include "core/LineSteps.h"
#include "geometry/PlainRules.h"

namespace {

void StoreEdge(std::int16_t x, std::int16_t y, EdgeTable& edgeTab) {
  if (x < 0 || x >= static_cast<int>(edgeTab.size()) || y < 0) return;
  edgeTab[x] = static_cast<std::uint8_t>(y);
}

// A steep segment keeps every row (stored by its low 8 bits); columns end at the table's.
template <typename Steps>
void WalkEdge(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2,
              EdgeTable& edgeTab) {
  WalkLine<Steps>(x1, y1, x2, y2, 0xffff, static_cast<std::uint16_t>(edgeTab.size() - 1),
                  [&](std::int16_t x, std::int16_t y) { StoreEdge(x, y, edgeTab); });
}

}  // namespace

void EdgeLine(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2,
              EdgeTable& edgeTab) {
  WalkEdge<LineSteps>(x1, y1, x2, y2, edgeTab);
}

void EdgeLinePlain(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2,
                   EdgeTable& edgeTab) {
  WalkEdge<LineStepsPlain>(x1, y1, x2, y2, edgeTab);
}

void LerpPoint(Point2 a, Point2 b, Real t, Point2& r) {
  const Real dx = (Ext(b.x) - a.x) * t;
  const Real dy = (Ext(b.y) - a.y) * t;
  r.x = Ext(a.x) + dx;
  r.y = Ext(a.y) + dy;
}

BezierTrace TraceBezierPlain(const ControlPoints& bezierPoints, std::uint8_t bezierCount) {
  const int n = std::clamp<int>(bezierCount, 1, kMaxBezierPoints);
  // Filled once: each step starts from what the previous one left, so W[0] is pulled
  // toward the fixed last point. This iteration, not the Bezier polynomial, is the curve.
  ControlPoints w = bezierPoints;
  BezierTrace pens{};
  pens[0] = {static_cast<std::int16_t>(Round(bezierPoints[0].x)),
             static_cast<std::int16_t>(Round(bezierPoints[0].y))};
  for (int i = 1; i <= kBezierSteps; ++i) {
    const Real t = Ext(i) / kBezierSteps;
    for (int j = 1; j <= n - 1; ++j) {
      for (int k = 0; k < j; ++k) LerpPoint(w[k], w[k + 1], t, w[k]);
    }
    pens[i] = {static_cast<std::int16_t>(Round(w[0].x)), static_cast<std::int16_t>(Round(w[0].y))};
  }
  return pens;
}

namespace {

using Axis = std::array<Real, kMaxBezierPoints>;
using AxisTrace = std::array<std::int16_t, kBezierSteps + 1>;

// One coordinate of the iteration: LerpPoint treats x and y alike and apart.
AxisTrace TraceAxis(Axis w, int n) {
  AxisTrace pens{};
  pens[0] = static_cast<std::int16_t>(Round(w[0]));
  for (int i = 1; i <= kBezierSteps; ++i) {
    const Real t = Ext(i) / kBezierSteps;
    for (int j = 1; j <= n - 1; ++j) {
      for (int k = 0; k < j; ++k) {
        const Real d = (Ext(w[k + 1]) - w[k]) * t;
        w[k] = Ext(w[k]) + d;
      }
    }
    pens[i] = static_cast<std::int16_t>(Round(w[0]));
  }
  return pens;
}

bool SameAxis(const Axis& a, const Axis& b, int n) {
  for (int k = 0; k < n; ++k) {
    if (std::bit_cast<std::uint64_t>(a[k].Stored()) != std::bit_cast<std::uint64_t>(b[k].Stored()))
      return false;
  }
  return true;
}

// The scenes' curves keep their columns and move only up and down: the x trace of the
// last curve is kept.
AxisTrace TraceColumns(const Axis& xs, int n) {
  static Axis lastXs;
  static int lastN = 0;
  static AxisTrace lastTrace;
  if (n != lastN || !SameAxis(xs, lastXs, n)) {
    lastTrace = TraceAxis(xs, n);
    lastXs = xs;
    lastN = n;
  }
  return lastTrace;
}

}  // namespace

BezierTrace TraceBezier(const ControlPoints& bezierPoints, std::uint8_t bezierCount) {
  const int n = std::clamp<int>(bezierCount, 1, kMaxBezierPoints);
  Axis xs, ys;
  for (int k = 0; k < kMaxBezierPoints; ++k) {
    xs[k] = bezierPoints[k].x;
    ys[k] = bezierPoints[k].y;
  }
  const AxisTrace across = TraceColumns(xs, n);
  const AxisTrace down = TraceAxis(ys, n);
  BezierTrace pens{};
  for (int i = 0; i <= kBezierSteps; ++i) pens[i] = {across[i], down[i]};
  return pens;
}

void DrawBezier(const ControlPoints& bezierPoints, std::uint8_t bezierCount, EdgeTable& edgeTab) {
  if (bezierCount == 0) return;
  const BezierTrace pens = TraceBezier(bezierPoints, bezierCount);
  for (int i = 1; i <= kBezierSteps; ++i) {
    EdgeLine(pens[i - 1].x, pens[i - 1].y, pens[i].x, pens[i].y, edgeTab);
  }
}
