/*
 * Judges numbers, scene names, key scripts and the order of two scenes, and words the complaint
 * when one fails. The scenes named in a complaint, and their order, are read from SceneOrder at
 * each call. ReadDecimal and SceneNameProblem put the user's text through Quoted;
 * SceneOrderProblem inserts fromGiven and toGiven as they come.
 */
#include "app/OptionChecks.h"

#include <algorithm>
#include <cctype>

#include "core/OneLine.h"
#include "platform/KeyScript.h"
#include "scenes/Sequence.h"

namespace {

int SceneIndex(const std::string& name) {
  const auto& order = SceneOrder();
  for (std::size_t i = 0; i < order.size(); ++i) {
    if (order[i].Name == name) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace

// Not "\"" + text: g++ 12 warns of an overlap in that concatenation that cannot happen.
std::string Quoted(const std::string& text) {
  std::string quoted(1, '"');
  quoted.append(OneLine(text)).push_back('"');
  return quoted;
}

std::string SceneNames(const char* separator) {
  std::string names;
  for (const SceneSlot& slot : SceneOrder())
    names += (names.empty() ? "" : separator) + std::string(slot.Name);
  return names;
}

DecimalValue ReadDecimal(const std::string& text, std::uint64_t min, std::uint64_t max) {
  DecimalValue result;
  const std::string range =
      "give a whole number from " + std::to_string(min) + " to " + std::to_string(max);
  const auto isDigit = [](unsigned char c) { return std::isdigit(c) != 0; };
  if (text.empty()) {
    result.Problem = "a number is needed; " + range;
    return result;
  }
  // A lone "-" does not count as a sign, so it reaches the digit check and is refused there as no
  // number.
  const bool negative = text.size() > 1 && text[0] == '-';
  const std::string digits = negative ? text.substr(1) : text;
  if (!std::all_of(digits.begin(), digits.end(), isDigit)) {
    result.Problem = Quoted(text) + " is not a number; " + range;
    return result;
  }
  bool tooBig = false;
  for (const char c : digits) {
    result.Value = result.Value * 10 + static_cast<std::uint64_t>(c - '0');
    // Stopping at the first value past max keeps long input from wrapping round, as long as max *
    // 10 + 9 fits in 64 bits.
    if (result.Value > max) {
      tooBig = true;
      break;
    }
  }
  // "-0" passes when min is 0; "-5" has the Value 5 and is refused for its sign.
  if (tooBig || result.Value < min || (negative && result.Value != 0)) {
    result.Problem = Quoted(text) + " is out of range; " + range;
  }
  return result;
}

std::string SceneNameProblem(const std::string& name) {
  if (IsSceneName(name)) return {};
  return "no scene " + Quoted(name) + "; the scenes are " + SceneNames(", ");
}

std::string KeyScriptProblem(const std::string& script) {
  if (script.empty()) return "a key script is needed";
  const KeyScriptResult keys = ParseKeyScript(script);
  return keys.Ok ? std::string() : keys.Error;
}

std::string SceneOrderProblem(const std::string& from, const std::string& to,
                              const std::string& fromGiven, const std::string& toGiven) {
  // An unknown name has index -1, so both names must have passed SceneNameProblem before. The same
  // scene twice is in order.
  if (SceneIndex(from) <= SceneIndex(to)) return {};
  return fromGiven + " comes after " + toGiven + "; the scenes play in the order " +
         SceneNames(", ");
}

std::string GivenTimesProblem(std::string_view times) {
  return "given " + std::string(times) + " times; give it once";
}
