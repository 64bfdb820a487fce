#pragma once

#include <cstdint>
#include <vector>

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

struct SpiralDotPlace {
  std::int16_t X;
  std::int16_t Y;
};

// A dot's place depends only on its ring and its angle brought into 0..359: each is
// computed the first time a frame needs it.
class SpiralDotTable {
 public:
  SpiralDotTable();
  SpiralDotPlace At(std::int16_t j, int angle);

 private:
  static constexpr int kRings = 161;
  static constexpr std::int16_t kUnknown = INT16_MIN;  // no dot lands that far off
  std::vector<SpiralDotPlace> places_;
};

// Every dot of the frame that motion has reached, ring by ring.
void DrawSpiralDots(const SpiralMotion& motion, SpiralDotTable& table, Surface& page);

// The spinning spiral of dots that fades in and out twice and curls.
void PlaySpiral(DemoState& state);
