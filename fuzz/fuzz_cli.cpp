// The command line on arbitrary arguments (the data split at NUL bytes): it must never
// throw, and what it accepts must be in range.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/Options.h"
#include "scenes/Sequence.h"

namespace {

bool Plausible(const ParseResult& r) {
  if (r.What == ParseResult::Exit) {
    if (r.ExitCode == 0) return r.Error.empty() && !r.Output.empty();
    return r.ExitCode == 2 && !r.Error.empty() && r.Error.find('\n') == std::string::npos;
  }
  const Options& o = r.Opts;
  if (!r.Error.empty() || !r.Output.empty() || o.Scale < 1 || o.Scale > 16) return false;
  if (o.From && !IsSceneName(*o.From)) return false;
  return !o.To || IsSceneName(*o.To);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> args{"frant"};
  std::string arg;
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      args.push_back(arg);
      arg.clear();
    } else {
      arg += static_cast<char>(data[i]);
    }
  }
  if (size > 0) args.push_back(arg);
  std::vector<const char*> argv;
  for (const std::string& a : args) argv.push_back(a.c_str());
  argv.push_back(nullptr);
  const ParseResult result = ParseOptions(static_cast<int>(args.size()), argv.data(), "frant");
  if (!Plausible(result)) std::abort();
  return 0;
}
