#pragma once

#include "scenes/DemoState.h"

// The pulsing sphere of nine rings, as dots and then as a wire frame.
void PlaySphere(DemoState& state);
