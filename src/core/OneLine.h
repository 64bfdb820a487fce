#pragma once
// Messages quote what the user gave. Whatever a terminal could act on is shown as an
// escape instead, so that every message stays one line and prints as the text it is:
// C0 controls and DEL, the C1 controls a UTF-8 terminal also obeys (U+0080 to U+009F,
// among them CSI), and bytes that are not UTF-8. Other text, in any script, is kept.
// Quoting a quoted text again changes nothing.

#include <string>
#include <string_view>

std::string OneLine(std::string_view text);
