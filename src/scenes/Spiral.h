#pragma once

#include "scenes/DemoState.h"

// The spinning spiral of dots that fades in and out twice and curls.
void PlaySpiral(DemoState& state);
