#include "video/Transitions.h"

#include <cstdint>

#include "video/Video.h"

namespace {

void ShowStep(const Surface& dest) {
  WaitRetrace();
  Delay(10);
  CopyPage(dest, Screen);
}

}  // namespace

void SmearOutTransition(const Surface& source, Surface& dest) {
  CopyPage(source, dest);
  for (std::int16_t i = 0; i <= 100; ++i) {
    for (std::int16_t x = 0; x <= kMaxX; ++x) {
      std::uint8_t c1 = GetPixel(x, i, source);
      std::uint8_t c2 = GetPixel(x, kMaxY - i, source);
      // The whole band is rewritten every step; at the last step the two bands overlap
      // and the interleaved writes decide the middle rows.
      for (std::int16_t k = 0; k <= i; ++k) {
        PutPixel(x, k, c1, dest);
        PutPixel(x, kMaxY - k, c2, dest);
      }
    }
    ShowStep(dest);
  }
}

void SmearDownTransition(const Surface& source, Surface& dest) {
  CopyPage(source, dest);
  for (std::int16_t i = 0; i <= kMaxY; ++i) {
    for (std::int16_t x = 0; x <= kMaxX; ++x) {
      std::uint8_t c = GetPixel(x, i, source);
      for (std::int16_t k = 0; k <= i; ++k) PutPixel(x, k, c, dest);
    }
    ShowStep(dest);
  }
}
