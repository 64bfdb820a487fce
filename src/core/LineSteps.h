#pragma once
// The rounded offsets of a line, Round (num / den x k) for k = 0, 1, 2, ..., in integers.
//
// The lines store that offset as a Real, whose error is under |num| k 2^-39. A quotient
// that is not a half lies at least 1 / (2 |den|) from every half, so while |num| k stays
// below 2^38 the stored offset rounds as the exact quotient does; an exact half is stored
// exactly and goes to the even neighbour. Both are what these steps give.

#include <cstdint>
#include <utility>

#include "core/Real.h"

class LineSteps {
 public:
  // den 0 gives offset 0 throughout, as the lines take it.
  LineSteps(std::int16_t num, std::int16_t den) {
    if (den == 0) return;
    // The quotient and remainder of 16-bit differences fit a 32-bit division.
    const std::int32_t d = den < 0 ? -den : den;
    const std::int32_t n = den < 0 ? -num : num;
    // n = whole_ den + part_, the part 0 .. den_ - 1.
    den_ = d;
    whole_ = n / d;
    part_ = n % d;
    if (part_ < 0) {
      part_ += den_;
      --whole_;
    }
  }

  // Round (num / den x k), halves to even, converted to int as the lines convert it.
  std::int32_t Offset() const {
    const bool up = 2 * rest_ > den_ || (2 * rest_ == den_ && (quotient_ & 1) != 0);
    return static_cast<std::int32_t>(quotient_ + (up ? 1 : 0));
  }

  // On to k + 1.
  void Next() {
    quotient_ += whole_;
    rest_ += part_;
    if (rest_ >= den_) {
      rest_ -= den_;
      ++quotient_;
    }
  }

 private:
  std::int64_t den_ = 1;
  std::int64_t whole_ = 0;
  std::int64_t part_ = 0;
  // num x k = quotient_ den_ + rest_, rest_ 0 .. den_ - 1; wide enough for any count.
  std::int64_t quotient_ = 0;
  std::int64_t rest_ = 0;
};

// The rule itself: each offset num / den x k stored as a Real, computed from the start
// for every k, then rounded.
class LineStepsPlain {
 public:
  LineStepsPlain(std::int16_t num, std::int16_t den) : num_(num), den_(den) {}
  std::int32_t Offset() const {
    Real offset = 0;
    if (Ext(den_) != 0) offset = Ext(num_) / den_ * k_;
    return static_cast<std::int32_t>(Round(offset));
  }
  void Next() { ++k_; }

 private:
  Real num_;
  Real den_;
  std::int32_t k_ = 0;
};

// Visits the points of a line from (x1, y1) to (x2, y2) in order along the stepped axis,
// as the lines and the edge tables both place them; plot(x, y) takes one. Steps gives the
// rounded offsets. The stepped counter is a 16-bit unsigned one: a negative start becomes
// a large value and the walk never runs. Points past lastSteep (the last row a steep line
// can use) or lastShallow (the last column) are dropped by every caller, so the walk stops
// there.
template <typename Steps, typename Plot>
void WalkLine(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2,
              std::uint16_t lastSteep, std::uint16_t lastShallow, Plot plot) {
  // 16-bit signed arithmetic, wrapping as the original's integers do.
  auto wrap = [](int value) { return static_cast<std::int16_t>(value); };
  auto abs16 = [&](std::int16_t value) { return wrap(value < 0 ? -value : value); };
  const std::int16_t dx = wrap(x2 - x1);
  const std::int16_t dy = wrap(y2 - y1);
  const bool steep = abs16(dy) > abs16(dx);
  // Taken before the exchange: both would change sign, their quotient would not.
  Steps steps(steep ? dx : dy, steep ? dy : dx);
  if (steep ? y1 > y2 : x1 > x2) {
    std::swap(x1, x2);
    std::swap(y1, y2);
  }
  const std::int16_t base = steep ? x1 : y1;
  const auto first = static_cast<std::uint16_t>(steep ? y1 : x1);
  auto last = static_cast<std::uint16_t>(steep ? y2 : x2);
  const std::uint16_t edge = steep ? lastSteep : lastShallow;
  if (first > last || first > edge) return;
  if (last > edge) last = edge;
  for (std::uint32_t s = first; s <= last; ++s, steps.Next()) {
    const auto along = static_cast<std::int16_t>(s);
    const std::int16_t across = wrap(base + steps.Offset());
    if (steep) {
      plot(across, along);
    } else {
      plot(along, across);
    }
  }
}
