#pragma once

#include "scenes/DemoState.h"

// The fifteen credit lines in their glow and the closing line; the end of the demo.
void PlayCredits(DemoState& state);
