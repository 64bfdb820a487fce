#include "scenes/Sphere.h"

void PlaySphere(DemoState& state) { (void)state; }
