#pragma once
// Lines between points in space, drawn between their projections.

#include <cstdint>

#include "geometry/Point3.h"
#include "machine/Surface.h"

void DrawLine3D(Point3 a, Point3 b, std::uint8_t colour, Surface& surface);
