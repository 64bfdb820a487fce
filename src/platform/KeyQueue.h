#pragma once
// The keyboard buffer: 16 characters, like the PC's; keys that do not fit are dropped,
// except Escape, which a flood of keys must not swallow.

#include <cstdint>
#include <deque>

class KeyQueue {
 public:
  static constexpr std::size_t kCapacity = 16;

  // A printable or control key: one character.
  void PushChar(std::uint8_t c);
  // An arrow, function or other extended key: 0, then its PC scan code, never split.
  void PushExtended(std::uint8_t scanCode);
  bool Empty() const { return chars_.empty(); }
  std::size_t Size() const { return chars_.size(); }
  std::uint8_t Pop();
  void Clear() { chars_.clear(); }

 private:
  std::deque<std::uint8_t> chars_;
};
