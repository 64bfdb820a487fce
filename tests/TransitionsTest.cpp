#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "platform/ClockedPlatform.h"
#include "platform/HeadlessPlatform.h"
#include "video/Transitions.h"
#include "video/Video.h"

namespace {

// Keeps one column of Screen at every refresh.
struct ColumnLog : FrameSink {
  std::vector<std::array<std::uint8_t, 200>>* Log;
  explicit ColumnLog(std::vector<std::array<std::uint8_t, 200>>* log) : Log(log) {}
  void Refresh(std::uint64_t, std::int64_t, const Surface& screen, const Dac&) override {
    std::array<std::uint8_t, 200> column{};
    for (int y = 0; y < 200; ++y) column[y] = GetPixel(7, y, screen);
    Log->push_back(column);
  }
};

class Transitions : public ::testing::Test {
 protected:
  void SetUp() override {
    AttachPlatform(&platform_);
    SetGraphMode();
    platform_.AddSink(std::make_unique<ColumnLog>(&shown_));
    // Every row and every column differ, so a smear that mixes them up shows.
    for (int y = 0; y < 200; ++y) {
      for (int x = 0; x < 320; ++x) PutPixel(x, y, (7 * x + y) & 255, source_);
    }
    FillPage(250, dest_);
    FillPage(251, Screen);
  }
  void TearDown() override { AttachPlatform(nullptr); }

  // Every pixel of dest is the source pixel of the same column in row rowOf(y).
  void ExpectRowsFrom(const std::function<int(int)>& rowOf) {
    for (int y = 0; y < 200; ++y) {
      for (int x = 0; x < 320; ++x) {
        ASSERT_EQ(GetPixel(x, y, dest_), GetPixel(x, rowOf(y), source_)) << x << "," << y;
      }
    }
    EXPECT_EQ(Screen.Pixels, dest_.Pixels);
  }

  HeadlessPlatform platform_;
  std::vector<std::array<std::uint8_t, 200>> shown_;
  Surface source_, dest_;
};

TEST_F(Transitions, SmearOutEndsWithTheTwoMiddleRowsInterleaved) {
  const Surface before = source_;
  SmearOutTransition(source_, dest_);
  ExpectRowsFrom([](int y) { return (y <= 98 || y == 100) ? 100 : 99; });
  EXPECT_EQ(source_.Pixels, before.Pixels);
  // Each step waits for a refresh and then 10 ms, less than a refresh period.
  EXPECT_EQ(platform_.DisplayTimeNs(), RefreshTimeNs(101) + 10'000'000);
}

TEST_F(Transitions, SmearOutShowsEveryStep) {
  SmearOutTransition(source_, dest_);
  ASSERT_EQ(shown_.size(), 102u);
  EXPECT_EQ(shown_[1][0], 251);  // nothing copied yet
  // The refresh of step i's wait shows step i - 1.
  for (int i = 1; i <= 100; ++i) {
    const auto& column = shown_[i + 1];
    const int done = i - 1;
    for (int y = 0; y < 200; ++y) {
      int row = y;
      if (y <= done) row = done;
      if (y >= 199 - done) row = 199 - done;
      ASSERT_EQ(column[y], GetPixel(7, row, source_)) << "step " << done << " row " << y;
    }
  }
}

TEST_F(Transitions, SmearDownEndsOnTheBottomRowAndShowsEveryStep) {
  const Surface before = source_;
  SmearDownTransition(source_, dest_);
  ExpectRowsFrom([](int) { return 199; });
  EXPECT_EQ(source_.Pixels, before.Pixels);
  EXPECT_EQ(platform_.DisplayTimeNs(), RefreshTimeNs(200) + 10'000'000);
  ASSERT_EQ(shown_.size(), 201u);
  for (int i = 1; i <= 199; ++i) {
    const int done = i - 1;
    for (int y = 0; y < 200; ++y) {
      ASSERT_EQ(shown_[i + 1][y], GetPixel(7, y <= done ? done : y, source_))
          << "step " << done << " row " << y;
    }
  }
}

}  // namespace
