#include "platform/KeyScript.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <utility>

#include "core/OneLine.h"
#include "machine/Keys.h"

namespace {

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
  if (const PcKey* key = PcKeyNamed(lower)) return ScriptedKey{0, key->Extended, key->Code};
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

std::vector<ScriptedKey> AutomaticTitleKey() {
  return {ScriptedKey{2'000'000'000, false, ' '}};
}
