// Square root, sine and cosine of the software extended type, each correctly rounded: the
// exact result rounded once to 64 bits, to nearest even.
//
// The square root is exact integer arithmetic. The sine and cosine are evaluated in fixed
// point with a known error bound and rounded only when every value within the bound
// rounds the same way; otherwise they are evaluated again with more words (Ziv's way).
// Since the sine and cosine of an extended value other than 0 are never exactly on a
// rounding boundary, some width always decides.

#include <array>

#include "core/SoftExt.h"

namespace {

using softext::kBias;
using softext::kTop;
using softext::MulWide;
using softext::Wide;

#include "core/PiBits.inc"

// The widest attempt, in 64-bit fraction words.
constexpr int kMaxWords = 8;

// A fixed-point number: word 0 the integer part, words 1..N the fraction, most
// significant first; word N + 1 is zero and lets a product read one word further. The
// integer parts in use are 0 or 1. The width is a template argument so that every loop
// unrolls: this runs about a thousand times a frame in the rotozoom.
template <int N>
struct Fix {
  std::uint64_t W[N + 2];
};

// Adds value at word k, carrying toward word 0.
template <int N>
constexpr void AddAt(Fix<N>& a, int k, std::uint64_t value) {
  for (; k >= 0 && value != 0; --k) {
    a.W[k] += value;
    value = a.W[k] < value ? 1 : 0;
  }
}

// Words 0..N of a wider value.
template <int N, int M>
constexpr void CopyWords(const Fix<M>& from, Fix<N>& to) {
  for (int k = 0; k <= N; ++k) to.W[k] = from.W[k];
  to.W[N + 1] = 0;
}

// r = a x b truncated to N fraction words, a below 1, b below 2 if whole is set and below
// 1 otherwise; both may have N + 1 fraction words. The columns of partial products are
// summed from word N + 1 up, those below left out: what is left out and cut off comes to
// less than N + 4 units of word N. Column c reads only words up to c, so r may be a or b.
template <int N, bool whole = false>
constexpr void Mul(const Fix<N>& a, const Fix<N>& b, Fix<N>& r) {
  // The sum of the current column and the carries into it, three words wide.
  std::uint64_t lo = 0, hi = 0, top = 0;
  constexpr int kFirstB = whole ? 0 : 1;
  for (int c = N + 1; c >= 1; --c) {
    const int from = c - (N + 1) > 1 ? c - (N + 1) : 1;
    const int to = c - kFirstB < N + 1 ? c - kFirstB : N + 1;
    for (int i = from; i <= to; ++i) {
      const Wide p = MulWide(a.W[i], b.W[c - i]);
      lo += p.Lo;
      const std::uint64_t up = p.Hi + (lo < p.Lo ? 1 : 0);
      hi += up;
      top += hi < up ? 1 : 0;
    }
    r.W[c] = c <= N ? lo : 0;
    lo = hi;
    hi = top;
    top = 0;
  }
  r.W[0] = lo;
}

// b = a - b over words 0..N, for a >= b.
template <int N, int M>
constexpr void SubFrom(const Fix<M>& a, Fix<N>& b) {
  std::uint64_t borrow = 0;
  for (int k = N; k >= 0; --k) {
    const std::uint64_t d = a.W[k] - b.W[k] - borrow;
    borrow = (a.W[k] < b.W[k] || (a.W[k] == b.W[k] && borrow != 0)) ? 1 : 0;
    b.W[k] = d;
  }
  b.W[N + 1] = 0;
}

// 1/k! for k = 0 .. kTerms - 1, truncated to kMaxWords + 1 fraction words.
constexpr int kTerms = 112;
constexpr auto kInverseFactorials = [] {
  std::array<Fix<kMaxWords>, kTerms> t{};
  Fix<kMaxWords> f{};
  f.W[0] = 1;
  t[0] = f;
  for (int k = 1; k < kTerms; ++k) {
    std::uint64_t rem = 0;
    for (int w = 0; w <= kMaxWords + 1; ++w) {
      f.W[w] = softext::DivWide(rem, f.W[w], static_cast<std::uint64_t>(k), rem);
    }
    t[k] = f;
  }
  return t;
}();

// The smallest power k with (pi/4)^k / k! below 2^-(64N + 4): the series stop before it.
template <int N>
constexpr int kSeriesEnd = N == 2   ? 33
                           : N == 3 ? 44
                           : N == 5 ? 65
                           : N == 8 ? 94
                                    : 0;

// s = sin r / r (odd) or cos r (even) for 0 <= r < pi/4, as a polynomial in r^2 by
// Horner's rule. Each step subtracts a smaller value from a coefficient, so no step goes
// negative.
template <int N>
void Series(const Fix<N>& r2, bool odd, Fix<N>& s) {
  static_assert(kSeriesEnd<N> != 0);
  const int first = odd ? 1 : 0;
  int k = first;
  while (k + 2 < kSeriesEnd<N>) k += 2;
  CopyWords(kInverseFactorials[k], s);
  for (k -= 2; k >= first; k -= 2) {
    Mul(r2, s, s);
    SubFrom(kInverseFactorials[k], s);
  }
}

// 64 bits of 2/pi from fraction bit s on (bit s the top one); bits before the point are 0.
std::uint64_t TwoOverPiBits(int s) {
  if (s < 1) {
    if (s <= -63) return 0;
    return TwoOverPiBits(1) >> (1 - s);
  }
  const int word = (s - 1) / 64, offset = (s - 1) % 64;
  const std::uint64_t high = kTwoOverPiWords[word];
  if (offset == 0) return high;
  return (high << offset) | (kTwoOverPiWords[word + 1] >> (64 - offset));
}

template <int N>
struct Reduced {
  int Quadrant;  // x lies near Quadrant x pi/2, modulo 2 pi
  bool Below;    // ... and below it rather than above
  Fix<N> R;      // the distance, at most pi/4
};

// x = m 2^t with t = exponent - 63. x 2/pi modulo 4 needs the bits of 2/pi from bit t - 1
// on: earlier bits make multiples of 4. The bits kept run 64 (N + 2) past the point of
// the product, so that those left out change it by under 2^-64(N+1).
template <int N>
void Reduce(std::uint64_t m, int exponent, Reduced<N>& out) {
  const int t = exponent - 63;
  auto bit = [](int i) { return i >= 1 ? TwoOverPiBits(i) >> 63 : 0; };
  const std::uint64_t whole = 2 * bit(t - 1) + bit(t);
  // frac = m x (bits t + 1 .. t + 64 (N + 2) of 2/pi); the carry out of word 1 joins the
  // whole part.
  Fix<N + 1> frac;
  std::uint64_t carry = 0;
  for (int k = N + 2; k >= 1; --k) {
    const Wide p = MulWide(m, TwoOverPiBits(t + 64 * (k - 1) + 1));
    const std::uint64_t lo = p.Lo + carry;
    carry = p.Hi + (lo < carry ? 1 : 0);
    frac.W[k] = lo;
  }
  frac.W[0] = 0;
  out.Quadrant = static_cast<int>((m * whole + carry) & 3);
  out.Below = (frac.W[1] >> 63) != 0;
  if (out.Below) {  // past the half: measured from the next multiple
    Fix<N + 1> one{};
    one.W[0] = 1;
    SubFrom(one, frac);
    out.Quadrant = (out.Quadrant + 1) & 3;
  }
  Fix<N> f, halfPi;
  for (int k = 0; k <= N + 1; ++k) {  // N + 1 words of each into the product
    f.W[k] = frac.W[k];
    halfPi.W[k] = kHalfPiWords[k];
  }
  Mul<N, true>(f, halfPi, out.R);
}

// Rounds a positive fixed-point value to the extended format.
template <int N>
SoftExt RoundFix(const Fix<N>& v, bool negative) {
  int k = 0;
  while (k <= N && v.W[k] == 0) ++k;
  if (k > N) return SoftExt::FromBits(0, negative ? 0x8000 : 0);
  auto word = [&](int i) { return i <= N ? v.W[i] : 0; };
  const int shift = std::countl_zero(v.W[k]);
  auto take = [&](int i) {
    return shift == 0 ? word(i) : (word(i) << shift) | (word(i + 1) >> (64 - shift));
  };
  const std::uint64_t hi = take(k);
  std::uint64_t lo = take(k + 1);
  bool rest = shift == 0 ? word(k + 2) != 0 : (word(k + 2) << shift) != 0;
  for (int i = k + 3; i <= N; ++i) rest = rest || v.W[i] != 0;
  if (rest) lo |= 1;
  // The top bit of word k has the weight 2^(63 - 64k).
  return softext::Pack(negative, 63 - shift - 64 * k + kBias, hi, lo);
}

// Every step truncates, by under N + 4 units of word N; the Horner steps damp what comes
// before them by r^2 < 0.62, and the sum stays near 100 units. The bound taken is far
// above it.
constexpr std::uint64_t kError = std::uint64_t{1} << 16;

// Sine (shift 0) or cosine (shift 1) at a width of N words, if that decides the rounding.
// The cosine is the sine a quarter turn on.
template <int N>
bool SinCosAt(softext::Unpacked u, int shift, SoftExt& result) {
  Reduced<N> red;
  Reduce(u.Significand, u.Biased - kBias, red);
  const int q = (red.Quadrant + shift) & 3;
  // sin (q pi/2 +- r): +-sin r in quadrants 0 and 2, +-cos r in 1 and 3.
  const bool useCos = (q & 1) != 0;
  bool negative = q >= 2;
  if (!useCos && red.Below) negative = !negative;
  if (shift == 0 && u.Negative) negative = !negative;
  Fix<N> r2, v;
  Mul(red.R, red.R, r2);
  Series(r2, !useCos, v);
  if (!useCos) Mul(red.R, v, v);
  // The exact value lies in [v - kError, v + kError] units of word N; rounding is
  // monotonic, so where both ends round alike, so does it.
  bool clear = false;  // v above the error, so that both ends are positive
  for (int k = 0; k <= N && !clear; ++k) clear = v.W[k] != 0 && (k < N || v.W[k] > kError);
  if (!clear) return false;
  Fix<N> high = v, low;
  AddAt(high, N, kError);
  for (int k = 0; k <= N + 1; ++k) low.W[k] = k == N ? kError : 0;
  SubFrom(v, low);
  result = RoundFix(low, negative);
  const SoftExt up = RoundFix(high, negative);
  return result.Significand() == up.Significand() && result.SignExponent() == up.SignExponent();
}

// Sine or cosine of a finite value of at least 2^-32 in magnitude.
SoftExt SinCos(SoftExt x, int shift) {
  const softext::Unpacked u = softext::Unpack(x);
  SoftExt result;
  if (SinCosAt<2>(u, shift, result) || SinCosAt<3>(u, shift, result) ||
      SinCosAt<5>(u, shift, result) || SinCosAt<kMaxWords>(u, shift, result)) {
    return result;
  }
  return result;  // no width decided: the widest attempt's lower end
}

}  // namespace

SoftExt softext::Sqrt(SoftExt x) {
  if (x.IsNaN()) return SoftExt::FromBits(x.Significand() | kQuiet, x.SignExponent());
  if (IsZero(x)) return x;  // keeps the sign of a zero
  if (x.Negative()) return IndefiniteNaN();
  if (IsInf(x)) return x;
  const Unpacked u = Unpack(x);
  const int exponent = u.Biased - kBias;
  // n = significand x 2^63 or x 2^64, whichever makes the exponent left even; its root
  // then has its top bit at 63.
  const std::uint64_t m = u.Significand;
  const Wide n = (exponent & 1) != 0 ? Wide{m, 0} : Wide{m >> 1, m << 63};
  auto atMost = [](Wide a, Wide b) { return a.Hi < b.Hi || (a.Hi == b.Hi && a.Lo <= b.Lo); };
  std::uint64_t root = 0;
  for (int bit = 63; bit >= 0; --bit) {
    const std::uint64_t trial = root | (std::uint64_t{1} << bit);
    if (atMost(MulWide(trial, trial), n)) root = trial;
  }
  // The root is never a tie: round up when n - root^2 exceeds root.
  const Wide square = MulWide(root, root);
  const Wide rest{n.Hi - square.Hi - (n.Lo < square.Lo ? 1 : 0), n.Lo - square.Lo};
  if (rest.Hi != 0 || rest.Lo > root) ++root;
  return SoftExt::FromBits(root, static_cast<std::uint16_t>((exponent >> 1) + kBias));
}

namespace {

// Below 2^-32 the sine is x and the cosine 1: x^3/6 and x^2/2 are under half a unit.
constexpr int kTinyExponent = -33;

}  // namespace

SoftExt softext::Sin(SoftExt x) {
  if (x.IsNaN()) return SoftExt::FromBits(x.Significand() | kQuiet, x.SignExponent());
  if (IsInf(x)) return IndefiniteNaN();
  if (IsZero(x) || Unpack(x).Biased - kBias <= kTinyExponent) return x;
  return SinCos(x, 0);
}

SoftExt softext::Cos(SoftExt x) {
  if (x.IsNaN()) return SoftExt::FromBits(x.Significand() | kQuiet, x.SignExponent());
  if (IsInf(x)) return IndefiniteNaN();
  if (IsZero(x) || Unpack(x).Biased - kBias <= kTinyExponent) return SoftExt(1);
  return SinCos(x, 1);
}
