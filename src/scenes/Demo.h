#pragma once
// The main program: start-up, title, the scenes in their order, and the one way out.

#include <cstdint>
#include <optional>
#include <string_view>

#include "scenes/Pages.h"

class RunControls;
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
  // At the end, play again from the title, until Escape, the window closed or a signal;
  // every title then moves on by itself 2 s after it appears. With FreshSeeds each round
  // after the first is seeded from the clock, as a fresh start is; else each is the same.
  bool Loop = false;
  bool FreshSeeds = false;
  // Plays each round through unseen before showing it, keeping every scene's start, so
  // that every seek after is at once; else a seek plays unseen from the title (or from
  // the nearest start kept) each time.
  bool PrepareSeeks = false;
};

// Plays the demo on the platform and returns the exit code: 0 at the end and on Escape,
// 128 + the signal on SIGINT/SIGTERM, 203 when a page cannot be allocated. The display
// is back in text mode and the pages are released, in order, on every way out.
// A seek (PageDown: the next scene; PageUp: the start of this one, twice quickly the one
// before) plays again from the title with fresh pages and state and the same seed, unseen
// up to the scene asked for, which is then shown exactly as a run shown from it is; the
// display clock goes on from where it stood. PageDown at the last scene is its end.
int PlayDemo(RunControls& platform, const DemoConfig& config);
