// The key script on arbitrary text: either a list of keys in time order at times from 0
// to the last key time (empty only for "none"), which its own text reads back as the same
// keys, or nothing and a one-line reason.

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/KeyScript.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const KeyScriptResult result =
      ParseKeyScript(std::string(reinterpret_cast<const char*>(data), size));
  if (!result.Ok) {
    if (!result.Keys.empty() || result.Error.empty()) std::abort();
    if (result.Error.find('\n') != std::string::npos) std::abort();
    return 0;
  }
  if (!result.Error.empty()) std::abort();
  if (result.Keys.empty()) {
    std::string script(reinterpret_cast<const char*>(data), size);
    for (char& c : script) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (script != "none") std::abort();
    return 0;
  }
  std::int64_t last = 0;
  for (const ScriptedKey& key : result.Keys) {
    if (key.TimeNs < last || key.TimeNs > kLastKeySeconds * 1'000'000'000) std::abort();
    if (key.Close ? key.Code != 0 || key.Extended
                  : !key.Extended && (key.Code == 0 || key.Code > 126)) {
      std::abort();
    }
    last = key.TimeNs;
  }
  // What a session's log header holds is this text, and a replay reads it back.
  const KeyScriptResult again = ParseKeyScript(KeyScriptText(result.Keys));
  if (!again.Ok || again.Keys.size() != result.Keys.size()) std::abort();
  for (std::size_t i = 0; i < again.Keys.size(); ++i) {
    const ScriptedKey& a = result.Keys[i];
    const ScriptedKey& b = again.Keys[i];
    if (a.TimeNs != b.TimeNs || a.Extended != b.Extended || a.Code != b.Code || a.Poll != b.Poll ||
        a.Close != b.Close) {
      std::abort();
    }
  }
  return 0;
}
