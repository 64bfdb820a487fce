#include "geometry/Shapes.h"

#include <numbers>

namespace {

// Whole degrees for the rotations; none of the shapes' angles falls on a half.
std::int16_t Degrees(Ext angle) {
  return static_cast<std::int16_t>(Round(angle));
}

// Entry e of the demo's 1-based numbering.
void Put(Shape& out, int e, const Point3& point) {
  out[e - 1] = point;
}

void Collapsed(Shape& out) {
  Point3 pt;
  for (int e = 1; e <= kShapePoints; ++e) {
    SetPoint3(0.05_x87, 0, PivotDepth, pt);
    Put(out, e, pt);
  }
}

void Lattice(Shape& out) {
  Point3 pt;
  for (int f = 1; f <= 5; ++f) {
    for (int p = 1; p <= 5; ++p) {
      for (int l = 1; l <= 5; ++l) {
        SetPoint3(Ext(p - 3) / 40, Ext(f - 3) / 40, Ext(l - 3) / 40 + PivotDepth, pt);
        Put(out, 25 * (f - 1) + 5 * (p - 1) + l, pt);
      }
    }
  }
}

// A ring turned m times about the x axis while it goes once round.
void Winding(Shape& out, int m) {
  Point3 pt;
  for (int i = 1; i <= kShapePoints; ++i) {
    SetPoint3(0.05_x87, 0, PivotDepth, pt);
    RotateZ(pt, Degrees(Ext(i) / 125 * 360));
    RotateX(pt, Degrees(Ext(i) / 125 * 360 * m));
    Put(out, i, pt);
  }
}

void Funnel(Shape& out) {
  Point3 pt;
  for (int f = 1; f <= 5; ++f) {
    for (int p = 1; p <= 5; ++p) {
      for (int l = 1; l <= 5; ++l) {
        SetPoint3(Ext(p - 3) / 40 / l, Ext(f - 3) / 40 / l, Ext(l) / 80 + PivotDepth, pt);
        Put(out, 25 * (f - 1) + 5 * (p - 1) + l, pt);
      }
    }
  }
}

void Cylinder(Shape& out) {
  Point3 pt;
  for (int p = 1; p <= 5; ++p) {
    for (int f = 1; f <= 25; ++f) {
      SetPoint3(-0.05_x87, Ext(p - 3) / 125, PivotDepth, pt);
      RotateY(pt, Degrees(Ext(f) / 25 * 360));
      Put(out, 25 * (p - 1) + f, pt);
    }
  }
}

void Spiral(Shape& out) {
  Point3 pt;
  for (int p = 1; p <= kShapePoints; ++p) {
    SetPoint3(Ext(p - 1) / 1500, 0, Ext(p - 1) / 3000 + PivotDepth, pt);
    RotateZ(pt, Degrees(Ext(p) / 125 * 360 * 4));
    Put(out, p, pt);
  }
}

void Arrow(Shape& out) {
  Point3 pt;
  for (int p = 1; p <= kShapePoints; ++p) {
    if (p <= 75) {
      SetPoint3(0, Ext(p - 38) / 500, PivotDepth, pt);
    } else if (p <= 100) {
      SetPoint3(Ext(76 - p) / 500, Ext(p - 114) / 500, PivotDepth, pt);
    } else {
      SetPoint3(Ext(p - 101) / 500, Ext(p - 139) / 500, PivotDepth, pt);
    }
    Put(out, p, pt);
  }
}

// The sine is evaluated here, not read from the degree tables.
void Wave(Shape& out) {
  Point3 pt;
  for (int p = 1; p <= kShapePoints; ++p) {
    SetPoint3(Sin(Ext(p) / 30 * std::numbers::pi_v<Ext>) / 30, Ext(p - 63) / 1000, PivotDepth, pt);
    Put(out, p, pt);
  }
}

// Nine points of a blade's arc, from one step past its first side to its second side.
void Arc(Shape& out, int before, Ext radius, int turn) {
  Point3 pt;
  for (int p = 1; p <= 9; ++p) {
    SetPoint3(radius, 0, PivotDepth, pt);
    RotateZ(pt, static_cast<std::int16_t>(turn + Degrees(Ext(p) / 9 * 60) + 60));
    Put(out, before + p, pt);
  }
}

// Nine points of a blade's straight side, from the inner radius to the outer one.
void Side(Shape& out, int before, int angle) {
  Point3 pt;
  for (int p = 1; p <= 9; ++p) {
    SetPoint3(Ext(p - 1) / 200 + 0.025_x87, 0, PivotDepth, pt);
    RotateZ(pt, static_cast<std::int16_t>(angle));
    Put(out, before + p, pt);
  }
}

void Blades(Shape& out) {
  Point3 pt;
  for (int p = 1; p <= 17; ++p) {
    SetPoint3(0.015_x87, 0, PivotDepth, pt);
    RotateZ(pt, Degrees(Ext(p) / 17 * 360));
    Put(out, p, pt);
  }
  for (int b = 0; b <= 2; ++b) {
    Arc(out, 17 + 36 * b, 0.025_x87, 120 * b);
    Arc(out, 26 + 36 * b, 0.065_x87, 120 * b);
    Side(out, 35 + 36 * b, 120 * b + 60);
    Side(out, 44 + 36 * b, 120 * b + 120);
  }
}

}  // namespace

void MakeShape(std::int16_t shape, std::uint8_t target, ShapeSet& shapes) {
  Shape* out = nullptr;
  if (target == 0) out = &shapes.ShapeNow;
  if (target == 1) out = &shapes.ShapeFrom;
  if (target == 2) out = &shapes.ShapeTo;
  if (out == nullptr) return;
  switch (shape) {
    case 0:
      Collapsed(*out);
      break;
    case 1:
      Lattice(*out);
      break;
    case 2:
    case 3:
    case 4:
    case 5:
      Winding(*out, shape - 2);
      break;
    case 6:
      Funnel(*out);
      break;
    case 7:
      Cylinder(*out);
      break;
    case 8:
      Spiral(*out);
      break;
    case 9:
      Arrow(*out);
      break;
    case 10:
      Wave(*out);
      break;
    case 11:
      Blades(*out);
      break;
    default:
      break;
  }
}
