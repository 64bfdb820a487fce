#pragma once
// Messages quote what the user gave; control characters in it are shown as escapes so that
// every message stays one line.

#include <string>
#include <string_view>

std::string OneLine(std::string_view text);
