#include "platform/KeyMapping.h"

#include "machine/Keys.h"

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

// The keys that reach the demo as a scan code, by their names in the PC key table.
struct NamedSdlKey {
  SDL_Keycode Key;
  std::string_view Name;
};
constexpr NamedSdlKey kExtendedKeys[] = {
    {SDLK_UP, "up"},         {SDLK_DOWN, "down"},
    {SDLK_LEFT, "left"},     {SDLK_RIGHT, "right"},
    {SDLK_HOME, "home"},     {SDLK_END, "end"},
    {SDLK_PAGEUP, "pageup"}, {SDLK_PAGEDOWN, "pagedown"},
    {SDLK_INSERT, "insert"}, {SDLK_DELETE, "delete"},
    {SDLK_F1, "f1"},         {SDLK_F2, "f2"},
    {SDLK_F3, "f3"},         {SDLK_F4, "f4"},
    {SDLK_F5, "f5"},         {SDLK_F6, "f6"},
    {SDLK_F7, "f7"},         {SDLK_F8, "f8"},
    {SDLK_F9, "f9"},         {SDLK_F10, "f10"},
    {SDLK_F11, "f11"},       {SDLK_F12, "f12"},
};

// A window key held down acts once: no flicker, no pile of pictures.
MappedKey WindowKey(KeyAction action, bool repeat) {
  return {repeat ? KeyAction::None : action, 0};
}

}  // namespace

std::uint8_t ExtendedScanCode(SDL_Keycode key) {
  for (const NamedSdlKey& k : kExtendedKeys) {
    if (k.Key == key) return PcKeyNamed(k.Name)->Code;
  }
  return 0;
}

MappedKey MapKeyDown(SDL_Keycode key, std::uint16_t mod, bool repeat) {
  if (key == SDLK_F11 || (IsEnter(key) && (mod & KMOD_ALT) != 0)) {
    return WindowKey(KeyAction::ToggleFullscreen, repeat);
  }
  if (key == SDLK_PAUSE) return WindowKey(KeyAction::Pause, repeat);
  if (key == SDLK_F12) return WindowKey(KeyAction::Screenshot, repeat);
  if (IsEnter(key)) return {KeyAction::Char, PcKeyNamed("enter")->Code};
  if (key == SDLK_ESCAPE) return {KeyAction::Char, kEscapeKey};
  if (key == SDLK_BACKSPACE) return {KeyAction::Char, PcKeyNamed("backspace")->Code};
  if (key == SDLK_TAB) return {KeyAction::Char, PcKeyNamed("tab")->Code};
  if (TypesText(key)) {
    if ((mod & KMOD_NUM) != 0) return {};
    key = KeypadNavigation(key);
  }
  if (key == SDLK_PAGEDOWN) return WindowKey(KeyAction::SeekForward, repeat);
  if (key == SDLK_PAGEUP) return WindowKey(KeyAction::SeekBack, repeat);
  if (std::uint8_t scanCode = ExtendedScanCode(key); scanCode != 0) {
    return {KeyAction::Extended, scanCode};
  }
  return {};
}

std::string TextInputKeys(std::string_view text) {
  // Bytes of a multi-byte UTF-8 character are all 128 or above, so they fall away whole.
  std::string keys;
  for (char c : text) {
    auto byte = static_cast<unsigned char>(c);
    if (byte >= 32 && byte <= 126) keys += c;
  }
  return keys;
}
