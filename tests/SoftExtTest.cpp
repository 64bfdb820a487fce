/*
 * Runs the software type and the processor's own long double on the same operands and mostly asks
 * for the same bits, so zero signs and NaN payloads count too. Operands come from the edge list
 * and from generators with fixed seeds, which makes a failing draw repeat. The checks sit in void
 * helpers, where a failed ASSERT leaves the helper alone, so the long random loops that call them
 * poll HasFatalFailure. The 128-bit helpers need no x87 and are held against the compiler's wide
 * integer.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "SoftExtSupport.h"
#include "core/Real.h"
#include "core/SoftExt.h"

namespace {

using softext::kBias;
using softext::kQuiet;
using softext::kTop;

#if FRANT_HAVE_X87

struct BinaryOp {
  const char* Name;
  SoftExt (*Soft)(SoftExt, SoftExt);
  long double (*Native)(long double, long double);
};

const BinaryOp kOps[] = {
    {"+", [](SoftExt a, SoftExt b) { return a + b; },
     [](long double a, long double b) { return a + b; }},
    {"-", [](SoftExt a, SoftExt b) { return a - b; },
     [](long double a, long double b) { return a - b; }},
    {"*", [](SoftExt a, SoftExt b) { return a * b; },
     [](long double a, long double b) { return a * b; }},
    {"/", [](SoftExt a, SoftExt b) { return a / b; },
     [](long double a, long double b) { return a / b; }},
};

// Uses SameAsNative and not SameBits because two NaNs that differ in sign alone may come out as
// either operand on the x87. A failure returns from here but not from the caller, which has to
// look for it.
void ExpectSameAsNative(const BinaryOp& op, SoftExt a, SoftExt b) {
  const SoftExt soft = op.Soft(a, b);
  const long double native = op.Native(Native(a), Native(b));
  ASSERT_TRUE(SameAsNative(soft, native, a, b))
      << testing::PrintToString(a) << " " << op.Name << " " << testing::PrintToString(b)
      << ": soft " << testing::PrintToString(soft) << ", x87 "
      << testing::PrintToString(FromNative(native));
}

TEST(SoftExt, ArithmeticIsTheX87sOnMillionsOfOperands) {
  Draw draw(1);
  for (const BinaryOp& op : kOps) {
    for (int i = 0; i < 200'000 * kScale; ++i) {
      const SoftExt a = draw.Value();
      // The second operand is drawn mostly within 70 of the first one's exponent, so that sums
      // overlap and cancel. At the ends of the range many such draws would be clamped, so those
      // operands get a partner about 1 instead.
      const int near =
          a.BiasedExponent() == 0 || a.BiasedExponent() == 0x7fff ? kBias : a.BiasedExponent();
      ExpectSameAsNative(op, a, draw.Value(near));
      if (HasFatalFailure()) return;
    }
  }
}

TEST(SoftExt, ArithmeticIsTheX87sAtTheEdges) {
  const std::vector<SoftExt> edges = EdgeValues();
  for (const BinaryOp& op : kOps) {
    for (SoftExt a : edges) {
      for (SoftExt b : edges) {
        ExpectSameAsNative(op, a, b);
        if (HasFatalFailure()) return;
      }
    }
  }
  // Pairs that land exactly on a tie at the 64th bit, carry out of the top bit when
  // rounded, cancel down to a few bits, or overflow and underflow by one unit.
  const struct {
    // The overflow pair, worked: with exponent 0x7ffe a unit lies 63 places below the top bit, so
    // a power of two at 0x7ffe - 64 is half a unit. All ones is odd, the tie rounds up, and the
    // carry makes the exponent 0x7fff, an infinity.
    SoftExt A, B;
  } pairs[] = {
      {X(kTop, kBias), X(kTop, kBias - 64)},                           // 1 + half a unit: stays 1
      {X(kTop | 1, kBias), X(kTop, kBias - 64)},                       // odd + half: rounds up
      {X(~std::uint64_t{0}, kBias), X(kTop, kBias - 64)},              // carries into 4
      {X(kTop, kBias), -X(kTop, kBias - 65)},                          // below a power of two
      {X(kTop, kBias), -X(kTop | 1, kBias - 65)},                      // ... and past it
      {X(kTop | 1, kBias), -X(kTop, kBias)},                           // cancels to one unit
      {X(~std::uint64_t{0}, 0x7ffe), X(kTop, 0x7ffe - 64)},            // overflows on the tie
      {X(~std::uint64_t{0}, 0x7ffe), X(kTop, 0x7ffe - 65)},            // stays finite
      {X(kTop | (kTop >> 32), kBias), X(kTop | (kTop >> 32), kBias)},  // a square on a tie
      {X(kTop, 1), X(kTop, kBias - 1)},                                // the smallest normal halved
      {X(kTop | 1, 1), X(kTop, kBias - 1)},                            // ... on a denormal tie
      {X(~std::uint64_t{0}, 0), X(kTop, kBias + 1)},                   // a denormal doubled
      {X(0xc000000000000000, kBias + 1), X(0xc000000000000000, kBias + 1)},  // 3 and 3
  };
  for (const auto& p : pairs) {
    for (const BinaryOp& op : kOps) {
      ExpectSameAsNative(op, p.A, p.B);
      ExpectSameAsNative(op, p.B, p.A);
    }
  }
}

// Expected zeros are written out by hand. Rounding to nearest, an exact cancellation gives plus
// zero, and a sum of zeros is minus only if both are. SameBits is needed because == holds the two
// zeros equal.
TEST(SoftExt, SignedZerosAreTheX87s) {
  const SoftExt zero = X(0, 0), minusZero = X(0, 0x8000), one = X(kTop, kBias);
  EXPECT_TRUE(SameBits(one - one, zero));
  EXPECT_TRUE(SameBits(-one + one, zero));
  EXPECT_TRUE(SameBits(minusZero + minusZero, minusZero));
  EXPECT_TRUE(SameBits(minusZero - zero, minusZero));
  EXPECT_TRUE(SameBits(zero + minusZero, zero));
  EXPECT_TRUE(SameBits(minusZero * one, minusZero));
  EXPECT_TRUE(SameBits(zero / -one, minusZero));
  EXPECT_TRUE(SameBits(softext::Sqrt(minusZero), minusZero));
  EXPECT_TRUE(minusZero == zero);
  EXPECT_FALSE(minusZero < zero);
}

TEST(SoftExt, ComparisonsAreTheX87s) {
  Draw draw(2);
  const std::vector<SoftExt> edges = EdgeValues();
  // A NaN makes != true and the other five false, so <= cannot be had by negating >; hence six
  // separate checks.
  auto check = [](SoftExt a, SoftExt b) {
    const long double x = Native(a), y = Native(b);
    ASSERT_EQ(a == b, x == y) << testing::PrintToString(a) << " == " << testing::PrintToString(b);
    ASSERT_EQ(a != b, x != y) << testing::PrintToString(a) << " != " << testing::PrintToString(b);
    ASSERT_EQ(a < b, x < y) << testing::PrintToString(a) << " < " << testing::PrintToString(b);
    ASSERT_EQ(a <= b, x <= y) << testing::PrintToString(a) << " <= " << testing::PrintToString(b);
    ASSERT_EQ(a > b, x > y) << testing::PrintToString(a) << " > " << testing::PrintToString(b);
    ASSERT_EQ(a >= b, x >= y) << testing::PrintToString(a) << " >= " << testing::PrintToString(b);
  };
  for (SoftExt a : edges) {
    for (SoftExt b : edges) check(a, b);
  }
  for (int i = 0; i < 100'000 * kScale && !HasFatalFailure(); ++i) {
    const SoftExt a = draw.Value();
    // Neighbours and equals as well as strangers.
    SoftExt b = draw.Value(a.BiasedExponent());
    // Independent draws hardly ever match, so a quarter of the rounds compare a value with itself;
    // a NaN must differ even from its own copy.
    if (i % 4 == 1) b = a;
    // The condition takes significands from kTop up but leaves out all ones, where adding 1 wraps
    // to 0. An infinity becomes a NaN here.
    if (i % 4 == 2 && a.Significand() + 1 > kTop) b = X(a.Significand() + 1, a.SignExponent());
    check(a, b);
  }
}

TEST(SoftExt, IntegersConvertAsOnTheX87) {
  // Covers all 16-bit integers, signed and unsigned. None has a fraction, so rounding and
  // truncating must give the same integer back.
  for (int i = -32768; i <= 65535; ++i) {
    const SoftExt soft =
        i <= 32767 ? SoftExt(static_cast<std::int16_t>(i)) : SoftExt(static_cast<std::uint16_t>(i));
    ASSERT_TRUE(SameBits(soft, FromNative(static_cast<long double>(i)))) << i;
    ASSERT_EQ(softext::RoundToInt64(soft), i);
    ASSERT_EQ(softext::TruncToInt64(soft), i);
    ASSERT_EQ(static_cast<int>(soft), i);
    ASSERT_EQ(static_cast<double>(soft), i);
  }
  // A 64-bit significand holds any int64 exactly. 2^62 + 1 and -(2^53 + 1) need more than a
  // double's 53 bits, so a detour through double would lose their last bit.
  const std::int64_t signedEdges[] = {INT64_MAX,
                                      INT64_MIN,
                                      INT64_MIN + 1,
                                      INT64_MAX - 1,
                                      (std::int64_t{1} << 62) + 1,
                                      -(std::int64_t{1} << 53) - 1};
  for (std::int64_t v : signedEdges) {
    EXPECT_TRUE(SameBits(SoftExt(v), FromNative(static_cast<long double>(v)))) << v;
    EXPECT_EQ(softext::TruncToInt64(SoftExt(v)), v);
  }
  const std::uint64_t unsignedEdges[] = {UINT64_MAX, UINT64_MAX - 1, std::uint64_t{1} << 63,
                                         (std::uint64_t{1} << 63) - 1,
                                         (std::uint64_t{1} << 63) + 1};
  for (std::uint64_t v : unsignedEdges) {
    EXPECT_TRUE(SameBits(SoftExt(v), FromNative(static_cast<long double>(v)))) << v;
    EXPECT_EQ(static_cast<std::uint64_t>(SoftExt(v)), v);
  }
  Draw draw(4);
  for (int i = 0; i < 100'000 * kScale; ++i) {
    const std::uint64_t bits = draw.Next() >> draw.Below(64);
    const auto s = static_cast<std::int64_t>(bits);
    ASSERT_TRUE(SameBits(SoftExt(bits), FromNative(static_cast<long double>(bits)))) << bits;
    ASSERT_TRUE(SameBits(SoftExt(-s), FromNative(static_cast<long double>(-s)))) << -s;
  }
}

TEST(SoftExt, RoundAndTruncAreTheX87sIntegerStores) {
  Draw draw(5);
  // The x87 stores INT64_MIN for a NaN, an infinity or a value that does not fit, and the software
  // must return the same. NativeRound follows the current rounding mode, NativeTrunc cuts the
  // fraction whatever the mode.
  auto check = [](SoftExt v) {
    ASSERT_EQ(softext::RoundToInt64(v), NativeRound(Native(v))) << testing::PrintToString(v);
    ASSERT_EQ(softext::TruncToInt64(v), NativeTrunc(Native(v))) << testing::PrintToString(v);
  };
  for (SoftExt v : EdgeValues()) check(v);
  // Around 2^63, where the stores stop fitting, and on exact halves.
  for (int e = kBias - 3; e <= kBias + 65; ++e) {
    for (std::uint64_t m :
         {kTop, kTop | 1, ~std::uint64_t{0}, ~std::uint64_t{0} - 1, kTop | (kTop >> 1)}) {
      check(X(m, e));
      check(X(m, e | 0x8000));
    }
  }
  for (int i = 0; i < 200'000 * kScale && !HasFatalFailure(); ++i) {
    std::uint64_t m = draw.Significand();
    const int e = kBias - 3 + static_cast<int>(draw.Below(70));
    const int fraction = 63 - (e - kBias);  // bits below the point
    // Shifts of 64 or more are undefined, and a half needs a bit below the point. At e = kBias
    // there are 63 such bits: the mask keeps the top bit, bit 62 is set, and the value is 1.5.
    if (i % 3 == 0 && fraction > 0 && fraction < 64) {
      m = (m & (~std::uint64_t{0} << fraction)) | (std::uint64_t{1} << (fraction - 1));  // a half
    }
    check(X(m, e | static_cast<int>(draw.Below(2) << 15)));
  }
}

TEST(SoftExt, DoublesConvertAsOnTheX87) {
  Draw draw(6);
  auto fromDouble = [](double d) {
    ASSERT_TRUE(SameBits(SoftExt(d), FromNative(static_cast<long double>(d)))) << d;
  };
  auto toDouble = [](SoftExt v) {
    const double soft = static_cast<double>(v), native = static_cast<double>(Native(v));
    // Compared as bits, since == would call a NaN unequal to itself and let a zero of the wrong
    // sign through.
    ASSERT_EQ(std::bit_cast<std::uint64_t>(soft), std::bit_cast<std::uint64_t>(native))
        << testing::PrintToString(v);
  };
  for (SoftExt v : EdgeValues()) toDouble(v);
  for (int i = 0; i < 200'000 * kScale && !HasFatalFailure(); ++i) {
    // Every kind of double, signalling NaNs and denormals among them.
    std::uint64_t bits = draw.Next();
    if (i % 4 == 1) bits &= 0x800fffffffffffff;  // denormal
    if (i % 4 == 2) bits |= 0x7ff0000000000000;  // infinity or NaN
    fromDouble(std::bit_cast<double>(bits));
    // Extended values about the double's range and its denormals, and ties at bit 53.
    std::uint64_t m = draw.Significand();
    // Going from 64 bits to 53 drops the low 11, and 0x400 is half of 0x800. Denormal results drop
    // more bits, so there this tail is no tie.
    if (i % 3 == 0) m = (m & ~std::uint64_t{0x7ff}) | 0x400;
    // Even rounds take exponents from -1100 to 1099, past both ends of the double's -1022 to 1023.
    // Odd ones go from -1022 down to -1081, below the smallest denormal, 2^-1074.
    const int e = i % 2 == 0 ? kBias + static_cast<int>(draw.Below(2200)) - 1100
                             : kBias - 1022 - static_cast<int>(draw.Below(60));
    toDouble(X(m, e | static_cast<int>(draw.Below(2) << 15)));
  }
}

TEST(SoftExt, RealStoreOnTheBitsIsTodaysStore) {
  Draw draw(7);
  // The reference is a second route to the same store: RoundToRealParts where the extended type is
  // the software one, RoundToReal on the native value otherwise.
  auto check = [](SoftExt v) {
#if FRANT_EXT_IS_SOFT
    const double native = RoundToRealParts({v.Significand(), v.SignExponent()});  // the full rule
#else
    const double native = RoundToReal(Native(v));
#endif
    const double soft = RoundToRealSoft(v);
    ASSERT_EQ(std::bit_cast<std::uint64_t>(soft), std::bit_cast<std::uint64_t>(native))
        << testing::PrintToString(v);
  };
  for (SoftExt v : EdgeValues()) check(v);
  for (int i = 0; i < 300'000 * kScale && !HasFatalFailure(); ++i) {
    std::uint64_t m = draw.Significand();
    // Ties of the 40-bit store, one unit either side of them, and carries into the next
    // power of two.
    const std::uint64_t tails[] = {m & 0xffffff, 0x800000, 0x7fffff, 0x800001, 0xffffff};
    // The upper 40 bits stay as drawn and the tail fills the 24 below, where half a unit is
    // 0x800000. If the 40 are all ones, rounding up carries into the exponent.
    m = (m & ~std::uint64_t{0xffffff}) | tails[i % 5];
    // Both ends of the stored range and past them, where the store saturates or gives 0.
    const int e = kBias + static_cast<int>(draw.Below(280)) - 140;
    check(X(m, e | static_cast<int>(draw.Below(2) << 15)));
  }
}

#endif  // FRANT_HAVE_X87

#if defined(__SIZEOF_INT128__)
__extension__ typedef unsigned __int128 U128;

TEST(SoftExt, WideProductAndQuotientByHand) {
  Draw draw(8);
  auto check = [](std::uint64_t a, std::uint64_t b) {
    const softext::Wide p = softext::MulWideByHand(a, b);
    const U128 want = static_cast<U128>(a) * b;
    ASSERT_EQ(p.Hi, static_cast<std::uint64_t>(want >> 64)) << a << " x " << b;
    ASSERT_EQ(p.Lo, static_cast<std::uint64_t>(want)) << a << " x " << b;
    // (hi:lo) / d with hi < d, d = b, for any b not 0.
    if (b == 0) return;
    // The remainder keeps hi below the divisor, without which the quotient would not fit 64 bits.
    // For a = 7, b = 3, hi is 1 and the dividend 2^64 + 7, which leaves remainder 2.
    const std::uint64_t hi = a % b;
    std::uint64_t rem = 0;
    const std::uint64_t q = softext::DivWideByHand(hi, a, b, rem);
    const U128 n = (static_cast<U128>(hi) << 64) | a;
    ASSERT_EQ(q, static_cast<std::uint64_t>(n / b)) << hi << ":" << a << " / " << b;
    ASSERT_EQ(rem, static_cast<std::uint64_t>(n % b)) << hi << ":" << a << " / " << b;
  };
  const std::uint64_t edges[] = {0,
                                 1,
                                 2,
                                 3,
                                 0xffffffff,
                                 0x100000000,
                                 0x100000001,
                                 kTop - 1,
                                 kTop,
                                 kTop + 1,
                                 ~std::uint64_t{0} - 1,
                                 ~std::uint64_t{0}};
  for (std::uint64_t a : edges) {
    for (std::uint64_t b : edges) check(a, b);
  }
  for (int i = 0; i < 200'000 * kScale && !HasFatalFailure(); ++i) {
    // Divisors of every length, where the digit estimate needs its corrections.
    check(draw.Next(), draw.Next() >> draw.Below(64));
  }
}
#endif

}  // namespace
