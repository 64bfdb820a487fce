#pragma once
// The rules as they read, step by step, kept to check the fast paths against: only the
// tests and benchmarks use these. (Where a plain rule is also the way the program works in
// some case, it stays in the kit's own header.)

#include "scenes/Production.h"
#include "scenes/Ribbons.h"
#include "scenes/RotoZoomScene.h"
#include "scenes/Spiral.h"
#include "scenes/Tubes.h"

// FadeRibbonTrails column by column through the clipped pixel access.
void FadeRibbonTrailsPlain(Surface& page);

// DrawBackdrop with the extended-precision root for every pixel.
void DrawBackdropPlain(Surface& page);

// DrawTubeEdges with every segment through DrawLine3D.
void DrawTubeEdgesPlain(const Point3& centre, Surface& page);

// AddNoise with one Random (20) and one clipped pixel at a time.
void AddNoisePlain(Surface& page);

// DrawWavePicture with every value from the library's sine.
void DrawWavePicturePlain(Surface& page);

// DrawSpiralDots with each dot placed by PlaceSpiralDot, against which the table is checked.
void DrawSpiralDotsPlain(const SpiralMotion& motion, Surface& page);
