#pragma once
// The keys the demo's key polls take: the key script's at their times and the keyboard's as
// they arrive. Each poll of a shown machine is counted where it falls on the display clock,
// and what it takes is kept as the session: a key script that plays the session again, each
// key at the very poll that took it.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

#include "platform/KeyScript.h"

// The window's seeking keys, which a key script may press too.
bool IsSeekKey(const ScriptedKey& key);

class KeyPolls {
 public:
  void SetScript(std::vector<ScriptedKey> script);
  // Into the key script, after those at or before its time.
  void Press(const ScriptedKey& key);
  // From the keyboard, for the next poll of a shown machine.
  void Arrive(std::uint8_t code, bool extended);
  bool Arrived() const { return !arrived_.empty(); }
  bool SeekArrived() const { return seeksArrived_ > 0; }

  // The key script's next key, or null.
  const ScriptedKey* Next() const { return next_ < script_.size() ? &script_[next_] : nullptr; }
  // The number the next poll at `now` has among the polls there, from 0.
  int NextPoll(std::int64_t now) const { return pollNs_ == now ? pollsThere_ : 0; }
  // A key without "+N" is due at its time; one with it at its poll there, or after.
  static bool Due(const ScriptedKey& key, std::int64_t now, int poll);

  // A poll at `now`: each scripted key due, then (shown) each that arrived, goes to `give`,
  // which may throw (a seek, a way out). Shown, what it takes is kept: pinned to the poll
  // where a plain time would not find it again, a later one at the same moment or one that
  // stops a wait (`cut`).
  void Poll(std::int64_t now, bool shown, bool cut,
            const std::function<void(const ScriptedKey&)>& give);
  // Takes the next scripted key if it is a way out due at `now`, keeping it when shown.
  bool TakeDueLeave(std::int64_t now, bool shown);
  // The run left at `atNs`, by the window, the page or a signal, unless the key script's
  // own way out is kept already.
  void KeepLeave(std::int64_t atNs);

  // Unseen, the key script waits, and only the title's automatic key is pressed, `atNs` on.
  void Hide(std::int64_t atNs);
  // Shown again, the key script goes on; moved on by shiftNs, its times count from there.
  void Reveal(std::int64_t shiftNs);
  // Every scripted key of the unseen machine taken.
  void SkipScript() { next_ = script_.size(); }

  const std::vector<ScriptedKey>& Session() const { return session_; }
  bool BeyondScript() const { return beyondScript_; }

 private:
  void Keep(ScriptedKey key, std::int64_t atNs, int poll);

  std::vector<ScriptedKey> script_;
  std::size_t next_ = 0;
  std::vector<ScriptedKey> hidden_;  // the key script, put aside while unseen
  std::size_t hiddenNext_ = 0;
  std::deque<ScriptedKey> arrived_;
  int seeksArrived_ = 0;
  std::int64_t pollNs_ = -1;  // where the last poll of a shown machine was
  int pollsThere_ = 0;        // and how many there were there
  std::int64_t zeroNs_ = 0;   // the display time the key script counts from
  std::vector<ScriptedKey> session_;
  bool beyondScript_ = false;
  bool leaveKept_ = false;
};
