#include "raster/RotoZoom.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "core/Int16.h"
#include "geometry/Trig.h"
#include "raster/Stretch.h"
#include "video/Video.h"

namespace {

// The remainder keeps the dividend's sign: past the far edge the picture repeats, while a
// negative coordinate stays off the surface and reads as 0.
std::int16_t Repeat(Ext position, int size) {
  return Wrap16(Trunc(position) % size);
}

// The four source pixels around (sx, sy), mixed across x and then across y.
std::uint8_t Sample(Real sx, Real sy, const Surface& source) {
  const std::int16_t xa = Repeat(sx, kScreenWidth);
  const std::int16_t xb = Repeat(sx + 1, kScreenWidth);
  const std::int16_t ya = Repeat(sy, kScreenHeight);
  const std::int16_t yb = Repeat(sy + 1, kScreenHeight);
  const std::uint8_t c00 = GetPixel(xa, ya, source);
  const std::uint8_t c10 = GetPixel(xb, ya, source);
  const std::uint8_t c01 = GetPixel(xa, yb, source);
  const std::uint8_t c11 = GetPixel(xb, yb, source);
  const Real fx = sx - Trunc(sx);
  const Real fy = sy - Trunc(sy);
  const std::uint8_t top = LerpSample(c00, c10, fx);
  const std::uint8_t bottom = LerpSample(c01, c11, fx);
  return LerpSample(top, bottom, fy);
}

// Trunc (x + 1) of a stored x: one more than Trunc (x), except between -1 and 0, where the
// sum may round up to 1, and far out.
std::int64_t TruncNext(double x, std::int64_t truncated) {
  if ((x > -1 && x < 0) || !(x > -0x1p52 && x < 0x1p52)) return Trunc(Ext(x) + 1);
  return truncated + 1;
}

// Sample, with the whole parts taken from the stored doubles. A stored value less its
// whole part keeps at most its own 40 bits, so the fraction needs no rounding.
std::uint8_t SampleStored(double x, double y, const Surface& source) {
  const auto wholeX = static_cast<std::int64_t>(x);  // the same truncation, far out too
  const auto wholeY = static_cast<std::int64_t>(y);
  const std::int16_t xa = Wrap16(wholeX % kScreenWidth);
  const std::int16_t xb = Wrap16(TruncNext(x, wholeX) % kScreenWidth);
  const std::int16_t ya = Wrap16(wholeY % kScreenHeight);
  const std::int16_t yb = Wrap16(TruncNext(y, wholeY) % kScreenHeight);
  const std::uint8_t c00 = GetPixel(xa, ya, source);
  const std::uint8_t c10 = GetPixel(xb, ya, source);
  const std::uint8_t c01 = GetPixel(xa, yb, source);
  const std::uint8_t c11 = GetPixel(xb, yb, source);
  const Real fx = x - static_cast<double>(wholeX);
  const Real fy = y - static_cast<double>(wholeY);
  const std::uint8_t top = LerpSample(c00, c10, fx);
  const std::uint8_t bottom = LerpSample(c01, c11, fx);
  return LerpSample(top, bottom, fy);
}

// A stored real's rounding of a double, on its bits: half of the 13 bits it drops added to
// the magnitude and cut off, which is to nearest with halves away from zero. For magnitudes
// well inside the stored range only, where that is the rule's store.
double StoreBits(double v) {
  const auto bits = std::bit_cast<std::uint64_t>(v);
  return std::bit_cast<double>((bits + 0x1000) & ~std::uint64_t{0x1fff});
}

bool WellInsideStoredRange(double v) {
  const double m = std::fabs(v);
  return m >= 0x1p-120 && m <= 0x1p120;
}

// Stored(Stored(a - b) + c) of two extended values given with their nearest doubles, as
// the rule rounds it, in double precision: false where that might round otherwise. The
// double difference lies within 2^-51 (|a| + |b|) of the extended one, so where the 40-bit
// midpoint of its cell is farther than that (and the cell is not so small that the bound
// reaches into the next binade's), the first store is the same. The second sum is exact
// in double precision wherever the rule's is not rounded to 64 bits either, which the
// error-free sum shows.
bool TurnFast(double a, double b, double c, double& stored) {
  const double t = a - b;
  const double bound = (std::fabs(a) + std::fabs(b)) * 0x1p-51;
  const auto bits = std::bit_cast<std::uint64_t>(t);
  const double midpoint = std::bit_cast<double>((bits & ~std::uint64_t{0x1fff}) | 0x1000);
  if (!(std::fabs(t - midpoint) > bound && bound < std::fabs(t) * 0x1p-43) ||
      !WellInsideStoredRange(t)) {
    return false;
  }
  const double first = StoreBits(t);
  const double sum = first + c;
  const double part = sum - first;
  if ((first - (sum - part)) + (c - part) != 0) return false;
  if (sum == 0) {
    stored = 0;
    return true;
  }
  if (!WellInsideStoredRange(sum)) return false;
  stored = StoreBits(sum);
  return true;
}

}  // namespace

double TurnStored(Ext a, Ext b, int c) {
  double stored = 0;
  if (TurnFast(static_cast<double>(a), static_cast<double>(b), c, stored)) return stored;
  const Real first = a - b;
  return Real(first + Ext(c)).Stored();
}

void RotoZoomPlain(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2,
                   std::int16_t angle, const Surface& source, Surface& dest) {
  const std::int16_t cx = Wrap16(x1 + Wrap16(x2 - x1) / 2);
  const std::int16_t cy = Wrap16(y1 + Wrap16(y2 - y1) / 2);
  const Ext stepX = Ext(Abs16(Wrap16(x2 - x1))) / kScreenWidth;
  const Ext stepY = Ext(Abs16(Wrap16(y2 - y1))) / kScreenHeight;
  for (int by = 0; by <= 66; ++by) {
    for (int bx = 0; bx <= 106; ++bx) {
      Real sx = x1 + stepX * bx * 3;
      Real sy = y1 + stepY * by * 3;
      // Turning the sample position one way turns the picture seen the other way.
      RotatePoint(sx, sy, cx, cy, Wrap16(-angle));
      const std::uint8_t value = Sample(sx, sy, source);
      // The last block column and row reach past the surface; PutPixel drops those.
      for (int a = 0; a <= 2; ++a) {
        for (int b = 0; b <= 2; ++b) PutPixel(Wrap16(3 * bx + a), Wrap16(3 * by + b), value, dest);
      }
    }
  }
}

// The rotation of each sample split the way RotatePoint computes it: the products with
// the cosine and sine depend on the block's column or on its row alone, so they are taken
// once for each; the sums and stores stay per block, in the same order.
void RotoZoom(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2,
              std::int16_t angle, const Surface& source, Surface& dest) {
  // Drawn in place, later samples would read blocks already written, as they fall.
  if (&source == &dest) return RotoZoomPlain(x1, y1, x2, y2, angle, source, dest);
  constexpr int kBlocksAcross = 107;
  const std::int16_t cx = Wrap16(x1 + Wrap16(x2 - x1) / 2);
  const std::int16_t cy = Wrap16(y1 + Wrap16(y2 - y1) / 2);
  const Ext stepX = Ext(Abs16(Wrap16(x2 - x1))) / kScreenWidth;
  const Ext stepY = Ext(Abs16(Wrap16(y2 - y1))) / kScreenHeight;
  const int a = NormaliseAngle(Wrap16(-angle));
  const Ext cosine = CosTab[a];
  const Ext sine = SinTab[a];
  std::array<Ext, kBlocksAcross> dxCos, dxSin;
  std::array<double, kBlocksAcross> dxCosNear, dxSinNear;
  for (int bx = 0; bx < kBlocksAcross; ++bx) {
    const Real sx = x1 + stepX * bx * 3;
    const Real dx = sx - Ext(cx);
    dxCos[bx] = dx * cosine;
    dxSin[bx] = dx * sine;
    dxCosNear[bx] = static_cast<double>(dxCos[bx]);
    dxSinNear[bx] = static_cast<double>(dxSin[bx]);
  }
  // One row of blocks, three pixels each; the last column falls past the surface.
  std::array<std::uint8_t, 3 * kBlocksAcross> row;
  for (int by = 0; by <= 66; ++by) {
    const Real sy = y1 + stepY * by * 3;
    const Real dy = sy - Ext(cy);
    const Ext dySin = dy * sine;
    const Ext dyCos = dy * cosine;
    const double dySinNear = static_cast<double>(dySin), dyCosNear = static_cast<double>(dyCos);
    for (int bx = 0; bx < kBlocksAcross; ++bx) {
      double x = 0, y = 0;
      if (!TurnFast(dxCosNear[bx], dySinNear, cx, x)) x = TurnStored(dxCos[bx], dySin, cx);
      if (!TurnFast(dxSinNear[bx], -dyCosNear, cy, y)) y = TurnStored(dxSin[bx], -dyCos, cy);
      const std::uint8_t value = SampleStored(x, y, source);
      row[3 * bx] = row[3 * bx + 1] = row[3 * bx + 2] = value;
    }
    for (int b = 0; b <= 2 && 3 * by + b <= kMaxY; ++b) {
      std::memcpy(&dest.Pixels[kScreenWidth * (3 * by + b)], row.data(), kScreenWidth);
    }
  }
}

std::uint8_t LerpSample(std::uint8_t a, std::uint8_t b, Real f) {
  if (a > 245 || b > 245 || a < 10 || b < 10) return a;
  return LerpIndex(a, b, f);
}
