#include "platform/KeyScript.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <utility>

#include "core/OneLine.h"
#include "machine/Keys.h"

namespace {

constexpr std::int64_t kNsPerSecond = 1'000'000'000;

struct Seconds {
  bool Valid = false;    // plain decimal: digits, optionally one point and more digits
  bool TooLate = false;  // past kLastKeySeconds
  std::int64_t Ns = 0;
};

// Exact decimal to whole nanoseconds, halves away from zero, in integers only: a floating
// parse rounds differently from one processor to the next.
Seconds ParseSeconds(const std::string& text) {
  Seconds s;
  const std::size_t point = text.find('.');
  const std::string whole = text.substr(0, point);
  const std::string fraction = point == std::string::npos ? "" : text.substr(point + 1);
  const auto digits = [](const std::string& t) {
    return std::all_of(t.begin(), t.end(), [](unsigned char c) { return std::isdigit(c); });
  };
  if (whole.empty() && fraction.empty()) return s;
  if (!digits(whole) || !digits(fraction)) return s;
  s.Valid = true;
  std::int64_t seconds = 0;
  for (const char c : whole) {
    seconds = seconds * 10 + (c - '0');
    if (seconds > kLastKeySeconds) {
      s.TooLate = true;
      return s;
    }
  }
  std::int64_t ns = 0;
  for (std::size_t i = 0; i < 9; ++i) ns = ns * 10 + (i < fraction.size() ? fraction[i] - '0' : 0);
  if (fraction.size() > 9 && fraction[9] >= '5') ++ns;
  s.Ns = seconds * kNsPerSecond + ns;
  s.TooLate = s.Ns > kLastKeySeconds * kNsPerSecond;
  return s;
}

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

std::optional<ScriptedKey> ParseKey(const std::string& text) {
  if (text.size() == 1 && text[0] >= 33 && text[0] <= 126) {
    return ScriptedKey{0, false, static_cast<std::uint8_t>(text[0])};
  }
  if (const PcKey* key = PcKeyNamed(Lower(text))) return ScriptedKey{0, key->Extended, key->Code};
  return std::nullopt;
}

// Built by appending: "\"" + text trips a false -Wrestrict in g++ 12.
std::string Quoted(const std::string& text) {
  std::string quoted(1, '"');
  quoted += OneLine(text);
  quoted += '"';
  return quoted;
}

std::string KeyNames() {
  std::string names;
  for (const PcKey& key : kPcKeys) names += (names.empty() ? "" : ", ") + std::string(key.Name);
  return names;
}

// Why the item is wrong and what would be right, or nothing if it is good.
std::string ParseItem(const std::string& item, ScriptedKey& key) {
  const std::size_t colon = item.find(':');
  if (colon == std::string::npos) return "expected SECONDS:KEY, e.g. 2.5:space or 10:esc";
  const std::string time = item.substr(0, colon);
  const std::string name = item.substr(colon + 1);
  const Seconds seconds = ParseSeconds(time);
  if (!seconds.Valid) {
    return Quoted(time) + " is not a time in seconds; expected digits, e.g. 2 or 2.5";
  }
  if (seconds.TooLate) {
    return "the time is past " + std::to_string(kLastKeySeconds) +
           " s, the latest a key can be given (the whole demo plays in under three minutes)";
  }
  const std::optional<ScriptedKey> parsed = ParseKey(name);
  if (!parsed) {
    return "no key named " + Quoted(name) + "; a key is one character or one of: " + KeyNames();
  }
  key = *parsed;
  key.TimeNs = seconds.Ns;
  return {};
}

}  // namespace

KeyScriptResult ParseKeyScript(const std::string& script) {
  KeyScriptResult result;
  if (Lower(script) == "none") {
    result.Ok = true;
    return result;
  }
  std::size_t start = 0;
  while (start <= script.size()) {
    std::size_t end = script.find(',', start);
    if (end == std::string::npos) end = script.size();
    const std::string item = script.substr(start, end - start);
    ScriptedKey key;
    const std::string why = ParseItem(item, key);
    if (!why.empty()) {
      result.Error = "bad key script item " + Quoted(item) + ": " + why;
      result.Keys.clear();
      return result;
    }
    result.Keys.push_back(key);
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
