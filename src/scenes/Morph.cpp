#include "scenes/Morph.h"

void PlayMorph(DemoState& state) { (void)state; }
