#pragma once
// For the tests of the software extended type: operands drawn to reach every path of the
// arithmetic, and the native x87 values to hold its results against, where the processor
// has them.

#include <gtest/gtest.h>

#include <cfloat>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <vector>

#include "core/SoftExt.h"

#if (defined(__x86_64__) || defined(__i386__)) && LDBL_MANT_DIG == 64
#define FRANT_HAVE_X87 1
#else
#define FRANT_HAVE_X87 0
#endif

// Full runs in optimised builds; the sanitizer and debug builds draw a tenth as many.
#if defined(NDEBUG) && !defined(__SANITIZE_ADDRESS__)
constexpr int kScale = 10;
#else
constexpr int kScale = 1;
#endif

inline void PrintTo(const SoftExt& v, std::ostream* os) {
  const auto flags = os->flags();
  *os << std::hex << "{0x" << v.Significand() << ", 0x" << v.SignExponent() << "}";
  os->flags(flags);
  if (!v.IsNaN()) *os << " (" << static_cast<double>(v) << ")";
}

inline bool SameBits(SoftExt a, SoftExt b) {
  return a.Significand() == b.Significand() && a.SignExponent() == b.SignExponent();
}

inline SoftExt X(std::uint64_t significand, int signExponent) {
  return SoftExt::FromBits(significand, static_cast<std::uint16_t>(signExponent));
}

// Values where the arithmetic changes its path: zeros, denormals, the ends of the
// exponent range, powers of two, all-ones significands, infinities and NaNs. Both signs.
inline std::vector<SoftExt> EdgeValues() {
  const SoftExt positive[] = {
      X(0, 0),                                    // zero
      X(1, 0),                                    // the smallest denormal
      X(softext::kTop - 1, 0),                    // the largest denormal
      X(softext::kTop >> 1, 0),                   // a denormal half way up
      X(softext::kTop, 1),                        // the smallest normal
      X(~std::uint64_t{0}, 1),                    // the smallest exponent, all ones
      X(softext::kTop, 64),                       // products of these fall below the normals
      X(softext::kTop, softext::kBias - 64),      // 2^-64, half a unit of 1
      X(softext::kTop, softext::kBias - 65),      // a quarter unit of 1
      X(softext::kTop | 1, softext::kBias - 64),  // just above that half
      X(softext::kTop, softext::kBias - 1),       // 0.5
      X(softext::kTop, softext::kBias),           // 1
      X(softext::kTop | 1, softext::kBias),       // 1 and one unit
      X(~std::uint64_t{0}, softext::kBias - 1),   // just below 1
      X(~std::uint64_t{0}, softext::kBias),       // just below 2
      X(0xc000000000000000, softext::kBias + 1),  // 3
      X(softext::kTop | (softext::kTop >> 32), softext::kBias),  // 1 + 2^-32: its square ties
      X(softext::kTop, softext::kBias + 63),                     // 2^63
      X(~std::uint64_t{0}, softext::kBias + 63),                 // 2^64 - 1
      X(softext::kTop, softext::kBias + 64),                     // 2^64
      X(softext::kTop, 0x7ffe),                                  // the top exponent
      X(~std::uint64_t{0}, 0x7ffe),                              // the largest finite value
      X(softext::kTop, 0x7fff),                                  // infinity
      X(softext::kTop | softext::kQuiet, 0x7fff),                // quiet NaN
      X(softext::kTop | softext::kQuiet | 0x1234, 0x7fff),       // quiet NaN with a payload
      X(softext::kTop | 0x5678, 0x7fff),                         // signalling NaN
  };
  std::vector<SoftExt> all;
  for (SoftExt v : positive) {
    all.push_back(v);
    all.push_back(-v);
  }
  return all;
}

// A seeded generator (xorshift64*), the same on every processor.
class Draw {
 public:
  explicit Draw(std::uint64_t seed) : s_(seed | 1) {}
  std::uint64_t Next() {
    s_ ^= s_ >> 12;
    s_ ^= s_ << 25;
    s_ ^= s_ >> 27;
    return s_ * 0x2545f4914f6cdd1dull;
  }
  std::uint64_t Below(std::uint64_t n) { return Next() % n; }

  // Significands with every kind of tail: random, with long runs of zeros or ones (so
  // that sums and products come out exact or on a tie), or a single bit.
  std::uint64_t Significand() {
    std::uint64_t m = Next() | softext::kTop;
    switch (Below(8)) {
      case 0:
        return m & ~((std::uint64_t{1} << Below(64)) - 1);  // zeros below
      case 1:
        return m | ((std::uint64_t{1} << Below(64)) - 1);  // ones below
      case 2:
        return softext::kTop | (Below(2) != 0 ? (std::uint64_t{1} << Below(63)) : 0);
      case 3:
        return ~std::uint64_t{0} << Below(8);
      default:
        return m;
    }
  }

  // Mostly moderate exponents about 1 with the other operand near them, sometimes the
  // whole range with denormals, infinities and NaNs.
  SoftExt Value(int around = softext::kBias) {
    std::uint64_t m = Significand();
    int e = around + static_cast<int>(Below(141)) - 70;
    switch (Below(16)) {
      case 0:
        e = static_cast<int>(Below(0x8000));
        break;
      case 1:
        e = static_cast<int>(Below(80));
        break;  // near and below the bottom
      case 2:
        e = 0x7fff - static_cast<int>(Below(80));
        break;  // near and at the top
      case 3:
        e = around + static_cast<int>(Below(3)) - 1;
        break;  // cancellation
      default:
        break;
    }
    if (e < 0) e = 0;
    if (e > 0x7fff) e = 0x7fff;
    if (e == 0) m = Below(4) == 0 ? 0 : m >> (1 + Below(63));  // zero, or a denormal
    if (e == 0x7fff) {
      if (Below(2) == 0) {
        m = softext::kTop;  // an infinity
      } else {
        m |= softext::kTop;  // a NaN, quiet or signalling
        if ((m << 1) == 0) m |= 1;
      }
    }
    const auto sign = static_cast<std::uint16_t>(Below(2) << 15);
    return SoftExt::FromBits(m, static_cast<std::uint16_t>(sign | e));
  }

 private:
  std::uint64_t s_;
};

#if FRANT_HAVE_X87
inline long double Native(SoftExt v) {
  long double r = 0;
  const std::uint64_t m = v.Significand();
  const std::uint16_t se = v.SignExponent();
  std::memcpy(&r, &m, 8);
  std::memcpy(reinterpret_cast<char*>(&r) + 8, &se, 2);
  return r;
}

inline SoftExt FromNative(long double v) {
  std::uint64_t m = 0;
  std::uint16_t se = 0;
  std::memcpy(&m, &v, 8);
  std::memcpy(&se, reinterpret_cast<const char*>(&v) + 8, 2);
  return SoftExt::FromBits(m, se);
}

inline std::int64_t NativeRound(long double v) {
  std::int64_t r;
  asm("fistpll %0" : "=m"(r) : "t"(v) : "st");
  return r;
}

inline std::int64_t NativeTrunc(long double v) {
  std::int64_t r;
  asm("fisttpll %0" : "=m"(r) : "t"(v) : "st");
  return r;
}

// The same result, or, where two NaNs of one significand meet, any NaN: which of them
// the x87 keeps depends on the order the compiler gave the operands.
inline bool SameAsNative(SoftExt soft, long double native, SoftExt a, SoftExt b) {
  const SoftExt n = FromNative(native);
  if (SameBits(soft, n)) return true;
  return soft.IsNaN() && n.IsNaN() && a.IsNaN() && b.IsNaN() &&
         (a.Significand() | softext::kQuiet) == (b.Significand() | softext::kQuiet);
}
#endif
