#pragma once
// PC keyboard characters from a web page's key events, by the DOM's names for the keys
// (KeyboardEvent.key): the character itself for a printable key, with shift and the
// keyboard layout applied, or a name such as "ArrowUp" or "F1".

#include <cstdint>
#include <string_view>

// The page keeps full screen, Pause and the seeking keys (PageDown, PageUp) from the demo,
// as the window does; F12 stays the browser's, and Tab, which moves the focus among the
// page's controls.
enum class PageKeyAction { None, Char, Extended, ToggleFullscreen, Pause, SeekForward, SeekBack };

struct PageKey {
  PageKeyAction Action = PageKeyAction::None;
  std::uint8_t Code = 0;  // the character, or the scan code of an extended key

  bool operator==(const PageKey&) const = default;
};

// Modifier bits of a key event, as the page passes them.
constexpr unsigned kPageAlt = 1;
constexpr unsigned kPageCtrl = 2;
constexpr unsigned kPageMeta = 4;

// What a key press (or its auto-repeat) gives. Keys held with Ctrl or Meta are the
// browser's shortcuts and give nothing; Alt+Enter toggles full screen, as in the window.
PageKey MapPageKey(std::string_view key, unsigned modifiers, bool repeat);
