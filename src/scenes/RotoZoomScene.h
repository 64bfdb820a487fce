#pragma once

#include <cstdint>

#include "scenes/DemoState.h"

// The wave picture turned and zoomed under its cycling palette.
void PlayRotoZoom(DemoState& state);

// Interfering waves whose values run from -320 to 320 and wrap through all 256 indices.
void DrawWavePicture(Surface& page);

// The corner of the 100 x 100 window shown and the diagonal it drifts along:
// D = 1, 2, 3, 4 for (+1, +1), (+1, -1), (-1, -1), (-1, +1).
struct RotoWindow {
  std::int16_t X;
  std::int16_t Y;
  std::uint8_t D;
};

// One step along the diagonal, bounced back into X 22..198, Y 22..78.
void MoveWindow(RotoWindow& window);
