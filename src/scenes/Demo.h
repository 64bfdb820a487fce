#pragma once
// The main program: start-up, title, the scenes in their order, and the one way out.

#include <cstdint>
#include <optional>
#include <string_view>

#include "scenes/Pages.h"

class Platform;
class SceneWatcher;

struct DemoConfig {
  std::string_view Banner;
  PageAllocator* Pages = nullptr;     // the heap when null
  std::optional<std::uint32_t> Seed;  // the time of day when empty
  SceneWatcher* Watcher = nullptr;    // told of each shown scene's start and end
  // The first scene shown: what comes before it plays unseen, as fast as it computes,
  // the title's key pressed there. Empty: everything is shown, the title first.
  std::string_view From;
  // The last scene played, with the steps that follow it. Empty: on to the end.
  std::string_view To;
};

// Plays the demo on the platform and returns the exit code: 0 at the end and on Escape,
// 128 + the signal on SIGINT/SIGTERM, 203 when a page cannot be allocated. The display
// is back in text mode and the pages are released, in order, on every way out.
int PlayDemo(Platform& platform, const DemoConfig& config);
