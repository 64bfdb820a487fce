#pragma once
// What every backend shares: the display clock and its 70 Hz refresh schedule, the key
// queue and its polls, the tight-poll throttle, unseen play and seeking, the frame sinks
// and the signal exit. A backend derives from it and supplies only what differs (the
// protected functions below): whether a real clock paces it, that clock, a sleep until a
// time on it, its events, the picture of a refresh, and, if it has them, a title for the
// scene and a text mode of its own.
//
// One clock model for all: the display clock moves only through the demo's waits (its
// computing takes no display time), so a run shows the same refresh at every index on every
// backend. A backend with a real clock (the window, the page) only holds each wait back until
// its time is due there; a display that falls more than a bound behind the real clock does
// not wait until it has caught up, and drops refreshes meanwhile rather than show them
// faster than it can.

#include <cstdint>
#include <memory>
#include <vector>

#include "machine/FrameSink.h"
#include "machine/RunControls.h"
#include "platform/KeyPolls.h"
#include "platform/KeyQueue.h"
#include "platform/KeyScript.h"

// The time of day as a PC's clock gives it: hundredths of a second since local midnight.
std::uint32_t HundredthsSinceMidnight();

// The first refresh strictly after t.
std::int64_t NextRefreshAfter(std::int64_t t);

class ClockedPlatform : public RunControls {
 public:
  void Attach(const Surface* screen, const Dac* dac) override;
  void SetMode(DisplayMode mode) override;
  void WaitRetrace() override;
  void Delay(std::uint32_t ms) override;
  bool KeyPressed() override;
  std::uint8_t ReadKey() override;
  const RomFontData& Font() const override { return *font_; }
  // The time of day as a PC's clock gives it.
  std::uint32_t TimeOfDaySeed() override { return HundredthsSinceMidnight(); }
  void SetUnseen(bool unseen) override;
  UnseenPlace Place() const override;
  void MoveTo(const UnseenPlace& place) override;
  void SeenAgain(bool atTitle) override;
  void PressTitleKey() override;
  void SetScene(std::string_view name) override { (void)name; }

  void SetFont(const RomFontData& font) { font_ = &font; }
  // Keys pressed at display times, besides any the backend's own keyboard gives.
  void SetKeyScript(std::vector<ScriptedKey> script);
  void PressAt(std::int64_t timeNs, std::uint8_t c, bool extended = false);
  // Every key the demo was given while shown, from the key script and the keyboard alike,
  // at the display time and poll that took it (its times counted as the key script's
  // are), and the way out if it was not the demo's own Escape: a key script that plays the
  // session again exactly.
  const std::vector<ScriptedKey>& Session() const { return polls_.Session(); }
  // Whether the session holds anything the key script did not: a key from the keyboard, or
  // a way out by the window, the page or a signal.
  bool SessionBeyondScript() const { return polls_.BeyondScript(); }
  void AddSink(std::unique_ptr<FrameSink> sink);
  void CloseSinks();
  std::int64_t DisplayTimeNs() { return Now(); }
  // How far the display clock is behind the real one (0 on a virtual clock).
  std::int64_t BehindNs();
  // The last refresh shown, or -1.
  std::int64_t LastRefresh() const { return lastShown_; }
  DisplayMode Mode() const { return mode_; }
  // How often the demo has waited for a retrace: its frames.
  std::uint64_t RetraceWaits() const { return retraceWaits_; }
  KeyQueue& Keys() { return keys_; }

 protected:
  // Whether a real clock holds the display back; else the display clock never waits, and
  // every refresh is shown (headless, the page's fast mode).
  virtual bool Paced() const = 0;
  // The real clock, stopped while the display is held (Pause, a hidden tab).
  virtual std::int64_t RealNs() { return 0; }
  // Waits until the real clock reaches t, taking events meanwhile; returns early once
  // Woken(wakeOnKey).
  virtual void SleepUntil(std::int64_t t, bool wakeOnKey) {
    (void)t;
    (void)wakeOnKey;
  }
  // Passes the events that arrived to Arrive or Leave.
  virtual void PumpEvents() = 0;
  // Puts refresh n on the display (the sinks are fed by the caller).
  virtual void Show(std::int64_t n, const Surface& screen, const Dac& dac) = 0;
  // Refresh n is not shown: the display fell too far behind the real clock to show it.
  virtual void Dropped(std::int64_t n) { (void)n; }
  // Whether a key can still arrive while ReadKey blocks.
  virtual bool KeysCanArrive() { return true; }
  // Called as a clock that never waits moves on (the unseen one, or an unpaced backend's),
  // for a backend that must give its host a turn.
  virtual void WhileUnpaced(bool unseen) { (void)unseen; }
  // How late refresh n is on the real clock, as it is shown.
  std::int64_t LateNs(std::int64_t n);

  // A key from the backend's keyboard: the demo gets it at its next key poll, where it is
  // kept in the session. PageDown and PageUp seek there instead, and wake any wait.
  void Arrive(std::uint8_t code, bool extended = false) { polls_.Arrive(code, extended); }
  // Whether a wait should end early: a key arrived (with wakeOnKey), or a seek.
  bool Woken(bool wakeOnKey) const;
  // Leaves the program at once (the window closed, Escape while held): ExitProgram.
  [[noreturn]] static void Leave();

  // Every public call goes through here: a pending signal leaves the program.
  void Enter(bool isPoll = false);
  bool ScriptedKeysLeft() const { return polls_.Next() != nullptr; }

 private:
  // The display clock, or the unseen one.
  std::int64_t Now() const;
  void Sleep(std::int64_t t, bool wakeOnKey);
  bool CanKeysArrive();
  // PageDown or PageUp: leaves the scene with a SeekRequest. A PageUp within a second of
  // the last one goes a scene further back.
  [[noreturn]] void Seek(bool forward);
  // The backend's events and the scripted keys that are due: a key poll. `cut`: it stops a
  // wait that a key pinned to its moment cut short.
  void Pump(bool cut = false);
  // Gives the demo a key, or seeks, or leaves.
  void Give(const ScriptedKey& key);
  bool Poll();
  // Leaves if the key script's next item is a way out that is due.
  void LeaveIfDue();
  // Runs a public call, keeping in the session a way out that leaves through it.
  template <typename Call>
  auto Recording(Call call) -> decltype(call());
  void ShowRefreshesUpTo(std::int64_t n);
  // Whether a paced display skips refresh n, which it reaches far behind the real clock.
  bool Drops(std::int64_t n);
  // Sets the display clock to t, the real clock's present moment.
  void StartClockAt(std::int64_t t);
  void RunTo(std::int64_t t, bool wakeOnKey);

  const Surface* screen_ = nullptr;
  const Dac* dac_ = nullptr;
  const RomFontData* font_ = &BuiltinFont();
  DisplayMode mode_ = DisplayMode::Text;
  std::int64_t displayNs_ = 0;
  std::int64_t realAtZeroNs_ = 0;  // where the real clock stood at display time 0
  std::int64_t lastShownRealNs_ = 0;
  bool shownOnce_ = false;
  bool unseen_ = false;
  std::int64_t unseenNs_ = 0;
  std::int64_t unseenFromNs_ = 0;  // where the unseen clock began
  std::int64_t seenAtNs_ = 0;      // where the display clock stood as it turned unseen
  std::int64_t seenLastShown_ = -1;
  KeyQueue seenKeys_;             // the keys waiting as it turned unseen, for when it is seen again
  std::int64_t lastBackNs_ = -1;  // the last PageUp, on the display clock
  std::int64_t lastShown_ = -1;
  int falsePolls_ = 0;  // false KeyPressed calls in a row, with no other call between
  std::uint64_t retraceWaits_ = 0;
  KeyQueue keys_;
  std::vector<std::unique_ptr<FrameSink>> sinks_;
  KeyPolls polls_;
  bool cut_ = false;  // the last sleep ended early for a seek
};
