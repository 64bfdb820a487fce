/*
 * Integer arithmetic that sizes the window, centres the picture in it and picks the enlargement
 * for each axis. Letterboxing rounds to the nearest pixel, while the prescale rounds up and is
 * then capped.
 */
#include "output/WindowGeometry.h"

#include <algorithm>
#include <cstdint>

#include "machine/Surface.h"

namespace {

// Nearest integer to num / den for positive operands.
int RoundedQuotient(std::int64_t num, std::int64_t den) {
  // Doubling both operands adds the half without fractions: 7 / 2 gives 16 / 4 = 4.
  return static_cast<int>((2 * num + den) / (2 * den));
}

int AxisPrescale(int dest, int picture, int maxTexture) {
  int limit = kMaxPrescale;
  if (maxTexture > 0) limit = std::min(limit, maxTexture / picture);
  // Rounds up: for a picture 320 wide, 960 gives 3 and 961 gives 4.
  int wanted = (dest + picture - 1) / picture;
  // The inner max keeps the bounds in order when the texture limit is smaller than the picture and
  // the quotient is 0.
  return std::clamp(wanted, 1, std::max(limit, 1));
}

}  // namespace

PixelSize WindowSizeFor(int scale, bool keepAspect) {
  return {kScreenWidth * scale, (keepAspect ? 240 : kScreenHeight) * scale};
}

int FittingScale(int scale, bool keepAspect, PixelSize usable) {
  if (usable.W <= 0 || usable.H <= 0) return scale;
  while (scale > 1) {
    const PixelSize size = WindowSizeFor(scale, keepAspect);
    if (size.W <= usable.W && size.H <= usable.H) break;
    --scale;
  }
  return scale;
}

PixelRect LetterboxRect(int windowW, int windowH, bool keepAspect) {
  if (windowW <= 0 || windowH <= 0) return {};
  const std::int64_t aspectW = keepAspect ? 4 : kScreenWidth;
  const std::int64_t aspectH = keepAspect ? 3 : kScreenHeight;
  // Cross-multiplied in 64 bits to compare shapes exactly. A 1920 x 1080 window at 4:3 has 5760 >=
  // 4320, so the height is filled, with w = 1440 and X = 240.
  if (windowW * aspectH >= windowH * aspectW) {
    int w = RoundedQuotient(windowH * aspectW, aspectH);
    return {(windowW - w) / 2, 0, w, windowH};
  }
  int h = RoundedQuotient(windowW * aspectH, aspectW);
  return {0, (windowH - h) / 2, windowW, h};
}

PixelSize Prescale(int destW, int destH, int maxTextureW, int maxTextureH) {
  return {AxisPrescale(destW, kScreenWidth, maxTextureW),
          AxisPrescale(destH, kScreenHeight, maxTextureH)};
}
