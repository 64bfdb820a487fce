#pragma once
// Everything the demo keeps for the whole run, zero at start-up, shared by the scenes.

#include "video/Palette.h"
#include "video/Surface.h"

struct DemoState : PaletteTable {
  Surface* Page1 = nullptr;
  Surface* Page2 = nullptr;
  Surface* Page3 = nullptr;
};
