/*
 * These tests pin how SDL key events become input for the demo. MapKeyDown turns a key press, its
 * modifiers and a repeat flag into an action with a code, while TextInputKeys filters typed text
 * down to the characters worth queueing. The two paths must not overlap: a printable key gives
 * nothing as a press because it arrives again as text, and would otherwise be typed twice. The
 * last test passes filtered text through a KeyQueue to check where it stops accepting.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/KeyMapping.h"
#include "platform/KeyQueue.h"

namespace {

// Char and Ext build expected results that differ only in action, so the same number can stand for
// a character in one row and a scan code in another.
constexpr MappedKey Char(std::uint8_t c) {
  return {KeyAction::Char, c};
}
constexpr MappedKey Ext(std::uint8_t scanCode) {
  return {KeyAction::Extended, scanCode};
}
// The value-initialised MappedKey is the expected result for a press that must be ignored. Results
// are compared as whole values, so the constants below fix their code at 0 as well.
constexpr MappedKey kNothing{};
constexpr MappedKey kToggle{KeyAction::ToggleFullscreen, 0};
constexpr MappedKey kPause{KeyAction::Pause, 0};
constexpr MappedKey kScreenshot{KeyAction::Screenshot, 0};
constexpr MappedKey kSeekForward{KeyAction::SeekForward, 0};
constexpr MappedKey kSeekBack{KeyAction::SeekBack, 0};

// Empties the caller's queue, so check its size before calling this. The oldest key comes first,
// which makes back() the last key the queue accepted.
std::vector<std::uint8_t> Drain(KeyQueue& keys) {
  std::vector<std::uint8_t> out;
  while (!keys.Empty()) out.push_back(keys.Pop());
  return out;
}

TEST(KeyMapping, KeyPressesGiveControlCharactersOrPcScanCodes) {
  struct Case {
    SDL_Keycode Key;
    std::uint16_t Mod;
    MappedKey Want;
  };
  // Neighbouring rows show which modifiers count: Shift leaves Tab at 9, while Alt turns Return
  // from 13 into kToggle.
  const Case cases[] = {
      {SDLK_RETURN, KMOD_NONE, Char(13)},
      {SDLK_KP_ENTER, KMOD_NONE, Char(13)},
      {SDLK_ESCAPE, KMOD_NONE, Char(27)},
      {SDLK_BACKSPACE, KMOD_NONE, Char(8)},
      {SDLK_TAB, KMOD_NONE, Char(9)},
      {SDLK_TAB, KMOD_LSHIFT, Char(9)},
      {SDLK_UP, KMOD_NONE, Ext(72)},
      {SDLK_DOWN, KMOD_NONE, Ext(80)},
      {SDLK_LEFT, KMOD_NONE, Ext(75)},
      {SDLK_RIGHT, KMOD_LSHIFT, Ext(77)},
      {SDLK_HOME, KMOD_NONE, Ext(71)},
      {SDLK_END, KMOD_NONE, Ext(79)},
      {SDLK_INSERT, KMOD_NONE, Ext(82)},
      {SDLK_DELETE, KMOD_NONE, Ext(83)},
      {SDLK_F1, KMOD_NONE, Ext(59)},
      {SDLK_F2, KMOD_NONE, Ext(60)},
      {SDLK_F9, KMOD_NONE, Ext(67)},
      {SDLK_F10, KMOD_NONE, Ext(68)},
      // The keypad navigates with Num Lock off and types digits (as text) with it on.
      {SDLK_KP_8, KMOD_NONE, Ext(72)},
      {SDLK_KP_7, KMOD_NONE, Ext(71)},
      {SDLK_KP_1, KMOD_NONE, Ext(79)},
      {SDLK_KP_3, KMOD_NONE, kSeekForward},  // PageDown
      {SDLK_KP_9, KMOD_NONE, kSeekBack},     // PageUp
      {SDLK_KP_0, KMOD_NONE, Ext(82)},
      {SDLK_KP_PERIOD, KMOD_NONE, Ext(83)},
      {SDLK_KP_5, KMOD_NONE, kNothing},
      {SDLK_KP_8, KMOD_NUM, kNothing},
      {SDLK_KP_PERIOD, KMOD_NUM, kNothing},
      // Printable keys arrive as text input, so their presses give nothing.
      {SDLK_a, KMOD_NONE, kNothing},
      {SDLK_a, KMOD_LSHIFT, kNothing},
      {SDLK_SPACE, KMOD_NONE, kNothing},
      {SDLK_1, KMOD_NONE, kNothing},
      // Modifiers alone, and keys the PC keyboard buffer never sees.
      {SDLK_LSHIFT, KMOD_LSHIFT, kNothing},
      {SDLK_RCTRL, KMOD_RCTRL, kNothing},
      {SDLK_LALT, KMOD_LALT, kNothing},
      {SDLK_LGUI, KMOD_LGUI, kNothing},
      {SDLK_CAPSLOCK, KMOD_NONE, kNothing},
      {SDLK_NUMLOCKCLEAR, KMOD_NONE, kNothing},
      {SDLK_PRINTSCREEN, KMOD_NONE, kNothing},
      {SDLK_F13, KMOD_NONE, kNothing},
      // The fullscreen toggles, Pause and the screenshot key are for the window, not the demo.
      {SDLK_F11, KMOD_NONE, kToggle},
      {SDLK_RETURN, KMOD_LALT, kToggle},
      {SDLK_KP_ENTER, KMOD_RALT, kToggle},
      {SDLK_PAUSE, KMOD_NONE, kPause},
      {SDLK_PAUSE, KMOD_LCTRL, kPause},
      {SDLK_F12, KMOD_NONE, kScreenshot},
      {SDLK_F12, KMOD_LSHIFT, kScreenshot},
      {SDLK_PAGEDOWN, KMOD_NONE, kSeekForward},
      {SDLK_PAGEUP, KMOD_NONE, kSeekBack},
      {SDLK_PAGEUP, KMOD_LSHIFT, kSeekBack},
  };
  for (const Case& c : cases) {
    // The false marks a first press rather than a repeat. The key name and modifiers go into the
    // message because all the rows share this one check.
    EXPECT_EQ(MapKeyDown(c.Key, c.Mod, false), c.Want) << SDL_GetKeyName(c.Key) << " mod " << c.Mod;
  }
}

// A held key keeps sending presses. Down and Escape must go on giving 80 and 27, but a repeated
// F11 would flip the window back and forth for as long as it is held.
TEST(KeyMapping, RepeatsArePressesButDoNotToggleAgain) {
  EXPECT_EQ(MapKeyDown(SDLK_DOWN, KMOD_NONE, true), Ext(80));
  EXPECT_EQ(MapKeyDown(SDLK_ESCAPE, KMOD_NONE, true), Char(27));
  EXPECT_EQ(MapKeyDown(SDLK_F11, KMOD_NONE, true), kNothing);
  EXPECT_EQ(MapKeyDown(SDLK_RETURN, KMOD_LALT, true), kNothing);
  EXPECT_EQ(MapKeyDown(SDLK_PAUSE, KMOD_NONE, true), kNothing);
  EXPECT_EQ(MapKeyDown(SDLK_F12, KMOD_NONE, true), kNothing);
  EXPECT_EQ(MapKeyDown(SDLK_PAGEDOWN, KMOD_NONE, true), kNothing);  // one seek a press
  EXPECT_EQ(MapKeyDown(SDLK_PAGEUP, KMOD_NONE, true), kNothing);
}

TEST(KeyMapping, F11AndF12WouldBeScanCodes133And134) {
  // Only the window's use keeps them from the demo; their codes are still the PC's.
  EXPECT_EQ(ExtendedScanCode(SDLK_F11), 133);
  EXPECT_EQ(ExtendedScanCode(SDLK_F12), 134);
  // Zero means the key has no extended scan code.
  EXPECT_EQ(ExtendedScanCode(SDLK_a), 0);
}

TEST(KeyMapping, TextInputKeepsOnlyPrintableAscii) {
  EXPECT_EQ(TextInputKeys("aZ ~"), "aZ ~");
  // The two bytes before the exclamation mark are one UTF-8 character, and neither may leak
  // through as a key of its own.
  EXPECT_EQ(TextInputKeys("\xC3\xA9!"), "!");  // é is dropped whole, the ! after it stays
  // These sit just outside the kept range: 0x7F follows the tilde, 0x7E, and the tab lies below
  // the space, 0x20.
  EXPECT_EQ(TextInputKeys("\x7F\t"), "");
}

TEST(KeyMapping, TextInputStopsAtTheBufferBound) {
  KeyQueue keys;
  // Nineteen characters are offered and the queue keeps the first sixteen, so the last one kept is
  // 'f' and XYZ is dropped.
  for (const char c : TextInputKeys("0123456789abcdefXYZ")) keys.PushChar(c);
  EXPECT_EQ(keys.Size(), KeyQueue::kCapacity);
  EXPECT_EQ(Drain(keys).back(), 'f');
}

}  // namespace
