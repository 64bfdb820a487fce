#pragma once

#include <cstdint>

#include "scenes/DemoState.h"

// Three ribbons of colour along random curves: growing in, holding, withdrawing.
void PlayRibbons(DemoState& state);

// What the scene carries from one frame to the next. A curve's ribbons fill the columns
// x < reach and x > 319 - reach; Swing is their distance from the curve.
struct RibbonsRun {
  std::uint8_t Reach1 = 0;
  std::uint8_t Reach2 = 0;
  std::uint8_t Reach3 = 0;
  std::int16_t Swing = -30;
  // 0 while the ribbons grow, then the frames held, up to 100.
  std::int32_t FrameCount = 0;
};

// Clears the pages, draws the offsets and their directions, loads the three ramps.
void StartRibbons(DemoState& state, RibbonsRun& run);
// One frame, up to its retrace wait and copy to the screen; no key test.
void PlayRibbonsFrame(DemoState& state, RibbonsRun& run);
// The ribbons have withdrawn after their hold.
bool RibbonsDone(const RibbonsRun& run);
// Every pixel one frame darker: 5 steps down its own ramp, no lower than the ramp's base.
void FadeRibbonTrails(Surface& page);
