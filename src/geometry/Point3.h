#pragma once
// Points in the screen's frame (x right, y down, z away from the viewer), turned about the
// pivot in front of the viewer and projected onto the 320 x 200 surface.

#include <cstdint>

#include "core/Real.h"
#include "machine/Surface.h"

struct Point3 {
  Real x;
  Real y;
  Real z;
};

// Depth of the pivot every figure is built around.
constexpr Ext PivotDepth = 0.15_x87;
// Pixels per unit of x or y at depth 1.
constexpr int ProjScale = 110;
// Held as a stored real so that a depth stored as 0.01 still counts as too near.
inline const Real NearZ = 0.01_x87;

void SetPoint3(Real x, Real y, Real z, Point3& p);

// Turns p in the y-z plane about the line through the pivot parallel to the x axis.
void RotateX(Point3& p, std::int16_t angle);
// Turns p in the x-z plane about the line through the pivot parallel to the y axis.
void RotateY(Point3& p, std::int16_t angle);
// Turns p in the x-y plane about the z axis, clockwise as the viewer sees it.
void RotateZ(Point3& p, std::int16_t angle);

// Screen column and row of p, unclipped; a point at or behind NearZ lands on the centre.
std::int16_t ProjectX(Point3 p);
std::int16_t ProjectY(Point3 p);

// One point of a sphere of radius size / 500 + 0.02 about the pivot: lat and lon count
// 18-degree steps from the +y pole and about the y axis; then spun about z and x.
void SpherePoint(Point3& p, std::int16_t lon, std::int16_t lat, std::int16_t spinZ,
                 std::int16_t spinX, std::int16_t size);
