#pragma once

#include "scenes/DemoState.h"

// "8 * FRANT * 8" stretched between two wandering curves, with fading trails.
void PlayCurveText(DemoState& state);
