#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>

#include "SoftExtSupport.h"
#include "core/Ext.h"

namespace {

// Units in the last place between two finite doubles of one sign.
std::int64_t UnitsApart(double a, double b) {
  const auto ka =
      static_cast<std::int64_t>(std::bit_cast<std::uint64_t>(a) & ~(std::uint64_t{1} << 63));
  const auto kb =
      static_cast<std::int64_t>(std::bit_cast<std::uint64_t>(b) & ~(std::uint64_t{1} << 63));
  return std::signbit(a) == std::signbit(b) ? std::abs(ka - kb) : ka + kb;
}

// Arguments of every magnitude the reduction takes, some close to multiples of pi/2, and
// those of the wave picture's fast path.
template <typename Visit>
void ForEachArgument(int count, Visit visit) {
  Draw draw(13);
  for (int i = 0; i < count; ++i) {
    const double unit = std::ldexp(static_cast<double>(draw.Next() >> 11), -53);  // [0, 1)
    double x = std::ldexp(unit, static_cast<int>(draw.Below(60)) - 40);
    if (i % 5 == 0) x = std::nearbyint(x) * 0x1.921fb54442d18p0 + std::ldexp(unit, -30);
    visit(draw.Below(2) == 0 ? x : -x);
  }
  for (int x = 0; x <= 319; ++x) visit(x / 40.0);
  for (int y = 0; y <= 199; ++y) {
    visit(y / 200.0);
    visit(1 / PortableCos(y / 200.0) / 20);
  }
}

// Within two units of the correctly rounded extended value rounded to double, itself
// within half a unit and a hair of the true value.
TEST(PortableTrig, WithinTwoUnitsOfTheTrueValues) {
  std::int64_t worst = 0;
  ForEachArgument(20'000 * kScale, [&](double x) {
    const double wantCos = static_cast<double>(softext::Cos(SoftExt(x)));
    const double wantSin = static_cast<double>(softext::Sin(SoftExt(x)));
    // Near a zero of the function a unit of the result is tiny; the bound is absolute there.
    const double cos = PortableCos(x), sin = PortableSin(x);
    if (std::fabs(wantCos) > 1e-3) worst = std::max(worst, UnitsApart(cos, wantCos));
    if (std::fabs(wantSin) > 1e-3) worst = std::max(worst, UnitsApart(sin, wantSin));
    ASSERT_LE(std::fabs(cos - wantCos), 0x1p-52) << x;  // two units just below 1
    ASSERT_LE(std::fabs(sin - wantSin), 0x1p-52) << x;
  });
  EXPECT_LE(worst, 2);
  std::printf("[          ] at most %lld units from the true values\n",
              static_cast<long long>(worst));
}

// IEEE additions and multiplications only: the same bits everywhere, held by a hash.
TEST(PortableTrig, TheSameBitsOnEveryProcessor) {
  std::uint64_t hash = 0xcbf29ce484222325;
  ForEachArgument(20'000, [&](double x) {
    for (double v : {PortableCos(x), PortableSin(x)}) {
      hash = (hash ^ std::bit_cast<std::uint64_t>(v)) * 0x100000001b3;
    }
  });
  EXPECT_EQ(hash, 0xe69cd8e20a6b62c5u);
}

TEST(PortableTrig, ZerosAndTheFarOutside) {
  EXPECT_EQ(PortableCos(0.0), 1.0);
  EXPECT_EQ(PortableCos(-0.0), 1.0);
  EXPECT_EQ(std::bit_cast<std::uint64_t>(PortableSin(-0.0)), std::bit_cast<std::uint64_t>(-0.0));
  // Past the reduction's range the extended routine answers, rounded to double.
  for (double x : {0x1p19, -0x1p30, 1e300}) {
    EXPECT_EQ(PortableSin(x), static_cast<double>(softext::Sin(SoftExt(x)))) << x;
    EXPECT_EQ(PortableCos(x), static_cast<double>(softext::Cos(SoftExt(x)))) << x;
  }
  EXPECT_TRUE(std::isnan(PortableSin(std::numeric_limits<double>::infinity())));
  EXPECT_TRUE(std::isnan(PortableCos(std::numeric_limits<double>::quiet_NaN())));
}

}  // namespace
