#include "scenes/Demo.h"

#include <cstdio>

#include "core/Random.h"
#include "geometry/Trig.h"
#include "machine/ExitProgram.h"
#include "machine/Platform.h"
#include "scenes/Sequence.h"
#include "scenes/Title.h"
#include "video/Video.h"

namespace {

void Play(DemoState& state, const DemoConfig& config) {
  if (!config.From.empty()) ThePlatform().SetUnseen(true);
  SetGraphMode();
  RandSeed = config.Seed ? *config.Seed : ThePlatform().TimeOfDaySeed();
  BuildTrigTables();
  DrawTitleScreen(config.Banner);
  TitleWait();
  PlaySequence(state, {config.From, config.To}, config.Watcher);
}

}  // namespace

int PlayDemo(Platform& platform, const DemoConfig& config) {
  PageAllocator& pages = config.Pages != nullptr ? *config.Pages : HeapPages();
  DemoState state;
  AttachPlatform(&platform);
  int code = 0;
  if (!AllocatePages(state, pages)) {
    // The heap-overflow run-time error, before the display leaves text mode.
    std::printf("Runtime error 203: heap overflow, a 64000-byte page cannot be allocated\n");
    std::fflush(stdout);
    code = 203;
  } else {
    try {
      Play(state, config);
    } catch (const ExitProgram& exit) {
      code = exit.Code;
    } catch (...) {
      SetTextMode();
      ReleasePages(state, pages);
      AttachPlatform(nullptr);
      throw;
    }
    SetTextMode();
  }
  ReleasePages(state, pages);
  AttachPlatform(nullptr);
  return code;
}
