#pragma once

#include "scenes/DemoState.h"

// Seventy falling square tubes seen through a noisy, worn picture.
void PlayTubes(DemoState& state);
