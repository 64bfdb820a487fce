#include "geometry/Trig.h"

std::array<Real, 360> CosTab;
std::array<Real, 360> SinTab;

namespace {
// The degree factor is this decimal, a little above pi / 180; points that fall exactly
// between two pixels round by it.
constexpr Ext kDegree = 0.01745329252_x87;
}  // namespace

void BuildTrigTables() {
  for (int i = 0; i <= 359; ++i) CosTab[i] = Cos(Ext(i) * kDegree);
  for (int i = 0; i <= 359; ++i) SinTab[i] = Sin(Ext(i) * kDegree);
}

void RotatePoint(Real& x, Real& y, std::int16_t cx, std::int16_t cy, std::int16_t angle) {
  int a = NormaliseAngle(angle);
  Real dx = x - Ext(cx);
  Real dy = y - Ext(cy);
  x = dx * Ext(CosTab[a]) - dy * Ext(SinTab[a]);
  y = dx * Ext(SinTab[a]) + dy * Ext(CosTab[a]);
  x = x + Ext(cx);
  y = y + Ext(cy);
}
