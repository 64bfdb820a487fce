#include "platform/KeyMapping.h"

namespace {

bool IsEnter(SDL_Keycode key) {
  return key == SDLK_RETURN || key == SDLK_KP_ENTER || key == SDLK_RETURN2;
}

// With Num Lock off the keypad digits are the navigation keys printed on them; with it on
// they type digits, which arrive as text input.
SDL_Keycode KeypadNavigation(SDL_Keycode key) {
  switch (key) {
    case SDLK_KP_7:
      return SDLK_HOME;
    case SDLK_KP_8:
      return SDLK_UP;
    case SDLK_KP_9:
      return SDLK_PAGEUP;
    case SDLK_KP_4:
      return SDLK_LEFT;
    case SDLK_KP_6:
      return SDLK_RIGHT;
    case SDLK_KP_1:
      return SDLK_END;
    case SDLK_KP_2:
      return SDLK_DOWN;
    case SDLK_KP_3:
      return SDLK_PAGEDOWN;
    case SDLK_KP_0:
      return SDLK_INSERT;
    case SDLK_KP_PERIOD:
      return SDLK_DELETE;
    default:
      return SDLK_UNKNOWN;
  }
}

bool TypesText(SDL_Keycode key) {
  return key == SDLK_KP_5 || KeypadNavigation(key) != SDLK_UNKNOWN;
}

// A window key held down acts once: no flicker, no pile of pictures.
MappedKey WindowKey(KeyAction action, bool repeat) {
  return {repeat ? KeyAction::None : action, 0};
}

}  // namespace

std::uint8_t ExtendedScanCode(SDL_Keycode key) {
  switch (key) {
    case SDLK_UP:
      return 72;
    case SDLK_DOWN:
      return 80;
    case SDLK_LEFT:
      return 75;
    case SDLK_RIGHT:
      return 77;
    case SDLK_HOME:
      return 71;
    case SDLK_END:
      return 79;
    case SDLK_PAGEUP:
      return 73;
    case SDLK_PAGEDOWN:
      return 81;
    case SDLK_INSERT:
      return 82;
    case SDLK_DELETE:
      return 83;
    case SDLK_F11:
      return 133;
    case SDLK_F12:
      return 134;
    default:
      if (key >= SDLK_F1 && key <= SDLK_F10) return static_cast<std::uint8_t>(59 + (key - SDLK_F1));
      return 0;
  }
}

MappedKey MapKeyDown(SDL_Keycode key, std::uint16_t mod, bool repeat) {
  if (key == SDLK_F11 || (IsEnter(key) && (mod & KMOD_ALT) != 0)) {
    return WindowKey(KeyAction::ToggleFullscreen, repeat);
  }
  if (key == SDLK_PAUSE) return WindowKey(KeyAction::Pause, repeat);
  if (key == SDLK_F12) return WindowKey(KeyAction::Screenshot, repeat);
  if (IsEnter(key)) return {KeyAction::Char, 13};
  if (key == SDLK_ESCAPE) return {KeyAction::Char, 27};
  if (key == SDLK_BACKSPACE) return {KeyAction::Char, 8};
  if (key == SDLK_TAB) return {KeyAction::Char, 9};
  if (TypesText(key)) {
    if ((mod & KMOD_NUM) != 0) return {};
    key = KeypadNavigation(key);
  }
  if (std::uint8_t scanCode = ExtendedScanCode(key); scanCode != 0) {
    return {KeyAction::Extended, scanCode};
  }
  return {};
}

void PushTextInput(std::string_view text, KeyQueue& keys) {
  // Bytes of a multi-byte UTF-8 character are all 128 or above, so they fall away whole.
  for (char c : text) {
    auto byte = static_cast<unsigned char>(c);
    if (byte >= 32 && byte <= 126) keys.PushChar(byte);
  }
}
