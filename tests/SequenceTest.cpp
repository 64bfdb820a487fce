// The scene order as a viewer meets it: whole headless runs with keys at chosen moments.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "TestSupport.h"
#include "machine/ExitProgram.h"
#include "scenes/Demo.h"
#include "scenes/Sequence.h"
#include "scenes/Title.h"

namespace {

struct SceneEvent {
  std::string Name;
  bool Start;
  std::int64_t TimeNs;
  std::size_t KeysWaiting;
  std::int64_t LastRefresh = -1;  // the last one shown before
};

// Notes every scene's start and end; can press keys as a scene starts.
class Journal : public SceneWatcher {
 public:
  explicit Journal(HeadlessPlatform& p) : platform(p) {}
  void BeforeScene(std::string_view name) override {
    events.push_back({std::string(name), true, platform.DisplayTimeNs(), platform.Keys().Size(),
                      platform.LastRefresh()});
    if (onStart) onStart(name);
  }
  void AfterScene(std::string_view name) override {
    events.push_back({std::string(name), false, platform.DisplayTimeNs(), platform.Keys().Size(),
                      platform.LastRefresh()});
    if (name == stopAfter) throw ExitProgram{0};
  }
  const SceneEvent* Find(std::string_view name, bool start) const {
    for (const SceneEvent& e : events) {
      if (e.Name == name && e.Start == start) return &e;
    }
    return nullptr;
  }
  HeadlessPlatform& platform;
  std::vector<SceneEvent> events;
  std::function<void(std::string_view)> onStart;
  std::string stopAfter;
};

struct DemoRun {
  explicit DemoRun(std::vector<ScriptedKey> keys = {{Ms(2000), false, ' '}})
      : fixture(std::move(keys)), journal(fixture.platform) {}
  int Play(std::uint32_t seed = 1) {
    DemoConfig config{.Banner = kBannerFrant, .Seed = seed, .Watcher = &journal};
    return PlayDemo(fixture.platform, config);
  }
  // Presses a key this long after the named scene starts.
  void PressDuring(std::string_view scene, std::int64_t afterNs, std::uint8_t key) {
    journal.onStart = [this, scene = std::string(scene), afterNs, key](std::string_view name) {
      if (name == scene) fixture.platform.PressAt(fixture.platform.DisplayTimeNs() + afterNs, key);
    };
  }
  bool PaletteBlack() const {
    for (std::uint8_t v : DacRegisters().Rgb) {
      if (v != 0) return false;
    }
    return true;
  }
  BareHeadless fixture;
  Journal journal;
};

TEST(Sequence, WithoutKeysEveryScenePlaysOnceInOrderAndTheDemoEndsWithCodeZero) {
  DemoRun run;
  EXPECT_EQ(run.Play(), 0);
  std::vector<std::string> started, ended;
  for (const SceneEvent& e : run.journal.events) (e.Start ? started : ended).push_back(e.Name);
  std::vector<std::string> order;
  for (const SceneSlot& slot : SceneOrder()) order.emplace_back(slot.Name);
  EXPECT_EQ(order,
            (std::vector<std::string>{"announcement", "production", "rotozoom", "curvetext",
                                      "ribbons", "spiral", "sphere", "tubes", "morph", "credits"}));
  EXPECT_EQ(started, order);
  EXPECT_EQ(ended, order);
  EXPECT_TRUE(run.PaletteBlack());
  EXPECT_EQ(run.fixture.platform.Mode(), DisplayMode::Text);
  // The title's fades, then the first scene on an all-black palette.
  EXPECT_EQ(run.journal.Find("announcement", true)->TimeNs, Ms(2000 + 63 * 3 + 63 * 30));
}

TEST(Sequence, AKeyDuringTheAnnouncementEndsTheFirstKeyTestedStageOfTheNext) {
  DemoRun plain;
  plain.journal.stopAfter = "production";
  EXPECT_EQ(plain.Play(), 0);
  DemoRun pressed;
  pressed.journal.stopAfter = "production";
  pressed.PressDuring("announcement", Ms(3000), 'a');
  EXPECT_EQ(pressed.Play(), 0);
  // Still waiting when the production begins; taken there, so none is left at its end.
  EXPECT_EQ(pressed.journal.Find("production", true)->KeysWaiting, 1u);
  EXPECT_EQ(pressed.journal.Find("production", false)->KeysWaiting, 0u);
  auto length = [](const DemoRun& r) {
    return r.journal.Find("production", false)->TimeNs - r.journal.Find("production", true)->TimeNs;
  };
  // One pass of the random digits instead of at least a hundred (5 refreshes each).
  EXPECT_LT(length(pressed), length(plain) - 99 * RefreshTimeNs(5));
}

TEST(Sequence, EscapeInTheRotozoomRunsTheSmearAndBothFadesThenEndsAtTheFlush) {
  DemoRun run;
  run.PressDuring("rotozoom", Ms(500), 27);
  EXPECT_EQ(run.Play(), 0);
  EXPECT_EQ(run.journal.events.back().Name, "rotozoom");
  EXPECT_TRUE(run.journal.events.back().Start);  // the flush of its departure ended it
  const std::int64_t exitNs = run.fixture.platform.DisplayTimeNs();
  const std::int64_t keyNs = run.journal.Find("rotozoom", true)->TimeNs + Ms(500);
  // 101 smear steps of a retrace and 10 ms at the least, then 63 * 3 ms and 63 * 30 ms.
  EXPECT_GT(exitNs - keyNs, 101 * Ms(10) + Ms(63 * 33));
  EXPECT_LT(exitNs - keyNs, 101 * RefreshTimeNs(2) + Ms(63 * 33) + RefreshTimeNs(2));
  EXPECT_TRUE(run.PaletteBlack());
}

TEST(Sequence, EscapeInTheSpiralEndsTheProgramAtTheFlushThatFollowsAtOnce) {
  DemoRun run;
  run.PressDuring("spiral", Ms(1000), 27);
  EXPECT_EQ(run.Play(), 0);
  EXPECT_EQ(run.journal.events.back().Name, "spiral");
  const std::int64_t keyNs = run.journal.Find("spiral", true)->TimeNs + Ms(1000);
  // The frame in which it arrived ends, then the flush reads it: no transition, no fade.
  EXPECT_LE(run.fixture.platform.DisplayTimeNs() - keyNs, RefreshTimeNs(1));
  EXPECT_FALSE(run.PaletteBlack());
}

// The key flushes between the scenes: a key that ends a scene is gone before the next
// begins, so that the next plays as long as it does without any key. Keys 1 s into every
// other scene, in two runs, so that each scene followed by a flush is both the one ended
// and, in the other run, the one that must play in full; then keys after scenes' ends.
TEST(Sequence, AKeyThatEndsASceneDoesNotReachTheNext) {
  DemoRun plain;
  EXPECT_EQ(plain.Play(), 0);
  // In refreshes: the clock of a scene that begins later may stand a nanosecond off.
  auto length = [](const DemoRun& r, std::string_view scene) {
    const SceneEvent* start = r.journal.Find(scene, true);
    const SceneEvent* end = r.journal.Find(scene, false);
    return start != nullptr && end != nullptr ? end->LastRefresh - start->LastRefresh : -1;
  };
  const std::vector<std::vector<std::string>> pressedIn = {
      {"production", "curvetext", "spiral", "tubes"}, {"rotozoom", "ribbons", "sphere"}};
  for (const std::vector<std::string>& pressed : pressedIn) {
    DemoRun run;
    run.journal.onStart = [&run, &pressed](std::string_view name) {
      if (std::find(pressed.begin(), pressed.end(), name) != pressed.end()) {
        run.fixture.platform.PressAt(run.fixture.platform.DisplayTimeNs() + Ms(1000), 'k');
      }
    };
    EXPECT_EQ(run.Play(), 0);
    const std::vector<SceneSlot>& order = SceneOrder();
    for (const std::string& scene : pressed) {
      SCOPED_TRACE(scene);
      EXPECT_LT(length(run, scene), length(plain, scene) - 70) << "the key did not end it";
      const std::size_t next = SceneIndex(scene) + 1;
      ASSERT_LT(next, order.size());
      const std::string_view following = order[next].Name;
      const SceneEvent* start = run.journal.Find(following, true);
      ASSERT_NE(start, nullptr) << following;
      EXPECT_EQ(start->KeysWaiting, 0u) << following;
      EXPECT_EQ(length(run, following), length(plain, following)) << following;
    }
  }

  // A key pressed after the scene's own end, in the steps that follow it before their
  // flush (a delay, fades, a smear), is gone too: the run plays as if none were pressed.
  DemoRun late;
  const std::pair<const char*, std::int64_t> before[] = {
      {"production", Ms(1000)}, {"rotozoom", Ms(500)}, {"curvetext", Ms(500)}, {"tubes", Ms(300)}};
  for (const auto& [scene, ahead] : before) {
    late.fixture.platform.PressAt(plain.journal.Find(scene, false)->TimeNs - ahead, 'k');
  }
  EXPECT_EQ(late.Play(), 0);
  for (const SceneSlot& slot : SceneOrder()) {
    EXPECT_EQ(length(late, slot.Name), length(plain, slot.Name)) << slot.Name;
    EXPECT_EQ(late.journal.Find(slot.Name, true)->KeysWaiting, 0u) << slot.Name;
  }
}

}  // namespace
