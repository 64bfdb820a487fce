#include "platform/KeyQueue.h"

#include "machine/Keys.h"

void KeyQueue::PushChar(std::uint8_t c) {
  if (chars_.size() < kCapacity) {
    chars_.push_back(c);
  } else if (c == kEscapeKey && chars_.back() != kEscapeKey) {
    // A full buffer drops keys, but never the way out: Escape takes the newest place.
    chars_.back() = kEscapeKey;
  }
}

void KeyQueue::PushExtended(std::uint8_t scanCode) {
  if (chars_.size() + 2 > kCapacity) return;
  chars_.push_back(0);
  chars_.push_back(scanCode);
}

std::uint8_t KeyQueue::Pop() {
  std::uint8_t c = chars_.front();
  chars_.pop_front();
  return c;
}
