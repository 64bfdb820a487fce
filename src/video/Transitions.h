#pragma once
// Full-screen smears that end a scene: source rows are streaked across dest one step at a
// time, and Screen shows dest after every step. source is only read.

#include "machine/Surface.h"

// Two bands close in from the top and bottom edges toward the middle.
void SmearOutTransition(const Surface& source, Surface& dest);
// One band grows down from the top edge until every row repeats the bottom row.
void SmearDownTransition(const Surface& source, Surface& dest);
