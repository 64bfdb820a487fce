#pragma once
// The rules as they read, step by step, kept to check the fast paths against: only the
// tests and benchmarks use these. (Where a plain rule is also the way the program works in
// some case, it stays in the kit's own header.)

#include "video/Fades.h"

// DarkenPage column by column through the clipped pixel access.
void DarkenPagePlain(std::uint8_t amount, Surface& surface);
