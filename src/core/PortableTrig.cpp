// PortableCos and PortableSin: double-precision cosine and sine from IEEE additions and
// multiplications alone (no contraction into fused ones, -ffp-contract=off), so that
// every processor computes the same bits. They are within a few units of the last place
// of the true values; the fast paths that use them rely on that bound and on the
// sameness, not on a correct rounding.

#include <cstdint>

#include "core/Ext.h"

namespace {

constexpr double kTwoOverPi = 0x1.45f306dc9c883p-1;
// pi/2 in three parts, the first two of 33 bits, so that n times each of them is exact for
// every n the reduction below meets (|n| < 2^20).
constexpr double kHalfPi1 = 0x1.921fb544p+0;
constexpr double kHalfPi2 = 0x1.0b4611a6p-34;
constexpr double kHalfPi3 = 0x1.3198a2e037073p-69;
// Beyond this the three parts lose their exactness: the extended routine takes over.
constexpr double kReduceLimit = 0x1p19;
// Added and taken away again, it leaves the nearest integer.
constexpr double kRounder = 0x1.8p52;

// 1/k! to the nearest double, for the series of sin r and cos r with |r| <= pi/4: the
// first term left out is under 2^-70 of the result.
constexpr double kInverseFactorial[] = {
    1.0,
    1.0,
    0x1.0000000000000p-1,
    0x1.5555555555555p-3,
    0x1.5555555555555p-5,
    0x1.1111111111111p-7,
    0x1.6c16c16c16c17p-10,
    0x1.a01a01a01a01ap-13,
    0x1.a01a01a01a01ap-16,
    0x1.71de3a556c734p-19,
    0x1.27e4fb7789f5cp-22,
    0x1.ae64567f544e4p-26,
    0x1.1eed8eff8d898p-29,
    0x1.6124613a86d09p-33,
    0x1.93974a8c07c9dp-37,
    0x1.ae7f3e733b81fp-41,
    0x1.ae7f3e733b81fp-45,
    0x1.952c77030ad4ap-49,
    0x1.6827863b97d97p-53,
    0x1.2f49b46814157p-57,
    0x1.e542ba4020225p-62,
};

// sin r and cos r for |r| <= pi/4, by Horner's rule in r^2.
double SeriesSin(double r) {
  const double z = r * r;
  double s = kInverseFactorial[19];
  for (int k = 17; k >= 3; k -= 2) s = kInverseFactorial[k] - z * s;
  return r - r * z * s;
}

double SeriesCos(double r) {
  const double z = r * r;
  double s = kInverseFactorial[20];
  for (int k = 18; k >= 2; k -= 2) s = kInverseFactorial[k] - z * s;
  return 1.0 - z * s;
}

// The sine (shift 0) or cosine (shift 1) of x: x reduced by the nearest multiple n of
// pi/2 (Cody and Waite), then the series in the quarter turn n + shift lands in.
double SinCos(double x, int shift) {
  if (x == 0) return shift == 0 ? x : 1.0;
  if (!(x > -kReduceLimit && x < kReduceLimit)) {  // far out, infinite or NaN
    const SoftExt v(x);
    return static_cast<double>(shift == 0 ? softext::Sin(v) : softext::Cos(v));
  }
  const double n = (x * kTwoOverPi + kRounder) - kRounder;
  const double r = ((x - n * kHalfPi1) - n * kHalfPi2) - n * kHalfPi3;
  switch ((static_cast<std::int64_t>(n) + shift) & 3) {
    case 0:
      return SeriesSin(r);
    case 1:
      return SeriesCos(r);
    case 2:
      return -SeriesSin(r);
    default:
      return -SeriesCos(r);
  }
}

}  // namespace

double PortableCos(double x) {
  return SinCos(x, 1);
}

double PortableSin(double x) {
  return SinCos(x, 0);
}
