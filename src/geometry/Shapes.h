#pragma once
// The twelve 125-point clouds the morphing scene blends between, all about the pivot.

#include <array>
#include <cstdint>

#include "geometry/Point3.h"

constexpr int kShapePoints = 125;

// The demo's entry e is index e - 1; the order of the entries decides how points travel
// in a blend.
using Shape = std::array<Point3, kShapePoints>;

struct ShapeSet {
  Shape ShapeNow{};
  Shape ShapeFrom{};
  Shape ShapeTo{};
};

// Fills target 0 (ShapeNow), 1 (ShapeFrom) or 2 (ShapeTo) with shape 0..11. Any other
// shape or target writes nothing; the morphing scene relies on that.
void MakeShape(std::int16_t shape, std::uint8_t target, ShapeSet& shapes);
