#pragma once
// Endings of pictures that work on the palette or on whole pages rather than on shapes.

#include <cstdint>

#include "machine/Surface.h"
#include "video/Palette.h"

// Turns every palette entry into its complement, one unit a step over 63 steps. Saves the
// palette as it was in pal's table; leaves entry 255's final components in its Dac bytes.
void FadeToInverse(PaletteTable& pal);
// Takes every palette entry to black over 63 slow steps, through pal's Dac bytes.
void FadeToBlack(PaletteTable& pal);
// Lowers every non-zero pixel by amount, stopping at 0; colour 0 is never written.
void DarkenPage(std::uint8_t amount, Surface& surface);
