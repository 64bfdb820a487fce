#pragma once
// The demo's arithmetic: expressions in x87 extended precision, stored values in the
// 48-bit real format (40 significant bits, ties away from zero on every store).

#include <bit>
#include <concepts>
#include <cstdint>
#include <cstring>

#include "core/Ext.h"

// The bits of an extended value, in the x87's layout.
struct ExtParts {
  std::uint64_t Significand;
  std::uint16_t SignExponent;
};

inline ExtParts PartsOf(Ext value) {
#if FRANT_EXT_IS_SOFT
  return {value.Significand(), value.SignExponent()};
#else
  ExtParts parts{};
  std::memcpy(&parts, &value, 10);
  return parts;
#endif
}

// Rounds an extended value, given by its bits, to the nearest 48-bit real, halves away
// from zero. Values below the smallest normal become 0 (the format has no subnormals);
// values past the largest saturate at it. Every case, out of line.
double RoundToRealParts(ExtParts bits);

inline double RoundToRealFull(Ext value) {
  return RoundToRealParts(PartsOf(value));
}

// The same, inline, on the bits of the software type: add half of the dropped 24 bits
// and cut them off; a carry out of the top makes the next power of two. Out of the range
// where that stays a stored real, the full rule.
inline double RoundToRealSoft(SoftExt value) {
  std::uint64_t m = value.Significand();
  // Zeros, frequent, go through as 1 and are masked back to +0 at the end.
  const std::uint64_t nonzero = m != 0 ? ~std::uint64_t{0} : 0;
  const int exponent =
      ((value.SignExponent() & 0x7fff) - softext::kBias) & static_cast<int>(nonzero);
  if (exponent < -128 || exponent > 125) [[unlikely]] {
    return RoundToRealParts({m, value.SignExponent()});
  }
  m += std::uint64_t{1} << 23;
  const std::uint64_t carry = m < (std::uint64_t{1} << 23) ? 1 : 0;
  m |= carry << 63;
  const std::uint64_t sign = static_cast<std::uint64_t>(value.SignExponent() & 0x8000) << 48;
  const std::uint64_t bits =
      sign | (static_cast<std::uint64_t>(exponent + 1023 + static_cast<int>(carry)) << 52) |
      ((m >> 11) & 0x000fffffffffe000);
  return std::bit_cast<double>(bits & nonzero);
}

#if FRANT_EXT_IS_SOFT

// A store is the most frequent operation of the demo.
inline double RoundToReal(Ext value) {
  return RoundToRealSoft(value);
}

#else

// The same, inline: a store is the most frequent operation of the demo, and reading an
// extended value's bits through memory is slow. The nearest double keeps bits 63..11 of
// the significand, so rounding its bits half up at bit 24 of the extended one gives the
// 40-bit result, except where its low 13 bits read exactly half: a true tie, or a value
// just above or below one that the double rounded onto it. There the extended value
// itself decides. Values out of range take the full rule.
inline double RoundToReal(Ext value) {
  const double nearest = static_cast<double>(value);
  const auto bits = std::bit_cast<std::uint64_t>(nearest);
  const std::uint64_t exponent = (bits >> 52) & 0x7ff;
  // 2^-128 up to 2^126, where a carry into the exponent stays in range.
  if (exponent - (1023 - 128) > 253) [[unlikely]] {
    return exponent == 0 ? 0.0 : RoundToRealFull(value);  // zero, or far below 2^-128
  }
  std::uint64_t rounded = bits + 0x1000;
  if ((bits & 0x1fff) == 0x1000 && (value < 0 ? value > nearest : value < nearest)) {
    rounded = bits;  // below the half in magnitude
  }
  return std::bit_cast<double>(rounded & ~std::uint64_t{0x1fff});
}

#endif

class Real {
 public:
  constexpr Real() = default;
  Real(Ext value) : value_(RoundToReal(value)) {}     // NOLINT: implicit, reads like the formula
  Real(double value) : value_(RoundToReal(value)) {}  // NOLINT
  Real(int value) : value_(RoundToReal(value)) {}     // NOLINT
  operator Ext() const { return value_; }             // NOLINT: exact
  Real& operator=(Ext value) {
    value_ = RoundToReal(value);
    return *this;
  }
  // Where Ext is a class, the plain numbers would otherwise reach both assignments.
  Real& operator=(double value) { return *this = Ext(value); }
  Real& operator=(int value) { return *this = Ext(value); }
  double Stored() const { return value_; }

 private:
  double value_ = 0.0;
};

// A Real holds its value in a double, which a 32-bit integer converts to exactly: their
// comparisons are those of the extended values, without converting to extended. The
// templates take only a Real and an integer as they are, so that a Real against an Ext
// still compares in extended precision.
template <typename N>
concept ExactInDouble = std::integral<N> && sizeof(N) <= 4;

template <std::same_as<Real> R, ExactInDouble N>
bool operator<(R a, N b) {
  return a.Stored() < b;
}
template <std::same_as<Real> R, ExactInDouble N>
bool operator>(R a, N b) {
  return a.Stored() > b;
}
template <std::same_as<Real> R, ExactInDouble N>
bool operator<=(R a, N b) {
  return a.Stored() <= b;
}
template <std::same_as<Real> R, ExactInDouble N>
bool operator>=(R a, N b) {
  return a.Stored() >= b;
}

// Drops the fraction toward zero, on the bits.
std::int64_t TruncFull(Ext value);

#if FRANT_EXT_IS_SOFT

// Nearest integer, exact halves to the even neighbour, as the x87's integer store under
// its default rounding mode; out of range the integer indefinite, INT64_MIN.
inline std::int64_t Round(Ext value) {
  return softext::RoundToInt64(value);
}

// Drops the fraction toward zero; out of range INT64_MIN, as the truncating store.
inline std::int64_t Trunc(Ext value) {
  return softext::TruncToInt64(value);
}

#else

// The x87 stores an integer only to memory. The slot is the thread's own, not a local: a
// local whose address an asm takes gives every caller a stack canary in the hardened
// build (-fstack-protector-strong), about 1.4 % more instructions for the whole demo.
inline std::int64_t& X87IntegerSlot() {
  static thread_local std::int64_t slot;
  return slot;
}

// Nearest integer, exact halves to the even neighbour: the x87 store under its default
// rounding mode, as llrint does it, without the library call.
inline std::int64_t Round(Ext value) {
  std::int64_t& slot = X87IntegerSlot();
  asm("fistpll %0" : "=m"(slot) : "t"(value) : "st");
  return slot;
}

// The same with the truncating store, which needs no switch of the rounding mode. Out of
// range both give the integer indefinite, INT64_MIN.
inline std::int64_t Trunc(Ext value) {
  std::int64_t& slot = X87IntegerSlot();
  asm("fisttpll %0" : "=m"(slot) : "t"(value) : "st");
  return slot;
}

#endif
