#pragma once

#include "core/Real.h"
#include "geometry/Point3.h"
#include "scenes/DemoState.h"

// A cloud of 125 points morphing through twelve shapes in front of the stars.
void PlayMorph(DemoState& state);

// The right edge of the box about the line of sight that the stars keep clear of: wider
// for the first field than for stars placed anew once they have flown past the viewer.
inline const Real kSetUpBoxRight = 0.5_x87;
inline const Real kLoopBoxRight = 0.4_x87;

// Whether (x, y) lies outside the box -0.4..right x -0.2..0.2, edges included in the box.
bool ClearOfCloud(Real x, Real y, Real right);
// Draws a star's x and y, both again, until the star keeps clear of the box; z is untouched.
void PlaceStar(Point3& star, Real right);
