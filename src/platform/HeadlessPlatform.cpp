#include "platform/HeadlessPlatform.h"

#include <algorithm>
#include <chrono>

void HeadlessPlatform::PressAt(std::int64_t timeNs, std::uint8_t c, bool extended) {
  ScriptedKey key{timeNs, extended, c};
  auto at = std::upper_bound(
      script_.begin() + static_cast<std::ptrdiff_t>(next_), script_.end(), key,
      [](const ScriptedKey& a, const ScriptedKey& b) { return a.TimeNs < b.TimeNs; });
  script_.insert(at, key);
}

void HeadlessPlatform::SleepUntil(std::int64_t t, bool wakeOnKey) {
  if (wakeOnKey && next_ < script_.size() && script_[next_].TimeNs < t) {
    now_ = std::max(now_, script_[next_].TimeNs);
  } else {
    now_ = std::max(now_, t);
  }
}

void HeadlessPlatform::PumpEvents() {
  while (next_ < script_.size() && script_[next_].TimeNs <= now_) {
    const ScriptedKey& key = script_[next_++];
    if (key.Extended) {
      Keys().PushExtended(key.Code);
    } else {
      Keys().PushChar(key.Code);
    }
  }
}

std::uint32_t HeadlessPlatform::TimeOfDaySeed() {
  auto now = std::chrono::system_clock::now().time_since_epoch();
  return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::microseconds>(now).count());
}
