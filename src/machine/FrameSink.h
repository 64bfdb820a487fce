#pragma once
// Receives every refresh that the display shows. A display that falls behind drops
// refreshes: the indices then jump, and each sink shows the picture before a gap once more
// for every refresh missing.

#include <cstdint>

#include "machine/Surface.h"

// Refresh n falls at exactly n / 70 s of the display clock.
constexpr std::int64_t RefreshTimeNs(std::int64_t n) {
  return n * 1'000'000'000 / 70;
}

class FrameSink {
 public:
  virtual ~FrameSink() = default;
  virtual void Refresh(std::uint64_t index, std::int64_t timeNs, const Surface& screen,
                       const Dac& dac) = 0;
  // Flushes what was written; called once on every way out.
  virtual void Close() {}
};
