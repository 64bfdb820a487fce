#include "scenes/Ribbons.h"

void PlayRibbons(DemoState& state) { (void)state; }
