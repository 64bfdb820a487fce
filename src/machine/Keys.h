#pragma once
// The keyboard as the demo reads it: characters, and for the other keys a 0 followed by
// the PC scan code. One table of the keys with names serves every way keys come in (a
// window, a page, a key script).

#include <array>
#include <cstdint>
#include <string_view>

// The character that ends the program wherever a key is taken.
constexpr std::uint8_t kEscapeKey = 27;

struct PcKey {
  std::string_view Name;
  bool Extended;      // then Code is the scan code, delivered after a 0
  std::uint8_t Code;  // else the character
};

// "comma" names the one printable character that a key script cannot give as itself.
inline constexpr std::array<PcKey, 28> kPcKeys{{
    {"space", false, 32},    {"enter", false, 13}, {"esc", false, kEscapeKey}, {"tab", false, 9},
    {"backspace", false, 8}, {"up", true, 72},     {"down", true, 80},         {"left", true, 75},
    {"right", true, 77},     {"home", true, 71},   {"end", true, 79},          {"pageup", true, 73},
    {"pagedown", true, 81},  {"insert", true, 82}, {"delete", true, 83},       {"f1", true, 59},
    {"f2", true, 60},        {"f3", true, 61},     {"f4", true, 62},           {"f5", true, 63},
    {"f6", true, 64},        {"f7", true, 65},     {"f8", true, 66},           {"f9", true, 67},
    {"f10", true, 68},       {"f11", true, 133},   {"f12", true, 134},         {"comma", false, 44},
}};

// The key of that name (lower case), or null.
constexpr const PcKey* PcKeyNamed(std::string_view name) {
  for (const PcKey& key : kPcKeys) {
    if (key.Name == name) return &key;
  }
  return nullptr;
}
