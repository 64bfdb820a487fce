#include "core/Real.h"

#include <cstring>
#include <limits>

namespace {
constexpr int kExtBias = 16383;
// Stored reals keep 40 of the 64 significand bits.
constexpr int kDropped = 64 - 40;
// Exponent byte 1..255 with bias 129: magnitudes from 2^-128 up to just below 2^127.
constexpr int kMinExponent = -128;
constexpr int kMaxExponent = 126;

double FromParts(bool negative, int exponent, std::uint64_t significand40) {
  // The 40-bit significand's leading bit is implied in the double as well.
  std::uint64_t bits = (std::uint64_t{negative} << 63) |
                       (static_cast<std::uint64_t>(exponent + 1023) << 52) |
                       ((significand40 & ((std::uint64_t{1} << 39) - 1)) << 13);
  double d;
  std::memcpy(&d, &bits, sizeof d);
  return d;
}
}  // namespace

// Rounds on the bits: add half of the dropped part to the magnitude, then cut it off,
// which is round-to-nearest with ties away from zero.
double RoundToRealParts(ExtParts bits) {
  const bool negative = (bits.SignExponent & 0x8000) != 0;
  const int biased = bits.SignExponent & 0x7fff;
  if (biased == 0x7fff) {
    if (bits.Significand << 1 != 0) return 0.0;  // NaN
    return FromParts(negative, kMaxExponent, (std::uint64_t{1} << 40) - 1);
  }
  if (biased == 0 || bits.Significand == 0) return 0.0;  // zero, or far below 2^-128
  int exponent = biased - kExtBias;
  std::uint64_t m = bits.Significand + (std::uint64_t{1} << (kDropped - 1));
  if (m < bits.Significand) {  // carried out of the top bit
    m = std::uint64_t{1} << 63;
    ++exponent;
  }
  if (exponent < kMinExponent) return 0.0;
  if (exponent > kMaxExponent) {
    return FromParts(negative, kMaxExponent, (std::uint64_t{1} << 40) - 1);
  }
  return FromParts(negative, exponent, m >> kDropped);
}

std::int64_t TruncFull(Ext value) {
  const ExtParts bits = PartsOf(value);
  const int exponent = (bits.SignExponent & 0x7fff) - kExtBias;
  if (exponent < 0) return 0;
  if (exponent > 62) return std::numeric_limits<std::int64_t>::min();  // the integer indefinite
  auto magnitude = static_cast<std::int64_t>(bits.Significand >> (63 - exponent));
  return (bits.SignExponent & 0x8000) != 0 ? -magnitude : magnitude;
}
