#include "platform/ClockedPlatform.h"

#include <algorithm>
#include <ctime>
#include <stdexcept>
#include <utility>

#include "machine/ExitProgram.h"
#include "machine/Keys.h"
#include "machine/Seek.h"
#include "platform/Signals.h"

std::uint32_t HundredthsSinceMidnight() {
  std::timespec now{};
  std::timespec_get(&now, TIME_UTC);
  std::tm local{};
  localtime_r(&now.tv_sec, &local);
  long seconds = local.tm_hour * 3600L + local.tm_min * 60L + local.tm_sec;
  return static_cast<std::uint32_t>(seconds * 100 + now.tv_nsec / 10'000'000);
}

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
  return unseen_ ? unseenNs_ : displayNs_;
}

namespace {

// How far a paced display may fall behind the real clock and still show every refresh: a
// hiccup of the machine (a slow frame, a busy moment) up to this long changes nothing that
// is shown. Further behind, the display stops waiting until it has caught up, and shows a
// refresh at most once a refresh period of the real clock meanwhile, dropping the others.
constexpr std::int64_t kMostBehindNs = 100'000'000;
constexpr std::int64_t kRefreshPeriodNs = 1'000'000'000 / 70;

}  // namespace

// The display clock stands where the demo's last wait took it; a real clock only holds it
// back until each wait is due. A key that wakes a wait early sets it to the moment it came.
void ClockedPlatform::Sleep(std::int64_t t, bool wakeOnKey) {
  if (unseen_) {
    unseenNs_ = std::max(unseenNs_, t);
    WhileUnpaced(true);
    return;
  }
  if (Paced()) {
    SleepUntil(realAtZeroNs_ + t, wakeOnKey);
    if (wakeOnKey && !keys_.Empty()) {
      displayNs_ = std::clamp(RealNs() - realAtZeroNs_, displayNs_, std::max(displayNs_, t));
      return;
    }
  } else {
    WhileUnpaced(false);
  }
  displayNs_ = std::max(displayNs_, t);
}

void ClockedPlatform::StartClockAt(std::int64_t t) {
  displayNs_ = t;
  if (Paced()) realAtZeroNs_ = RealNs() - t;
}

std::int64_t ClockedPlatform::BehindNs() {
  return Paced() && !unseen_ ? std::max<std::int64_t>(0, RealNs() - realAtZeroNs_ - displayNs_) : 0;
}

std::int64_t ClockedPlatform::LateNs(std::int64_t n) {
  return RealNs() - realAtZeroNs_ - RefreshTimeNs(n);
}

bool ClockedPlatform::Drops(std::int64_t n) {
  if (!Paced()) return false;
  const std::int64_t real = RealNs();
  if (real - realAtZeroNs_ - RefreshTimeNs(n) <= kMostBehindNs) return false;
  return shownOnce_ && real - lastShownRealNs_ < kRefreshPeriodNs;
}

// Seven refreshes are exactly 100 ms: clocks that differ by a multiple of this see every
// refresh, delay and key at the same place among each other.
constexpr std::int64_t kWholePhaseNs = 100'000'000;

constexpr std::uint8_t kPageUp = PcKeyNamed("pageup")->Code;
constexpr std::uint8_t kPageDown = PcKeyNamed("pagedown")->Code;

// The unseen clock takes over at the next whole phase of the display clock (at once when
// it stands at 0) and hands back where it got to, so a run shown from a scene on has the
// refresh numbers and times of the whole run, or those times moved on by whole phases.
// Unseen, only the title's automatic key is pressed, at its moment in a whole run; the
// key script waits, its times counting from the first scene shown.
void ClockedPlatform::SetUnseen(bool unseen) {
  if (unseen == unseen_) return;
  unseen_ = unseen;
  if (unseen) {
    seenAtNs_ = std::max<std::int64_t>(displayNs_, 0);
    unseenNs_ = (seenAtNs_ + kWholePhaseNs - 1) / kWholePhaseNs * kWholePhaseNs;
    unseenFromNs_ = unseenNs_;
    seenLastShown_ = lastShown_;
    seenKeys_ = std::exchange(keys_, KeyQueue());
    shownScript_ = std::exchange(script_, AutomaticTitleKey());
    for (ScriptedKey& key : script_) key.TimeNs += unseenNs_;
    std::swap(shownNext_, nextScripted_);
    nextScripted_ = 0;
  } else {
    StartClockAt(unseenNs_);
    keys_ = std::exchange(seenKeys_, KeyQueue());
    script_ = std::move(shownScript_);
    nextScripted_ = shownNext_;
    for (std::size_t i = nextScripted_; i < script_.size(); ++i) script_[i].TimeNs += unseenNs_;
  }
}

Platform::UnseenPlace ClockedPlatform::Place() const {
  return {unseenNs_ - unseenFromNs_, falsePolls_};
}

// Only the title's key is pressed unseen, and every place moved to is after it.
void ClockedPlatform::MoveTo(const UnseenPlace& place) {
  unseenNs_ = unseenFromNs_ + place.SinceNs;
  falsePolls_ = place.IdlePolls;
  lastShown_ = NextRefreshAfter(unseenNs_) - 1;
  nextScripted_ = script_.size();
  keys_.Clear();
}

void ClockedPlatform::SeenAgain(bool atTitle) {
  if (!unseen_) return;
  unseen_ = false;
  // Moved by whole phases, every refresh, delay and key falls where it fell unseen.
  const std::int64_t t = unseenNs_ - (unseenNs_ - seenAtNs_) / kWholePhaseNs * kWholePhaseNs;
  StartClockAt(t);
  lastShown_ = std::max(seenLastShown_, NextRefreshAfter(t) - (atTitle ? 2 : 1));
  script_ = std::move(shownScript_);
  nextScripted_ = shownNext_;
  keys_ = std::exchange(seenKeys_, KeyQueue());
}

void ClockedPlatform::PressTitleKey() {
  for (const ScriptedKey& key : AutomaticTitleKey()) {
    PressAt(Now() + key.TimeNs, key.Code, key.Extended);
  }
}

void ClockedPlatform::Seek(bool forward) {
  const std::int64_t now = Now();
  SeekRequest::Where to = SeekRequest::Next;
  if (!forward) {
    constexpr std::int64_t kQuickly = 1'000'000'000;
    to = lastBackNs_ >= 0 && now - lastBackNs_ < kQuickly ? SeekRequest::Previous
                                                          : SeekRequest::Start;
    lastBackNs_ = now;
  }
  // What was typed before it is for the scene left.
  keys_.Clear();
  throw SeekRequest{to};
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
    // The window's seeking keys, scripted, seek as in the window.
    if (key.Extended && (key.Code == kPageDown || key.Code == kPageUp)) Seek(key.Code == kPageDown);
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
  const std::int64_t first = lastShown_ + 1;
  lastShown_ = n;
  if (unseen_ || mode_ != DisplayMode::Graphics || screen_ == nullptr) return;
  for (std::int64_t i = first; i <= n; ++i) {
    if (Drops(i)) continue;
    Show(i, *screen_, *dac_);
    if (Paced()) {
      lastShownRealNs_ = RealNs();
      shownOnce_ = true;
    }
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
