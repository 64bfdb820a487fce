#pragma once
// The demo's arithmetic: expressions in x87 extended precision, stored values in the
// 48-bit real format (40 significant bits, ties away from zero on every store).

#include <cfloat>
#include <cstdint>

static_assert(LDBL_MANT_DIG == 64, "the port needs the x87 80-bit long double");

using Ext = long double;

// Rounds an extended value to the nearest 48-bit real, halves away from zero. Values
// below the smallest normal become 0 (the format has no subnormals); values past the
// largest saturate at it.
double RoundToReal(Ext value);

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

// Nearest integer, exact halves to the even neighbour.
std::int64_t Round(Ext value);
// Drops the fraction toward zero.
std::int64_t Trunc(Ext value);
