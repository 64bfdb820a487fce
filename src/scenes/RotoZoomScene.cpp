#include "scenes/RotoZoomScene.h"

void PlayRotoZoom(DemoState& state) { (void)state; }
