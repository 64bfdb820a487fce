#pragma once
// The wandering offsets that shape the curves of the text and ribbon scenes.

#include <cstdint>

#include "scenes/DemoState.h"

// Moves the first count offsets by 2..4 each (one Random (3) per offset, in order), turning
// them back at high and at low.
void MoveWaves(DemoState& state, int count, std::int16_t low, std::int16_t high);
