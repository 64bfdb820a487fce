/*
 * Pins the frame log to the byte, from the hash and a single line up to the file a sink leaves
 * behind. FrameLogLine is checked against literal text, and the sink tests then build the contents
 * they expect with it. They read the file back while the sink is open, after Close or after a
 * failed write.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "TempFiles.h"
#include "TestSupport.h"
#include "output/FrameLog.h"
#include "platform/ClockedPlatform.h"

namespace fs = std::filesystem;

namespace {

class FrameLogTest : public testing::Test {
 protected:
  TempDir temp_{"frant_log"};
  // Has to stay below temp_, since members are initialised in the order of their declaration and
  // this one reads temp_.
  const fs::path dir_ = temp_.Path();
};

TEST(Fnv1a64, KnownValues) {
  const struct {
    std::string text;
    std::uint64_t hash;
  } cases[] = {
      {"", 0xcbf29ce484222325},
      {"a", 0xaf63dc4c8601ec8c},
      {"foobar", 0x85944171f73967e8},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Fnv1a64(reinterpret_cast<const std::uint8_t*>(c.text.data()), c.text.size()), c.hash)
        << '"' << c.text << '"';
  }
}

TEST(FrameLogLine, ExactLines) {
  EXPECT_EQ(FrameLogLine(0, RefreshTimeNs(0), Surface{}, Dac{}),
            "0 0.000 dd14fcc6528cab25 9fa9e040e0eedf25\n");
  EXPECT_EQ(FrameLogLine(12345, RefreshTimeNs(12345), AllIndices(), Distinct()),
            "12345 176357.142 94b113d96a737f25 cee33039d73b9c25\n");
}

// One refresh lasts 1/70 s, or 14.285714 ms, and prints as 14.285. The last case is twelve hours
// in, 3024000 / 70 = 43200 s, and must still be exact to the millisecond.
TEST(FrameLogLine, MillisecondsAreTruncatedFromWholeNanoseconds) {
  const struct {
    std::int64_t refresh;
    const char* ms;
  } cases[] = {
      {0, "0.000"},     {1, "14.285"},        {2, "28.571"},        {70, "1000.000"},
      {71, "1014.285"}, {7000, "100000.000"}, {7001, "100014.285"}, {3'024'000, "43200000.000"},
  };
  for (const auto& c : cases) {
    std::istringstream line(FrameLogLine(c.refresh, RefreshTimeNs(c.refresh), Surface{}, Dac{}));
    std::uint64_t index = 0;
    std::string ms;
    line >> index >> ms;
    EXPECT_EQ(index, static_cast<std::uint64_t>(c.refresh));
    EXPECT_EQ(ms, c.ms) << "refresh " << c.refresh;
  }
  // Sub-microsecond digits are dropped, not rounded.
  EXPECT_EQ(FrameLogLine(0, 999'999, Surface{}, Dac{}).substr(0, 8), "0 0.999 ");
}

TEST_F(FrameLogTest, EachLineIsInTheFileAsSoonAsItIsWritten) {
  const std::string path = dir_ / "frames.log";
  // The unnamed stream closes at the end of this statement, so the old text is on disk before the
  // sink opens the path.
  std::ofstream(path) << "left over from an earlier run\n";
  FrameLogSink sink(path);
  EXPECT_EQ(Slurp(path), "");
  std::string expected;
  for (std::uint64_t n : {0, 1, 2}) {
    Surface screen;
    screen.Pixels[n] = 9;
    sink.Refresh(n, RefreshTimeNs(n), screen, Distinct());
    expected += FrameLogLine(n, RefreshTimeNs(n), screen, Distinct());
    // The sink is still open here, so a line held back in a buffer would leave the file short.
    EXPECT_EQ(Slurp(path), expected) << "after refresh " << n;
  }
  sink.Close();
  sink.Close();
  EXPECT_EQ(Slurp(path), expected);
}

// A watched session's keys are known once it ends: the log gets its header then, over the
// one it began with, in the file a link names.
TEST_F(FrameLogTest, ItsHeaderIsReplacedWhenItCloses) {
  const fs::path file = dir_ / "log", link = dir_ / "link", target = dir_ / "target";
  fs::create_symlink(target, link);
  Surface screen;
  Dac dac;
  for (const fs::path& path : {file, link}) {
    SCOPED_TRACE(path.string());
    FrameLogSink sink(path, FrameLogHeader("--seed 1"));
    sink.Refresh(0, 0, screen, dac);
    screen.Pixels[7] = 3;
    sink.Refresh(1, RefreshTimeNs(1), screen, dac);
    // Kept without the header because the new one is longer: the lines have to move along in the
    // file and stay unchanged.
    const std::string lines = Slurp(path).substr(FrameLogHeader("--seed 1").size());
    sink.ReplaceHeader(FrameLogHeader("--seed 1 --keys 1.5:space,2.25+1:pagedown"));
    sink.Close();
    EXPECT_EQ(Slurp(path),
              "# frant frame log: --seed 1 --keys 1.5:space,2.25+1:pagedown\n" + lines);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 2);
  }
  // A new file put in the link's place would also read correctly through this path, but the link
  // would be lost.
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(fs::read_symlink(link), target);
  // A device keeps what it was given.
  FrameLogSink null("/dev/null", FrameLogHeader("--seed 1"));
  null.Refresh(0, 0, screen, dac);
  null.ReplaceHeader(FrameLogHeader("--seed 2"));
  EXPECT_NO_THROW(null.Close());
}

TEST_F(FrameLogTest, FailuresAreClearErrors) {
  const std::string missing = dir_ / "no" / "frames.log";
  try {
    FrameLogSink sink(missing);
    ADD_FAILURE() << "opened " << missing;
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()),
              "cannot open frame log " + missing + ": No such file or directory");
  }
  // /dev/full opens normally and refuses writes with ENOSPC. No header is passed, so the error is
  // expected from the first Refresh, not here.
  FrameLogSink full("/dev/full");
  try {
    full.Refresh(0, 0, Surface{}, Dac{});
    ADD_FAILURE() << "wrote to /dev/full";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()), "cannot write frame log /dev/full: No space left on device");
  }
}

TEST_F(FrameLogTest, ADroppedRefreshIsThePictureBeforeItMarked) {
  const std::string path = dir_ / "window.log";
  Surface a, b;
  a.Pixels[0] = 1;
  b.Pixels[0] = 2;
  Dac dark;
  dark.Rgb[5] = 9;
  {
    FrameLogSink sink(path);
    // The sink starts at refresh 3 and no lines are expected for 0 to 2: only a gap between two
    // refreshes is filled.
    sink.Refresh(3, RefreshTimeNs(3), a, Distinct());
    // The window fell behind: 4 and 5 never reached the display, which still showed a.
    sink.Refresh(6, RefreshTimeNs(6), b, dark);
    sink.Refresh(7, RefreshTimeNs(7), b, dark);
    sink.Close();
  }
  const std::string shownA = FrameLogLine(3, RefreshTimeNs(3), a, Distinct());
  // shownA begins with "3 42.857 ", its blanks at 1 and 8. The search from 3 finds the second, so
  // hashesA runs from that blank through the newline, which is cut off below to append the mark.
  const std::string hashesA = shownA.substr(shownA.find(' ', 2 + shownA.find(' ')));
  EXPECT_EQ(Slurp(path), shownA + "4 57.142" + hashesA.substr(0, hashesA.size() - 1) +
                             " dropped\n5 71.428" + hashesA.substr(0, hashesA.size() - 1) +
                             " dropped\n" + FrameLogLine(6, RefreshTimeNs(6), b, dark) +
                             FrameLogLine(7, RefreshTimeNs(7), b, dark));
}

TEST_F(FrameLogTest, AFullDiskLeavesWholeLinesOnly) {
  // A file size limit stands in for a full disk: the write that crosses it is cut short.
  const std::string path = dir_ / "full.log";
  // By default SIGXFSZ ends the process. When it is ignored, the write fails with EFBIG, the "File
  // too large" expected below.
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit old{};
  getrlimit(RLIMIT_FSIZE, &old);
  rlimit small = old;
  // Only the soft limit is lowered, so it can be raised again without privileges. The 28-byte
  // header and the lines of refreshes 0 to 21 make 1000 bytes, which leaves room for a single byte
  // of the next line.
  small.rlim_cur = 1001;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  std::string error;
  {
    FrameLogSink sink(path, FrameLogHeader("--seed 1"));
    try {
      for (std::uint64_t n = 0; n < 100; ++n) sink.Refresh(n, RefreshTimeNs(n), Surface{}, Dac{});
    } catch (const std::runtime_error& e) {
      error = e.what();
    }
  }
  setrlimit(RLIMIT_FSIZE, &old);
  EXPECT_EQ(error, "cannot write frame log " + path + ": File too large");
  const std::string text = Slurp(path);
  ASSERT_FALSE(text.empty());
  EXPECT_LT(text.size(), 1001u);
  EXPECT_EQ(text.back(), '\n') << text;
  std::string expected = FrameLogHeader("--seed 1");
  for (std::uint64_t n = 0; expected.size() < text.size(); ++n) {
    expected += FrameLogLine(n, RefreshTimeNs(n), Surface{}, Dac{});
  }
  EXPECT_EQ(text, expected);
}

}  // namespace
