/*
 * Turns a byte string into printable text in one pass from front to back. Printable ASCII is
 * copied at once, and Utf8Length judges each byte from 0x80 up. A well-formed sequence is then
 * copied whole, while controls and stray bytes go through AppendEscape onto the same line.
 */
#include "core/OneLine.h"

#include <cstdint>
#include <cstdio>

namespace {

void AppendEscape(std::string& line, std::uint8_t byte) {
  switch (byte) {
    case '\n':
      line += "\\n";
      return;
    case '\r':
      line += "\\r";
      return;
    case '\t':
      line += "\\t";
      return;
    default:
      // Backslash, x, two digits and the terminating null: 0x1b becomes \x1b.
      char escape[5];
      std::snprintf(escape, sizeof escape, "\\x%02x", byte);
      line += escape;
  }
}

// The length of the well-formed UTF-8 sequence at text[at] (RFC 3629: no overlong forms,
// no surrogates, nothing past U+10FFFF), or 0.
std::size_t Utf8Length(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) {
    // Past the end reads as 0, which is no continuation byte, so a sequence cut short fails the
    // range tests below.
    return at + i < text.size() ? static_cast<std::uint8_t>(text[at + i]) : 0;
  };
  const std::uint8_t b0 = byte(0);
  std::size_t length = 0;
  std::uint8_t low = 0x80, high = 0xbf;  // the range of the second byte
  if (b0 >= 0xc2 && b0 <= 0xdf) {
    length = 2;
  } else if (b0 >= 0xe0 && b0 <= 0xef) {
    length = 3;
    if (b0 == 0xe0) low = 0xa0;
    if (b0 == 0xed) high = 0x9f;
  } else if (b0 >= 0xf0 && b0 <= 0xf4) {
    length = 4;
    if (b0 == 0xf0) low = 0x90;
    if (b0 == 0xf4) high = 0x8f;
  } else {
    return 0;
  }
  if (byte(1) < low || byte(1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (byte(i) < 0x80 || byte(i) > 0xbf) return 0;
  }
  return length;
}

}  // namespace

std::string OneLine(std::string_view text) {
  std::string line;
  line.reserve(text.size());
  std::size_t at = 0;
  while (at < text.size()) {
    const auto byte = static_cast<std::uint8_t>(text[at]);
    if (byte >= 0x20 && byte < 0x7f) {
      line += text[at++];
      continue;
    }
    const std::size_t length = byte < 0x80 ? 0 : Utf8Length(text, at);
    // U+0080..U+009F: 0xc2 followed by 0x80..0x9f.
    const bool c1 = length == 2 && byte == 0xc2 && static_cast<std::uint8_t>(text[at + 1]) < 0xa0;
    if (length == 0 || c1) {
      // A malformed sequence gives up only its first byte and the scan resumes at the next: 0xe2
      // 0x41 becomes \xe2A, keeping the A.
      const std::size_t count = c1 ? 2 : 1;
      for (std::size_t i = 0; i < count; ++i)
        AppendEscape(line, static_cast<std::uint8_t>(text[at + i]));
      at += count;
      continue;
    }
    line.append(text.substr(at, length));
    at += length;
  }
  return line;
}
