/*
 * Holds the display memory and palette and passes their addresses to the attached backend, which
 * is borrowed and never deleted here.
 */
#include "machine/Machine.h"

#include <stdexcept>

Surface Screen;
Dac DisplayDac;

namespace {
Platform* gPlatform = nullptr;
}  // namespace

void AttachPlatform(Platform* platform) {
  gPlatform = platform;
  if (gPlatform != nullptr) gPlatform->Attach(&Screen, &DisplayDac);
}

Platform& ThePlatform() {
  if (gPlatform == nullptr) throw std::logic_error("no platform attached to the display");
  return *gPlatform;
}
