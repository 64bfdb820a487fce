#pragma once

#include <cstdint>
#include <string>

#include "scenes/DemoState.h"

// "8 * FRANT * 8" stretched between two wandering curves, with fading trails.
void PlayCurveText(DemoState& state);

// What the scene carries from one frame to the next.
struct CurveTextRun {
  std::string Shown;
  bool TextDone = false;
  std::int32_t FrameCount = 0;
};

// Clears the pages, draws the offsets, loads the palette and draws the first character.
void StartCurveText(DemoState& state, CurveTextRun& run);
// One frame, up to its copy to the screen and the retrace wait; no key test.
void PlayCurveTextFrame(DemoState& state, CurveTextRun& run);
