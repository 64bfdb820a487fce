#pragma once
// Scripted key presses: "T:KEY,T:KEY,..." with T in seconds of the display clock and KEY
// a character or a name from the PC key table (space, comma, enter, esc, up, f1, ...), or
// "close", which leaves the program at once as closing the window does; "none" is a script
// of no key at all.
//
// A key comes at the first key poll of the demo at or after T. Where a watched session
// recorded it, T is exact to the nanosecond and may end in "+N": the key comes at the poll
// after N others at that very display time (the demo may poll many times between two
// refreshes, since its computing takes no display time), and a wait that T falls inside
// stops there for it, as the window's did when a seeking key or a close woke it.

#include <cstdint>
#include <string>
#include <vector>

struct ScriptedKey {
  std::int64_t TimeNs = 0;
  bool Extended = false;  // then Code is the PC scan code
  std::uint8_t Code = 0;
  int Poll = -1;           // with "+N", N; else -1
  bool Close = false;      // leaves the program instead of giving a key
  bool Automatic = false;  // pressed by the player (the title of a loop), not the user

  bool Exact() const { return Poll >= 0; }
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

// The item that ParseKeyScript reads back as the same key: the time in seconds with as
// many decimals as it needs, "+N" when the key is pinned to a poll, then the key's name.
std::string KeyScriptItem(const ScriptedKey& key);
// Items joined by commas, or "none" for no key.
std::string KeyScriptText(const std::vector<ScriptedKey>& keys);

// Space 2 s after the title appears: what a headless run without a key script presses,
// so that it never waits for ever, and what a run shown from a later scene presses at
// its unseen title.
std::vector<ScriptedKey> AutomaticTitleKey();
