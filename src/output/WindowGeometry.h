#pragma once
// Where the 320 x 200 picture goes in a window of any size: the window for a scale, the
// letterbox rectangle, and the integer prescale that keeps the pixels crisp.

struct PixelSize {
  int W = 0;
  int H = 0;

  bool operator==(const PixelSize&) const = default;
};

struct PixelRect {
  int X = 0;
  int Y = 0;
  int W = 0;
  int H = 0;

  bool operator==(const PixelRect&) const = default;
};

// The largest prescale on each axis, so that a 5K display still gets a sharp picture.
constexpr int kMaxPrescale = 16;

// 320 x 200 shown at 4:3 (320N x 240N), or with square pixels (320N x 200N).
PixelSize WindowSizeFor(int scale, bool keepAspect);
// The largest scale up to `scale` whose window fits in `usable` (the desktop less its
// panels), never below 1; `scale` itself when the desktop's size is not known (0).
int FittingScale(int scale, bool keepAspect, PixelSize usable);
// The largest centred rectangle of the picture's shape inside the window; the rest is black.
PixelRect LetterboxRect(int windowW, int windowH, bool keepAspect);
// The integer factors (per axis) that enlarge 320 x 200 to at or just above the destination
// size, so the final smooth scaling only shrinks a little. A maximum texture size of 0 means
// no limit.
PixelSize Prescale(int destW, int destH, int maxTextureW, int maxTextureH);
