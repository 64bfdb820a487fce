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
  LeaveIfDue();
  if (!isPoll) falsePolls_ = 0;
}

void ClockedPlatform::Leave() {
  throw ExitProgram{0};
}

template <typename Call>
auto ClockedPlatform::Recording(Call call) -> decltype(call()) {
  try {
    return call();
  } catch (const ExitProgram&) {
    // Left from inside the machine: by the window, the page or a signal, or by the key
    // script's own way out, which is kept as it is given.
    polls_.KeepLeave(unseen_ ? seenAtNs_ : displayNs_);
    throw;
  }
}

void ClockedPlatform::SetMode(DisplayMode mode) {
  // No signal check: the way out switches to text mode too.
  falsePolls_ = 0;
  mode_ = mode;
}

std::int64_t ClockedPlatform::Now() const {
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
    if (Woken(wakeOnKey)) {
      displayNs_ = std::clamp(RealNs() - realAtZeroNs_, displayNs_, std::max(displayNs_, t));
      // A wait that no key ends, ended by a seek: the poll that takes it is the session's
      // own moment, which a replay must stop the wait for too.
      cut_ = !wakeOnKey;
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
    polls_.Hide(unseenNs_);
  } else {
    StartClockAt(unseenNs_);
    keys_ = std::exchange(seenKeys_, KeyQueue());
    polls_.Reveal(unseenNs_);
  }
}

RunControls::UnseenPlace ClockedPlatform::Place() const {
  return {unseenNs_ - unseenFromNs_, falsePolls_};
}

// Only the title's key is pressed unseen, and every place moved to is after it.
void ClockedPlatform::MoveTo(const UnseenPlace& place) {
  unseenNs_ = unseenFromNs_ + place.SinceNs;
  falsePolls_ = place.IdlePolls;
  lastShown_ = NextRefreshAfter(unseenNs_) - 1;
  polls_.SkipScript();
  keys_.Clear();
}

void ClockedPlatform::SeenAgain(bool atTitle) {
  if (!unseen_) return;
  unseen_ = false;
  // Moved by whole phases, every refresh, delay and key falls where it fell unseen.
  const std::int64_t t = unseenNs_ - (unseenNs_ - seenAtNs_) / kWholePhaseNs * kWholePhaseNs;
  StartClockAt(t);
  lastShown_ = std::max(seenLastShown_, NextRefreshAfter(t) - (atTitle ? 2 : 1));
  polls_.Reveal(0);
  keys_ = std::exchange(seenKeys_, KeyQueue());
}

void ClockedPlatform::PressTitleKey() {
  for (ScriptedKey key : AutomaticTitleKey()) {
    key.TimeNs += Now();
    key.Automatic = true;
    polls_.Press(key);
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
  polls_.SetScript(std::move(script));
}

void ClockedPlatform::PressAt(std::int64_t timeNs, std::uint8_t c, bool extended) {
  polls_.Press({timeNs, extended, c});
}

bool ClockedPlatform::Woken(bool wakeOnKey) const {
  return polls_.SeekArrived() || (wakeOnKey && polls_.Arrived());
}

void ClockedPlatform::Give(const ScriptedKey& key) {
  if (key.Close) Leave();
  // The window's seeking keys, scripted, seek as in the window.
  if (IsSeekKey(key)) Seek(key.Code == PcKeyNamed("pagedown")->Code);
  if (key.Extended) {
    keys_.PushExtended(key.Code);
  } else {
    keys_.PushChar(key.Code);
  }
}

void ClockedPlatform::LeaveIfDue() {
  if (polls_.TakeDueLeave(Now(), !unseen_)) Leave();
}

void ClockedPlatform::Pump(bool cut) {
  if (!unseen_) PumpEvents();
  polls_.Poll(Now(), !unseen_, cut, [this](const ScriptedKey& key) { Give(key); });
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
    if (Drops(i)) {
      Dropped(i);
      continue;
    }
    Show(i, *screen_, *dac_);
    if (Paced()) {
      lastShownRealNs_ = RealNs();
      shownOnce_ = true;
    }
    for (auto& sink : sinks_)
      sink->Refresh(static_cast<std::uint64_t>(i), RefreshTimeNs(i), *screen_, *dac_);
  }
}

// Lets the clock run to t, showing each refresh as it falls. A key wakes a wait for one at
// its time; a key pinned to its poll, or a way out, stops any wait at its time.
void ClockedPlatform::RunTo(std::int64_t t, bool wakeOnKey) {
  for (;;) {
    const std::int64_t now = Now();
    if (now >= t) break;
    // A refresh at this very moment not shown yet (the first one, or the one where the
    // clock starts again) is on the display at once, not after the sleep.
    ShowRefreshesUpTo(NextRefreshAfter(now) - 1);
    std::int64_t next = std::min(t, RefreshTimeNs(NextRefreshAfter(now)));
    const ScriptedKey* key = polls_.Next();
    const bool pinnedNext = key != nullptr && (key->Exact() || key->Close);
    if (key != nullptr) {
      if (pinnedNext && key->TimeNs > now) {
        next = std::min(next, key->TimeNs);
      } else if (wakeOnKey && !pinnedNext) {
        next = std::max(now, std::min(next, key->TimeNs));
      }
    }
    Sleep(next, wakeOnKey);
    ShowRefreshesUpTo(NextRefreshAfter(Now()) - 1);
    LeaveIfDue();
    const bool cut = std::exchange(cut_, false) ||
                     (pinnedNext && KeyPolls::Due(*key, Now(), polls_.NextPoll(Now())));
    if (wakeOnKey || cut) {
      Pump(cut);
      if (wakeOnKey && !keys_.Empty()) break;
    }
  }
}

void ClockedPlatform::WaitRetrace() {
  Recording([this] {
    Enter();
    ++retraceWaits_;
    std::int64_t n = NextRefreshAfter(Now());
    RunTo(RefreshTimeNs(n), false);
    Pump();
  });
}

void ClockedPlatform::Delay(std::uint32_t ms) {
  Recording([this, ms] {
    Enter();
    RunTo(Now() + static_cast<std::int64_t>(ms) * 1'000'000, false);
    Pump();
  });
}

// A scene's last key test and the key flush after it make two polls in a row; only a
// third one is a loop that does nothing else, like the title wait, and is throttled.
constexpr int kTightPolls = 2;

bool ClockedPlatform::KeyPressed() {
  return Recording([this] { return Poll(); });
}

bool ClockedPlatform::Poll() {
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
  return Recording([this] {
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
  });
}
