#pragma once
// The machine the demo runs on: its display memory, its palette registers, and the one
// place that holds the backend showing them.

#include "machine/Platform.h"
#include "machine/Surface.h"

// The display memory of the graphics mode.
extern Surface Screen;
// The adapter's palette registers.
extern Dac DisplayDac;

// Binds the display to a backend, which shows Screen through DisplayDac from then on;
// nullptr detaches.
void AttachPlatform(Platform* platform);
// The attached backend; throws std::logic_error when there is none.
Platform& ThePlatform();
