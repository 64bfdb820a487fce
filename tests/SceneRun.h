#pragma once
// A scene on a headless machine with a fresh demo state and its pages. Unless the setup
// says otherwise, refresh 1 is shown before the scene starts, so that for a scene without
// delays every later refresh is one of its frames, and frame k ends at refresh
// LastBefore + k.

#include <array>
#include <cstddef>
#include <ostream>
#include <utility>
#include <vector>

#include "TestSupport.h"
#include "core/Random.h"
#include "geometry/Trig.h"
#include "platform/ClockedPlatform.h"
#include "scenes/DemoState.h"

// What the demo has done before any scene: graph mode, the tables, the three pages wired
// into a fresh state, and the generator at seed 1. The platform must be attached first.
inline void PrepareDemo(DemoState& state, std::array<Surface, 3>& pages) {
  SetGraphMode();
  BuildTrigTables();
  state.Page1 = &pages[0];
  state.Page2 = &pages[1];
  state.Page3 = &pages[2];
  RandSeed = 1;
}

struct SceneSetup {
  std::vector<ScriptedKey> keys = {};
  bool keepPictures = true;
  // Without it the scene starts at time 0, before any refresh.
  bool leadRefresh = true;
};

struct SceneRun {
  explicit SceneRun(bool keepPictures = true)
      : SceneRun(SceneSetup{.keepPictures = keepPictures}) {}
  explicit SceneRun(SceneSetup setup) : machine(std::move(setup.keys), setup.keepPictures) {
    PrepareDemo(state, pages);
    if (setup.leadRefresh) WaitRetrace();
    start = machine.shown.size();
    lastBefore = machine.platform.LastRefresh();
  }

  // A key that arrives while frame k runs, after the key test of frame k - 1.
  void PressDuringFrame(std::int64_t k) {
    machine.platform.PressAt(RefreshTimeNs(lastBefore + k) - 1, ' ');
  }
  std::size_t Frames() const { return machine.shown.size() - start; }
  // The refresh that frame k waited for: its palette, and the picture of frame k - 1 (the
  // scenes copy their page after the wait; the last frame's picture stays on Screen).
  const ShownRefresh& Refresh(std::size_t k) const { return machine.shown[start + k - 1]; }

  HeadlessFixture machine;
  DemoState state;
  std::array<Surface, 3> pages;
  std::size_t start = 0;
  std::int64_t lastBefore = 0;
};

// Red, green and blue of one palette entry.
struct Rgb {
  int r, g, b;
  bool operator==(const Rgb&) const = default;
};

inline Rgb Entry(const Dac& dac, int i) {
  return {dac.Rgb[3 * i], dac.Rgb[3 * i + 1], dac.Rgb[3 * i + 2]};
}

inline std::ostream& operator<<(std::ostream& out, const Rgb& c) {
  return out << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}
