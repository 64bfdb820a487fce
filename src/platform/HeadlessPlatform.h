#pragma once
// A display without a window: a virtual clock that moves only when the demo waits, so a
// whole run takes as long as its computing. Keys come from a script.

#include <cstddef>
#include <vector>

#include "platform/ClockedPlatform.h"
#include "platform/KeyScript.h"

class HeadlessPlatform : public ClockedPlatform {
 public:
  explicit HeadlessPlatform(std::vector<ScriptedKey> script = {}) : script_(std::move(script)) {}

  std::uint32_t TimeOfDaySeed() override;
  // Scenes under test can press keys directly.
  void PressAt(std::int64_t timeNs, std::uint8_t c, bool extended = false);

 protected:
  std::int64_t NowNs() override { return now_; }
  void SleepUntil(std::int64_t t, bool wakeOnKey) override;
  void PumpEvents() override;
  void Show(std::int64_t, const Surface&, const Dac&) override {}
  bool KeysCanArrive() override { return next_ < script_.size(); }
  bool ShowsEveryRefresh() const override { return true; }

 private:
  std::vector<ScriptedKey> script_;
  std::size_t next_ = 0;
  std::int64_t now_ = 0;
};
