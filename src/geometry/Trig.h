#pragma once
// Cosine and sine by whole degrees, and the plane rotation built on them.

#include <array>
#include <cstdint>

#include "core/Real.h"

extern std::array<Real, 360> CosTab;
extern std::array<Real, 360> SinTab;

void BuildTrigTables();

// Brings an angle into 0..359: a negative angle becomes 360 - angle (so it turns by its
// magnitude), then the remainder by 360.
inline int NormaliseAngle(std::int16_t angle) {
  int a = angle;
  if (a < 0) a = 360 - a;  // kept in int, so no angle can wrap past the table
  if (a > 359) a %= 360;
  return a;
}

// Turns (x, y) about (cx, cy) by angle degrees, clockwise on the screen.
void RotatePoint(Real& x, Real& y, std::int16_t cx, std::int16_t cy, std::int16_t angle);
