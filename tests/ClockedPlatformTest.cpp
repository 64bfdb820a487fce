#include <gtest/gtest.h>

#include "TestSupport.h"
#include "machine/ExitProgram.h"
#include "platform/ClockedPlatform.h"
#include "platform/Signals.h"

namespace {

TEST(RefreshSchedule, FallsAtExactSeventieths) {
  EXPECT_EQ(RefreshTimeNs(0), 0);
  EXPECT_EQ(RefreshTimeNs(1), 14'285'714);
  EXPECT_EQ(RefreshTimeNs(70), 1'000'000'000);
  EXPECT_EQ(RefreshTimeNs(7'000'000), 100'000'000'000'000);
  EXPECT_EQ(NextRefreshAfter(0), 1);
  EXPECT_EQ(NextRefreshAfter(14'285'713), 1);
  EXPECT_EQ(NextRefreshAfter(14'285'714), 2);  // strictly after
  EXPECT_EQ(NextRefreshAfter(1'000'000'000), 71);
}

TEST(HeadlessPlatform, WaitRetraceReturnsAtTheNextRefreshEvenOnOne) {
  HeadlessFixture f;
  SetGraphMode();
  WaitRetrace();
  EXPECT_EQ(f.platform.DisplayTimeNs(), RefreshTimeNs(1));
  WaitRetrace();  // called exactly on a refresh: the following one
  EXPECT_EQ(f.platform.DisplayTimeNs(), RefreshTimeNs(2));
  ASSERT_EQ(f.shown.size(), 3u);  // refreshes 0, 1, 2, each once
  for (std::size_t i = 0; i < f.shown.size(); ++i) EXPECT_EQ(f.shown[i].Index, i);
}

TEST(HeadlessPlatform, DelayShowsEveryRefreshInsideIt) {
  HeadlessFixture f;
  SetGraphMode();
  Screen.Pixels[0] = 5;
  Delay(1000);
  EXPECT_EQ(f.platform.DisplayTimeNs(), Ms(1000));
  ASSERT_EQ(f.shown.size(), 71u);  // 0..70
  EXPECT_EQ(f.shown.back().TimeNs, Ms(1000));
  EXPECT_EQ(f.shown.back().Screen.Pixels[0], 5);
  Delay(3);
  Delay(3);
  Delay(3);
  Delay(3);
  Delay(3);  // 15 ms: one more refresh at 1014.29 ms
  EXPECT_EQ(f.shown.size(), 72u);
}

TEST(HeadlessPlatform, ATightPollIdlesToTheNextRefreshOrKey) {
  HeadlessFixture f({{Ms(95), false, 'k'}});
  SetGraphMode();
  // A scene's last key test and a key flush: two polls in a row cost no time.
  EXPECT_FALSE(KeyPressed());
  EXPECT_FALSE(KeyPressed());
  EXPECT_EQ(f.platform.DisplayTimeNs(), 0);
  EXPECT_FALSE(KeyPressed());
  EXPECT_EQ(f.platform.DisplayTimeNs(), RefreshTimeNs(1));
  int polls = 3;
  while (!KeyPressed()) ++polls;
  // Woken by the key at 95 ms, between refreshes 6 and 7, after one poll per refresh.
  EXPECT_EQ(f.platform.DisplayTimeNs(), Ms(95));
  EXPECT_EQ(polls, 8);
  EXPECT_TRUE(KeyPressed());  // removes nothing
  TakeKey();
  EXPECT_FALSE(KeyPressed());
}

TEST(HeadlessPlatform, EscapeReadByTakeKeyLeavesTheProgram) {
  HeadlessFixture f({{0, false, 'a'}, {0, true, 27}, {0, false, 27}});
  SetGraphMode();
  EXPECT_NO_THROW(TakeKey());  // 'a'
  EXPECT_NO_THROW(TakeKey());  // 0 of the extended key
  // Any 27 ends it, also the second half of an extended key.
  try {
    TakeKey();
    FAIL() << "no exit";
  } catch (const ExitProgram& e) {
    EXPECT_EQ(e.Code, 0);
  }
  EXPECT_THROW(TakeKey(), ExitProgram);
}

TEST(HeadlessPlatform, ABlockingReadWithNoKeyToComeIsAnErrorNotAHang) {
  HeadlessFixture f;
  SetGraphMode();
  EXPECT_THROW(TakeKey(), std::runtime_error);
}

TEST(HeadlessPlatform, ASignalLeavesAtTheNextCallWithItsCode) {
  HeadlessFixture f;
  SetGraphMode();
  RaiseExitSignalForTest(15);
  try {
    Delay(10);
    FAIL() << "no exit";
  } catch (const ExitProgram& e) {
    EXPECT_EQ(e.Code, 128 + 15);
  }
  RaiseExitSignalForTest(0);
}

TEST(HeadlessPlatform, ShowsNothingInTextMode) {
  HeadlessFixture f;
  Delay(100);
  EXPECT_TRUE(f.shown.empty());
}

}  // namespace
