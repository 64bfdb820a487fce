#include "platform/ClockedPlatform.h"

#include <algorithm>
#include <stdexcept>

#include "platform/Signals.h"
#include "machine/ExitProgram.h"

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
  PumpEvents();
  const std::int64_t now = NowNs();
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
  if (mode_ != DisplayMode::Graphics || screen_ == nullptr) return;
  for (std::int64_t i = first; i <= n; ++i) {
    Show(i, *screen_, *dac_);
    for (auto& sink : sinks_)
      sink->Refresh(static_cast<std::uint64_t>(i), RefreshTimeNs(i), *screen_, *dac_);
  }
}

// Lets the clock run to t, showing each refresh as it falls.
void ClockedPlatform::RunTo(std::int64_t t, bool wakeOnKey) {
  for (;;) {
    std::int64_t now = NowNs();
    if (now >= t) break;
    std::int64_t next = std::min(t, RefreshTimeNs(NextRefreshAfter(now)));
    if (wakeOnKey && ScriptedKeysLeft())
      next = std::max(now, std::min(next, script_[nextScripted_].TimeNs));
    SleepUntil(next, wakeOnKey);
    ShowRefreshesUpTo(NextRefreshAfter(NowNs()) - 1);
    if (wakeOnKey) {
      Pump();
      if (!keys_.Empty()) break;
    }
  }
}

void ClockedPlatform::WaitRetrace() {
  Enter();
  ++retraceWaits_;
  std::int64_t n = NextRefreshAfter(NowNs());
  RunTo(RefreshTimeNs(n), false);
  Pump();
}

void ClockedPlatform::Delay(std::uint32_t ms) {
  Enter();
  RunTo(NowNs() + static_cast<std::int64_t>(ms) * 1'000'000, false);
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
    // A tight poll: wait for the next refresh or key instead of spinning.
    RunTo(RefreshTimeNs(NextRefreshAfter(NowNs())), true);
    Pump();
  }
  falsePolls_ = keys_.Empty() ? falsePolls_ + 1 : 0;
  return !keys_.Empty();
}

std::uint8_t ClockedPlatform::ReadKey() {
  Enter();
  Pump();
  while (keys_.Empty()) {
    if (!KeysCanArrive()) {
      throw std::runtime_error("the demo waits for a key that the key script never presses");
    }
    RunTo(RefreshTimeNs(NextRefreshAfter(NowNs())), true);
    ExitIfSignalled();
  }
  return keys_.Pop();
}
