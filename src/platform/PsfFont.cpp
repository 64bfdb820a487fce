#include "platform/Font.h"

FontLoadResult ParsePsfFont(const std::uint8_t*, std::size_t) { return {false, "not yet", {}}; }
FontLoadResult LoadPsfFont(const std::string&) { return {false, "not yet", {}}; }
