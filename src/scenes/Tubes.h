#pragma once

#include <array>
#include <cstdint>

#include "geometry/Point3.h"
#include "machine/Surface.h"
#include "scenes/DemoState.h"

constexpr int kTubes = 70;

// The tubes' near-square centres: entries 0..69 of the field points.
using TubeCentres = std::array<Point3, kFieldPoints>;

// Frame n's fall of every tube, braked after frame 200 until they rise.
void MoveTubes(std::int32_t n, TubeCentres& centres);
// The four long edges of one tube, from its near end at the centre's depth to 0.45 beyond.
void DrawTubeEdges(const Point3& centre, Surface& page);
// The bright square at a tube's near end.
void DrawNearSquare(const Point3& centre, Surface& page);
// Every tube's long edges, then every near square on top.
void DrawTubes(const TubeCentres& centres, Surface& page);
// The worn picture: darker even rows, noisy odd rows, one Random (20) for every pixel.
void AddNoise(Surface& page);
// The top and bottom 64 rows darken toward the edges, down to black on rows 0 and 199.
void FadeTopAndBottom(Surface& page);

// Seventy falling square tubes seen through a noisy, worn picture.
void PlayTubes(DemoState& state);
