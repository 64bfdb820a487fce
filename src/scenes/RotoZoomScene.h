#pragma once

#include "scenes/DemoState.h"

// The wave picture turned and zoomed under its cycling palette.
void PlayRotoZoom(DemoState& state);
