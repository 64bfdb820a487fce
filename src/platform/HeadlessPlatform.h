#pragma once
// A display without a window: a virtual clock that moves only when the demo waits, so a
// whole run takes as long as its computing. Keys come from a script.

#include <cstddef>
#include <vector>

#include "platform/ClockedPlatform.h"
#include "platform/KeyScript.h"

class HeadlessPlatform : public ClockedPlatform {
 public:
  explicit HeadlessPlatform(std::vector<ScriptedKey> script = {}) {
    SetKeyScript(std::move(script));
  }

  std::uint32_t TimeOfDaySeed() override;

 protected:
  bool Paced() const override { return false; }
  void PumpEvents() override {}
  void Show(std::int64_t, const Surface&, const Dac&) override {}
  bool KeysCanArrive() override { return ScriptedKeysLeft(); }
};
