/*
 * Turns the text form of scripted key presses into a list of ScriptedKey and back. ParseKeyScript
 * cuts the text at commas and gives each item to ParseItem, which has the time, the poll and the
 * key read separately. Faults travel up as text, an empty string meaning a good item, and the
 * first bad item ends the parse. KeyScriptItem and KeyScriptText go the other way through the same
 * key table and the same "close" word. No state is kept between calls.
 */
#include "platform/KeyScript.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <string_view>
#include <utility>

#include "core/OneLine.h"
#include "machine/Keys.h"

namespace {

constexpr std::int64_t kNsPerSecond = 1'000'000'000;

// TooLate and Ns mean something only when Valid is set, and Ns may still be 0 when TooLate is.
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
  // One side of the point may be empty, so ".5" and "2." are times, but "." alone is not. A second
  // point lands in the fraction and fails the digit test.
  if (whole.empty() && fraction.empty()) return s;
  if (!digits(whole) || !digits(fraction)) return s;
  s.Valid = true;
  std::int64_t seconds = 0;
  for (const char c : whole) {
    seconds = seconds * 10 + (c - '0');
    // Stopping here, not after the loop, keeps a long run of digits from overflowing the integer.
    if (seconds > kLastKeySeconds) {
      s.TooLate = true;
      return s;
    }
  }
  std::int64_t ns = 0;
  // Missing digits count as zeros: "5" gives 500,000,000 ns.
  for (std::size_t i = 0; i < 9; ++i) ns = ns * 10 + (i < fraction.size() ? fraction[i] - '0' : 0);
  // The tenth digit alone decides the rounding. A carry needs no special case: 0.9999999995 makes
  // ns 1,000,000,000, which the sum below turns into one whole second.
  if (fraction.size() > 9 && fraction[9] >= '5') ++ns;
  s.Ns = seconds * kNsPerSecond + ns;
  // Checked again after the fraction: 3600 itself is allowed, 3600.5 is not.
  s.TooLate = s.Ns > kLastKeySeconds * kNsPerSecond;
  return s;
}

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

constexpr std::string_view kClose = "close";

std::optional<ScriptedKey> ParseKey(const std::string& text) {
  // Tested before lowercasing, so "A" and "a" stay different keys, while names match in any case.
  // The range starts at 33, which leaves the space to its name.
  if (text.size() == 1 && text[0] >= 33 && text[0] <= 126) {
    return ScriptedKey{0, false, static_cast<std::uint8_t>(text[0])};
  }
  const std::string name = Lower(text);
  if (const PcKey* key = PcKeyNamed(name)) return ScriptedKey{0, key->Extended, key->Code};
  if (name == kClose) return ScriptedKey{.Close = true};
  return std::nullopt;
}

// The poll after "+": a whole number of at most six digits, or -1.
int ParsePoll(const std::string& text) {
  // Six digits reach at most 999,999, so the sum below fits an int.
  if (text.empty() || text.size() > 6) return -1;
  int poll = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return -1;
    poll = poll * 10 + (c - '0');
  }
  return poll;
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
  return names + ", or " + std::string(kClose) + " to leave at once";
}

// Why the item is wrong and what would be right, or nothing if it is good.
std::string ParseItem(const std::string& item, ScriptedKey& key) {
  // The first colon splits the item, so "2::" gives the colon key. A plus is sought only before
  // it, so "2:+" gives the plus key.
  const std::size_t colon = item.find(':');
  if (colon == std::string::npos) return "expected SECONDS:KEY, e.g. 2.5:space or 10:esc";
  const std::string when = item.substr(0, colon);
  const std::string name = item.substr(colon + 1);
  const std::size_t plus = when.find('+');
  const std::string time = when.substr(0, plus);
  const Seconds seconds = ParseSeconds(time);
  if (!seconds.Valid) {
    return Quoted(time) + " is not a time in seconds; expected digits, e.g. 2 or 2.5";
  }
  int poll = -1;
  if (plus != std::string::npos) {
    poll = ParsePoll(when.substr(plus + 1));
    if (poll < 0) {
      return Quoted(when) +
             ": after + comes the number of key polls before it at that time, at most six "
             "digits, e.g. 2.5+1";
    }
  }
  // Reported only after the poll has been read, so a malformed "+N" is named first.
  if (seconds.TooLate) {
    return "the time is past " + std::to_string(kLastKeySeconds) +
           " s, the latest a key can be given (the whole demo plays in under three minutes)";
  }
  const std::optional<ScriptedKey> parsed = ParseKey(name);
  if (!parsed) {
    return "no key named " + Quoted(name) + "; a key is one character or one of: " + KeyNames();
  }
  // This assignment replaces the whole key, so time and poll must be set after it. On an error the
  // caller's key is left untouched.
  key = *parsed;
  key.TimeNs = seconds.Ns;
  key.Poll = poll;
  return {};
}

}  // namespace

KeyScriptResult ParseKeyScript(const std::string& script) {
  KeyScriptResult result;
  // Only the whole script may be "none"; as one item among others it fails for want of a colon.
  if (Lower(script) == "none") {
    result.Ok = true;
    return result;
  }
  std::size_t start = 0;
  // With <=, an empty script or a trailing comma still yields an empty item, which is refused.
  // After the last item start is size + 1, which ends the loop.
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
  // A key without "+N" comes at the first poll at its time, as the poll 0 of it would.
  std::stable_sort(result.Keys.begin(), result.Keys.end(),
                   [](const ScriptedKey& a, const ScriptedKey& b) {
                     // Keys equal in both time and poll keep their order in the script, because
                     // the sort is stable.
                     return a.TimeNs != b.TimeNs ? a.TimeNs < b.TimeNs
                                                 : std::max(a.Poll, 0) < std::max(b.Poll, 0);
                   });
  result.Ok = true;
  return result;
}

std::string KeyScriptItem(const ScriptedKey& key) {
  std::string item = std::to_string(key.TimeNs / kNsPerSecond);
  if (const std::int64_t ns = key.TimeNs % kNsPerSecond; ns != 0) {
    std::string digits = std::to_string(ns);
    // Leading zeros give the digits their place before trailing ones go: 50,000,000 ns becomes
    // "050000000", then "05", so 2.05 s is written "2.05".
    digits.insert(0, 9 - digits.size(), '0');
    digits.erase(digits.find_last_not_of('0') + 1);
    item += '.';
    item += digits;
  }
  if (key.Exact()) {
    item += '+';
    item += std::to_string(key.Poll);
  }
  item += ':';
  if (key.Close) return item + std::string(kClose);
  // The table comes before the plain character, so a key that has a name is written by it; a comma
  // written as itself would split the item when read back.
  for (const PcKey& named : kPcKeys) {
    if (named.Extended == key.Extended && named.Code == key.Code) {
      return item + std::string(named.Name);
    }
  }
  return item + static_cast<char>(key.Code);
}

std::string KeyScriptText(const std::vector<ScriptedKey>& keys) {
  std::string text;
  for (const ScriptedKey& key : keys) {
    if (!text.empty()) text += ',';
    text += KeyScriptItem(key);
  }
  return text.empty() ? "none" : text;
}

std::vector<ScriptedKey> AutomaticTitleKey() {
  return {ScriptedKey{2'000'000'000, false, ' '}};
}
