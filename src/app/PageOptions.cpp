#include "app/PageOptions.h"

#include <charconv>
#include <utility>

#include "core/OneLine.h"
#include "output/FrameLog.h"
#include "platform/KeyScript.h"
#include "scenes/Sequence.h"

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Form decoding: '+' is a space, %XX a byte; a broken escape is no value at all.
std::optional<std::string> Decode(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '+') {
      out += ' ';
    } else if (text[i] != '%') {
      out += text[i];
    } else {
      if (i + 2 >= text.size()) return std::nullopt;
      const int high = HexDigit(text[i + 1]);
      const int low = HexDigit(text[i + 2]);
      if (high < 0 || low < 0) return std::nullopt;
      out += static_cast<char>(high * 16 + low);
      i += 2;
    }
  }
  return out;
}

std::string SceneNames() {
  std::string names;
  for (const SceneSlot& slot : SceneOrder())
    names += (names.empty() ? "" : ", ") + std::string(slot.Name);
  return names;
}

// The whole text as a number in range, digits only.
template <typename T>
std::optional<T> WholeNumber(const std::string& text, T low, T high) {
  T value{};
  const char* end = text.data() + text.size();
  auto [at, error] = std::from_chars(text.data(), end, value);
  if (error != std::errc() || at != end || value < low || value > high) return std::nullopt;
  return value;
}

// Checks one option; an empty string when it is good.
std::string Take(std::string_view name, const std::string& value, PageOptions& o) {
  std::string quoted(1, '"');
  quoted.append(OneLine(value)).push_back('"');
  if (name == "seed") {
    o.Seed = WholeNumber<std::uint32_t>(value, 0, 4294967295u);
    if (!o.Seed) return "seed=" + quoted + ": a whole number 0..4294967295 is needed";
  } else if (name == "from" || name == "scene" || name == "to") {
    if (!IsSceneName(value)) {
      return std::string(name) + "=" + quoted + ": no such scene; the scenes are " + SceneNames();
    }
    (name == "to" ? o.To : o.From) = value;
  } else if (name == "scale") {
    std::optional<int> scale = WholeNumber<int>(value, 1, 16);
    if (!scale) return "scale=" + quoted + ": a whole number 1..16 is needed";
    o.Scale = *scale;
  } else if (name == "keys") {
    KeyScriptResult keys = ParseKeyScript(value);
    if (!keys.Ok) return "keys=" + quoted + ": " + keys.Error;
    o.Keys = value;
  } else if (name == "benchmark" || name == "loop") {
    if (!value.empty() && value != "1" && value != "0") {
      return std::string(name) + "=" + quoted + ": 1 or 0";
    }
    (name == "loop" ? o.Loop : o.Benchmark) = value != "0";
  }
  return {};
}

}  // namespace

PageOptionsResult ParsePageQuery(std::string_view query) {
  PageOptionsResult result;
  if (!query.empty() && query[0] == '?') query.remove_prefix(1);
  while (!query.empty()) {
    const std::size_t amp = query.find('&');
    const std::string_view item = query.substr(0, amp);
    query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
    if (item.empty()) continue;
    const std::size_t eq = item.find('=');
    std::optional<std::string> name = Decode(item.substr(0, eq));
    std::optional<std::string> value =
        Decode(eq == std::string_view::npos ? std::string_view() : item.substr(eq + 1));
    if (!name || !value) {
      result.Error.assign(1, '"')
          .append(OneLine(item))
          .append("\": a broken %-escape in the address");
      return result;
    }
    result.Error = Take(*name, *value, result.Opts);
    if (!result.Error.empty()) return result;
  }
  result.Ok = true;
  return result;
}

std::string PageReplayOptions(const PageOptions& o, std::uint32_t seed) {
  return ReplayOptions(seed, o.Keys, o.From, o.To, o.Loop);
}
