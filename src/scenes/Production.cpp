#include "scenes/Production.h"

void PlayProduction(DemoState& state) { (void)state; }
