#pragma once
// One step of the fades that the scenes run on the ramp colours 0..63, one entry at a time
// through the palette table's Dac bytes.

#include "video/Palette.h"

// Each component below its target in the table grows by 1.
void StepRampUp(PaletteTable& pal);
// Each component above 0 drops by 1.
void StepRampDown(PaletteTable& pal);
