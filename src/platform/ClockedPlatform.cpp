#include "platform/ClockedPlatform.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "machine/ExitProgram.h"
#include "platform/Signals.h"

std::int64_t NextRefreshAfter(std::int64_t t) {
  std::int64_t n = t < 0 ? 0 : t * 70 / 1'000'000'000;
  while (RefreshTimeNs(n) <= t) ++n;
  return n;
}

void ClockedPlatform::Attach(const Surface* screen, const Dac* dac) {
  screen_ = screen;
  dac_ = dac;
}

void ClockedPlatform::Enter(bool isPoll) {
  ExitIfSignalled();
  if (!isPoll) falsePolls_ = 0;
}

void ClockedPlatform::SetMode(DisplayMode mode) {
  // No signal check: the way out switches to text mode too.
  falsePolls_ = 0;
  mode_ = mode;
}

std::int64_t ClockedPlatform::Now() {
  return unseen_ ? unseenNs_ : NowNs();
}

void ClockedPlatform::Sleep(std::int64_t t, bool wakeOnKey) {
  if (unseen_) {
    unseenNs_ = std::max(unseenNs_, t);
    WhileUnseen();
  } else {
    SleepUntil(t, wakeOnKey);
  }
}

// Seven refreshes are exactly 100 ms: clocks that differ by a multiple of this see every
// refresh, delay and key at the same place among each other.
constexpr std::int64_t kWholePhaseNs = 100'000'000;

// The unseen clock takes over at the next whole phase of the display clock (at once when
// it stands at 0) and hands back where it got to, so a run shown from a scene on has the
// refresh numbers and times of the whole run, or those times moved on by whole phases.
// Unseen, only the title's automatic key is pressed, at its moment in a whole run; the
// key script waits, its times counting from the first scene shown.
void ClockedPlatform::SetUnseen(bool unseen) {
  if (unseen == unseen_) return;
  unseen_ = unseen;
  if (unseen) {
    unseenNs_ =
        (std::max<std::int64_t>(NowNs(), 0) + kWholePhaseNs - 1) / kWholePhaseNs * kWholePhaseNs;
    shownScript_ = std::exchange(script_, AutomaticTitleKey());
    for (ScriptedKey& key : script_) key.TimeNs += unseenNs_;
    std::swap(shownNext_, nextScripted_);
    nextScripted_ = 0;
  } else {
    StartClockAt(unseenNs_);
    script_ = std::move(shownScript_);
    nextScripted_ = shownNext_;
    for (std::size_t i = nextScripted_; i < script_.size(); ++i) script_[i].TimeNs += unseenNs_;
  }
}

bool ClockedPlatform::CanKeysArrive() {
  return unseen_ ? ScriptedKeysLeft() : KeysCanArrive();
}

void ClockedPlatform::SetKeyScript(std::vector<ScriptedKey> script) {
  script_ = std::move(script);
  nextScripted_ = 0;
}

void ClockedPlatform::PressAt(std::int64_t timeNs, std::uint8_t c, bool extended) {
  ScriptedKey key{timeNs, extended, c};
  auto at = std::upper_bound(
      script_.begin() + static_cast<std::ptrdiff_t>(nextScripted_), script_.end(), key,
      [](const ScriptedKey& a, const ScriptedKey& b) { return a.TimeNs < b.TimeNs; });
  script_.insert(at, key);
}

void ClockedPlatform::Pump() {
  // Unseen, nobody is at the keyboard; the key script plays on.
  if (!unseen_) PumpEvents();
  const std::int64_t now = Now();
  while (nextScripted_ < script_.size() && script_[nextScripted_].TimeNs <= now) {
    const ScriptedKey& key = script_[nextScripted_++];
    if (key.Extended) {
      keys_.PushExtended(key.Code);
    } else {
      keys_.PushChar(key.Code);
    }
  }
}

void ClockedPlatform::AddSink(std::unique_ptr<FrameSink> sink) {
  sinks_.push_back(std::move(sink));
}

void ClockedPlatform::CloseSinks() {
  for (auto& sink : sinks_) sink->Close();
  sinks_.clear();
}

void ClockedPlatform::ShowRefreshesUpTo(std::int64_t n) {
  if (n <= lastShown_) return;
  std::int64_t first = ShowsEveryRefresh() ? lastShown_ + 1 : n;
  lastShown_ = n;
  if (unseen_ || mode_ != DisplayMode::Graphics || screen_ == nullptr) return;
  for (std::int64_t i = first; i <= n; ++i) {
    Show(i, *screen_, *dac_);
    for (auto& sink : sinks_)
      sink->Refresh(static_cast<std::uint64_t>(i), RefreshTimeNs(i), *screen_, *dac_);
  }
}

// Lets the clock run to t, showing each refresh as it falls.
void ClockedPlatform::RunTo(std::int64_t t, bool wakeOnKey) {
  for (;;) {
    std::int64_t now = Now();
    if (now >= t) break;
    std::int64_t next = std::min(t, RefreshTimeNs(NextRefreshAfter(now)));
    if (wakeOnKey && ScriptedKeysLeft())
      next = std::max(now, std::min(next, script_[nextScripted_].TimeNs));
    Sleep(next, wakeOnKey);
    ShowRefreshesUpTo(NextRefreshAfter(Now()) - 1);
    if (wakeOnKey) {
      Pump();
      if (!keys_.Empty()) break;
    }
  }
}

void ClockedPlatform::WaitRetrace() {
  Enter();
  ++retraceWaits_;
  std::int64_t n = NextRefreshAfter(Now());
  RunTo(RefreshTimeNs(n), false);
  Pump();
}

void ClockedPlatform::Delay(std::uint32_t ms) {
  Enter();
  RunTo(Now() + static_cast<std::int64_t>(ms) * 1'000'000, false);
  Pump();
}

// A scene's last key test and the key flush after it make two polls in a row; only a
// third one is a loop that does nothing else, like the title wait, and is throttled.
constexpr int kTightPolls = 2;

bool ClockedPlatform::KeyPressed() {
  bool idle = falsePolls_ >= kTightPolls;
  Enter(true);
  Pump();
  if (keys_.Empty() && idle) {
    if (!CanKeysArrive()) {
      throw std::runtime_error("the demo waits for a key that the key script never presses");
    }
    // A tight poll: wait for the next refresh or key instead of spinning.
    RunTo(RefreshTimeNs(NextRefreshAfter(Now())), true);
    Pump();
  }
  falsePolls_ = keys_.Empty() ? falsePolls_ + 1 : 0;
  return !keys_.Empty();
}

std::uint8_t ClockedPlatform::ReadKey() {
  Enter();
  Pump();
  while (keys_.Empty()) {
    if (!CanKeysArrive()) {
      throw std::runtime_error("the demo waits for a key that the key script never presses");
    }
    RunTo(RefreshTimeNs(NextRefreshAfter(Now())), true);
    ExitIfSignalled();
  }
  return keys_.Pop();
}
