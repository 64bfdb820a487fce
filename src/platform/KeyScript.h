#pragma once
// Scripted key presses: "T:KEY,T:KEY,..." with T in seconds of the display clock and KEY
// a character or a name from the PC key table (space, enter, esc, up, f1, ...); "none"
// is a script of no key at all.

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

// The whole demo plays in under three minutes; a key later than this could only be meant
// for a run that waits at the title, and a time far past it would keep a headless run
// computing idle refreshes for hours.
constexpr std::int64_t kLastKeySeconds = 3600;

KeyScriptResult ParseKeyScript(const std::string& script);

// Space 2 s after the title appears: what a headless run without a key script presses,
// so that it never waits for ever, and what a run shown from a later scene presses at
// its unseen title.
std::vector<ScriptedKey> AutomaticTitleKey();
