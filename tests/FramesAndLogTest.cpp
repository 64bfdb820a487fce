/*
 * Checks that the numbered PNG frames and the log agree after either of them fails. Each test
 * makes one side fail, runs refreshes through the combined sink with Feed, then compares the frame
 * numbers in the directory with the indices in the log. Refreshes the display skipped count too,
 * as both outputs fill them in.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <memory>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "TempFiles.h"
#include "TestSupport.h"
#include "output/FramesAndLog.h"

namespace fs = std::filesystem;

namespace {

// The refresh indices of the log's lines, after its header.
std::vector<std::uint64_t> LoggedRefreshes(const fs::path& log) {
  std::istringstream lines(Slurp(log));
  std::vector<std::uint64_t> indices;
  std::string line;
  while (std::getline(lines, line)) {
    // Searching backwards from position 0 can match only there, so this skips lines that begin
    // with '#'. stoull stops at the blank after the index.
    if (line.rfind('#', 0) != 0) indices.push_back(std::stoull(line));
  }
  return indices;
}

std::vector<std::uint64_t> Frames(const fs::path& dir) {
  // Directory order is unspecified; the set sorts the numbers so that they compare with the log's.
  std::set<std::uint64_t> frames;
  for (const auto& entry : fs::directory_iterator(dir)) {
    const std::string name = entry.path().filename();
    // The regular file test leaves out the directory that a test puts in a frame's place.
    if (entry.is_regular_file() && name.size() > 4 && name.substr(name.size() - 4) == ".png") {
      frames.insert(std::stoull(name));
    }
  }
  return {frames.begin(), frames.end()};
}

// Feeds refreshes 0..last except those in `dropped`, as the window would; the first error.
std::string Feed(FramesAndLog& sink, std::uint64_t last, std::uint64_t droppedFrom = 0,
                 std::uint64_t droppedTo = 0) {
  try {
    for (std::uint64_t n = 0; n <= last; ++n) {
      // The range is half open: 21 and 40 skip 21 to 39, and the default 0 and 0 skip nothing.
      if (n >= droppedFrom && n < droppedTo) continue;
      Surface screen;
      screen.Pixels[n % 64000] = static_cast<std::uint8_t>(n);
      sink.Refresh(n, RefreshTimeNs(static_cast<std::int64_t>(n)), screen, Distinct());
    }
  } catch (const std::runtime_error& e) {
    try {
      // The sink is closed even after a failure, and a second error is swallowed so that the first
      // is the one returned.
      sink.Close();
    } catch (const std::runtime_error&) {
    }
    return e.what();
  }
  try {
    sink.Close();
  } catch (const std::runtime_error& e) {
    return e.what();
  }
  return {};
}

TEST(FramesAndLog, AFrameThatFailsCutsTheLogBackToTheFramesOnDisk) {
  const struct {
    const char* name;
    std::uint64_t last, droppedFrom, droppedTo;
  } cases[] = {
      {"every refresh shown", 199, 0, 0},
      {"the frame that fails one the display dropped", 199, 21, 40},
      {"the frame that fails the last", 25, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir temp("frames_log");
    const fs::path dir = temp.Path() / "frames", log = temp.Path() / "run.log";
    // A directory cannot be opened for writing, so frame 25 fails with EISDIR. In the second case
    // refresh 40 follows 20, and frames 21 to 24 must still be filled in before 25 fails.
    fs::create_directories(dir / "000025.png");  // in the way of frame 25
    FramesAndLog sink(std::make_unique<PngSink>(dir.string(), 8),
                      std::make_unique<FrameLogSink>(log.string(), FrameLogHeader("--seed 1")));
    const std::string error = Feed(sink, c.last, c.droppedFrom, c.droppedTo);
    EXPECT_NE(error.find("000025.png: Is a directory"), std::string::npos) << error;
    std::vector<std::uint64_t> expected;
    for (std::uint64_t n = 0; n < 25; ++n) expected.push_back(n);
    EXPECT_EQ(Frames(dir), expected);
    EXPECT_EQ(LoggedRefreshes(log), expected) << "a line for every frame, and no more";
    EXPECT_EQ(Slurp(log).rfind(FrameLogHeader("--seed 1"), 0), 0u);
  }
}

TEST(FramesAndLog, ALogThatFailsGivesUpTheFramesItLacks) {
  const struct {
    const char* name;
    std::uint64_t droppedFrom, droppedTo;
  } cases[] = {
      {"every refresh shown", 0, 0},
      // The lines of the refreshes dropped do not fit, while their frames are on disk.
      {"the lines that do not fit those the display dropped", 20, 60},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir temp("frames_log_full");
    const fs::path dir = temp.Path() / "frames", log = temp.Path() / "run.log";
    std::string error;
    {
      FramesAndLog sink(std::make_unique<PngSink>(dir.string(), 8),
                        std::make_unique<FrameLogSink>(log.string(), FrameLogHeader("--seed 1")));
      // A disk that fills up: the log's file reaches the limit long before any frame's.
      std::signal(SIGXFSZ, SIG_IGN);
      rlimit old{};
      getrlimit(RLIMIT_FSIZE, &old);
      rlimit small = old;
      // The limit applies to each file by itself. At about 45 bytes a line, the log fills up after
      // some 44 refreshes. Dropped lines are longer by their mark, so in the second case about 20
      // of them fit and the failure falls inside the gap from 20 to 59.
      small.rlim_cur = 2000;
      ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
      error = Feed(sink, 199, c.droppedFrom, c.droppedTo);
      // Feed has closed the sink by now, so the log and the frames had to be brought into line
      // under the limit.
      setrlimit(RLIMIT_FSIZE, &old);
    }
    EXPECT_EQ(error, "cannot write frame log " + log.string() + ": File too large");
    const std::vector<std::uint64_t> logged = LoggedRefreshes(log);
    ASSERT_FALSE(logged.empty());
    EXPECT_LT(logged.size(), 100u);
    EXPECT_EQ(Frames(dir), logged) << "a frame for every line, and no more";
  }
}

}  // namespace
