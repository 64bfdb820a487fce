#include "scenes/CurveText.h"

void PlayCurveText(DemoState& state) { (void)state; }
