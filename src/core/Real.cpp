#include "core/Real.h"

#include <cmath>

namespace {
constexpr int kSignificandBits = 40;
// Exponent byte 1..255 with bias 129: magnitudes from 2^-128 up to just below 2^127.
constexpr int kMinExponent = -128;
constexpr int kMaxExponent = 126;
}  // namespace

double RoundToReal(Ext value) {
  if (value == 0 || std::isnan(value)) return 0.0;
  int exponent = 0;
  Ext fraction = std::frexp(value, &exponent);  // |fraction| in [0.5, 1)
  // 2^40 * fraction is exact in the 64-bit significand; round() breaks ties away from zero.
  Ext scaled = std::round(std::ldexp(fraction, kSignificandBits));
  Ext rounded = std::ldexp(scaled, exponent - kSignificandBits);
  Ext magnitude = std::fabs(rounded);
  if (magnitude < std::ldexp(Ext(1), kMinExponent)) return 0.0;
  Ext largest = std::ldexp(std::ldexp(Ext(1), kSignificandBits) - 1, kMaxExponent + 1 - kSignificandBits);
  if (magnitude > largest) return static_cast<double>(std::signbit(rounded) ? -largest : largest);
  return static_cast<double>(rounded);
}

std::int64_t Round(Ext value) { return std::llrint(value); }

std::int64_t Trunc(Ext value) { return static_cast<std::int64_t>(std::trunc(value)); }
