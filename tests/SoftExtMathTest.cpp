/*
 * Tests the square root, sine and cosine of the software extended-precision type. Reference rows,
 * special values and symmetries need no x87; where it is available, results are also set beside
 * native long double ones. ForEachDemoSine hands a visitor the demo's arguments and values in a
 * fixed order. One test hashes the values in that order, and another recovers each index from
 * running counts to compare what the demo finally stores or draws, so changing the order affects
 * both.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <numbers>

#include "SoftExtSupport.h"
#include "core/Real.h"
#include "core/SoftExt.h"

namespace {

using softext::kBias;
using softext::kQuiet;
using softext::kTop;

#if FRANT_HAVE_X87

TEST(SoftExt, SquareRootIsTheX87s) {
  Draw draw(3);
  // A failed ASSERT_TRUE leaves only this lambda, not the test, which is why the long loops below
  // also ask HasFatalFailure and stop at the first mismatch.
  auto check = [](SoftExt a) {
    const SoftExt soft = softext::Sqrt(a);
    const long double native = std::sqrt(Native(a));
    ASSERT_TRUE(SameAsNative(soft, native, a, a))
        << "sqrt " << testing::PrintToString(a) << ": soft " << testing::PrintToString(soft)
        << ", x87 " << testing::PrintToString(FromNative(native));
  };
  for (SoftExt a : EdgeValues()) check(a);
  for (int i = 0; i < 200'000 * kScale && !HasFatalFailure(); ++i) check(draw.Value());
  // Perfect squares and their neighbours.
  for (std::uint64_t r = 1; r < 100'000 && !HasFatalFailure(); r += 7) {
    // r stays below 100,000, so r * r is below 10^10 and converts exactly. The root of the square
    // must come back as r itself, and its neighbours one unit away test the rounding right beside
    // an exact result.
    const SoftExt square = SoftExt(r * r);
    check(square);
    check(X(square.Significand() + 1, square.SignExponent()));
    // A significand equal to kTop has only its leading bit set, and taking 1 away would clear that
    // bit and leave the number unnormalized. This happens when the square is a power of two, as
    // with r = 8, whose square is 64.
    if (square.Significand() != kTop) check(X(square.Significand() - 1, square.SignExponent()));
  }
}

#endif  // FRANT_HAVE_X87

// Correctly rounded values from an independent reference (scripts/sincos-reference.py,
// exact integer arithmetic with pi to 18,000 bits): arguments where the C library's
// extended sine or cosine is a unit off, arguments within 2^-60 of a multiple of pi/2,
// huge ones, and both sides of 2^-32, where the sine becomes x and the cosine 1.
TEST(SoftExtMath, SineAndCosineAreCorrectlyRounded) {
  // SignExponent holds the sign in bit 15 and the exponent biased by 0x3fff below it. So
  // 0x8000000000000000 with 0x3fdf is 2^-32, whose cosine, about 1 - 2^-65, rounds to 1. Just
  // below 2^-31 the cosine is about 1 - 2^-63, written 0xfffffffffffffffe with 0x3ffe. The
  // extended value nearest pi/2, 0xc90fdaa22168c235 with 0x3fff, lies slightly above it, so its
  // cosine is a tiny negative number; the significand one lower lies on the other side and gives a
  // positive one.
  const struct {
    bool Cosine;
    std::uint64_t Significand;
    std::uint16_t SignExponent;
    std::uint64_t WantSignificand;
    std::uint16_t WantSignExponent;
  } cases[] = {
      {true, 0xa5b10b6cbb02bcb6, 0xc09c, 0xcbdaa71d4a4c37ad, 0xbffb},
      {true, 0xb494887c0d2c431e, 0xc029, 0xb1d9ab6a5bdfdc38, 0xbffb},
      {false, 0xf60ab24f498d77fa, 0xc05d, 0xcdd29a0b88fd0617, 0xbffa},
      {false, 0xc50d8e0be8cd4fa6, 0x7774, 0x913707fc00b117e4, 0xbffc},
      {true, 0x9b68a229f3aad4a6, 0x7751, 0x80f5eb52814497a0, 0xbffc},
      {false, 0xe8d57a2fbc9ebbfe, 0x4008, 0xfd40a67efce8fc83, 0x3ffe},
      {true, 0xff65ecf02ea45c22, 0x4001, 0x81e99674052aed3f, 0xbffc},
      {false, 0xb0b7726542bacd81, 0x4009, 0x833b537a660237ea, 0x3ff9},
      {true, 0xb2a680e21bb60b8c, 0x41fc, 0xee53dca68c53eb1d, 0xbffb},
      {false, 0xd61595596068ff0b, 0xbffd, 0xcfe67dec4963ad52, 0xbffd},
      {true, 0xe45ff217351123a8, 0xc002, 0x8b189b92caa8a82e, 0xbffc},
      {false, 0xa3bdd067bbd7cca3, 0xd554, 0xbf6549bcd92b87ee, 0x3ffa},
      {false, 0xb11e84a70f11056c, 0xec90, 0xccf26113d9ae990d, 0xbff9},
      {false, 0x9b1beedd26b31d5b, 0xc024, 0xc757ab7c15c504fb, 0x3ffb},
      {false, 0xa5fe5dec0904a8e6, 0x4720, 0x895077eaf5e7a5bb, 0xbffc},
      {true, 0xf01352f5ffaee99f, 0x408a, 0x859ab1438dae3578, 0xbffc},
      {false, 0xc95b0fa051e465aa, 0x4070, 0x899b879ea213aa8b, 0xbff9},
      {true, 0x86712dfa887d64a8, 0x4048, 0x855914d400451869, 0x3ff8},
      {true, 0xe01d9cb4217cf0d5, 0xc002, 0x84ae8bb6d983d471, 0x3ffc},
      {true, 0xdd46d70ea2e3cafb, 0x6b4c, 0xd4d81e96b0aa3957, 0x3ffb},
      {true, 0x9b4c404490e51b98, 0xc09b, 0xcab2fed515f40c3d, 0x3ff9},
      {false, 0xc3b0c72b4a7e72d7, 0xc001, 0xab14175d437d95cd, 0x3ffc},
      {true, 0xe4ff9d7c0bdc7a41, 0xe032, 0x909d450d62295bd3, 0x3ffc},
      {true, 0xe8d57a2fbc9ebbfe, 0x4008, 0x959ef2cebccb9f3e, 0x3ffc},
      {false, 0xf0704934b3f359a5, 0x704d, 0x875f8a415828ec70, 0xbffc},
      {true, 0xd41bb3336dbc8e4e, 0x6dd5, 0x86a707b8beb4f718, 0xbffc},
      {true, 0xa62e0faf17a65f7c, 0x4020, 0xfffc87bd25a01c6c, 0x3ffb},
      {false, 0xb316c7078bb54fa4, 0xc035, 0xb785b2d015f119d1, 0xbffe},
      {false, 0xc7a8309fe1216f34, 0xc001, 0xb3c6373bd4d962ae, 0x3ffa},
      {false, 0xcd0212bdb0ce48c7, 0xfb7e, 0x917651f20d77e4d0, 0x3ffc},
      {false, 0xa06a5f321ae9cfaf, 0x4016, 0xc6e4d640176ad132, 0xbffb},
      {true, 0xfee84880c828cf35, 0x7596, 0xbded9be03e9376f9, 0x3ff9},
      {false, 0xb02f2b4ae2a9d809, 0x4003, 0x82925017b2ddc3cd, 0xbffa},
      {true, 0xaf7d4012acf25744, 0xc002, 0xe13732777f88845f, 0xbff9},
      {false, 0xc7ba24b38b9b691c, 0x4000, 0xaad7cb899d337d91, 0x3ff9},
      {false, 0xc4e2091dc965e724, 0xc000, 0x85a1de26ae0f6263, 0xbffb},
      {false, 0xc70b2b7bbc04d5b1, 0xc002, 0x80d4290b28a9bafe, 0x3ffc},
      {true, 0xac4e0803f141a751, 0x4012, 0x8f6fd693f6dbf73c, 0xbffc},
      {true, 0xc98479cd6f2a5dc7, 0x7f30, 0xe76dacb2e77a6b62, 0x3ffb},
      {false, 0xca80692d768fd6a0, 0xc002, 0xb807a3d86aa12672, 0xbffb},
      {true, 0x8cfa9dccae6cf42c, 0x4008, 0xdcbce5e4b5396af8, 0x3fbb},
      {true, 0xc90fdaa22168c235, 0x3fff, 0xece675d1fc8f8cbb, 0xbfbd},
      {true, 0xfb53d14aa9c2f2c2, 0x4001, 0xa0804d19eecdbfa9, 0xbfbd},
      {true, 0xb3121eb865c14cf7, 0x4005, 0xbf503bc13bf655b7, 0xbfbd},
      {false, 0xc90fdaa22168c235, 0x4000, 0xece675d1fc8f8cbb, 0xbfbe},
      {false, 0xfb53d14aa9c2f2c2, 0x4002, 0xa0804d19eecdbfa9, 0xbfbe},
      {false, 0xb3121eb865c14cf7, 0x4006, 0xbf503bc13bf655b7, 0xbfbe},
      {true, 0xe87a54cb76a1208d, 0x4004, 0xe1587c533fa05476, 0x3fbe},
      {false, 0xc90fdaa22168c235, 0x4001, 0xece675d1fc8f8cbb, 0x3fbf},
      {false, 0xfb53d14aa9c2f2c2, 0x4003, 0xa0804d19eecdbfa9, 0x3fbf},
      {false, 0xe87a54cb76a1208d, 0x4005, 0xe1587c533fa05476, 0x3fbf},
      {false, 0xb3121eb865c14cf7, 0x4007, 0xbf503bc13bf655b7, 0x3fbf},
      {true, 0xc90fdaa22168c234, 0x3fff, 0xc4c6628b80dc1cd1, 0x3fbf},
      {true, 0xcdc639c1ee3136c2, 0x4006, 0xb1846d62f0a2bf08, 0xbfbf},
      {false, 0xc90fdaa22168c234, 0x4000, 0xc4c6628b80dc1cd1, 0x3fc0},
      {false, 0xc90fdaa22168c235, 0x4002, 0xece675d1fc8f8cbb, 0x3fc0},
      {false, 0xb675c4c24f8f8e81, 0xc4e7, 0x97f2f4300693e0b2, 0xbffe},
      {false, 0xec035152af0cf44f, 0xddb0, 0xe642cce5538a3a4b, 0xbffd},
      {false, 0x8d79a8a757fe0756, 0xeb7c, 0xd664ab87cdc17582, 0xbffc},
      {true, 0xfea04b198c80fb4c, 0x7987, 0xfb30198e3697b75b, 0xbffe},
      {false, 0xb087a3df4806fd6c, 0xcdad, 0xff7b925927340f8c, 0xbffe},
      {false, 0xd7b886a222fa12fe, 0x7e0b, 0xf3cf9ef6d7033d41, 0x3ffe},
      {false, 0x824af90d7dc74f0c, 0xeec4, 0x985864e80e8d4e11, 0x3ffc},
      {false, 0xfa7a4226980e5efb, 0xfa9f, 0xe944bd735d7b3474, 0xbffd},
      {false, 0xd1de55d8865d0e74, 0xf666, 0xffd367c84167edb4, 0x3ffe},
      {false, 0xdfc253f248d11c2b, 0xc768, 0x901639be64e2ae12, 0x3ffe},
      {true, 0xbaa2edff1848f66d, 0xdbe3, 0xfc946d7968738113, 0xbffe},
      {true, 0xb01884b0edad26ac, 0xd773, 0x955c3361bd1af972, 0x3ffe},
      {true, 0xa6d59ae3f3231656, 0x406a, 0x95754ba6e3005ff0, 0x3ff5},
      {false, 0xa88caadab8860152, 0x40c5, 0x9d5e81b1b7a300ac, 0xbff6},
      {false, 0xd89181790819cb99, 0x40ab, 0xd0e04ab601ab1bd7, 0x3ff7},
      {false, 0x8000000000000000, 0x3fdf, 0x8000000000000000, 0x3fdf},
      {true, 0x8000000000000000, 0x3fdf, 0x8000000000000000, 0x3fff},
      {false, 0xffffffffffffffff, 0x3fde, 0xffffffffffffffff, 0x3fde},
      {true, 0xffffffffffffffff, 0x3fde, 0x8000000000000000, 0x3fff},
      {false, 0xffffffffffffffff, 0x3fdf, 0xfffffffffffffffe, 0x3fdf},
      {true, 0xffffffffffffffff, 0x3fdf, 0xfffffffffffffffe, 0x3ffe},
      {false, 0x8000000000000000, 0x3fe0, 0xffffffffffffffff, 0x3fdf},
      {true, 0x8000000000000000, 0x3fe0, 0xfffffffffffffffe, 0x3ffe},
      {false, 0xffffffffffffffff, 0x7ffe, 0xfdfd9d4b6d0e5f7c, 0x3ffe},
      {true, 0xffffffffffffffff, 0x7ffe, 0x800bbd0061d4f543, 0xbffc},
  };
  for (const auto& c : cases) {
    const SoftExt x = SoftExt::FromBits(c.Significand, c.SignExponent);
    const SoftExt got = c.Cosine ? softext::Cos(x) : softext::Sin(x);
    // The comparison is of bits, with no tolerance, because a correctly rounded result has just
    // one right answer for each argument.
    EXPECT_TRUE(SameBits(got, SoftExt::FromBits(c.WantSignificand, c.WantSignExponent)))
        << (c.Cosine ? "cos " : "sin ") << testing::PrintToString(x) << " gave "
        << testing::PrintToString(got);
  }
}

TEST(SoftExtMath, SineAndCosineOfZerosInfinitiesAndNaNs) {
  // Zero has a zero significand and exponent, with the sign alone in 0x8000. Infinity has exponent
  // 0x7fff and only the leading significand bit set; further bits below that make a NaN.
  const SoftExt zero = X(0, 0), minusZero = X(0, 0x8000), infinity = X(kTop, 0x7fff);
  const SoftExt nan = X(kTop | 0x1234, 0x7fff);  // signalling, with a payload
  EXPECT_TRUE(SameBits(softext::Sin(zero), zero));
  // The sine is odd, so the sign of a zero must survive, while the cosine of either zero is plain
  // 1.
  EXPECT_TRUE(SameBits(softext::Sin(minusZero), minusZero));
  EXPECT_TRUE(SameBits(softext::Cos(minusZero), X(kTop, kBias)));
  EXPECT_TRUE(SameBits(softext::Sin(X(1, 0x8000)), X(1, 0x8000)));  // a denormal is its own sine
  EXPECT_TRUE(SameBits(softext::Cos(X(1, 0)), X(kTop, kBias)));
  // An infinite argument has no sine or cosine, and either sign must give the same indefinite NaN.
  for (SoftExt v : {infinity, -infinity}) {
    EXPECT_TRUE(SameBits(softext::Sin(v), softext::IndefiniteNaN()));
    EXPECT_TRUE(SameBits(softext::Cos(v), softext::IndefiniteNaN()));
  }
  // A NaN passes through with its sign and payload 0x1234 kept and only the quiet bit added, so
  // the signalling input comes out quiet.
  EXPECT_TRUE(SameBits(softext::Sin(nan), X(kTop | kQuiet | 0x1234, 0x7fff)));
  EXPECT_TRUE(SameBits(softext::Cos(-nan), X(kTop | kQuiet | 0x1234, 0xffff)));
}

// Sine and cosine on the same odd symmetry everywhere, and sin^2 + cos^2 = 1 to a few
// units: a check of the quadrants that needs no reference.
TEST(SoftExtMath, SineAndCosineKeepTheirSymmetries) {
  Draw draw(9);
  for (int i = 0; i < 2'000 * kScale; ++i) {
    // Magnitudes start at 2^-20 and run up to about 2^70, so the arguments range from a small part
    // of one quadrant to very many whole turns.
    const SoftExt x = X(draw.Significand(), kBias - 20 + static_cast<int>(draw.Below(90)));
    // Both symmetries must hold to the bit: negating the argument may change the sign of the sine
    // and nothing else, and must leave the cosine as it was.
    ASSERT_TRUE(SameBits(softext::Sin(-x), -softext::Sin(x))) << testing::PrintToString(x);
    ASSERT_TRUE(SameBits(softext::Cos(-x), softext::Cos(x))) << testing::PrintToString(x);
    const SoftExt s = softext::Sin(x), c = softext::Cos(x);
    // The sum is formed in extended precision and then narrowed to double, which absorbs an error
    // of a few extended units. Doubles next to 1 are at least 1.1e-16 away, so the 1e-17 tolerance
    // in effect asks for exactly 1.
    const double one = static_cast<double>(s * s + c * c);
    ASSERT_NEAR(one, 1.0, 1e-17) << testing::PrintToString(x);
  }
}

#if FRANT_HAVE_X87

// The C library's extended sine and cosine are within a unit of the correctly rounded
// ones over every magnitude; how often they differ is shown, not held.
TEST(SoftExtMath, SineAndCosineWithinAUnitOfTheLibrary) {
  Draw draw(10);
  int differ = 0, count = 0;
  auto units = [](SoftExt a, SoftExt b) {
    // Apart by one unit: neighbours in the ordered bit patterns of one sign.
    if (a.Negative() != b.Negative()) return 2;
    const auto key = [](SoftExt v) {
      return (static_cast<std::uint64_t>(v.BiasedExponent()) << 63) + (v.Significand() & ~kTop);
    };
    const std::uint64_t ka = key(a), kb = key(b);
    return static_cast<int>(ka > kb ? ka - kb : kb - ka);
  };
  for (int i = 0; i < 20'000 * kScale && !HasFatalFailure(); ++i) {
    // Every third argument may have an exponent from anywhere in the finite range. The others
    // start at 2^-34, just below where the sine stops being x itself, and cover the next hundred
    // powers of two, where the reduction to a quadrant does its work.
    const int e = i % 3 == 0 ? static_cast<int>(draw.Below(0x7fff))
                             : kBias - 34 + static_cast<int>(draw.Below(100));
    // The random bit shifted to position 15 is the sign, so negative arguments are drawn as well.
    const SoftExt x = X(draw.Significand(), e | static_cast<int>(draw.Below(2) << 15));
    for (bool cosine : {false, true}) {
      const SoftExt soft = cosine ? softext::Cos(x) : softext::Sin(x);
      const SoftExt native = FromNative(cosine ? std::cos(Native(x)) : std::sin(Native(x)));
      ASSERT_LE(units(soft, native), 1)
          << (cosine ? "cos " : "sin ") << testing::PrintToString(x) << ": "
          << testing::PrintToString(soft) << " and " << testing::PrintToString(native);
      differ += SameBits(soft, native) ? 0 : 1;
      ++count;
    }
  }
  std::printf("[          ] %d of %d sines and cosines differ from the library's in the last bit\n",
              differ, count);
}

#endif  // FRANT_HAVE_X87

// The demo's sines and cosines, with their arguments computed as the demo computes them:
// the 720 table entries, the wave picture's 320 cos (x / 40), 200 cos (y / 200) and
// 64,000 sin (x / cos (y / 200) / 20), and the 125 sines of shape 10. visit(group,
// argument, value) sees each.
template <typename Visit>
void ForEachDemoSine(Visit visit) {
  // The degree is this rounded decimal and not pi / 180, so its error is part of each table
  // argument. A more exact factor would change the arguments and with them the hash below.
  const SoftExt degree = softext::ParseDecimal("0.01745329252");
  // All 360 cosines come before the 360 sines within group 0; a visitor that counts its calls
  // tells the two apart by that.
  for (int i = 0; i <= 359; ++i) visit(0, SoftExt(i) * degree, softext::Cos(SoftExt(i) * degree));
  for (int i = 0; i <= 359; ++i) visit(0, SoftExt(i) * degree, softext::Sin(SoftExt(i) * degree));
  for (int x = 0; x <= 319; ++x) visit(1, SoftExt(x) / 40, softext::Cos(SoftExt(x) / 40));
  for (int y = 0; y <= 199; ++y) {
    // One bend serves a whole row and is visited just before the row's 320 sines. The angle y /
    // 200 stays below 1 radian, so the bend stays above 0.54 and the divisions by it never meet
    // zero.
    const SoftExt bend = softext::Cos(SoftExt(y) / 200);
    visit(2, SoftExt(y) / 200, bend);
    for (int x = 0; x <= 319; ++x)
      visit(3, SoftExt(x) / bend / 20, softext::Sin(SoftExt(x) / bend / 20));
  }
  for (int p = 1; p <= 125; ++p) {
    // The division by 30 is done and rounded before the multiplication by pi. Another order could
    // round differently and give another argument.
    const SoftExt arg = SoftExt(p) / 30 * std::numbers::pi_v<SoftExt>;
    visit(4, arg, softext::Sin(arg));
  }
}

// All 65,365 values are the correctly rounded ones: the reference confirmed each once
// (scripts/sincos-reference.py); their hash holds it on every processor.
TEST(SoftExtMath, TheDemosSinesAreTheSameOnEveryProcessor) {
  std::uint64_t hash = 0xcbf29ce484222325;
  int count = 0;
  ForEachDemoSine([&](int, SoftExt, SoftExt value) {
    // Each value enters as two words, the significand and then the sign with the exponent. As the
    // hash is multiplied after each word, a change of order shows as well as a change of bits.
    for (std::uint64_t word : {value.Significand(), std::uint64_t{value.SignExponent()}}) {
      hash = (hash ^ word) * 0x100000001b3;
    }
    ++count;
  });
  // The sum is 720 + 320 + 200 + 64,000 + 125. Checked apart from the hash, it tells a lost or
  // added visit from a changed value.
  EXPECT_EQ(count, 65'365);
  EXPECT_EQ(hash, 0x2657a05eea47adc5u);
}

#if FRANT_HAVE_X87

// Passes the native value's exact bits to the rounding, so that it is narrowed to a Real straight
// from extended precision.
double NativeStore(long double v) {
  return RoundToRealParts({FromNative(v).Significand(), FromNative(v).SignExponent()});
}

// What the demo keeps of each sine and cosine, stored as a Real or rounded to a pixel, is
// the same with the software type as with the native one and the C library, for every
// argument it uses; the arguments themselves come out identical. How many of the values
// differ in their last bit is shown, not held.
TEST(SoftExtMath, EveryValueTheDemoKeepsIsTheNativeOne) {
  const long double degree = 0.01745329252L;
  // Both arrays are indexed by group. Until it is raised at the end of a visit, count[group] is
  // also the zero-based position of the current value in its group.
  int differ[5] = {}, count[5] = {};
  std::vector<SoftExt> across, bends;
  ForEachDemoSine([&](int group, SoftExt arg, SoftExt value) {
    // The native functions get the software argument converted, and each case also asserts that
    // native arithmetic reaches the same argument. A difference in the result then comes from the
    // sine or cosine alone.
    const long double x = Native(arg);
    long double native = 0;
    switch (group) {
      case 0: {  // the tables: cosines first, then sines
        // Positions 0 to 359 are cosines and 360 to 719 sines of the same degrees, so position 400
        // is the sine of 40 degrees.
        const int i = count[0] % 360;
        ASSERT_TRUE(SameBits(arg, FromNative(i * degree))) << i;
        native = count[0] < 360 ? std::cos(x) : std::sin(x);
        // A Real keeps fewer bits than the extended value, so a difference in the last bit usually
        // vanishes in the store. It could still matter close to a rounding boundary, which is why
        // every entry is compared.
        EXPECT_EQ(RoundToRealSoft(value), NativeStore(native)) << "entry " << i;
        break;
      }
      case 1:
        native = std::cos(x);
        // Group 1 is complete before the first value of group 3 arrives, so the pixel check there
        // can look up its column's cosine by index.
        across.push_back(value);
        ASSERT_TRUE(SameBits(arg, FromNative(static_cast<long double>(count[1]) / 40)));
        break;
      case 2:
        native = std::cos(x);
        bends.push_back(value);
        ASSERT_TRUE(SameBits(arg, FromNative(static_cast<long double>(count[2]) / 200)));
        break;
      case 3: {
        // The sines arrive row by row, 320 to a row: position 1000 is row 3, column 40.
        const int y = count[3] / 320, px = count[3] % 320;
        // The bend is computed again with the library, so the assertion below also shows that a
        // last-bit difference in a bend does not reach the argument made from it.
        const long double bend = std::cos(static_cast<long double>(y) / 200);
        ASSERT_TRUE(SameBits(arg, FromNative(px / bend / 20))) << px << ", " << y;
        native = std::sin(x);
        // The demo draws this product rounded to an integer, so the comparison is of whole numbers
        // from -320 to 320. Both sides multiply in the same order, since each product is rounded.
        const long double v = std::cos(static_cast<long double>(px) / 40) * native * 320;
        EXPECT_EQ(softext::RoundToInt64(across[px] * value * 320), NativeRound(v))
            << px << ", " << y;
        break;
      }
      case 4: {
        // Points count from 1 and positions from 0.
        const int p = count[4] + 1;
        ASSERT_TRUE(SameBits(arg, FromNative(p / 30.0L * std::numbers::pi_v<long double>))) << p;
        native = std::sin(x);
        // The sine is divided by 30 before the store, because the quotient is what shape 10 keeps
        // as x; storing first would round twice.
        EXPECT_EQ(RoundToRealSoft(value / 30), NativeStore(native / 30)) << "point " << p;
        break;
      }
    }
    differ[group] += SameBits(value, FromNative(native)) ? 0 : 1;
    // Raised only after the switch, because the cases above use the old count as their index.
    ++count[group];
  });
  std::printf(
      "[          ] last-bit differences from the C library: tables %d of %d, cos (x / 40) "
      "%d of %d, cos (y / 200) %d of %d, the wave's sines %d of %d, shape 10 %d of %d\n",
      differ[0], count[0], differ[1], count[1], differ[2], count[2], differ[3], count[3], differ[4],
      count[4]);
}

#endif  // FRANT_HAVE_X87

}  // namespace
