#include "platform/PageKeys.h"

#include "machine/Keys.h"

namespace {

// The keys that reach the demo by name, the DOM's name beside the PC key table's.
struct NamedPageKey {
  std::string_view Dom;
  std::string_view Pc;
};
constexpr NamedPageKey kNamedKeys[] = {
    {"Enter", "enter"},
    {"Escape", "esc"},
    {"Backspace", "backspace"},
    {"ArrowUp", "up"},
    {"ArrowDown", "down"},
    {"ArrowLeft", "left"},
    {"ArrowRight", "right"},
    {"Home", "home"},
    {"End", "end"},
    {"Insert", "insert"},
    {"Delete", "delete"},
    {"F1", "f1"},
    {"F2", "f2"},
    {"F3", "f3"},
    {"F4", "f4"},
    {"F5", "f5"},
    {"F6", "f6"},
    {"F7", "f7"},
    {"F8", "f8"},
    {"F9", "f9"},
    {"F10", "f10"},
};

// A page key held down acts once.
PageKey PageOnly(PageKeyAction action, bool repeat) {
  return {repeat ? PageKeyAction::None : action, 0};
}

}  // namespace

PageKey MapPageKey(std::string_view key, unsigned modifiers, bool repeat) {
  if (key == "F11" || (key == "Enter" && (modifiers & kPageAlt) != 0)) {
    return PageOnly(PageKeyAction::ToggleFullscreen, repeat);
  }
  if ((modifiers & (kPageCtrl | kPageMeta)) != 0) return {};
  if (key == "Pause") return PageOnly(PageKeyAction::Pause, repeat);
  if (key == "PageDown") return PageOnly(PageKeyAction::SeekForward, repeat);
  if (key == "PageUp") return PageOnly(PageKeyAction::SeekBack, repeat);
  // One character of printable ASCII; other characters (accented letters, symbols of other
  // scripts) have no place among the PC's and are dropped, as in the window.
  if (key.size() == 1 && key[0] >= 32 && key[0] <= 126) {
    return {PageKeyAction::Char, static_cast<std::uint8_t>(key[0])};
  }
  for (const NamedPageKey& named : kNamedKeys) {
    if (named.Dom != key) continue;
    const PcKey* pc = PcKeyNamed(named.Pc);
    return {pc->Extended ? PageKeyAction::Extended : PageKeyAction::Char, pc->Code};
  }
  return {};
}
