#pragma once

#include "scenes/DemoState.h"

// A cloud of 125 points morphing through twelve shapes in front of the stars.
void PlayMorph(DemoState& state);
