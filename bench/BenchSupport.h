#pragma once
// What the benchmarks share: a headless machine bound to the display, and a page of noise.

#include <cstdint>

#include "platform/HeadlessPlatform.h"
#include "video/Video.h"

// Text and key tests reach the machine through the display; this one stays idle.
class BenchDisplay {
 public:
  BenchDisplay() { AttachPlatform(&platform_); }
  ~BenchDisplay() { AttachPlatform(nullptr); }
  BenchDisplay(const BenchDisplay&) = delete;
  BenchDisplay& operator=(const BenchDisplay&) = delete;

 private:
  HeadlessPlatform platform_;
};

// Indices 0..range-1 from a fixed generator.
inline Surface NoisePage(unsigned range) {
  Surface page;
  std::uint32_t s = 1;
  for (auto& p : page.Pixels) {
    s = s * 1664525u + 1013904223u;
    p = static_cast<std::uint8_t>((s >> 16) % range);
  }
  return page;
}
