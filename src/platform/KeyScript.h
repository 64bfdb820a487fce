#pragma once
// Scripted key presses for headless runs: "T:KEY,T:KEY,..." with T in seconds of the
// display clock and KEY a character or a name (space, enter, esc, tab, backspace, up,
// down, left, right, f1..f12).

#include <cstdint>
#include <string>
#include <vector>

struct ScriptedKey {
  std::int64_t TimeNs = 0;
  bool Extended = false;  // then Code is the PC scan code
  std::uint8_t Code = 0;
};

struct KeyScriptResult {
  bool Ok = false;
  std::string Error;              // names the bad item when !Ok
  std::vector<ScriptedKey> Keys;  // in time order
};

KeyScriptResult ParseKeyScript(const std::string& script);

// Space 2 s after the title appears: what a headless run without a key script presses,
// so that it never waits for ever, and what a run shown from a later scene presses at
// its unseen title.
std::vector<ScriptedKey> AutomaticTitleKey();
