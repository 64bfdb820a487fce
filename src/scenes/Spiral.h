#pragma once

#include <cstdint>

#include "scenes/DemoState.h"

// The turn of the pattern and the winding of its arms, stepped once a frame.
struct SpiralMotion {
  std::int32_t FrameCount = 0;
  std::int16_t Spin = 0;
  std::int16_t Twist = 0;
  bool TwistFalling = false;
};

struct SpiralDot {
  std::int16_t X;
  std::int16_t Y;
  std::uint8_t Colour;
};

// Counts the frame and steps Spin and Twist.
void AdvanceSpiral(SpiralMotion& motion);
// Where dot i of ring j falls in the frame that motion has reached, and its colour.
SpiralDot PlaceSpiralDot(std::int16_t j, std::int16_t i, const SpiralMotion& motion);

// The spinning spiral of dots that fades in and out twice and curls.
void PlaySpiral(DemoState& state);
