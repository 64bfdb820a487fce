#include <gtest/gtest.h>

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
                       ":a"};
  for (const char* script : bad) {
    KeyScriptResult r = ParseKeyScript(script);
    EXPECT_FALSE(r.Ok) << script;
    EXPECT_TRUE(r.Keys.empty());
    EXPECT_NE(r.Error.find("bad key script item"), std::string::npos) << r.Error;
    EXPECT_EQ(r.Error.find('\n'), std::string::npos);
  }
  EXPECT_NE(ParseKeyScript("1:a,zz:b").Error.find("\"zz:b\""), std::string::npos);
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
