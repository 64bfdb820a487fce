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
