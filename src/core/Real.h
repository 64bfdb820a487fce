#pragma once
// The demo's arithmetic: expressions in x87 extended precision, stored values in the
// 48-bit real format (40 significant bits, ties away from zero on every store).

#include <bit>
#include <cfloat>
#include <cstdint>
#include <cstring>

static_assert(LDBL_MANT_DIG == 64, "the port needs the x87 80-bit long double");

using Ext = long double;

// Rounds an extended value to the nearest 48-bit real, halves away from zero. Values
// below the smallest normal become 0 (the format has no subnormals); values past the
// largest saturate at it. Every case, out of line.
double RoundToRealFull(Ext value);

// The same, for the magnitudes every store meets, in the coprocessor's own arithmetic:
// a store is the most frequent operation of the demo, and moving an extended value
// through memory to read its bits is slow. Adding 1.5 x 2^(e + 24) rounds the magnitude
// to 40 bits with ties to even; a tie found by the remainder is then taken away from zero.
inline double RoundToReal(Ext value) {
  // Its exponent is the value's, or one more where it rounds up to the next power; there
  // the 40-bit rounding gives that power as well.
  const double nearest = static_cast<double>(value);
  const auto bits = std::bit_cast<std::uint64_t>(nearest);
  const std::uint64_t exponent = (bits >> 52) & 0x7ff;
  // Zero, and every magnitude below 2^-1022, is stored as 0.
  if (exponent == 0) return 0.0;
  // 2^-128 up to 2^126, where a carry stays in range.
  if (exponent - (1023 - 128) > 253) return RoundToRealFull(value);
  const double shifter = std::bit_cast<double>(((exponent + 24) << 52) | (std::uint64_t{1} << 51));
  const double half = std::bit_cast<double>((exponent - 40) << 52);
  const Ext magnitude = value < 0 ? -value : value;
  Ext rounded = (magnitude + shifter) - shifter;
  if (magnitude - rounded == half) rounded = magnitude + half;
  const double result = static_cast<double>(rounded);
  return value < 0 ? -result : result;
}

class Real {
 public:
  constexpr Real() = default;
  Real(Ext value) : value_(RoundToReal(value)) {}  // NOLINT: implicit, reads like the formula
  Real(double value) : value_(RoundToReal(value)) {}  // NOLINT
  Real(int value) : value_(RoundToReal(value)) {}  // NOLINT
  operator Ext() const { return value_; }  // NOLINT: exact
  Real& operator=(Ext value) {
    value_ = RoundToReal(value);
    return *this;
  }
  double Stored() const { return value_; }

 private:
  double value_ = 0.0;
};

// Nearest integer, exact halves to the even neighbour: the x87 store under its default
// rounding mode, as llrint does it, without the library call.
inline std::int64_t Round(Ext value) {
  std::int64_t result;
  asm("fistpll %0" : "=m"(result) : "t"(value) : "st");
  return result;
}

// Drops the fraction toward zero, on the bits.
std::int64_t TruncFull(Ext value);

// The same with the truncating store, which needs no switch of the rounding mode. Out of
// range both give the integer indefinite, INT64_MIN.
inline std::int64_t Trunc(Ext value) {
  std::int64_t result;
  asm("fisttpll %0" : "=m"(result) : "t"(value) : "st");
  return result;
}
