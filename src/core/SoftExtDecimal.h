#pragma once
// Decimal text to the nearest extended value, in exact integer arithmetic, at compile time
// for the constants of the program: the quotient of the decimal's numerator and
// denominator to 128 bits, the remainder as the sticky bit, then the one rounding that
// every operation uses.

#include "core/SoftExt.h"

namespace softext::decimal {

// An unsigned integer in 32-bit limbs, the lowest first, as long as decimal constants of
// up to 40 digits and exponents within +-400 need.
class Big {
 public:
  static constexpr int kLimbs = 64;

  constexpr explicit Big(std::uint32_t value = 0) { limbs_[0] = value; }

  constexpr bool IsZero() const { return BitLength() == 0; }

  constexpr int BitLength() const {
    for (int i = used_ - 1; i >= 0; --i) {
      if (limbs_[i] != 0) return 32 * i + 32 - std::countl_zero(limbs_[i]);
    }
    return 0;
  }

  constexpr bool Bit(int i) const { return ((limbs_[i / 32] >> (i % 32)) & 1) != 0; }

  // this = this * factor + add
  constexpr void MulAdd(std::uint32_t factor, std::uint32_t add) {
    std::uint64_t carry = add;
    for (int i = 0; i < used_; ++i) {
      const std::uint64_t t = std::uint64_t{limbs_[i]} * factor + carry;
      limbs_[i] = static_cast<std::uint32_t>(t);
      carry = t >> 32;
    }
    if (carry != 0) Grow(static_cast<std::uint32_t>(carry));
  }

  constexpr void ShiftLeft(int bits) {
    for (; bits >= 32; bits -= 32) {
      Grow(0);
      for (int i = used_ - 1; i > 0; --i) limbs_[i] = limbs_[i - 1];
      limbs_[0] = 0;
    }
    for (; bits > 0; --bits) Double(false);
  }

  // this = 2 this + bit
  constexpr void Double(bool bit) {
    std::uint32_t carry = bit ? 1 : 0;
    for (int i = 0; i < used_; ++i) {
      const std::uint32_t next = limbs_[i] >> 31;
      limbs_[i] = (limbs_[i] << 1) | carry;
      carry = next;
    }
    if (carry != 0) Grow(carry);
  }

  constexpr bool AtLeast(const Big& other) const {
    const int n = used_ > other.used_ ? used_ : other.used_;
    for (int i = n - 1; i >= 0; --i) {
      const std::uint32_t a = i < used_ ? limbs_[i] : 0;
      const std::uint32_t b = i < other.used_ ? other.limbs_[i] : 0;
      if (a != b) return a > b;
    }
    return true;
  }

  // this - other, for this >= other
  constexpr void Subtract(const Big& other) {
    std::uint64_t borrow = 0;
    for (int i = 0; i < used_; ++i) {
      const std::uint64_t b = (i < other.used_ ? other.limbs_[i] : 0) + borrow;
      borrow = limbs_[i] < b ? 1 : 0;
      limbs_[i] = static_cast<std::uint32_t>(limbs_[i] - b);
    }
  }

 private:
  constexpr void Grow(std::uint32_t top) {
    if (used_ == kLimbs) throw "decimal constant out of range";
    limbs_[used_++] = top;
  }

  std::uint32_t limbs_[kLimbs] = {};
  int used_ = 1;
};

}  // namespace softext::decimal

constexpr SoftExt softext::ParseDecimal(const char* text) {
  using decimal::Big;
  Big num;
  int exponent10 = 0;
  int digits = 0;
  bool point = false;
  const char* p = text;
  for (; *p != '\0'; ++p) {
    if (*p == '\'') continue;
    if (*p == '.') {
      if (point) throw "two points in a decimal constant";
      point = true;
      continue;
    }
    if (*p < '0' || *p > '9') break;
    if (++digits > 40) throw "too many digits in a decimal constant";
    num.MulAdd(10, static_cast<std::uint32_t>(*p - '0'));
    if (point) --exponent10;
  }
  if (digits == 0) throw "no digits in a decimal constant";
  if (*p == 'e' || *p == 'E') {
    ++p;
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    int e = 0;
    if (*p < '0' || *p > '9') throw "no digits in the exponent of a decimal constant";
    for (; (*p >= '0' && *p <= '9') || *p == '\''; ++p) {
      if (*p == '\'') continue;
      e = 10 * e + (*p - '0');
      if (e > 400) throw "decimal exponent out of range";
    }
    exponent10 += negative ? -e : e;
  }
  if (*p != '\0') throw "not a decimal constant";
  if (exponent10 < -400 || exponent10 > 400) throw "decimal exponent out of range";
  if (num.IsZero()) return SoftExt();

  Big den(1);
  for (; exponent10 > 0; --exponent10) num.MulAdd(10, 0);
  for (; exponent10 < 0; ++exponent10) den.MulAdd(10, 0);
  // num 2^a / den lies in [2^127, 2^129): a quotient of 128 or 129 bits.
  const int a = 128 - num.BitLength() + den.BitLength();
  if (a >= 0) {
    num.ShiftLeft(a);
  } else {
    den.ShiftLeft(-a);
  }
  Big rem;
  std::uint64_t q2 = 0, hi = 0, lo = 0;
  for (int i = num.BitLength() - 1; i >= 0; --i) {
    rem.Double(num.Bit(i));
    const bool bit = rem.AtLeast(den);
    if (bit) rem.Subtract(den);
    q2 = (q2 << 1) | (hi >> 63);
    hi = (hi << 1) | (lo >> 63);
    lo = (lo << 1) | (bit ? 1 : 0);
  }
  int top = 127;
  if (q2 != 0) {
    lo = (lo >> 1) | (lo & 1) | (hi << 63);
    hi = (hi >> 1) | kTop;
    top = 128;
  }
  if (!rem.IsZero()) lo |= 1;
  return Pack(false, top - a + kBias, hi, lo);
}
