/*
 * Walks each offset up or down by random steps between two limits.
 */
#include "scenes/Waves.h"

#include "core/Random.h"

void MoveWaves(DemoState& state, int count, std::int16_t low, std::int16_t high) {
  for (int i = 0; i < count; ++i) {
    std::int16_t& offset = state.WaveOffset[i];
    bool& rising = state.WaveRising[i];
    const auto d = static_cast<std::int16_t>(Random(3) + 2);
    offset = static_cast<std::int16_t>(rising ? offset + d : offset - d);
    if (offset >= high) {
      // With high 10, a rise from 9 by 3 stops at 10 and turns.
      offset = high;
      rising = false;
    }
    if (offset <= low) {
      offset = low;
      rising = true;
    }
  }
}
