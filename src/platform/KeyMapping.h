#pragma once
// PC keyboard characters from SDL key events. Printable characters come from text input, so
// that shift and the keyboard layout apply; every other key comes from its key press.

#include <SDL.h>

#include <cstdint>
#include <string>
#include <string_view>

// The window keeps the fullscreen toggle, Pause, the screenshot key and the seeking keys
// (PageDown, PageUp) from the demo.
enum class KeyAction {
  None,
  Char,
  Extended,
  ToggleFullscreen,
  Pause,
  Screenshot,
  SeekForward,
  SeekBack
};

struct MappedKey {
  KeyAction Action = KeyAction::None;
  std::uint8_t Code = 0;  // the character, or the scan code of an extended key

  bool operator==(const MappedKey&) const = default;
};

// What a key press (or its auto-repeat) gives. Printable keys give nothing here: their text
// input event delivers them.
MappedKey MapKeyDown(SDL_Keycode key, std::uint16_t mod, bool repeat);
// The PC scan code of an arrow, function or editing key, or 0.
std::uint8_t ExtendedScanCode(SDL_Keycode key);
// The printable ASCII characters of a text input event; anything else is dropped.
std::string TextInputKeys(std::string_view text);
