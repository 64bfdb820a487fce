#pragma once
// The rounded offsets of a line, Round (num / den x k) for k = 0, 1, 2, ..., in integers.
//
// The lines store that offset as a Real, whose error is under |num| k 2^-39. A quotient
// that is not a half lies at least 1 / (2 |den|) from every half, so while |num| k stays
// below 2^38 the stored offset rounds as the exact quotient does; an exact half is stored
// exactly and goes to the even neighbour. Both are what these steps give.

#include <cstdint>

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
