#include "scenes/Credits.h"

void PlayCredits(DemoState& state) { (void)state; }
