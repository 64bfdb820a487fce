#pragma once

#include <cstdint>

#include "machine/Surface.h"
#include "scenes/DemoState.h"

// The swell of the sphere: Pulse / 500 + 0.02 is its radius.
struct SpherePulse {
  std::uint8_t Pulse = 40;
  bool Rising = false;
};

void StepPulse(SpherePulse& pulse);
// Draws frame n's sphere: depth-shaded dots before frame 208, closed rings from there.
void DrawSphere(std::int32_t n, std::int16_t spinA, std::int16_t spinB, std::uint8_t pulse,
                Surface& page);

// The pulsing sphere of nine rings, as dots and then as a wire frame.
void PlaySphere(DemoState& state);
