#pragma once
// One fixed generator, so that a seeded run is the same on every build and machine.

#include <cstdint>

extern std::uint32_t RandSeed;

// A uniform integer 0..n-1 (0 when n is 0).
std::uint32_t Random(std::uint32_t n);
