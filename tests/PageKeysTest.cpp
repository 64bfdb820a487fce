#include <gtest/gtest.h>

#include <string_view>

#include "platform/PageKeys.h"

namespace {

constexpr PageKey Char(std::uint8_t c) {
  return {PageKeyAction::Char, c};
}
constexpr PageKey Ext(std::uint8_t scanCode) {
  return {PageKeyAction::Extended, scanCode};
}
constexpr PageKey kNothing{};
constexpr PageKey kToggle{PageKeyAction::ToggleFullscreen, 0};
constexpr PageKey kPause{PageKeyAction::Pause, 0};
constexpr PageKey kForward{PageKeyAction::SeekForward, 0};
constexpr PageKey kBack{PageKeyAction::SeekBack, 0};

TEST(PageKeys, DomKeysGiveThePcCharactersOfTheWindow) {
  struct Case {
    std::string_view Key;
    unsigned Modifiers;
    bool Repeat;
    PageKey Want;
  };
  const Case cases[] = {
      {" ", 0, false, Char(32)},
      {"a", 0, false, Char('a')},
      {"A", 0, false, Char('A')},  // shift is already in the character
      {"~", 0, false, Char('~')},
      {"7", 0, false, Char('7')},  // a keypad digit with Num Lock on
      {"a", 0, true, Char('a')},   // auto-repeat types again, as text input does
      {"@", kPageAlt, false, Char('@')},
      {"Enter", 0, false, Char(13)},
      {"Escape", 0, false, Char(27)},
      {"Escape", 0, true, Char(27)},
      {"Backspace", 0, false, Char(8)},
      {"ArrowUp", 0, false, Ext(72)},
      {"ArrowDown", 0, false, Ext(80)},
      {"ArrowLeft", 0, false, Ext(75)},
      {"ArrowRight", 0, false, Ext(77)},
      {"Home", 0, false, Ext(71)},  // also the keypad's 7 with Num Lock off
      {"End", 0, false, Ext(79)},
      {"Insert", 0, false, Ext(82)},
      {"Delete", 0, false, Ext(83)},
      {"F1", 0, false, Ext(59)},
      {"F10", 0, false, Ext(68)},
      // The page's own keys; held down they act once.
      {"F11", 0, false, kToggle},
      {"F11", 0, true, kNothing},
      {"Enter", kPageAlt, false, kToggle},
      {"Pause", 0, false, kPause},
      {"Pause", 0, true, kNothing},
      {"PageDown", 0, false, kForward},  // also the keypad's 3 with Num Lock off
      {"PageDown", 0, true, kNothing},
      {"PageUp", 0, false, kBack},
      {"PageUp", kPageAlt, false, kBack},
      // The browser's: developer tools, shortcuts, and Tab (with Shift too), which moves the
      // focus among the page's controls.
      {"F12", 0, false, kNothing},
      {"Tab", 0, false, kNothing},
      {"r", kPageCtrl, false, kNothing},
      {"c", kPageMeta, false, kNothing},
      {"Escape", kPageCtrl, false, kNothing},
      // Nothing the PC keyboard has.
      {"Shift", 0, false, kNothing},
      {"Control", 0, false, kNothing},
      {"Dead", 0, false, kNothing},
      {"Clear", 0, false, kNothing},  // the keypad's 5 with Num Lock off
      {"Unidentified", 0, false, kNothing},
      {"\xc3\xa9", 0, false, kNothing},  // é, two bytes of UTF-8
      {"\x7f", 0, false, kNothing},
      {"", 0, false, kNothing},
      {"arrowup", 0, false, kNothing},  // the DOM's names are exact
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MapPageKey(c.Key, c.Modifiers, c.Repeat), c.Want)
        << '"' << c.Key << "\" modifiers " << c.Modifiers << " repeat " << c.Repeat;
  }
}

}  // namespace
