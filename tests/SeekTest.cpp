// Seeking and the loop on the headless machine with the keys scripted: after PageDown or
// PageUp the frames are those of a run shown from the scene sought, and each round of a
// loop is the run a fresh start gives.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "machine/Keys.h"
#include "scenes/Demo.h"
#include "scenes/Sequence.h"
#include "scenes/Title.h"

namespace {

struct Frame {
  std::uint64_t Index;
  std::int64_t TimeNs;
  std::uint64_t Screen, Palette;
  bool operator==(const Frame&) const = default;
};

// A quick hash of whole words: thousands of screens are compared. Each step folds the
// high bits down, so that differences in the top bytes of two words cannot cancel.
template <std::size_t N>
std::uint64_t Hash(const std::array<std::uint8_t, N>& bytes) {
  static_assert(N % 8 == 0);
  std::uint64_t h = 14695981039346656037ull;
  for (std::size_t i = 0; i < N; i += 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, &bytes[i], 8);
    h = (h ^ word) * 0x9e3779b97f4a7c15ull;
    h ^= h >> 31;
  }
  return h;
}

// Every refresh as its hashes.
class HashSink : public FrameSink {
 public:
  explicit HashSink(std::vector<Frame>* out) : out_(out) {}
  void Refresh(std::uint64_t index, std::int64_t timeNs, const Surface& screen,
               const Dac& dac) override {
    out_->push_back({index, timeNs, Hash(screen.Pixels), Hash(dac.Rgb)});
  }

 private:
  std::vector<Frame>* out_;
};

// The scenes each refresh was shown in, by a watcher that notes where each begins.
class SceneStarts : public SceneWatcher {
 public:
  explicit SceneStarts(const std::vector<Frame>* frames) : frames_(frames) {}
  void BeforeScene(std::string_view name) override {
    starts.push_back({std::string(name), frames_->size()});
  }
  void AfterScene(std::string_view) override {}
  struct Start {
    std::string Name;
    std::size_t Frame;  // the first refresh shown in it
  };
  std::vector<Start> starts;

 private:
  const std::vector<Frame>* frames_;
};

struct Played {
  int Code = -1;
  std::vector<Frame> Frames;
  std::vector<SceneStarts::Start> Starts;
};

Played Play(std::vector<ScriptedKey> keys, DemoConfig config) {
  Played played;
  HeadlessPlatform platform(std::move(keys));
  platform.AddSink(std::make_unique<HashSink>(&played.Frames));
  SceneStarts starts(&played.Frames);
  config.Banner = kBannerFrant;
  config.Seed = 1;
  config.Watcher = &starts;
  played.Code = PlayDemo(platform, config);
  played.Starts = starts.starts;
  return played;
}

ScriptedKey Key(double seconds, const char* name) {
  const PcKey* key = PcKeyNamed(name);
  return {static_cast<std::int64_t>(seconds * 1e9), key->Extended, key->Code};
}

// The pictures from the frame on, without their times: those move on by whole phases.
std::vector<std::pair<std::uint64_t, std::uint64_t>> Pictures(const std::vector<Frame>& frames,
                                                              std::size_t from) {
  std::vector<std::pair<std::uint64_t, std::uint64_t>> pictures;
  for (std::size_t i = from; i < frames.size(); ++i) {
    pictures.emplace_back(frames[i].Screen, frames[i].Palette);
  }
  return pictures;
}

std::int64_t ScheduleOf(const Frame& f) {
  return f.TimeNs - RefreshTimeNs(static_cast<std::int64_t>(f.Index));
}

TEST(Seek, AfterASeekTheFramesAreThoseOfARunShownFromTheSceneSought) {
  struct Case {
    const char* Name;
    std::vector<ScriptedKey> Keys;  // after the title's Space at 2 s
    const char* To;
    std::vector<std::string> Scenes;  // as they begin
    std::size_t Sought;               // the start that the seek gave
    bool Prepare;
  };
  // The scenes' starts with seed 1 (s): announcement 4.1, production 14.3, rotozoom 46.9,
  // curvetext 52.5.
  const Case cases[] = {
      {"PageDown at the title", {Key(1, "pagedown")}, "announcement", {"announcement"}, 0, false},
      {"PageDown in the announcement",
       {Key(6, "pagedown")},
       "production",
       {"announcement", "production"},
       1,
       false},
      {"PageUp in the production",
       {Key(20, "pageup")},
       "production",
       {"announcement", "production", "production"},
       2,
       false},
      {"PageUp twice in the rotozoom",
       {Key(48, "pageup"), Key(48.5, "pageup")},
       "rotozoom",
       {"announcement", "production", "rotozoom", "rotozoom", "production", "rotozoom"},
       4,
       false},
      {"two PageDowns, prepared",
       {Key(6, "pagedown"), Key(20, "pagedown")},
       "rotozoom",
       {"announcement", "production", "rotozoom"},
       2,
       true},
  };
  std::map<std::string, Played> shownFrom;  // each scene as a run shown from it plays it
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    std::vector<ScriptedKey> keys = c.Keys;
    keys.insert(keys.begin(), Key(2, "space"));
    const std::string sought = c.Scenes[c.Sought];
    const Played played = Play(std::move(keys), {.To = c.To, .PrepareSeeks = c.Prepare});
    if (shownFrom.count(sought) == 0) {
      shownFrom[sought] = Play({}, {.From = sought, .To = sought});
    }
    const Played& straight = shownFrom[sought];
    ASSERT_EQ(played.Code, 0);
    std::vector<std::string> scenes;
    for (const auto& start : played.Starts) scenes.push_back(start.Name);
    ASSERT_EQ(scenes, c.Scenes);
    const std::size_t from = played.Starts[c.Sought].Frame;
    const std::size_t to = c.Sought + 1 < played.Starts.size() ? played.Starts[c.Sought + 1].Frame
                                                               : played.Frames.size();
    EXPECT_GT(to - from, 100u);
    auto pictures = Pictures(played.Frames, from);
    pictures.resize(to - from);
    EXPECT_TRUE(pictures == Pictures(straight.Frames, 0));
    // The display clock only moved on: every refresh once, in order, at its own time.
    for (std::size_t i = 1; i < played.Frames.size(); ++i) {
      ASSERT_LT(played.Frames[i - 1].Index, played.Frames[i].Index) << i;
      ASSERT_EQ(ScheduleOf(played.Frames[i]), 0) << i;
    }
    // No more than a phase of 100 ms passes between the last picture left and the first
    // sought.
    EXPECT_LE(played.Frames[from].Index - played.Frames[from - 1].Index, 14u);
  }
}

// Seeks at every scene, the way a viewer zaps through the demo: PageDown in each scene
// (in the announcement, which reads no key, after a key typed); PageUp in each one, which
// plays it again, then PageUp again at once, which goes to the one before; PageDown in the
// last one ends the run. After every seek the pictures are
// the scene's from its start in an unbroken run, which is what --from shows, both where
// every start is prepared before (the window) and where a seek plays its way there unseen.
class Zapper : public SceneWatcher {
 public:
  Zapper(HeadlessPlatform& platform, const std::vector<Frame>* frames, bool back)
      : platform_(platform), frames_(frames), back_(back) {}
  void BeforeScene(std::string_view name) override {
    starts.push_back({std::string(name), frames_->size()});
    const std::size_t scene = SceneIndex(name);
    if (visited_.size() < SceneOrder().size()) visited_.resize(SceneOrder().size());
    // The credits begin with a delay of a second, past which a scripted PageUp is taken
    // too late to count as a second one: there PageDown ends the run.
    if (restarted_ && scene + 1 < SceneOrder().size()) {
      restarted_ = false;
      arriving_ = true;
      Press(0.3, "pageup");  // within a second of the first: the scene before
    } else if (back_ && !arriving_ && !visited_[scene] && scene > 0) {
      restarted_ = true;
      Press(0.5, "pageup");  // this one again
    } else {
      arriving_ = false;
      // What was typed in a scene that reads no key is the scene's, left with it.
      if (scene == 0) {
        platform_.PressAt(platform_.DisplayTimeNs() + 400'000'000, 'k');
      }
      Press(0.5, "pagedown");
    }
    visited_[scene] = true;
  }
  void AfterScene(std::string_view) override {}
  std::vector<SceneStarts::Start> starts;

 private:
  void Press(double seconds, const char* name) {
    const PcKey* key = PcKeyNamed(name);
    platform_.PressAt(platform_.DisplayTimeNs() + static_cast<std::int64_t>(seconds * 1e9),
                      key->Code, key->Extended);
  }
  HeadlessPlatform& platform_;
  const std::vector<Frame>* frames_;
  bool back_;
  std::vector<bool> visited_;
  bool restarted_ = false;
  bool arriving_ = false;
};

TEST(Seek, AfterEverySeekAtEverySceneThePicturesAreThoseTheSceneBeginsWith) {
  const Played straight = Play({Key(2, "space")}, {});
  ASSERT_EQ(straight.Code, 0);
  ASSERT_EQ(straight.Starts.size(), SceneOrder().size());
  std::map<std::string, std::vector<std::pair<std::uint64_t, std::uint64_t>>> scenePictures;
  for (std::size_t i = 0; i < straight.Starts.size(); ++i) {
    auto pictures = Pictures(straight.Frames, straight.Starts[i].Frame);
    const std::size_t end =
        i + 1 < straight.Starts.size() ? straight.Starts[i + 1].Frame : straight.Frames.size();
    pictures.resize(end - straight.Starts[i].Frame);
    scenePictures[straight.Starts[i].Name] = pictures;
  }
  struct Case {
    const char* Name;
    bool Back;
    bool Prepare;
  };
  // PageDown at the title, and PageUp there, which shows the title again until Space.
  const Case cases[] = {{"PageDown", false, false},
                        {"PageDown, prepared", false, true},
                        {"PageUp once and twice", true, false},
                        {"PageUp once and twice, prepared", true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    std::vector<Frame> frames;
    HeadlessPlatform platform(c.Back ? std::vector<ScriptedKey>{Key(1, "pageup"), Key(2.5, "space")}
                                     : std::vector<ScriptedKey>{Key(1, "pagedown")});
    platform.AddSink(std::make_unique<HashSink>(&frames));
    Zapper zapper(platform, &frames, c.Back);
    DemoConfig config{
        .Banner = kBannerFrant, .Seed = 1, .Watcher = &zapper, .PrepareSeeks = c.Prepare};
    ASSERT_EQ(PlayDemo(platform, config), 0);
    std::vector<std::string> order;
    for (const auto& start : zapper.starts) order.push_back(start.Name);
    // Every scene shown, the last one last: PageDown there ended the run.
    for (const SceneSlot& slot : SceneOrder()) {
      EXPECT_NE(std::find(order.begin(), order.end(), slot.Name), order.end()) << slot.Name;
    }
    ASSERT_FALSE(order.empty());
    EXPECT_EQ(order.back(), "credits");
    // Back: a scene is shown first, again after PageUp, then after the next one's PageUp
    // twice, and once more on the way on; the announcement is not played again, the
    // morph not gone back to, the credits not left backwards.
    EXPECT_EQ(order.size(), c.Back ? 2 + 7 * 4 + 3 + 2 : SceneOrder().size());
    for (std::size_t k = 0; k < zapper.starts.size(); ++k) {
      const auto& start = zapper.starts[k];
      const std::size_t end =
          k + 1 < zapper.starts.size() ? zapper.starts[k + 1].Frame : frames.size();
      const auto shown =
          Pictures(std::vector<Frame>(frames.begin(), frames.begin() + end), start.Frame);
      const auto& want = scenePictures[start.Name];
      ASSERT_GE(shown.size(), 15u) << start.Name << ", shown " << k + 1 << "th";
      ASSERT_LE(shown.size(), want.size()) << start.Name;
      EXPECT_TRUE(std::equal(shown.begin(), shown.end(), want.begin()))
          << start.Name << ", shown " << k + 1 << "th: not its pictures from its start";
      // No more than a phase of 100 ms between the last picture left and the first sought.
      if (k > 0) {
        EXPECT_LE(frames[start.Frame].Index - frames[start.Frame - 1].Index, 14u);
      }
    }
    for (std::size_t i = 1; i < frames.size(); ++i) {
      ASSERT_LT(frames[i - 1].Index, frames[i].Index) << i;
      ASSERT_EQ(ScheduleOf(frames[i]), 0) << i;
    }
  }
}

TEST(Seek, PageDownInTheLastSceneEndsTheRun) {
  const Played played = Play({Key(2, "space"), Key(6, "pagedown")}, {.To = "announcement"});
  EXPECT_EQ(played.Code, 0);
  ASSERT_EQ(played.Starts.size(), 1u);
  // At the end of the second the announcement holds, where the key is first read.
  EXPECT_LT(played.Frames.back().TimeNs, 7'000'000'000);
}

TEST(Loop, EachRoundWithAFixedSeedIsTheRunAFreshStartGivesAndEscapeEndsIt) {
  // Rounds of the title and the announcement, about 14.3 s each; the Escape pressed in the
  // third, which reads no key, ends the program at the fourth title (the one at 44 s ends
  // it at the latest there, if the first were lost).
  const Played looped =
      Play({Key(35, "esc"), Key(44, "esc")}, {.To = "announcement", .Loop = true});
  const Played once = Play({Key(2, "space")}, {.To = "announcement"});
  EXPECT_EQ(looped.Code, 0);
  ASSERT_EQ(looped.Starts.size(), 3u);
  const std::size_t n = once.Frames.size();
  ASSERT_EQ(looped.Frames.size(), 3 * n);
  for (std::size_t round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    // Every title moves on by itself 2 s after it appears, as a fresh start's does.
    EXPECT_EQ(looped.Starts[round].Frame, round * n + once.Starts[0].Frame);
    std::vector<Frame> frames(looped.Frames.begin() + static_cast<std::ptrdiff_t>(round * n),
                              looped.Frames.begin() + static_cast<std::ptrdiff_t>((round + 1) * n));
    EXPECT_TRUE(Pictures(frames, 0) == Pictures(once.Frames, 0));
    // Each round begins at a whole phase, so its times are the first round's, moved on.
    const std::int64_t shift = frames[0].TimeNs - once.Frames[0].TimeNs;
    EXPECT_EQ(shift % 100'000'000, 0);
    for (std::size_t i = 0; i < n; ++i) ASSERT_EQ(frames[i].TimeNs - once.Frames[i].TimeNs, shift);
  }
  for (std::size_t i = 1; i < looped.Frames.size(); ++i) {
    ASSERT_LT(looped.Frames[i - 1].Index, looped.Frames[i].Index) << i;
  }
}

}  // namespace
