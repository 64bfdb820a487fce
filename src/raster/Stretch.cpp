#include "raster/Stretch.h"

#include <array>
#include <cstring>
#include <vector>

#include "core/Int16.h"
#include "raster/PlainRules.h"
#include "raster/Shade.h"
#include "video/Video.h"

namespace {

// Lays source positions srcFrom..srcFrom + |srcTo - srcFrom| onto dstFrom..dstTo;
// read(i) gives source pixel i along the span, light(j, level) shades destination pixel j.
template <typename Read, typename Light>
void StretchSpanPlain(std::int16_t srcFrom, std::int16_t srcTo, std::int16_t dstFrom,
                      std::int16_t dstTo, Read read, Light light) {
  if (dstFrom > dstTo) return;
  const std::int16_t srcLength = Abs16(Wrap16(srcTo - srcFrom));
  const std::int16_t dstLength = Abs16(Wrap16(dstTo - dstFrom));
  // A one-pixel span would divide by zero; no caller makes one, so it draws nothing.
  if (dstLength == 0) return;
  for (int d = dstFrom; d <= dstTo; ++d) {
    // From the start for every pixel, so that no error accumulates along the span.
    const Real t = srcFrom + Ext(srcLength) / dstLength * Wrap16(d - dstFrom);
    const std::uint8_t c1 = read(Wrap16(Trunc(t)));
    const std::uint8_t c2 = read(Wrap16(Trunc(t + 1)));
    if (c1 == 0 && c2 == 0) continue;
    const Real f = t - Trunc(t);
    light(Wrap16(d), LerpIndex(c1, c2, f));
  }
}

// The two source positions and the fraction between them, for one destination pixel.
struct SpanStep {
  std::int16_t First;
  std::int16_t Second;
  Real Fraction;
};

// Where each destination pixel of a span reads: the same for every span with the same
// source start and the same two lengths, as the rows or columns of one stretch are.
struct SpanPlan {
  std::int16_t SrcFrom = 0;
  std::int16_t SrcLength = -1;
  std::int16_t DstLength = -1;
  std::vector<SpanStep> Steps;
};

// Spans recur across rows, columns and frames: each plan is computed once and kept until
// another span takes its slot.
const SpanPlan& PlanFor(std::int16_t srcFrom, std::int16_t srcLength, std::int16_t dstLength) {
  static std::array<SpanPlan, 1024> plans;
  const std::uint32_t key = static_cast<std::uint16_t>(srcFrom) * 40503u ^
                            static_cast<std::uint16_t>(srcLength) * 2654435761u ^
                            static_cast<std::uint16_t>(dstLength) * 97u;
  SpanPlan& plan = plans[(key ^ (key >> 10)) % plans.size()];
  if (plan.SrcFrom == srcFrom && plan.SrcLength == srcLength && plan.DstLength == dstLength) {
    return plan;
  }
  plan.SrcFrom = srcFrom;
  plan.SrcLength = srcLength;
  plan.DstLength = dstLength;
  plan.Steps.resize(static_cast<std::size_t>(dstLength) + 1);
  const Ext step = Ext(srcLength) / dstLength;
  for (int k = 0; k <= dstLength; ++k) {
    // The same expression as the plain rule, in the same order.
    const Real t = srcFrom + step * static_cast<std::int16_t>(k);
    plan.Steps[k] = {Wrap16(Trunc(t)), Wrap16(Trunc(t + 1)), t - Trunc(t)};
  }
  return plan;
}

template <typename Read, typename Light>
void StretchSpan(std::int16_t srcFrom, std::int16_t srcTo, std::int16_t dstFrom, std::int16_t dstTo,
                 Read read, Light light) {
  if (dstFrom > dstTo) return;
  // A span longer than 16 bits counts its pixels with wrapped offsets: left to the plain rule.
  if (dstTo - dstFrom > 32767) return StretchSpanPlain(srcFrom, srcTo, dstFrom, dstTo, read, light);
  const std::int16_t srcLength = Abs16(Wrap16(srcTo - srcFrom));
  const auto dstLength = static_cast<std::int16_t>(dstTo - dstFrom);
  if (dstLength == 0) return;
  const SpanPlan& plan = PlanFor(srcFrom, srcLength, dstLength);
  for (int k = 0; k <= dstLength; ++k) {
    const SpanStep& s = plan.Steps[k];
    const std::uint8_t c1 = read(s.First);
    const std::uint8_t c2 = read(s.Second);
    if (c1 == 0 && c2 == 0) continue;
    light(static_cast<std::int16_t>(dstFrom + k), LerpIndex(c1, c2, s.Fraction));
  }
}

}  // namespace

void StretchColumn(std::int16_t srcX, std::int16_t srcTop, std::int16_t srcBottom,
                   std::int16_t dstX, std::int16_t dstTop, std::int16_t dstBottom,
                   const Surface& source, Surface& dest) {
  StretchSpan(
      srcTop, srcBottom, dstTop, dstBottom,
      [&](std::int16_t y) { return GetPixel(srcX, y, source); },
      [&](std::int16_t y, std::uint8_t level) { PutShaded(dstX, y, 63, level, dest); });
}

void StretchRow(std::int16_t srcLeft, std::int16_t srcRight, std::int16_t srcY,
                std::int16_t dstLeft, std::int16_t dstRight, std::int16_t dstY,
                const Surface& source, Surface& dest) {
  StretchSpan(
      srcLeft, srcRight, dstLeft, dstRight,
      [&](std::int16_t x) { return GetPixel(x, srcY, source); },
      [&](std::int16_t x, std::uint8_t level) { PutShaded(x, dstY, 63, level, dest); });
}

// Each destination pixel is shaded at most once and from its own value, so the columns can
// be laid row by row, skipping eight pixels at a time where both source rows are black.
void StretchColumns(std::int16_t srcTop, std::int16_t srcBottom, std::int16_t dstTop,
                    std::int16_t dstBottom, const Surface& source, Surface& dest) {
  if (&source == &dest || dstBottom - dstTop > 32767) {
    for (std::int16_t x = 0; x <= kMaxX; ++x) {
      StretchColumn(x, srcTop, srcBottom, x, dstTop, dstBottom, source, dest);
    }
    return;
  }
  if (dstTop >= dstBottom) return;
  const std::int16_t srcLength = Abs16(Wrap16(srcBottom - srcTop));
  const auto dstLength = static_cast<std::int16_t>(dstBottom - dstTop);
  const SpanPlan& plan = PlanFor(srcTop, srcLength, dstLength);
  // Rows off the surface read as black.
  static constexpr std::array<std::uint8_t, kScreenWidth> kBlack{};
  auto sourceRow = [&](std::int16_t y) {
    return y >= 0 && y <= kMaxY ? &source.Pixels[kScreenWidth * y] : kBlack.data();
  };
  for (int k = 0; k <= dstLength; ++k) {
    const int y = dstTop + k;
    if (y < 0 || y > kMaxY) continue;
    const SpanStep& s = plan.Steps[k];
    const std::uint8_t* first = sourceRow(s.First);
    const std::uint8_t* second = sourceRow(s.Second);
    std::uint8_t* out = &dest.Pixels[kScreenWidth * y];
    for (int x0 = 0; x0 < kScreenWidth; x0 += 8) {
      std::uint64_t a, b;
      std::memcpy(&a, first + x0, 8);
      std::memcpy(&b, second + x0, 8);
      if ((a | b) == 0) continue;
      for (int x = x0; x < x0 + 8; ++x) {
        if ((first[x] | second[x]) == 0) continue;
        out[x] = ShadeColor(out[x], 63, LerpIndex(first[x], second[x], s.Fraction));
      }
    }
  }
}

void StretchColumnPlain(std::int16_t srcX, std::int16_t srcTop, std::int16_t srcBottom,
                        std::int16_t dstX, std::int16_t dstTop, std::int16_t dstBottom,
                        const Surface& source, Surface& dest) {
  StretchSpanPlain(
      srcTop, srcBottom, dstTop, dstBottom,
      [&](std::int16_t y) { return GetPixel(srcX, y, source); },
      [&](std::int16_t y, std::uint8_t level) { PutShaded(dstX, y, 63, level, dest); });
}

void StretchRowPlain(std::int16_t srcLeft, std::int16_t srcRight, std::int16_t srcY,
                     std::int16_t dstLeft, std::int16_t dstRight, std::int16_t dstY,
                     const Surface& source, Surface& dest) {
  StretchSpanPlain(
      srcLeft, srcRight, dstLeft, dstRight,
      [&](std::int16_t x) { return GetPixel(x, srcY, source); },
      [&](std::int16_t x, std::uint8_t level) { PutShaded(x, dstY, 63, level, dest); });
}

std::uint8_t LerpIndexPlain(std::uint8_t a, std::uint8_t b, Real f) {
  if (f > 1) f = 1;
  if (f < 0) f = 0;
  return static_cast<std::uint8_t>(Round(a * (1 - Ext(f)) + b * Ext(f)));
}

namespace {

// The mix is a + (b - a) f, whose product is exact in double precision (8 bits by the
// stored 40) and whose sum lies within 2^-45 of the exact one; the extended rule's three
// roundings keep within 2^-54 of it. So the nearest integer of the double sum is the
// rule's wherever the sum is not within a hair of a half; there, and on an exact half,
// the rule decides.
constexpr double kTrusted = 0.5 - 0x1p-32;
// Added and taken away again, it leaves the nearest integer, halves to even.
constexpr double kRounder = 0x1.8p52;

}  // namespace

std::uint8_t LerpIndex(std::uint8_t a, std::uint8_t b, Real f) {
  if (f > 1) f = 1;
  if (f < 0) f = 0;
  const double near = a + (b - a) * f.Stored();
  const double rounded = (near + kRounder) - kRounder;
  const double off = near - rounded;
  if (off <= kTrusted && off >= -kTrusted) return static_cast<std::uint8_t>(rounded);
  return LerpIndexPlain(a, b, f);
}
