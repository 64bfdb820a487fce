#pragma once

#include "scenes/DemoState.h"

// Three ribbons of colour along random curves: growing in, holding, withdrawing.
void PlayRibbons(DemoState& state);
