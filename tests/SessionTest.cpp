// A watched session, kept and played again: the keys a display's keyboard gave at moments of
// its real clock, as the session keeps them, replay headless to the same key polls, and show
// every refresh that was shown.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "TestSupport.h"
#include "machine/Keys.h"
#include "platform/HeadlessPlatform.h"
#include "platform/KeyScript.h"
#include "scenes/Demo.h"
#include "scenes/Title.h"

namespace {

// A key of the keyboard at a moment of the real clock.
struct Typed {
  std::int64_t RealNs;
  const char* Name;  // a key script's name for it
};

ScriptedKey KeyNamed(const char* name) {
  const KeyScriptResult parsed = ParseKeyScript(std::string("0:") + name);
  EXPECT_TRUE(parsed.Ok) << parsed.Error;
  return parsed.Keys.at(0);
}

// A paced display on a real clock of the test's own, which never waits: a sleep moves it to
// its end, or to the next key typed before it. The demo's computing takes real time too: a
// little at every key poll, so that keys come between polls that share a display time.
class TestWindow : public ClockedPlatform {
 public:
  TestWindow(std::vector<Typed> typed, std::int64_t pollNs)
      : typed_(std::move(typed)), pollNs_(pollNs) {}
  std::uint32_t TimeOfDaySeed() override { return 1; }

 protected:
  bool Paced() const override { return true; }
  std::int64_t RealNs() override { return real_; }
  void SleepUntil(std::int64_t t, bool wakeOnKey) override {
    for (;;) {
      PumpEvents();
      if (Woken(wakeOnKey) || real_ >= t) return;
      real_ = next_ < typed_.size() ? std::clamp(typed_[next_].RealNs, real_, t) : t;
    }
  }
  void PumpEvents() override {
    real_ += pollNs_;
    for (; next_ < typed_.size() && typed_[next_].RealNs <= real_; ++next_) {
      const ScriptedKey key = KeyNamed(typed_[next_].Name);
      Arrive(key.Code, key.Extended);
    }
  }
  void Show(std::int64_t, const Surface&, const Dac&) override {}

 private:
  std::vector<Typed> typed_;
  std::size_t next_ = 0;
  std::int64_t pollNs_;
  std::int64_t real_ = 0;
};

struct Shown {
  std::uint64_t Index;
  std::int64_t TimeNs;
  std::uint64_t Screen, Palette;
  bool operator==(const Shown&) const = default;
};

class RefreshSink : public FrameSink {
 public:
  explicit RefreshSink(std::vector<Shown>* out) : out_(out) {}
  void Refresh(std::uint64_t index, std::int64_t timeNs, const Surface& screen,
               const Dac& dac) override {
    out_->push_back({index, timeNs, Fnv1a(screen.Pixels.data(), screen.Pixels.size()),
                     Fnv1a(dac.Rgb.data(), dac.Rgb.size())});
  }

 private:
  static std::uint64_t Fnv1a(const std::uint8_t* data, std::size_t n) {
    std::uint64_t hash = 0xcbf29ce484222325;
    for (std::size_t i = 0; i < n; ++i) hash = (hash ^ data[i]) * 0x100000001b3;
    return hash;
  }
  std::vector<Shown>* out_;
};

struct Played {
  int Code = -1;
  std::vector<Shown> Refreshes;
  std::vector<ScriptedKey> Session;
};

// From the scene (or the title) to the last one; as the window plays it, each scene's start
// prepared for seeks, or as a headless run does.
Played Play(ClockedPlatform& platform, std::string_view from, std::string_view to, bool window) {
  Played played;
  platform.AddSink(std::make_unique<RefreshSink>(&played.Refreshes));
  DemoConfig config{
      .Banner = kBannerFrant, .Seed = 1, .From = from, .To = to, .PrepareSeeks = window};
  played.Code = PlayDemo(platform, config);
  played.Session = platform.Session();
  return played;
}

std::string Text(const std::vector<ScriptedKey>& keys) {
  return KeyScriptText(keys);
}

constexpr std::int64_t kMs = 1'000'000;

TEST(Session, KeysTypedAtAnyMomentReplayToTheSamePollsAndPictures) {
  struct Case {
    const char* Name;
    std::int64_t PollNs;  // the computing between two key polls
    std::vector<Typed> Keys;
    std::string_view From = {}, To = "production";
  };
  const Case cases[] = {
      {"keys between refreshes",
       300'000,
       {{1'234 * kMs + 5, "space"},
        {4'017 * kMs + 333, "a"},
        {9'871 * kMs, "q"},
        {17'503 * kMs + 71, "x"},
        {22'100 * kMs, "esc"}}},
      // PageDown and PageUp wake the wait they come in, a delay's or a retrace's.
      {"seeks",
       700'000,
       {{987 * kMs, "space"},
        {3'005 * kMs + 1, "pagedown"},
        {5'554 * kMs, "b"},
        {6'101 * kMs + 17, "pageup"},
        {6'499 * kMs, "pageup"},
        {9'003 * kMs, "pagedown"},
        {9'950 * kMs + 3, "c"},
        {12'000 * kMs, "esc"}}},
      // Many polls share a display time when the demo computes between them: a key typed
      // meanwhile is the one poll's, not the first's at that time.
      {"a busy demo",
       2'900'000,
       {{1'500 * kMs, "space"},
        {5'301 * kMs + 9, "pagedown"},
        {7'222 * kMs, "k"},
        {8'000 * kMs + 450'000, "esc"}}},
      // Shown from a later scene, the key script counts from it, as --keys does.
      {"from a later scene",
       1'100'000,
       {{333 * kMs + 3, "pagedown"}, {1'201 * kMs + 5, "z"}},
       "spiral",
       "sphere"},
  };
  bool pinnedToLaterPoll = false;
  bool pinnedByCut = false;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TestWindow window(c.Keys, c.PollNs);
    const Played watched = Play(window, c.From, c.To, true);
    ASSERT_EQ(watched.Code, 0);
    const std::string script = Text(watched.Session);
    SCOPED_TRACE(script);
    const KeyScriptResult parsed = ParseKeyScript(script);
    ASSERT_TRUE(parsed.Ok) << parsed.Error;
    EXPECT_EQ(Text(parsed.Keys), script);
    EXPECT_EQ(parsed.Keys.size(), c.Keys.size());

    HeadlessPlatform headless(parsed.Keys);
    const Played replayed = Play(headless, c.From, c.To, false);
    EXPECT_EQ(replayed.Code, 0);
    // Each key at the display time and poll where the window's demo took it.
    EXPECT_EQ(Text(replayed.Session), script);
    // Every refresh the window showed, as it showed it; it drops those it was far behind on.
    std::size_t at = 0;
    for (const Shown& r : watched.Refreshes) {
      while (at < replayed.Refreshes.size() && replayed.Refreshes[at].Index < r.Index) ++at;
      ASSERT_LT(at, replayed.Refreshes.size()) << "refresh " << r.Index;
      ASSERT_TRUE(replayed.Refreshes[at] == r) << "refresh " << r.Index;
    }
    EXPECT_EQ(watched.Refreshes.back(), replayed.Refreshes.back());
    for (const ScriptedKey& key : watched.Session) {
      pinnedToLaterPoll = pinnedToLaterPoll || key.Poll > 0;
      pinnedByCut = pinnedByCut || key.Poll == 0;
    }
  }
  // The cases reach both kinds of pinned key.
  EXPECT_TRUE(pinnedToLaterPoll);
  EXPECT_TRUE(pinnedByCut);
}

}  // namespace
