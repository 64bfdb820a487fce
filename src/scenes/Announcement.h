#pragma once

#include "scenes/DemoState.h"

// "320", "200", "256" and "13H" fade in, one after the other, over a dim "888".
void PlayModeAnnouncement(DemoState& state);
