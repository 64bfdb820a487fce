/*
 * Merges scripted and keyboard keys into one stream: a poll takes the due script entries first,
 * then the arrived ones, and hands each to the callback, keeping a session record while shown.
 * Taken script entries stay in place behind next_. Reveal restores what Hide put aside, so the two
 * must alternate.
 */
#include "platform/KeyPolls.h"

#include <algorithm>
#include <utility>

#include "machine/Keys.h"

bool IsSeekKey(const ScriptedKey& key) {
  constexpr std::uint8_t kPageUp = PcKeyNamed("pageup")->Code;
  constexpr std::uint8_t kPageDown = PcKeyNamed("pagedown")->Code;
  return key.Extended && (key.Code == kPageDown || key.Code == kPageUp);
}

void KeyPolls::SetScript(std::vector<ScriptedKey> script) {
  script_ = std::move(script);
  next_ = 0;
}

void KeyPolls::Press(const ScriptedKey& key) {
  // Searching from next_ puts even a key whose time has passed among those still to be taken; that
  // rest must be sorted by time.
  auto at = std::upper_bound(
      script_.begin() + static_cast<std::ptrdiff_t>(next_), script_.end(), key,
      [](const ScriptedKey& a, const ScriptedKey& b) { return a.TimeNs < b.TimeNs; });
  script_.insert(at, key);
}

void KeyPolls::Arrive(std::uint8_t code, bool extended) {
  arrived_.push_back({0, extended, code});
  if (IsSeekKey(arrived_.back())) ++seeksArrived_;
}

bool KeyPolls::Due(const ScriptedKey& key, std::int64_t now, int poll) {
  // A key pinned to poll 2 at time 500 waits through polls 0 and 1 there, but is due at any later
  // time.
  if (!key.Exact() || key.TimeNs != now) return key.TimeNs <= now;
  return key.Poll <= poll;
}

// At the display time of the poll that took it, as the key script counts its times.
void KeyPolls::Keep(ScriptedKey key, std::int64_t atNs, int poll) {
  key.TimeNs = atNs - zeroNs_;
  key.Poll = poll;
  key.Automatic = false;
  session_.push_back(key);
}

// Unseen, nobody is at the keyboard; the key script plays on.
void KeyPolls::Poll(std::int64_t now, bool shown, bool cut,
                    const std::function<void(const ScriptedKey&)>& give) {
  const int poll = shown ? NextPoll(now) : 0;
  if (shown) {
    pollNs_ = now;
    pollsThere_ = poll + 1;
  }
  // The first poll at a moment keeps -1, the time alone; a third one there keeps 2.
  const int kept = cut || poll > 0 ? poll : -1;
  while (next_ < script_.size() && Due(script_[next_], now, poll)) {
    // Copied and stepped past before give, which may throw: the key must not be taken twice.
    const ScriptedKey key = script_[next_++];
    if (shown && !key.Automatic) {
      leaveKept_ = leaveKept_ || key.Close;
      Keep(key, now, kept);
    }
    give(key);
  }
  while (shown && !arrived_.empty()) {
    const ScriptedKey key = arrived_.front();
    arrived_.pop_front();
    // Counted down before give throws, or SeekArrived would go on waking waits.
    if (IsSeekKey(key)) --seeksArrived_;
    beyondScript_ = true;
    Keep(key, now, kept);
    give(key);
  }
}

bool KeyPolls::TakeDueLeave(std::int64_t now, bool shown) {
  const ScriptedKey* next = Next();
  if (next == nullptr || !next->Close || !Due(*next, now, NextPoll(now))) return false;
  ++next_;
  if (shown) {
    leaveKept_ = true;
    Keep(*next, now, -1);
  }
  return true;
}

void KeyPolls::KeepLeave(std::int64_t atNs) {
  // A scripted way out has set this already, so the exit it throws adds no second entry.
  if (leaveKept_) return;
  leaveKept_ = true;
  beyondScript_ = true;
  Keep({.Close = true}, atNs, -1);
}

void KeyPolls::Hide(std::int64_t atNs) {
  hidden_ = std::exchange(script_, AutomaticTitleKey());
  for (ScriptedKey& key : script_) key.TimeNs += atNs;
  hiddenNext_ = std::exchange(next_, 0);
}

void KeyPolls::Reveal(std::int64_t shiftNs) {
  script_ = std::move(hidden_);
  next_ = hiddenNext_;
  for (std::size_t i = next_; i < script_.size(); ++i) script_[i].TimeNs += shiftNs;
  // Keep subtracts this: after a shift of 200, a key moved from 100 to 300 is still recorded at
  // 100.
  zeroNs_ += shiftNs;
}
