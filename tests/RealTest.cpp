#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ExtMath.h"
#include "core/Real.h"

namespace {

TEST(Real, StoresRoundToFortyBitsWithTiesAwayFromZero) {
  struct Case {
    Ext In;
    Ext Want;
  };
  const Ext ulp1 = Pow2(-39);  // spacing of stored reals in [1, 2)
  const Case cases[] = {
      {0, 0},
      {1, 1},
      {Pow2(100), Pow2(100)},
      {Pow2(-100), Pow2(-100)},
      {1 + ulp1 / 2, 1 + ulp1},        // a tie goes away from zero ...
      {-(1 + ulp1 / 2), -(1 + ulp1)},  // ... on both sides
      {Pow2(40) + 1, Pow2(40) + 2},    // ... even where the even neighbour is below
      {-(Pow2(40) + 1), -(Pow2(40) + 2)},
      {1 + ulp1 / 2 - Pow2(-63), 1},         // just below the tie
      {1 + ulp1 / 2 + Pow2(-62), 1 + ulp1},  // just above it
      {Pow2(40) - 1, Pow2(40) - 1},          // forty bits fit
      {2 - Pow2(-41), 2},                    // rounding up carries into the exponent
      {Pow2(-128), Pow2(-128)},              // the smallest stored magnitude
      {Pow2(-129), 0},                       // below it: zero, no subnormals
      {-Pow2(-130), 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Ext(Real(c.In)), c.Want) << static_cast<double>(c.In);
  }
}

TEST(Real, HugeValuesSaturateAtTheLargestStoredReal) {
  const Ext largest = (Pow2(40) - 1) * Pow2(87);
  EXPECT_EQ(Ext(Real(largest)), largest);
  EXPECT_EQ(Ext(Real(Pow2(200))), largest);
  EXPECT_EQ(Ext(Real(-Pow2(200))), -largest);
}

TEST(Real, DecimalsKeepFortyBits) {
  Real tenth = 0.1_x87;
  EXPECT_NE(Ext(tenth), 0.1_x87);
  EXPECT_LT(Abs(Ext(tenth) - 0.1_x87), Pow2(-44));
  // A stored real converts back exactly, so storing twice changes nothing.
  EXPECT_EQ(Ext(Real(Ext(tenth))), Ext(tenth));
}

TEST(Real, RoundGoesToEvenAndTruncDropsTheFraction) {
  struct Case {
    Ext In;
    std::int64_t Round, Trunc;
  };
  const Case cases[] = {
      {0.5_x87, 0, 0},    {1.5_x87, 2, 1},
      {2.5_x87, 2, 2},    {-0.5_x87, 0, 0},
      {-1.5_x87, -2, -1}, {-2.5_x87, -2, -2},
      {2.4999_x87, 2, 2}, {-1.7_x87, -2, -1},
      {1.7_x87, 2, 1},    {100000.5_x87, 100000, 100000},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Round(c.In), c.Round) << static_cast<double>(c.In);
    EXPECT_EQ(Trunc(c.In), c.Trunc) << static_cast<double>(c.In);
  }
}

}  // namespace

namespace {

// The rule in plain arithmetic: scale the significand to 40 bits and round half away.
Ext PlainRound(Ext x) {
  const long double v = Wide(x);
  if (v == 0 || std::isnan(v)) return 0;
  int e = 0;
  long double f = std::frexp(v, &e);
  long double r = std::ldexp(std::round(std::ldexp(f, 40)), e - 40);
  if (std::fabs(r) < std::ldexp(1.0L, -128)) return 0;
  long double largest = std::ldexp(std::ldexp(1.0L, 40) - 1, 87);
  if (std::fabs(r) > largest) r = std::signbit(r) ? -largest : largest;
  return FromWide(r);
}

// Nearest, halves to even, in plain arithmetic; past the 64-bit range the integer
// indefinite.
std::int64_t PlainRoundToInteger(Ext x) {
  const long double r = std::nearbyint(Wide(x));
  if (r >= -0x1p63L && r < 0x1p63L) return static_cast<std::int64_t>(r);
  return std::numeric_limits<std::int64_t>::min();
}

TEST(Real, BitRoundingAgreesWithThePlainRule) {
  if (!kLongDoubleHoldsExt) GTEST_SKIP() << "long double is narrower than the extended format";
  std::uint64_t s = 88172645463325252ull;
  auto next = [&s] {
    s ^= s << 13;
    s ^= s >> 7;
    s ^= s << 17;
    return s;
  };
  for (int i = 0; i < 2'000'000; ++i) {
    std::uint64_t r = next();
    // Significands with every tail: random, exact ties, one below and above a tie.
    std::uint64_t m = r | (std::uint64_t{1} << 63);
    switch (i % 4) {
      case 1:
        m = (m & ~0xffffffull) | 0x800000;
        break;
      case 2:
        m = (m & ~0xffffffull) | 0x7fffff;
        break;
      case 3:
        m = (m & ~0xffffffull) | 0x800001;
        break;
      default:
        break;
    }
    int e = static_cast<int>(next() % 300) - 150;  // across both ends of the range
    Ext v = static_cast<Ext>(m) * Pow2(e - 63);
    if (r & 1) v = -v;
    ASSERT_EQ(Ext(Real(v)), PlainRound(v)) << static_cast<double>(v);
  }
  // All-ones significands carry into the exponent.
  for (int e = -140; e < 140; ++e) {
    Ext v = static_cast<Ext>(~std::uint64_t{0}) * Pow2(e - 63);
    ASSERT_EQ(Ext(Real(v)), PlainRound(v)) << e;
  }
}

}  // namespace

namespace {

TEST(Real, TruncOnTheBitsAgreesWithTheLibrary) {
  if (!kLongDoubleHoldsExt) GTEST_SKIP() << "long double is narrower than the extended format";
  std::uint64_t s = 0x9e3779b97f4a7c15ull;
  for (int i = 0; i < 1'000'000; ++i) {
    s = s * 6364136223846793005ull + 1442695040888963407ull;
    int e = static_cast<int>(s >> 58) - 8;  // magnitudes from 2^-8 to 2^55
    Ext v = static_cast<Ext>(s | 1) / Pow2(64) * Pow2(e + 1);
    if (s & 2) v = -v;
    ASSERT_EQ(Trunc(v), static_cast<std::int64_t>(std::trunc(Wide(v)))) << static_cast<double>(v);
  }
  for (Ext v :
       {0.0_x87, -0.0_x87, 0.999999_x87, 1.0_x87, -1.0_x87, 255.99_x87, -32768.5_x87, 4e18_x87}) {
    EXPECT_EQ(Trunc(v), static_cast<std::int64_t>(std::trunc(Wide(v))));
  }
  // Past the 64-bit range the truncating store and the bits agree on the indefinite.
  const Ext outside[] = {9.3e18_x87,
                         -9.3e18_x87,
                         1e30_x87,
                         -1e30_x87,
                         -9223372036854775808.0_x87,
                         std::numeric_limits<Ext>::infinity(),
                         std::numeric_limits<Ext>::quiet_NaN()};
  for (Ext v : outside) {
    EXPECT_EQ(Trunc(v), TruncFull(v)) << static_cast<double>(v);
  }
}

}  // namespace

namespace {

TEST(Real, InlineStoreAgreesWithTheFullRoundingEverywhere) {
  std::uint64_t s = 0x2545f4914f6cdd1dull;
  auto next = [&s] {
    s ^= s >> 12;
    s ^= s << 25;
    s ^= s >> 27;
    return s * 0x2545f4914f6cdd1dull;
  };
  for (int i = 0; i < 3'000'000; ++i) {
    std::uint64_t m = next() | (std::uint64_t{1} << 63);
    const std::uint64_t low11 = next() & 0x7ff;
    // Tails that carry, ties, and just below a tie, where the nearest double may read as
    // one, and just above.
    const std::uint64_t tails[] = {m & 0xffffff, 0xffffff, 0x800000, 0x7ff800 | low11,
                                   0x800000 | low11};
    m = (m & ~0xffffffull) | tails[i % 5];
    // Both edges of the inline range and past them.
    int e = static_cast<int>(next() % 280) - 140;
    Ext v = static_cast<Ext>(m) * Pow2(e - 63);
    if (i & 1) v = -v;
    ASSERT_EQ(RoundToReal(v), RoundToRealFull(v)) << static_cast<double>(v);
  }
  for (int e = -140; e < 140; ++e) {
    for (std::uint64_t m : {~std::uint64_t{0}, std::uint64_t{1} << 63}) {
      Ext v = static_cast<Ext>(m) * Pow2(e - 63);
      ASSERT_EQ(RoundToReal(v), RoundToRealFull(v)) << e;
      ASSERT_EQ(RoundToReal(-v), RoundToRealFull(-v)) << e;
    }
  }
  using Limits = std::numeric_limits<Ext>;
  const Ext specials[] = {0.0_x87,
                          -0.0_x87,
                          Limits::infinity(),
                          -Limits::infinity(),
                          Limits::quiet_NaN(),
                          Limits::max(),
                          Limits::denorm_min(),
                          1e-320_x87};
  for (Ext v : specials) {
    EXPECT_EQ(RoundToReal(v), RoundToRealFull(v)) << static_cast<double>(v);
  }
}

TEST(Real, RoundAgreesWithThePlainRule) {
  if (!kLongDoubleHoldsExt) GTEST_SKIP() << "long double is narrower than the extended format";
  std::uint64_t s = 0x853c49e6748fea9bull;
  for (int i = 0; i < 1'000'000; ++i) {
    s = s * 6364136223846793005ull + 1442695040888963407ull;
    const int e = static_cast<int>(s >> 58) - 8;
    Ext v = static_cast<Ext>(s | 1) / Pow2(64) * Pow2(e + 1);
    if (i % 4 == 1) v = FromWide(std::floor(Wide(v))) + 0.5_x87;  // exact halves
    if (s & 2) v = -v;
    ASSERT_EQ(Round(v), PlainRoundToInteger(v)) << static_cast<double>(v);
  }
  for (Ext v : {0.0_x87, -0.0_x87, 0.5_x87, -0.5_x87, 1.5_x87, 2.5_x87, -2.5_x87, 4e18_x87,
                -9.3e18_x87, 1e19_x87, -1e30_x87}) {
    EXPECT_EQ(Round(v), PlainRoundToInteger(v)) << static_cast<double>(v);
  }
}

}  // namespace

namespace {

// A Real against an integer compares on the stored double; it must be the comparison of
// the extended values, at the integer itself, just beside it and far from it.
TEST(Real, ComparisonsWithIntegersAreTheExtendedOnes) {
  std::uint64_t s = 0x6a09e667f3bcc909ull;
  auto next = [&s] {
    s = s * 6364136223846793005ull + 1442695040888963407ull;
    return s;
  };
  for (int i = 0; i < 200'000; ++i) {
    const auto n = static_cast<std::int32_t>(next() >> 32) >> (next() % 32);
    const Ext offsets[] = {0, Pow2(-39), -Pow2(-39), 0.5_x87, -0.5_x87, Pow2(-100), 1e9_x87};
    const Real r = Ext(n) + offsets[i % 7];
    ASSERT_EQ(r < n, Ext(r) < Ext(n)) << Ext(r) << " < " << n;
    ASSERT_EQ(r > n, Ext(r) > Ext(n)) << Ext(r) << " > " << n;
    ASSERT_EQ(r <= n, Ext(r) <= Ext(n)) << Ext(r) << " <= " << n;
    ASSERT_EQ(r >= n, Ext(r) >= Ext(n)) << Ext(r) << " >= " << n;
  }
  const Real minusZero = -Ext(0);
  EXPECT_FALSE(minusZero < 0);
  EXPECT_TRUE(minusZero >= 0);
}

}  // namespace
