#include "platform/KeyScript.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <utility>

#include "core/OneLine.h"

namespace {

struct NamedKey {
  const char* Name;
  bool Extended;
  std::uint8_t Code;
};

constexpr std::array<NamedKey, 21> kNames{{
    {"space", false, 32},    {"enter", false, 13}, {"esc", false, 27}, {"tab", false, 9},
    {"backspace", false, 8}, {"up", true, 72},     {"down", true, 80}, {"left", true, 75},
    {"right", true, 77},     {"f1", true, 59},     {"f2", true, 60},   {"f3", true, 61},
    {"f4", true, 62},        {"f5", true, 63},     {"f6", true, 64},   {"f7", true, 65},
    {"f8", true, 66},        {"f9", true, 67},     {"f10", true, 68},  {"f11", true, 133},
    {"f12", true, 134},
}};

std::optional<std::int64_t> ParseSeconds(const std::string& text) {
  // Plain decimal seconds: digits, optionally one point and more digits.
  if (text.empty() || text.size() > 12) return std::nullopt;
  int points = 0;
  int digits = 0;
  for (char c : text) {
    if (c == '.') {
      ++points;
    } else if (std::isdigit(static_cast<unsigned char>(c))) {
      ++digits;
    } else {
      return std::nullopt;
    }
  }
  if (points > 1 || digits == 0) return std::nullopt;
  const long double ns = std::round(std::strtold(text.c_str(), nullptr) * 1e9L);
  // Twelve digits can be more seconds than a 64-bit count of nanoseconds holds.
  if (ns >= 0x1p63L) return std::nullopt;
  return static_cast<std::int64_t>(ns);
}

std::optional<ScriptedKey> ParseKey(const std::string& text) {
  if (text.size() == 1 && text[0] >= 33 && text[0] <= 126) {
    return ScriptedKey{0, false, static_cast<std::uint8_t>(text[0])};
  }
  std::string lower = text;
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  for (const NamedKey& k : kNames) {
    if (lower == k.Name) return ScriptedKey{0, k.Extended, k.Code};
  }
  return std::nullopt;
}

}  // namespace

KeyScriptResult ParseKeyScript(const std::string& script) {
  KeyScriptResult result;
  std::size_t start = 0;
  while (start <= script.size()) {
    std::size_t end = script.find(',', start);
    if (end == std::string::npos) end = script.size();
    std::string item = script.substr(start, end - start);
    std::size_t colon = item.find(':');
    std::optional<std::int64_t> time;
    std::optional<ScriptedKey> key;
    if (colon != std::string::npos) {
      time = ParseSeconds(item.substr(0, colon));
      key = ParseKey(item.substr(colon + 1));
    }
    if (!time || !key) {
      result.Error = "bad key script item \"" + OneLine(item) +
                     "\": expected SECONDS:KEY, e.g. 2.5:space or 10:esc";
      result.Keys.clear();
      return result;
    }
    key->TimeNs = *time;
    result.Keys.push_back(*key);
    start = end + 1;
  }
  std::stable_sort(result.Keys.begin(), result.Keys.end(),
                   [](const ScriptedKey& a, const ScriptedKey& b) { return a.TimeNs < b.TimeNs; });
  result.Ok = true;
  return result;
}
