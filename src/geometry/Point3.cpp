/*
 * Rotates points through CosTab and SinTab, which BuildTrigTables must fill first, and projects
 * them to pixels by dividing by depth.
 */
#include "geometry/Point3.h"

#include "core/Int16.h"
#include "geometry/Trig.h"

namespace {

constexpr int kCentreX = 160;
constexpr int kCentreY = 100;

std::int16_t Project(Real along, Real z, int centre) {
  // Testing z first keeps zero and negative depths out of the division; x = 0.05 at depth 0.15
  // gives 36.67 + 160, column 197.
  if (Ext(z) <= NearZ) return Wrap16(centre);
  return Wrap16(static_cast<int>(Round(Ext(along) * ProjScale / z + centre)));
}

}  // namespace

void SetPoint3(Real x, Real y, Real z, Point3& p) {
  p = {x, y, z};
}

void RotateX(Point3& p, std::int16_t angle) {
  const int a = NormaliseAngle(angle);
  const Ext c = CosTab[a], s = SinTab[a];
  // The old y is kept because p.y is overwritten before p.z needs it.
  const Real y = p.y;
  const Real d = p.z - PivotDepth;
  p.y = y * c - d * s;
  p.z = y * s + d * c;
  p.z = p.z + PivotDepth;  // a second store, rounded on its own
}

void RotateY(Point3& p, std::int16_t angle) {
  const int a = NormaliseAngle(angle);
  const Ext c = CosTab[a], s = SinTab[a];
  const Real x = p.x;
  const Real d = p.z - PivotDepth;
  p.x = x * c + d * s;
  p.z = d * c - x * s;
  p.z = p.z + PivotDepth;  // a second store, rounded on its own
}

void RotateZ(Point3& p, std::int16_t angle) {
  const int a = NormaliseAngle(angle);
  const Ext c = CosTab[a], s = SinTab[a];
  const Real x = p.x, y = p.y;
  p.x = x * c - y * s;
  p.y = x * s + y * c;
}

std::int16_t ProjectX(Point3 p) {
  return Project(p.x, p.z, kCentreX);
}

std::int16_t ProjectY(Point3 p) {
  return Project(p.y, p.z, kCentreY);
}

void SpherePoint(Point3& p, std::int16_t lon, std::int16_t lat, std::int16_t spinZ,
                 std::int16_t spinX, std::int16_t size) {
  SetPoint3(0, Ext(size) / 500 + 0.02_x87, PivotDepth, p);
  // Latitude tilts first: the starting point lies on the y axis, where a turn by longitude alone
  // would not move it.
  RotateX(p, Wrap16(18 * lat));
  RotateY(p, Wrap16(18 * lon));
  RotateZ(p, spinZ);
  RotateX(p, spinX);
}
