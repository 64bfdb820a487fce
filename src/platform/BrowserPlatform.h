#pragma once
// The page's backend (WebAssembly): every refresh drawn into a canvas on the page's next
// animation frame, refresh n due at n/70 s of the page's clock (performance.now()). The
// demo's waits give the browser its turn, so the page stays responsive and nearly idle
// between refreshes. The display clock is the one every backend has (ClockedPlatform.h):
// a page that keeps up shows what the headless run shows at every refresh. Keys come from the
// page's keyboard events; a hidden tab or the Pause key holds the demo and its clock; Escape
// leaves. web/page.js is the other half.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "machine/FrameSink.h"
#include "platform/ClockedPlatform.h"
#include "platform/PageKeys.h"

class BrowserPlatform : public ClockedPlatform {
 public:
  // Fast: a virtual clock, as the headless backend's, that plays as fast as the demo
  // computes and every refresh; the page draws the picture of the moment now and then.
  explicit BrowserPlatform(bool fast);

  void SetMode(DisplayMode mode) override;
  // The page's title and its live region for screen readers name the scene.
  void SetScene(std::string_view name) override;

 protected:
  bool Paced() const override { return !fast_; }
  std::int64_t RealNs() override;
  void SleepUntil(std::int64_t t, bool wakeOnKey) override;
  void PumpEvents() override;
  void Show(std::int64_t n, const Surface& screen, const Dac& dac) override;
  void Dropped(std::int64_t n) override;
  void WhileUnpaced(bool unseen) override;

 private:
  // The page's clock in milliseconds, stopped while the demo is held.
  double PageMs() const;
  // Lets the browser run until ms have passed or an event arrives; Infinity waits for one.
  void Wait(double ms);
  // Gives the browser its turn if the demo has computed for long without one.
  void YieldNow();
  bool Held() const { return pauseKey_ || hidden_ || testHold_; }
  // Moves the page's events in; keys only when someone is watching.
  void TakeEvents(bool seen);
  void HandleKey(std::string_view key, unsigned modifiers, bool repeat, bool seen);
  // Keeps the demo inside this call while it is held; the clock skips the wait.
  void Hold();
  void Draw(std::int64_t n, const Surface& screen, const Dac& dac);

  bool fast_;
  double startMs_ = 0;  // where the page's clock stood as the demo began
  double lastYieldMs_ = 0;
  double lastDrawMs_ = -1e9;
  bool pauseKey_ = false;
  bool hidden_ = false;
  bool testHold_ = false;
  bool drawnOnce_ = false;
  Surface drawnScreen_;
  Dac drawnDac_;
  std::array<std::uint32_t, kSurfaceBytes> rgba_{};  // what the canvas shows, RGBA in memory order
};

// The address's query string ("?seed=1&from=sphere"), or empty.
std::string PageQuery();
// The options that play a page's session again.
struct PageReplay {
  std::uint32_t Seed = 0;
  std::optional<std::string> Keys, From, To;
  bool Loop = false;
};
// Tells the page the demo has ended, with its exit code; the page shows its end screen,
// which offers the session again.
void PageEnded(int code, const PageReplay& replay);
// The frame log's header for the test hook, in place of the one it began with.
void PageLogHeader(const std::string& header);
// Shows a one-line problem with the address instead of the demo.
void PageError(std::string_view message);
// Shows the fast mode's report, from its JSON (which the test hook reads too).
void PageReport(std::string_view json);
// The picture at most 320 x 240 times scale; 0: as large as the page allows.
void PageScale(int scale);
// The memory the demo's module holds.
long PageMemoryKb();
// Asks the page whether its test hook is there.
bool PageTestHook();

// The frame log's lines, handed to the page's test hook.
class PageLogSink : public FrameSink {
 public:
  explicit PageLogSink(const std::string& header);
  void Refresh(std::uint64_t index, std::int64_t timeNs, const Surface& screen,
               const Dac& dac) override;

 private:
  Surface lastScreen_;
  std::uint64_t lastScreenHash_ = 0;
  bool haveLast_ = false;
};
