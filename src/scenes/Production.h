#pragma once

#include "scenes/DemoState.h"

// The production credit, the settling digits, the title word, the stretched texts and
// the dedication.
void PlayProduction(DemoState& state);
