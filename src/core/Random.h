#pragma once
// One fixed generator, so that a seeded run is the same on every build and machine.

#include <cstdint>

extern std::uint32_t RandSeed;

// One draw on a state the caller holds, so that a long loop of draws can keep it at hand.
inline std::uint32_t RandomFrom(std::uint32_t& seed, std::uint32_t n) {
  seed = seed * 134775813u + 1u;
  return static_cast<std::uint32_t>((static_cast<std::uint64_t>(seed) * n) >> 32);
}

// A uniform integer 0..n-1 (0 when n is 0).
std::uint32_t Random(std::uint32_t n);

// Moves RandSeed on as count draws would, without making them.
void SkipRandom(std::uint32_t count);
