// What a message quotes from the user cannot break its line or drive the terminal.

#include <gtest/gtest.h>

#include <string>

#include "core/OneLine.h"

namespace {

TEST(OneLine, EscapesWhatATerminalWouldActOnAndKeepsTheRest) {
  struct Case {
    std::string Text, Shown;
  };
  const Case cases[] = {
      {"plain/path.log", "plain/path.log"},
      {"a\nb\rc\td", "a\\nb\\rc\\td"},
      {"\x1b[31mRED\x07", "\\x1b[31mRED\\x07"},
      {std::string("nul\0end", 7), "nul\\x00end"},
      {"del\x7f", "del\\x7f"},
      {"caf\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x8e\xae",
       "caf\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x8e\xae"},
      {"csi\xc2\x9b"
       "31m",
       "csi\\xc2\\x9b31m"},  // U+009B, a terminal's one-byte escape
      {"nel\xc2\x85", "nel\\xc2\\x85"},
      {"nbsp\xc2\xa0", "nbsp\xc2\xa0"},  // the first character after the C1 controls
      {"latin1 caf\xe9", "latin1 caf\\xe9"},
      {"lone \x9b", "lone \\x9b"},
      {"overlong \xc0\xaf", "overlong \\xc0\\xaf"},
      {"surrogate \xed\xa0\x80", "surrogate \\xed\\xa0\\x80"},
      {"past U+10FFFF \xf4\x90\x80\x80", "past U+10FFFF \\xf4\\x90\\x80\\x80"},
      {"cut \xe6\x97", "cut \\xe6\\x97"},
      {"back\\slash", "back\\slash"},
  };
  for (const Case& c : cases) {
    const std::string shown = OneLine(c.Text);
    EXPECT_EQ(shown, c.Shown) << c.Shown;
    EXPECT_EQ(OneLine(shown), shown) << "quoting twice changes it: " << c.Shown;
  }
}

}  // namespace
