#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestSupport.h"
#include "machine/ExitProgram.h"
#include "scenes/Demo.h"
#include "scenes/Sequence.h"
#include "scenes/Title.h"

namespace {

class RecordingPages : public PageAllocator {
 public:
  explicit RecordingPages(int failAt = -1) : failAt_(failAt) {}
  Surface* Allocate() override {
    if (allocated_ == failAt_) return nullptr;
    pages_[allocated_] = new Surface;
    pages_[allocated_]->Pixels.fill(99);  // must be cleared by the start-up
    return pages_[allocated_++];
  }
  void Release(Surface* page) override {
    for (int i = 0; i < 3; ++i) {
      if (pages_[i] == page) order.push_back(i + 1);
    }
    delete page;
  }
  std::vector<int> order;

 private:
  int failAt_;
  int allocated_ = 0;
  Surface* pages_[3] = {};
};

TEST(Demo, EscapeAtTheTitleEndsItWithCodeZeroAndReleasesThePagesInOrder) {
  HeadlessFixture f({{Ms(500), false, 27}});
  RecordingPages pages;
  DemoConfig config{.Banner = kBannerFrant, .Pages = &pages, .Seed = 7};
  EXPECT_EQ(PlayDemo(f.platform, config), 0);
  EXPECT_EQ(pages.order, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(f.platform.Mode(), DisplayMode::Text);
  EXPECT_EQ(f.platform.DisplayTimeNs(), Ms(500));  // at once, no fade
}

TEST(Demo, APageThatCannotBeHadIsRunTimeError203BeforeTheModeChanges) {
  for (int failAt : {0, 1, 2}) {
    HeadlessFixture f({{0, false, ' '}});
    RecordingPages pages(failAt);
    DemoConfig config{.Banner = kBannerFrant, .Pages = &pages, .Seed = 7};
    testing::internal::CaptureStdout();
    EXPECT_EQ(PlayDemo(f.platform, config), 203);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("Runtime error 203"), std::string::npos);
    EXPECT_EQ(pages.order.size(), static_cast<std::size_t>(failAt));
    EXPECT_TRUE(f.shown.empty());
  }
}

TEST(Demo, AKeyWaitingAtTheStartEndsTheTitleWaitAfterTheTitleIsDrawn) {
  // Escape as the second key: the first ends the wait, the flush reads the Escape.
  HeadlessFixture f({{0, false, 'a'}, {0, false, 27}});
  DemoConfig config{.Banner = kBannerFrant, .Seed = 7};
  EXPECT_EQ(PlayDemo(f.platform, config), 0);
  EXPECT_EQ(f.platform.DisplayTimeNs(), 0);
  EXPECT_TRUE(f.platform.Keys().Empty());
}

// Stops the demo where the first scene would begin, noting what the keyboard holds.
class StopAtFirstScene : public SceneWatcher {
 public:
  explicit StopAtFirstScene(HeadlessPlatform& p) : platform_(p) {}
  void BeforeScene(std::string_view) override {
    waiting = platform_.Keys().Size();
    throw ExitProgram{0};
  }
  void AfterScene(std::string_view) override {}
  std::size_t waiting = 99;

 private:
  HeadlessPlatform& platform_;
};

TEST(Demo, TheKeyFlushAfterTheTitleTakesTheSecondHalfOfAnExtendedKeyAndTheRest) {
  // An arrow key (0, 72) ends the wait; the flush takes its scan code and the keys behind.
  HeadlessFixture f({{Ms(20), true, 72}, {Ms(20), false, 'a'}, {Ms(20), false, 'b'}});
  StopAtFirstScene stop(f.platform);
  DemoConfig config{.Banner = kBannerFrant, .Seed = 7, .Watcher = &stop};
  EXPECT_EQ(PlayDemo(f.platform, config), 0);
  EXPECT_EQ(stop.waiting, 0u);
  // The title's fades ran before the first scene: 63 steps of 3 ms, then 63 of 30 ms.
  EXPECT_EQ(f.platform.DisplayTimeNs(), Ms(20) + Ms(63 * 3) + Ms(63 * 30));
  for (int i = 0; i < 256 * 3; ++i) ASSERT_EQ(DacRegisters().Rgb[i], 0) << i;
}

}  // namespace
