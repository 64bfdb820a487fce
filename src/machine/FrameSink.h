#pragma once
// Receives every refresh that the display shows.

#include <cstdint>

#include "machine/Surface.h"

class FrameSink {
 public:
  virtual ~FrameSink() = default;
  virtual void Refresh(std::uint64_t index, std::int64_t timeNs, const Surface& screen,
                       const Dac& dac) = 0;
  // Flushes what was written; called once on every way out.
  virtual void Close() {}
};
