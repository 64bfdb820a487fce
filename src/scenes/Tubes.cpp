#include "scenes/Tubes.h"

void PlayTubes(DemoState& state) { (void)state; }
