#include "app/Run.h"
#include "scenes/Title.h"

#if FRANT_BUILD == 87
// Requires the numeric coprocessor and says so on the title.
constexpr BuildVariant kVariant{"frant87", kBannerFrant87, true};
#else
constexpr BuildVariant kVariant{"frant", kBannerFrant, false};
#endif

int main(int argc, char** argv) {
  return RunProgram(argc, argv, kVariant);
}
