#pragma once
// The x87's 80-bit extended format and its default arithmetic, in integers: a 64-bit
// significand with an explicit integer bit, a 15-bit exponent, round to nearest with ties
// to even after every operation, overflow to infinity, gradual underflow through
// denormals, signed zeros, and the x87's own choice among NaN operands. Processors whose
// long double is another format compute the demo with it, bit for bit as on an x87.
//
// The value sits in the x87's memory layout (significand, then sign and exponent), so
// that a native extended value and this one can be compared bit by bit.

#include <bit>
#include <concepts>
#include <cstdint>
#include <iosfwd>
#include <limits>
#include <numbers>
#include <type_traits>

class SoftExt;

// The operations' fast paths are inlined wherever they are used, their rare cases (zeros,
// denormals, infinities, NaNs) are kept out of the way: the demo's inner loops are made
// of these operations.
#if defined(__GNUC__)
#define SOFTEXT_INLINE [[gnu::always_inline]] inline
#define SOFTEXT_RARE [[gnu::noinline, gnu::cold]]
#else
#define SOFTEXT_INLINE inline
#define SOFTEXT_RARE
#endif

namespace softext {

constexpr int kBias = 16383;
constexpr int kInfExponent = 0x7fff;
constexpr std::uint64_t kTop = std::uint64_t{1} << 63;
constexpr std::uint64_t kQuiet = std::uint64_t{1} << 62;
// The x87's default NaN, the "real indefinite": negative, quiet, no payload.
constexpr std::uint64_t kIndefinite = kTop | kQuiet;

struct Wide {
  std::uint64_t Hi;
  std::uint64_t Lo;
};

// a x b in full, from four 32 x 32 products: for compilers without a 128-bit integer.
constexpr Wide MulWideByHand(std::uint64_t a, std::uint64_t b) {
  const std::uint64_t aLo = a & 0xffffffff, aHi = a >> 32;
  const std::uint64_t bLo = b & 0xffffffff, bHi = b >> 32;
  const std::uint64_t ll = aLo * bLo, lh = aLo * bHi, hl = aHi * bLo, hh = aHi * bHi;
  const std::uint64_t mid = (ll >> 32) + (lh & 0xffffffff) + (hl & 0xffffffff);
  return {hh + (lh >> 32) + (hl >> 32) + (mid >> 32), (mid << 32) | (ll & 0xffffffff)};
}

// (hi:lo) / d for hi < d, so that the quotient fits 64 bits; rem gets the remainder. Two
// steps of schoolbook division in 32-bit digits, each digit estimated from the divisor's
// top digit and corrected at most twice.
constexpr std::uint64_t DivWideByHand(std::uint64_t hi, std::uint64_t lo, std::uint64_t d,
                                      std::uint64_t& rem) {
  constexpr std::uint64_t kBase = std::uint64_t{1} << 32;
  const int s = std::countl_zero(d);
  d <<= s;
  const std::uint64_t dHi = d >> 32, dLo = d & 0xffffffff;
  const std::uint64_t top = s == 0 ? hi : (hi << s) | (lo >> (64 - s));
  const std::uint64_t low = lo << s;
  const std::uint64_t low1 = low >> 32, low0 = low & 0xffffffff;
  auto digit = [&](std::uint64_t part, std::uint64_t next) {
    std::uint64_t q = part / dHi;
    std::uint64_t r = part - q * dHi;
    while (q >= kBase || q * dLo > kBase * r + next) {
      --q;
      r += dHi;
      if (r >= kBase) break;
    }
    return q;
  };
  const std::uint64_t q1 = digit(top, low1);
  const std::uint64_t part = top * kBase + low1 - q1 * d;
  const std::uint64_t q0 = digit(part, low0);
  rem = (part * kBase + low0 - q0 * d) >> s;
  return q1 * kBase + q0;
}

#if defined(__SIZEOF_INT128__) && !defined(FRANT_EXT_WIDE_BY_HAND) && !defined(__wasm__)
__extension__ typedef unsigned __int128 Native128;

constexpr Wide MulWide(std::uint64_t a, std::uint64_t b) {
  const Native128 p = static_cast<Native128>(a) * b;
  return {static_cast<std::uint64_t>(p >> 64), static_cast<std::uint64_t>(p)};
}

constexpr std::uint64_t DivWide(std::uint64_t hi, std::uint64_t lo, std::uint64_t d,
                                std::uint64_t& rem) {
  const Native128 n = (static_cast<Native128>(hi) << 64) | lo;
  const auto q = static_cast<std::uint64_t>(n / d);
  rem = lo - q * d;
  return q;
}
#else
constexpr Wide MulWide(std::uint64_t a, std::uint64_t b) {
  return MulWideByHand(a, b);
}
constexpr std::uint64_t DivWide(std::uint64_t hi, std::uint64_t lo, std::uint64_t d,
                                std::uint64_t& rem) {
  return DivWideByHand(hi, lo, d, rem);
}
#endif

}  // namespace softext

class SoftExt {
 public:
  constexpr SoftExt() = default;  // +0

  // Integers up to 64 bits are exact.
  template <std::integral I>
  constexpr SoftExt(I value) {  // NOLINT: implicit, as the built-in conversions are
    std::uint64_t magnitude = static_cast<std::uint64_t>(value);
    if constexpr (std::is_signed_v<I>) {
      if (value < 0) {
        magnitude = 0 - magnitude;
        se_ = 0x8000;
      }
    }
    if (magnitude == 0) return;
    const int shift = std::countl_zero(magnitude);
    sig_ = magnitude << shift;
    se_ = static_cast<std::uint16_t>(se_ | (softext::kBias + 63 - shift));
  }

  // Every double is exact.
  // Normal values and zeros, the stored reals, without a branch; the rest apart.
  constexpr SoftExt(double value) {  // NOLINT
    const auto bits = std::bit_cast<std::uint64_t>(value);
    const auto sign = static_cast<std::uint16_t>((bits >> 48) & 0x8000);
    const int exponent = static_cast<int>((bits >> 52) & 0x7ff);
    const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
    if (static_cast<unsigned>(exponent - 1) >= 0x7fe && (exponent != 0 || fraction != 0))
        [[unlikely]] {
      // Infinities, NaNs (a signalling one comes in quiet, as the x87's load makes it) and
      // denormal doubles, which the extended format holds as normal values. Inline, as
      // the fast path's fields: a call would take the value through memory (below).
      if (exponent == 0x7ff) {
        sig_ = softext::kTop | (fraction << 11) | (fraction != 0 ? softext::kQuiet : 0);
        se_ = static_cast<std::uint16_t>(sign | softext::kInfExponent);
      } else {
        const int shift = std::countl_zero(fraction);
        sig_ = fraction << shift;
        se_ = static_cast<std::uint16_t>(sign | (63 - shift - 1074 + softext::kBias));
      }
      return;
    }
    const std::uint64_t normal = exponent != 0 ? 1 : 0;
    sig_ = (normal << 63) | (fraction << 11);
    se_ = static_cast<std::uint16_t>(sign | ((exponent - 1023 + softext::kBias) & (0 - normal)));
  }
  constexpr SoftExt(float value) : SoftExt(static_cast<double>(value)) {}  // NOLINT

  // On most processors this is not the x87 format and the conversion would round, so a
  // decimal constant is written with the _x87 suffix instead (core/Ext.h).
  SoftExt(long double) = delete;

  static constexpr SoftExt FromBits(std::uint64_t significand, std::uint16_t signExponent) {
    SoftExt v;
    v.sig_ = significand;
    v.se_ = signExponent;
    return v;
  }
  constexpr std::uint64_t Significand() const { return sig_; }
  constexpr std::uint16_t SignExponent() const { return se_; }
  constexpr bool Negative() const { return (se_ & 0x8000) != 0; }
  constexpr int BiasedExponent() const { return se_ & 0x7fff; }
  constexpr bool IsNaN() const {
    return BiasedExponent() == softext::kInfExponent && (sig_ << 1) != 0;
  }

  // Rounds to nearest even, as the x87's store into a double does: overflow gives an
  // infinity, the smallest values a denormal double, a NaN keeps its top payload bits.
  explicit constexpr operator double() const;

  // Drops the fraction, as a conversion to an integer type does.
  template <std::integral I>
  explicit constexpr operator I() const;

  constexpr SoftExt& operator+=(SoftExt other);
  constexpr SoftExt& operator-=(SoftExt other);
  constexpr SoftExt& operator*=(SoftExt other);
  constexpr SoftExt& operator/=(SoftExt other);

 private:
  std::uint64_t sig_ = 0;
  std::uint16_t se_ = 0;
};

namespace softext {

constexpr SoftExt IndefiniteNaN() {
  return SoftExt::FromBits(kIndefinite, 0xffff);
}

// Below the smallest normal: the significand shifted down to exponent 1, rounded there,
// once. A carry into the integer bit makes the smallest normal.
SOFTEXT_RARE constexpr std::uint64_t PackTiny(int biased, std::uint64_t hi, std::uint64_t lo) {
  const int shift = 1 - biased;
  if (shift >= 128) {
    lo = (hi | lo) != 0 ? 1 : 0;
    hi = 0;
  } else if (shift >= 64) {
    const int s = shift - 64;
    const bool lost = lo != 0 || (s != 0 && (hi << (64 - s)) != 0);
    lo = (s == 0 ? hi : hi >> s) | (lost ? 1 : 0);
    hi = 0;
  } else {
    const bool lost = (lo << (64 - shift)) != 0;
    lo = (lo >> shift) | (hi << (64 - shift)) | (lost ? 1 : 0);
    hi >>= shift;
  }
  if (lo > kTop || (lo == kTop && (hi & 1) != 0)) ++hi;
  return hi;
}

// The one rounding of every operation. hi holds the 64 leading bits (its top bit set),
// biased is the exponent of that top bit, and lo the bits below with anything further
// down ORed into its lowest bit, which keeps ties exact and everything else off them.
SOFTEXT_INLINE constexpr SoftExt Pack(bool negative, int biased, std::uint64_t hi,
                                      std::uint64_t lo) {
  const std::uint16_t sign = negative ? 0x8000 : 0;
  if (biased <= 0) [[unlikely]] {
    const std::uint64_t m = PackTiny(biased, hi, lo);
    return SoftExt::FromBits(m, static_cast<std::uint16_t>(sign | (m >> 63)));
  }
  // Up past the half, or on it to an even significand; a carry out of the top makes the
  // next power of two, whose significand is the top bit alone.
  const std::uint64_t up = (lo > kTop ? 1 : 0) | (lo == kTop ? hi & 1 : 0);
  hi += up;
  const std::uint64_t carry = hi < up ? 1 : 0;
  hi |= carry << 63;
  biased += static_cast<int>(carry);
  if (biased >= kInfExponent) [[unlikely]] {
    return SoftExt::FromBits(kTop, static_cast<std::uint16_t>(sign | kInfExponent));
  }
  return SoftExt::FromBits(hi, static_cast<std::uint16_t>(sign | biased));
}

// A finite nonzero value with its significand shifted up to the integer bit; denormals
// get an exponent below 1.
struct Unpacked {
  bool Negative;
  int Biased;
  std::uint64_t Significand;
};

SOFTEXT_INLINE constexpr Unpacked Unpack(SoftExt v) {
  std::uint64_t m = v.Significand();
  int e = v.BiasedExponent();
  if (e == 0) {
    const int shift = std::countl_zero(m);
    m <<= shift;
    e = 1 - shift;
  }
  return {v.Negative(), e, m};
}

constexpr bool IsZero(SoftExt v) {
  return v.Significand() == 0 && v.BiasedExponent() == 0;
}
constexpr bool IsInf(SoftExt v) {
  return v.BiasedExponent() == kInfExponent && (v.Significand() << 1) == 0;
}
// Zero, denormal, infinity or NaN: the operations take those apart from the fast path.
constexpr bool IsSpecial(SoftExt v) {
  return static_cast<unsigned>(v.BiasedExponent() - 1) >= kInfExponent - 1;
}

// An operation on a NaN returns it, quiet. Of two NaNs a quiet one wins over a signalling
// one, and between two of a kind the larger significand.
SOFTEXT_RARE constexpr SoftExt PropagateNaN(SoftExt a, SoftExt b) {
  SoftExt r = a.IsNaN() ? a : b;
  if (a.IsNaN() && b.IsNaN()) {
    const bool aQuiet = (a.Significand() & kQuiet) != 0;
    const bool bQuiet = (b.Significand() & kQuiet) != 0;
    if (aQuiet != bQuiet) {
      r = aQuiet ? a : b;
    } else if (b.Significand() > a.Significand()) {
      r = b;
    }
  }
  return SoftExt::FromBits(r.Significand() | kQuiet, r.SignExponent());
}

// The smaller operand's significand shifted d >= 64 places down: nothing is left above
// the top word, and what falls off the bottom is kept as one sticky bit. The word below.
SOFTEXT_RARE constexpr std::uint64_t AlignFar(int d, std::uint64_t m) {
  if (d >= 128) return 1;
  if (d == 64) return m;
  return (m >> (d - 64)) | ((m << (128 - d)) != 0 ? 1 : 0);
}

SOFTEXT_INLINE constexpr SoftExt AddFinite(Unpacked a, Unpacked b) {
  // The larger magnitude first. Selected rather than branched on, as is most of what
  // follows: the demo's operands come in every order and sign.
  const bool swap = a.Biased < b.Biased || (a.Biased == b.Biased && a.Significand < b.Significand);
  const Unpacked big = swap ? b : a, small = swap ? a : b;
  // The smaller operand aligned under the larger.
  const int d = big.Biased - small.Biased;
  const std::uint64_t mb = small.Significand;
  std::uint64_t bHi = 0, bLo = 0;
  if (d < 64) [[likely]] {
    bHi = mb >> d;
    bLo = d == 0 ? 0 : mb << (64 - d);
  } else {
    bLo = AlignFar(d, mb);
  }
  const std::uint64_t ma = big.Significand;
  if (big.Negative == small.Negative) {
    // A carry out of the top: one place down, the lost bit kept sticky.
    const std::uint64_t sum = ma + bHi;
    const std::uint64_t carry = sum < bHi ? 1 : 0;
    const std::uint64_t hi = (sum >> carry) | (carry << 63);
    const std::uint64_t lo = carry != 0 ? (bLo >> 1) | (bLo & 1) | (sum << 63) : bLo;
    return Pack(big.Negative, big.Biased + static_cast<int>(carry), hi, lo);
  }
  std::uint64_t lo = 0 - bLo;
  std::uint64_t hi = ma - bHi - (bLo != 0 ? 1 : 0);
  int e = big.Biased;
  if (hi == 0) [[unlikely]] {       // cancelled through the whole top word
    if (lo == 0) return SoftExt();  // exact cancellation gives +0
    hi = lo;
    lo = 0;
    e -= 64;
  }
  // Cancelled at the top: shifted back up.
  const int shift = std::countl_zero(hi);
  hi = (hi << shift) | ((lo >> 1) >> (63 - shift));
  lo <<= shift;
  return Pack(big.Negative, e - shift, hi, lo);
}

// The rare cases, out of line, take the operands' fields and give the result's as plain
// integers: where the calling convention passes a class value through memory
// (WebAssembly's), the fast path merged with such a call would go through that memory too.
using RareOp = SoftExt (*)(std::uint64_t, std::uint16_t, std::uint64_t, std::uint16_t);

template <RareOp Op>
SOFTEXT_INLINE constexpr SoftExt OutOfLine(SoftExt a, SoftExt b) {
  const SoftExt r = Op(a.Significand(), a.SignExponent(), b.Significand(), b.SignExponent());
  return SoftExt::FromBits(r.Significand(), r.SignExponent());
}

constexpr SoftExt AddSpecialValues(SoftExt a, SoftExt b) {
  if (a.IsNaN() || b.IsNaN()) return PropagateNaN(a, b);
  if (IsInf(a)) {
    if (IsInf(b) && a.Negative() != b.Negative()) return IndefiniteNaN();
    return a;
  }
  if (IsInf(b)) return b;
  if (IsZero(a)) {
    // -0 + -0 is -0; any other sum of zeros is +0.
    if (IsZero(b)) return SoftExt::FromBits(0, a.Negative() && b.Negative() ? 0x8000 : 0);
    return b;
  }
  if (IsZero(b)) return a;
  return AddFinite(Unpack(a), Unpack(b));
}

SOFTEXT_RARE constexpr SoftExt AddSpecial(std::uint64_t aSig, std::uint16_t aSe, std::uint64_t bSig,
                                          std::uint16_t bSe) {
  return AddSpecialValues(SoftExt::FromBits(aSig, aSe), SoftExt::FromBits(bSig, bSe));
}

// a - b is a + (-b), except that a NaN b comes out with its own sign.
SOFTEXT_RARE constexpr SoftExt SubSpecial(std::uint64_t aSig, std::uint16_t aSe, std::uint64_t bSig,
                                          std::uint16_t bSe) {
  const SoftExt a = SoftExt::FromBits(aSig, aSe), b = SoftExt::FromBits(bSig, bSe);
  if (a.IsNaN() || b.IsNaN()) return PropagateNaN(a, b);
  return AddSpecialValues(a, SoftExt::FromBits(bSig, static_cast<std::uint16_t>(bSe ^ 0x8000)));
}

// Zeros are frequent in the demo (a fraction of 0, a colour of 0): a zero with a normal
// value is taken at once, the other rare cases out of line.
SOFTEXT_INLINE constexpr SoftExt Add(SoftExt a, SoftExt b) {
  if (IsSpecial(a) || IsSpecial(b)) [[unlikely]] {
    if (IsZero(b) && !IsSpecial(a)) return a;
    if (IsZero(a) && !IsSpecial(b)) return b;
    return OutOfLine<AddSpecial>(a, b);
  }
  return AddFinite({a.Negative(), a.BiasedExponent(), a.Significand()},
                   {b.Negative(), b.BiasedExponent(), b.Significand()});
}

SOFTEXT_INLINE constexpr SoftExt Sub(SoftExt a, SoftExt b) {
  if (IsSpecial(a) || IsSpecial(b)) [[unlikely]] {
    if (IsZero(b) && !IsSpecial(a)) return a;
    if (IsZero(a) && !IsSpecial(b)) {
      return SoftExt::FromBits(b.Significand(),
                               static_cast<std::uint16_t>(b.SignExponent() ^ 0x8000));
    }
    return OutOfLine<SubSpecial>(a, b);
  }
  return AddFinite({a.Negative(), a.BiasedExponent(), a.Significand()},
                   {!b.Negative(), b.BiasedExponent(), b.Significand()});
}

SOFTEXT_INLINE constexpr SoftExt MulFinite(bool negative, Unpacked a, Unpacked b) {
  const Wide p = MulWide(a.Significand, b.Significand);
  // The product fills 127 or 128 bits; one place up where it fills 127. Without a branch:
  // which it is, is as good as random.
  const int up = static_cast<int>(1 - (p.Hi >> 63));
  const std::uint64_t hi = (p.Hi << up) | ((p.Lo >> 63) & static_cast<std::uint64_t>(up));
  return Pack(negative, a.Biased + b.Biased - kBias + 1 - up, hi, p.Lo << up);
}

SOFTEXT_RARE constexpr SoftExt MulSpecial(std::uint64_t aSig, std::uint16_t aSe, std::uint64_t bSig,
                                          std::uint16_t bSe) {
  const SoftExt a = SoftExt::FromBits(aSig, aSe), b = SoftExt::FromBits(bSig, bSe);
  if (a.IsNaN() || b.IsNaN()) return PropagateNaN(a, b);
  const std::uint16_t sign = (a.SignExponent() ^ b.SignExponent()) & 0x8000;
  if (IsInf(a) || IsInf(b)) {
    if (IsZero(a) || IsZero(b)) return IndefiniteNaN();
    return SoftExt::FromBits(kTop, static_cast<std::uint16_t>(sign | kInfExponent));
  }
  if (IsZero(a) || IsZero(b)) return SoftExt::FromBits(0, sign);
  return MulFinite(sign != 0, Unpack(a), Unpack(b));
}

SOFTEXT_INLINE constexpr SoftExt Mul(SoftExt a, SoftExt b) {
  if (IsSpecial(a) || IsSpecial(b)) [[unlikely]] {
    if ((IsZero(a) && !IsSpecial(b)) || (IsZero(b) && !IsSpecial(a))) {
      return SoftExt::FromBits(0, (a.SignExponent() ^ b.SignExponent()) & 0x8000);
    }
    return OutOfLine<MulSpecial>(a, b);
  }
  return MulFinite(a.Negative() != b.Negative(), {false, a.BiasedExponent(), a.Significand()},
                   {false, b.BiasedExponent(), b.Significand()});
}

SOFTEXT_INLINE constexpr SoftExt DivFinite(bool negative, Unpacked a, Unpacked b) {
  const std::uint64_t ma = a.Significand, mb = b.Significand;
  // The quotient of the significands shifted so that it fills 64 bits: ma 2^63 / mb where
  // ma >= mb, ma 2^64 / mb where not.
  const int whole = ma >= mb ? 1 : 0;
  std::uint64_t rem = 0;
  const std::uint64_t q =
      DivWide(ma >> whole, (ma << 63) & (0 - static_cast<std::uint64_t>(whole)), mb, rem);
  // The remainder against half the divisor says where the rest of the quotient lies:
  // past the half, on it, or short of it but not nothing.
  const std::uint64_t past = rem > mb - rem ? 1 : 0, half = rem == mb - rem ? 1 : 0;
  const std::uint64_t lo = ((past | half) << 63) | ((rem != 0 ? 1 : 0) & (1 - half));
  return Pack(negative, a.Biased - b.Biased + kBias - 1 + whole, q, lo);
}

SOFTEXT_RARE constexpr SoftExt DivSpecial(std::uint64_t aSig, std::uint16_t aSe, std::uint64_t bSig,
                                          std::uint16_t bSe) {
  const SoftExt a = SoftExt::FromBits(aSig, aSe), b = SoftExt::FromBits(bSig, bSe);
  if (a.IsNaN() || b.IsNaN()) return PropagateNaN(a, b);
  const std::uint16_t sign = (a.SignExponent() ^ b.SignExponent()) & 0x8000;
  const SoftExt infinity = SoftExt::FromBits(kTop, static_cast<std::uint16_t>(sign | kInfExponent));
  if (IsInf(a)) return IsInf(b) ? IndefiniteNaN() : infinity;
  if (IsInf(b)) return SoftExt::FromBits(0, sign);
  if (IsZero(b)) return IsZero(a) ? IndefiniteNaN() : infinity;
  if (IsZero(a)) return SoftExt::FromBits(0, sign);
  return DivFinite(sign != 0, Unpack(a), Unpack(b));
}

SOFTEXT_INLINE constexpr SoftExt Div(SoftExt a, SoftExt b) {
  if (IsSpecial(a) || IsSpecial(b)) [[unlikely]] {
    return OutOfLine<DivSpecial>(a, b);
  }
  return DivFinite(a.Negative() != b.Negative(), {false, a.BiasedExponent(), a.Significand()},
                   {false, b.BiasedExponent(), b.Significand()});
}

// Magnitude order of two non-NaN values: the exponent field, then the significand.
SOFTEXT_INLINE constexpr bool MagnitudeLess(SoftExt a, SoftExt b) {
  return a.BiasedExponent() < b.BiasedExponent() ||
         (a.BiasedExponent() == b.BiasedExponent() && a.Significand() < b.Significand());
}

SOFTEXT_INLINE constexpr bool Less(SoftExt a, SoftExt b) {
  if (a.IsNaN() || b.IsNaN()) return false;
  if (a.Negative() != b.Negative()) return a.Negative() && !(IsZero(a) && IsZero(b));
  return a.Negative() ? MagnitudeLess(b, a) : MagnitudeLess(a, b);
}

SOFTEXT_INLINE constexpr bool Equal(SoftExt a, SoftExt b) {
  if (a.IsNaN() || b.IsNaN()) return false;
  if (IsZero(a) && IsZero(b)) return true;
  return a.Significand() == b.Significand() && a.SignExponent() == b.SignExponent();
}

// Nearest even to 53 bits within the double's range.
constexpr double ToDouble(SoftExt v) {
  const std::uint64_t sign = static_cast<std::uint64_t>(v.Negative()) << 63;
  if (v.BiasedExponent() == kInfExponent) {
    std::uint64_t bits = sign | (std::uint64_t{0x7ff} << 52);
    if (v.IsNaN())
      bits |= (std::uint64_t{1} << 51) | ((v.Significand() >> 11) & ((std::uint64_t{1} << 52) - 1));
    return std::bit_cast<double>(bits);
  }
  if (IsZero(v)) return std::bit_cast<double>(sign);
  const Unpacked u = Unpack(v);
  const int exponent = u.Biased - kBias;
  std::uint64_t m = u.Significand;
  int shift = 11;                                   // from 64 significant bits to 53
  if (exponent < -1022) shift += -1022 - exponent;  // a denormal double keeps fewer
  std::uint64_t kept = 0, rest = 0;
  if (shift < 64) {
    kept = m >> shift;
    rest = m << (64 - shift);
  } else if (shift == 64) {
    rest = m;
  } else {
    rest = 1;
  }
  if (rest > kTop || (rest == kTop && (kept & 1) != 0)) ++kept;
  if (exponent < -1022) return std::bit_cast<double>(sign | kept);  // a carry makes it normal
  int e = exponent;
  if (kept >> 53) {
    kept >>= 1;
    ++e;
  }
  if (e > 1023) return std::bit_cast<double>(sign | (std::uint64_t{0x7ff} << 52));
  return std::bit_cast<double>(sign | (static_cast<std::uint64_t>(e + 1023) << 52) |
                               (kept & ((std::uint64_t{1} << 52) - 1)));
}

// Toward zero to 64 bits; a value past the range gives the integer indefinite, INT64_MIN.
SOFTEXT_INLINE constexpr std::int64_t TruncToInt64(SoftExt v) {
  const int exponent = v.BiasedExponent() - kBias;
  if (exponent < 0) return 0;
  if (exponent > 62) return std::numeric_limits<std::int64_t>::min();
  const auto magnitude = static_cast<std::int64_t>(v.Significand() >> (63 - exponent));
  return v.Negative() ? -magnitude : magnitude;
}

// To nearest, halves to even, as the x87's integer store does; out of range the integer
// indefinite.
SOFTEXT_INLINE constexpr std::int64_t RoundToInt64(SoftExt v) {
  const int exponent = v.BiasedExponent() - kBias;
  if (exponent < -1) return 0;  // below one half
  if (exponent > 62) return std::numeric_limits<std::int64_t>::min();
  const int shift = 63 - exponent;  // 1 .. 64
  const std::uint64_t m = v.Significand();
  std::uint64_t whole = shift == 64 ? 0 : m >> shift;
  const std::uint64_t rest = shift == 64 ? m : m << (64 - shift);
  if (rest > kTop || (rest == kTop && (whole & 1) != 0)) ++whole;
  if ((whole >> 63) != 0) return std::numeric_limits<std::int64_t>::min();
  const auto magnitude = static_cast<std::int64_t>(whole);
  return v.Negative() ? -magnitude : magnitude;
}

}  // namespace softext

SOFTEXT_INLINE constexpr SoftExt operator+(SoftExt a, SoftExt b) {
  return softext::Add(a, b);
}
SOFTEXT_INLINE constexpr SoftExt operator-(SoftExt a) {
  return SoftExt::FromBits(a.Significand(), static_cast<std::uint16_t>(a.SignExponent() ^ 0x8000));
}
constexpr SoftExt operator+(SoftExt a) {
  return a;
}
SOFTEXT_INLINE constexpr SoftExt operator-(SoftExt a, SoftExt b) {
  return softext::Sub(a, b);
}
SOFTEXT_INLINE constexpr SoftExt operator*(SoftExt a, SoftExt b) {
  return softext::Mul(a, b);
}
SOFTEXT_INLINE constexpr SoftExt operator/(SoftExt a, SoftExt b) {
  return softext::Div(a, b);
}
SOFTEXT_INLINE constexpr bool operator==(SoftExt a, SoftExt b) {
  return softext::Equal(a, b);
}
SOFTEXT_INLINE constexpr bool operator!=(SoftExt a, SoftExt b) {
  return !softext::Equal(a, b);
}
SOFTEXT_INLINE constexpr bool operator<(SoftExt a, SoftExt b) {
  return softext::Less(a, b);
}
SOFTEXT_INLINE constexpr bool operator>(SoftExt a, SoftExt b) {
  return softext::Less(b, a);
}
SOFTEXT_INLINE constexpr bool operator<=(SoftExt a, SoftExt b) {
  return softext::Less(a, b) || softext::Equal(a, b);
}
SOFTEXT_INLINE constexpr bool operator>=(SoftExt a, SoftExt b) {
  return softext::Less(b, a) || softext::Equal(a, b);
}

constexpr SoftExt::operator double() const {
  return softext::ToDouble(*this);
}

template <std::integral I>
constexpr SoftExt::operator I() const {
  if constexpr (std::is_unsigned_v<I> && sizeof(I) == 8) {
    // The top half of the unsigned range lies past the signed store.
    if (!Negative() && BiasedExponent() == softext::kBias + 63) return sig_;
  }
  return static_cast<I>(softext::TruncToInt64(*this));
}

constexpr SoftExt& SoftExt::operator+=(SoftExt other) {
  return *this = *this + other;
}
constexpr SoftExt& SoftExt::operator-=(SoftExt other) {
  return *this = *this - other;
}
constexpr SoftExt& SoftExt::operator*=(SoftExt other) {
  return *this = *this * other;
}
constexpr SoftExt& SoftExt::operator/=(SoftExt other) {
  return *this = *this / other;
}

namespace softext {

// Correctly rounded: the nearest extended value to the exact square root, sine and cosine
// (core/SoftExtMath.cpp).
SoftExt Sqrt(SoftExt x);
SoftExt Sin(SoftExt x);
SoftExt Cos(SoftExt x);

// The x87 value of a decimal constant: the nearest extended value, ties to even. Digits,
// at most one point, an optional exponent (e or E, with a sign), digit separators.
constexpr SoftExt ParseDecimal(const char* text);

}  // namespace softext

// Writes the value as the nearest double, with the stream's format.
std::ostream& operator<<(std::ostream& out, SoftExt value);

// The extended pi, as the x87 loads it: the nearest value to pi.
template <>
inline constexpr SoftExt std::numbers::pi_v<SoftExt> = SoftExt::FromBits(0xc90fdaa22168c235,
                                                                         softext::kBias + 1);

// The format's limits, as std::numeric_limits<long double> gives them on an x87.
template <>
class std::numeric_limits<SoftExt> {
 public:
  static constexpr bool is_specialized = true;
  static constexpr bool is_signed = true;
  static constexpr bool is_integer = false;
  static constexpr bool is_exact = false;
  static constexpr bool has_infinity = true;
  static constexpr bool has_quiet_NaN = true;
  static constexpr bool has_signaling_NaN = true;
  static constexpr bool is_iec559 = true;
  static constexpr bool is_bounded = true;
  static constexpr int radix = 2;
  static constexpr int digits = 64;
  static constexpr int min_exponent = -16381;
  static constexpr int max_exponent = 16384;
  static constexpr std::float_round_style round_style = std::round_to_nearest;
  static constexpr SoftExt min() { return SoftExt::FromBits(softext::kTop, 1); }
  static constexpr SoftExt max() { return SoftExt::FromBits(~std::uint64_t{0}, 0x7ffe); }
  static constexpr SoftExt lowest() { return -max(); }
  static constexpr SoftExt epsilon() {
    return SoftExt::FromBits(softext::kTop, softext::kBias - 63);
  }
  static constexpr SoftExt denorm_min() { return SoftExt::FromBits(1, 0); }
  static constexpr SoftExt infinity() { return SoftExt::FromBits(softext::kTop, 0x7fff); }
  static constexpr SoftExt quiet_NaN() {
    return SoftExt::FromBits(softext::kTop | softext::kQuiet, 0x7fff);
  }
  static constexpr SoftExt signaling_NaN() {
    return SoftExt::FromBits(softext::kTop | (softext::kQuiet >> 1), 0x7fff);
  }
};

#include "core/SoftExtDecimal.h"
