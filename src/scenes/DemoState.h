#pragma once
// Everything the demo keeps for the whole run, zero at start-up, shared by the scenes.
// Arrays the demo counts from 1 are held from 0 here: its entry k is index k - 1.

#include <array>
#include <cstdint>

#include "geometry/Bezier.h"
#include "geometry/Point3.h"
#include "geometry/Shapes.h"
#include "machine/Surface.h"
#include "video/Palette.h"

constexpr int kWaves = 30;
constexpr int kFieldPoints = 500;

struct DemoState : PaletteTable {
  Surface* Page1 = nullptr;
  Surface* Page2 = nullptr;
  Surface* Page3 = nullptr;

  // The curves of the text between two curves and of the ribbons.
  ControlPoints BezierPoints{};
  std::uint8_t BezierCount = 0;
  EdgeTable EdgeTab{};
  EdgeTable EdgeTab2{};
  EdgeTable EdgeTab3{};
  std::array<std::int16_t, kWaves> WaveOffset{};
  std::array<bool, kWaves> WaveRising{};

  // The tubes' centres, then the morphing scene's stars.
  std::array<Point3, kFieldPoints> FieldPoints{};
  // ShapeNow, ShapeFrom, ShapeTo.
  ShapeSet Shapes{};
};
