#include "scenes/Spiral.h"

void PlaySpiral(DemoState& state) { (void)state; }
