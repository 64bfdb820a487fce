#include "core/Random.h"

std::uint32_t RandSeed = 0;

std::uint32_t Random(std::uint32_t n) {
  return RandomFrom(RandSeed, n);
}

// Each draw is the map s -> a s + 1 modulo 2^32; count draws are its count-th power,
// built from the powers of two.
void SkipRandom(std::uint32_t count) {
  std::uint32_t mul = 1, add = 0;
  std::uint32_t stepMul = 134775813u, stepAdd = 1u;
  for (; count != 0; count >>= 1) {
    if ((count & 1) != 0) {
      mul *= stepMul;
      add = add * stepMul + stepAdd;
    }
    stepAdd = stepAdd * stepMul + stepAdd;
    stepMul *= stepMul;
  }
  RandSeed = RandSeed * mul + add;
}
