/*
 * Projects both ends first, then draws a flat line between them.
 */
#include "raster/Line3D.h"

#include "raster/Line.h"

void DrawLine3D(Point3 a, Point3 b, std::uint8_t colour, Surface& surface) {
  DrawLine(ProjectX(a), ProjectY(a), ProjectX(b), ProjectY(b), colour, surface);
}
