#pragma once
// What the tests need of Ext beyond the demo's own operations, for the native long double
// and the software type alike: powers of two, magnitudes, and the plain long double of
// the processor, which holds every extended value exactly wherever it has 64 bits or more
// (the x87's own format, binary128), for rules written with the C library.

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>

#include "core/Real.h"

// Exact, for exponents of normal values.
inline Ext Pow2(int e) {
#if FRANT_EXT_IS_SOFT
  return SoftExt::FromBits(softext::kTop, static_cast<std::uint16_t>(softext::kBias + e));
#else
  return std::ldexp(Ext(1), e);
#endif
}

inline Ext Abs(Ext v) {
  return v < 0 ? -v : v;
}

inline double D(Ext v) {
  return static_cast<double>(v);
}

inline Ext Hypot(Ext a, Ext b) {
  return Sqrt(a * a + b * b);
}

// The next stored real above a positive one: one unit in its 40th significant bit.
inline Real NextAbove(Real value) {
  return std::bit_cast<double>(std::bit_cast<std::uint64_t>(value.Stored()) + 0x2000);
}

constexpr bool kLongDoubleHoldsExt = LDBL_MANT_DIG >= 64 && LDBL_MAX_EXP >= 16384;

// Ext to long double and back, exactly: finite values of normal range.
inline long double Wide(Ext v) {
#if FRANT_EXT_IS_SOFT
  if (v == 0) return v.Negative() ? -0.0L : 0.0L;
  const long double m = static_cast<long double>(v.Significand());
  const long double w = std::ldexp(m, v.BiasedExponent() - softext::kBias - 63);
  return v.Negative() ? -w : w;
#else
  return v;
#endif
}

inline Ext FromWide(long double w) {
#if FRANT_EXT_IS_SOFT
  if (w == 0) return std::signbit(w) ? -Ext(0) : Ext(0);
  int e = 0;
  const long double f = std::frexp(std::fabs(w), &e);  // [0.5, 1)
  const long double m = std::ldexp(f, 64);
  EXPECT_EQ(m, std::floor(m)) << "more than 64 bits";
  const Ext v = SoftExt::FromBits(static_cast<std::uint64_t>(m),
                                  static_cast<std::uint16_t>(e - 1 + softext::kBias));
  return w < 0 ? -v : v;
#else
  return w;
#endif
}
