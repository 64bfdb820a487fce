#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/KeyQueue.h"
#include "platform/KeyScript.h"

namespace {

TEST(KeyScript, ReadsTimesAndKeys) {
  KeyScriptResult r =
      ParseKeyScript("2.0:space,95.5:esc,0.25:x,3:up,4:F12,5:enter,6:Tab,7:backspace");
  ASSERT_TRUE(r.Ok) << r.Error;
  ASSERT_EQ(r.Keys.size(), 8u);
  // In time order, whatever order the script gave.
  EXPECT_EQ(r.Keys[0].TimeNs, 250'000'000);
  EXPECT_EQ(r.Keys[0].Code, 'x');
  EXPECT_EQ(r.Keys[1].TimeNs, 2'000'000'000);
  EXPECT_EQ(r.Keys[1].Code, ' ');
  EXPECT_TRUE(r.Keys[2].Extended);
  EXPECT_EQ(r.Keys[2].Code, 72);
  EXPECT_TRUE(r.Keys[3].Extended);
  EXPECT_EQ(r.Keys[3].Code, 134);
  EXPECT_EQ(r.Keys[4].Code, 13);
  EXPECT_EQ(r.Keys[5].Code, 9);
  EXPECT_EQ(r.Keys[6].Code, 8);
  EXPECT_EQ(r.Keys[7].TimeNs, 95'500'000'000);
  EXPECT_EQ(r.Keys[7].Code, 27);
  EXPECT_FALSE(r.Keys[7].Extended);
}

TEST(KeyScript, RefusesMalformedItemsByName) {
  const char* bad[] = {"x:space",  "",       "2.0",        "2.0:",  "2.0:nosuchkey",
                       "-1:space", "1..2:a", "2.0:space,", "1e3:a", "2.0:space,abc",
                       ":a",       "0x10:a", "+1:a",       " 1:a",  "none,1:a"};
  for (const char* script : bad) {
    KeyScriptResult r = ParseKeyScript(script);
    EXPECT_FALSE(r.Ok) << script;
    EXPECT_TRUE(r.Keys.empty());
    EXPECT_NE(r.Error.find("bad key script item"), std::string::npos) << r.Error;
    EXPECT_EQ(r.Error.find('\n'), std::string::npos);
  }
  EXPECT_NE(ParseKeyScript("1:a,zz:b").Error.find("\"zz:b\""), std::string::npos);
}

// Each message names what is wrong in the item and what would be right.
TEST(KeyScript, MessagesSayWhatIsWrongAndWhatWouldBeRight) {
  struct Case {
    const char* Script;
    std::vector<const char*> Says;
  };
  const Case cases[] = {
      {"1:nosuchkey",
       {"no key named \"nosuchkey\"", "one character", "space, enter, esc", "pagedown", "f12"}},
      {"1:", {"no key named \"\""}},
      {"x:space", {"\"x\" is not a time in seconds", "2.5"}},
      {"1.5.2:a", {"\"1.5.2\" is not a time"}},
      {"2.0", {"expected SECONDS:KEY"}},
      {"4000:esc", {"past 3600 s"}},
  };
  for (const Case& c : cases) {
    const std::string error = ParseKeyScript(c.Script).Error;
    for (const char* part : c.Says) EXPECT_NE(error.find(part), std::string::npos) << error;
  }
}

// Decimal seconds to nanoseconds in integers: the same on every processor, leading zeros
// decimal, digits past the nanosecond rounded with halves away from zero.
TEST(KeyScript, TimesAreExactDecimals) {
  struct Case {
    const char* Time;
    std::int64_t Ns;
  };
  const Case cases[] = {
      {"0.1", 100'000'000},
      {"010", 10'000'000'000},
      {"007.5", 7'500'000'000},
      {"123.456789012", 123'456'789'012},
      {"1.000000001", 1'000'000'001},
      {"0.0000000015", 2},
      {"0.00000000149999999999", 1},
      {"0.000000000499999999999999999999", 0},  // a long double makes it 0.5 ns, then 1
      {"1.99999999949999999999", 1'999'999'999},
      {"1.9999999995", 2'000'000'000},
      {"3599.999999999", 3'599'999'999'999},
  };
  for (const Case& c : cases) {
    const KeyScriptResult r = ParseKeyScript(std::string(c.Time) + ":a");
    ASSERT_TRUE(r.Ok) << c.Time << ": " << r.Error;
    EXPECT_EQ(r.Keys[0].TimeNs, c.Ns) << c.Time;
  }
}

// A watched session's keys, written back as items that read as the same keys: times to the
// nanosecond without trailing zeros, "+N" for a key pinned to a later poll, "close" for
// the way out, "comma" for the character that separates items.
TEST(KeyScript, SessionItemsReadBackAsTheSameKeys) {
  struct Case {
    const char* Item;
    std::int64_t Ns;
    int Poll;
    bool Close, Extended;
    std::uint8_t Code;
  };
  const Case cases[] = {
      {"2:space", 2'000'000'000, -1, false, false, ' '},
      {"0.014285714:a", 14'285'714, -1, false, false, 'a'},
      {"16.134957693+0:pagedown", 16'134'957'693, 0, false, true, 81},
      {"9.1+2:esc", 9'100'000'000, 2, false, false, 27},
      {"3599.999999999+999999:Z", 3'599'999'999'999, 999'999, false, false, 'Z'},
      {"3.55:close", 3'550'000'000, -1, true, false, 0},
      {"0.5:comma", 500'000'000, -1, false, false, ','},
      {"1:f12", 1'000'000'000, -1, false, true, 134},
      {"1:+", 1'000'000'000, -1, false, false, '+'},
      {"1::", 1'000'000'000, -1, false, false, ':'},
  };
  for (const Case& c : cases) {
    const KeyScriptResult r = ParseKeyScript(c.Item);
    ASSERT_TRUE(r.Ok) << c.Item << ": " << r.Error;
    const ScriptedKey& key = r.Keys.at(0);
    EXPECT_EQ(key.TimeNs, c.Ns) << c.Item;
    EXPECT_EQ(key.Poll, c.Poll) << c.Item;
    EXPECT_EQ(key.Close, c.Close) << c.Item;
    EXPECT_EQ(key.Extended, c.Extended) << c.Item;
    EXPECT_EQ(key.Code, c.Code) << c.Item;
    EXPECT_EQ(KeyScriptItem(key), c.Item);
  }
  EXPECT_EQ(KeyScriptText({}), "none");
  // Keys at one time in the order of their polls, a plain one as the first poll's.
  const KeyScriptResult r = ParseKeyScript("5+2:c,5+1:b,5:a,4.9:z");
  ASSERT_TRUE(r.Ok) << r.Error;
  EXPECT_EQ(KeyScriptText(r.Keys), "4.9:z,5:a,5+1:b,5+2:c");
  for (const char* bad : {"2+x:a", "2+:a", "2+1234567:a", "2+-1:a", "+:a"}) {
    const KeyScriptResult refused = ParseKeyScript(bad);
    EXPECT_FALSE(refused.Ok) << bad;
    EXPECT_NE(refused.Error.find("bad key script item"), std::string::npos) << refused.Error;
  }
  EXPECT_NE(ParseKeyScript("2+x:a").Error.find("the number of key polls before it"),
            std::string::npos);
}

TEST(KeyScript, NoneIsAScriptOfNoKeys) {
  for (const char* none : {"none", "NONE", "None"}) {
    const KeyScriptResult r = ParseKeyScript(none);
    EXPECT_TRUE(r.Ok) << none;
    EXPECT_TRUE(r.Keys.empty()) << none;
    EXPECT_EQ(r.Error, "");
  }
  EXPECT_FALSE(ParseKeyScript("nonee").Ok);
}

TEST(KeyQueue, HoldsSixteenCharactersAndNeverSplitsAnExtendedKey) {
  KeyQueue q;
  for (int i = 0; i < 15; ++i) q.PushChar('a');
  q.PushExtended(72);  // needs two places, one is left
  EXPECT_EQ(q.Size(), 15u);
  q.PushChar('b');
  q.PushChar('c');  // dropped
  EXPECT_EQ(q.Size(), 16u);
  for (int i = 0; i < 15; ++i) q.Pop();
  EXPECT_EQ(q.Pop(), 'b');
  EXPECT_TRUE(q.Empty());
  q.PushExtended(59);
  EXPECT_EQ(q.Pop(), 0);
  EXPECT_EQ(q.Pop(), 59);
}

TEST(KeyQueue, AFloodStaysAtSixteenAndCannotSwallowEscape) {
  KeyQueue q;
  for (int i = 0; i < 5000; ++i) q.PushChar('x');
  q.PushChar(27);
  for (int i = 0; i < 5000; ++i) q.PushExtended(72);
  q.PushChar(27);  // already there: nothing more
  EXPECT_EQ(q.Size(), 16u);
  for (int i = 0; i < 15; ++i) EXPECT_EQ(q.Pop(), 'x');
  EXPECT_EQ(q.Pop(), 27);
}

}  // namespace
