#pragma once
// The picture enlarged on the CPU the way a GPU draws it: whole pixels first, then a linear
// blend only where an enlarged pixel straddles two output pixels, so edges stay crisp. Used
// for the window when there is no real GPU, and for screenshots.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "machine/Surface.h"
#include "output/WindowGeometry.h"

// Where a window's 32-bit pixels keep their 8-bit channels.
struct PixelPacking {
  int RShift = 16;
  int GShift = 8;
  int BShift = 0;
  std::uint32_t Opaque = 0xFF000000;  // the alpha bits all set; 0 for pixels without alpha
};

using PackedColours = std::array<std::uint32_t, 256>;

// The DAC widened to 8 bits a component and packed, one lookup a pixel.
PackedColours PackColours(const Dac& dac, const PixelPacking& packing);

// One output pixel along an axis: the two picture pixels it lies between and the weight of
// the second, in 256ths (0 when both are the same pixel).
struct ScaleTap {
  int A = 0;
  int B = 0;
  int F = 0;
};

struct Scaler {
  PixelSize Size;
  PixelSize Prescale;
  std::vector<ScaleTap> X;
  std::vector<ScaleTap> Y;
  int WholeX = 0;  // the factor across when the picture fills its width by it exactly
  // Two picture rows already scaled across, and which rows they are.
  std::vector<std::uint32_t> Rows;
  std::array<int, 2> RowOf{-1, -1};
  int LastUsed = 0;
};

// The taps of a picture `size` pixels large, enlarged by `prescale` before the smoothing.
Scaler MakeScaler(PixelSize size, PixelSize prescale);

// Draws the picture at `size` into `out`, whose rows are `pitch` pixels apart.
void ScalePicture(const Surface& screen, const PackedColours& colours, Scaler& scaler,
                  std::uint32_t* out, std::ptrdiff_t pitch);

// Fills a whole window of `window` pixels: the picture in `dest`, `black` around it.
void DrawLetterboxed(const Surface& screen, const PackedColours& colours, Scaler& scaler,
                     const PixelRect& dest, std::uint32_t black, PixelSize window,
                     std::uint32_t* out, std::ptrdiff_t pitch);
