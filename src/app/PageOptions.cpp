#include "app/PageOptions.h"

#include <array>
#include <utility>
#include <vector>

#include "app/OptionChecks.h"
#include "core/OneLine.h"
#include "output/FrameLog.h"
#include "platform/KeyScript.h"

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

struct Item {
  std::string Name, Value;
};

// The options that take a value, each once at most; the flags may come again, as on the
// command line.
constexpr std::array<std::string_view, 6> kValued = {"seed", "from", "scene",
                                                     "to",   "keys", "scale"};
constexpr std::array<std::string_view, 2> kFlags = {"loop", "benchmark"};

bool Among(std::string_view name, const auto& names) {
  for (std::string_view n : names) {
    if (n == name) return true;
  }
  return false;
}

// What sites and mail add to a link on its way, which nobody who shares one wrote.
bool AddedOnTheWay(std::string_view name) {
  return name.starts_with("utm_") || name == "fbclid" || name == "gclid" || name == "msclkid";
}

std::string Spelt(const Item& item) {
  return item.Name + "=" + item.Value;
}

// Checks one option's value; an empty string when it is good.
std::string Take(const Item& item, PageOptions& o) {
  const std::string& name = item.Name;
  const std::string& value = item.Value;
  std::string problem;
  if (name == "seed") {
    const DecimalValue seed = ReadDecimal(value, 0, 4294967295u);
    problem = seed.Problem;
    o.Seed = static_cast<std::uint32_t>(seed.Value);
  } else if (name == "from" || name == "scene" || name == "to") {
    problem = SceneNameProblem(value);
    (name == "to" ? o.To : o.From) = value;
  } else if (name == "scale") {
    const DecimalValue scale = ReadDecimal(value, 1, 16);
    problem = scale.Problem;
    o.Scale = static_cast<int>(scale.Value);
  } else if (name == "keys") {
    problem = KeyScriptProblem(value);
    o.Keys = value;
  } else if (value.empty() || value == "1" || value == "0") {
    (name == "loop" ? o.Loop : o.Benchmark) = value != "0";
  } else {
    problem =
        Quoted(value) + " is neither 1 nor 0; give " + name + ", " + name + "=1 or " + name + "=0";
  }
  return problem.empty() ? problem : name + ": " + problem;
}

// The address's options, as the command line would refuse them: a name the page does not
// know, an option that takes a value given twice, --scene beside --from, a bad value, and
// scenes out of order.
std::string Check(const std::vector<Item>& items, PageOptions& o) {
  const Item* fromItem = nullptr;
  const Item* toItem = nullptr;
  for (const Item& item : items) {
    if (!Among(item.Name, kValued) && !Among(item.Name, kFlags)) {
      return OneLine(item.Name) +
             ": no such option; the page's are seed, from (or scene), to, "
             "keys, scale, loop and benchmark";
    }
    if (Among(item.Name, kValued)) {
      std::size_t times = 0;
      for (const Item& other : items) times += other.Name == item.Name ? 1 : 0;
      if (times > 1) return item.Name + ": " + GivenTimesProblem(std::to_string(times));
    }
    if (item.Name == "from" || item.Name == "scene") {
      if (fromItem) {
        return OneLine(Spelt(*fromItem)) + " and " + OneLine(Spelt(item)) +
               ": scene is the other name of from; give one";
      }
      fromItem = &item;
    }
    if (item.Name == "to") toItem = &item;
    std::string problem = Take(item, o);
    if (!problem.empty()) return problem;
  }
  if (o.From && o.To) {
    return SceneOrderProblem(*o.From, *o.To, OneLine(Spelt(*fromItem)), OneLine(Spelt(*toItem)));
  }
  return {};
}

}  // namespace

PageOptionsResult ParsePageQuery(std::string_view query) {
  PageOptionsResult result;
  if (!query.empty() && query[0] == '?') query.remove_prefix(1);
  std::vector<Item> items;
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
    if (!AddedOnTheWay(*name)) items.push_back({std::move(*name), std::move(*value)});
  }
  result.Error = Check(items, result.Opts);
  result.Ok = result.Error.empty();
  return result;
}

std::string PageReplayOptions(const PageOptions& o, std::uint32_t seed) {
  return ReplayOptions(seed, o.Keys, o.From, o.To, o.Loop);
}
