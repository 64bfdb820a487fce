/*
 * Checks the progress line, first as formatted text and then as written by Progress to a terminal,
 * to a pipe and in quiet mode. A fixture gives Progress an in-memory file and a wall clock that
 * moves only when the test adds to it, so that throttling and the real-time rate come out exactly.
 * Tests feed scenes, refreshes or encoder counts, call Finish, or Close on the sink, and compare
 * the collected text.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "output/Progress.h"

namespace {

constexpr std::int64_t kMs = 1'000'000;
constexpr std::int64_t kSecond = 1'000'000'000;

// A FILE* whose text can be read back.
class MemoryFile {
 public:
  MemoryFile() : file_(open_memstream(&data_, &size_)) {}
  // The stream must be closed before its buffer is freed, since closing still flushes into it.
  // With open_memstream the buffer is the caller's to free.
  ~MemoryFile() {
    std::fclose(file_);
    std::free(data_);
  }
  std::FILE* File() { return file_; }
  std::string Text() {
    // The pointer and the size are brought up to date only by a flush or a close, so the flush has
    // to come before they are read.
    std::fflush(file_);
    return std::string(data_, size_);
  }

 private:
  // These two must stay declared before the stream: members are initialised in declaration order,
  // and their initial values would otherwise overwrite what open_memstream stored.
  char* data_ = nullptr;
  std::size_t size_ = 0;
  std::FILE* file_;
};

std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  // The search resumes one character after each match, so overlapping matches count too.
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// A progress on a wall clock the test moves.
struct ProgressFixture {
  explicit ProgressFixture(bool terminal, bool quiet = false)
      : progress(out.File(), terminal, quiet, [this] { return wallNs; }) {}

  std::int64_t wallNs = 5 * kSecond;  // an arbitrary start
  MemoryFile out;
  Progress progress;
};

// Tenths of a second are cut, not rounded: 205.499 s shows as 03:25.4 and a hair under a minute as
// 00:59.9. The rate is rounded: 205.499 / 1.434 = 143.27 shows as 143.3. Minutes run on past the
// hour, an empty scene leaves out the name, and zero wall time leaves out the rate.
TEST(FormatProgress, Lines) {
  const struct {
    const char* scene;
    std::uint64_t refresh;
    std::int64_t displayNs, wallNs;
    const char* line;
  } cases[] = {
      {"rotozoom", 12345, 205'499'000'000, 1'434'357'542,
       "rotozoom  refresh 12345  03:25.4  \u00d7 143.3 real time"},
      {"title", 0, 0, 1, "title  refresh 0  00:00.0  \u00d7 0.0 real time"},
      {"a", 4199, 59'999'999'999, 3 * 60 * kSecond,
       "a  refresh 4199  00:59.9  \u00d7 0.3 real time"},
      {"b", 252000, 3600 * kSecond, 36 * kSecond,
       "b  refresh 252000  60:00.0  \u00d7 100.0 real time"},
      {"", 70, kSecond, 0, "refresh 70  00:01.0"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatProgress(c.scene, c.refresh, c.displayNs, c.wallNs), c.line);
  }
}

TEST(Progress, OnATerminalTheLineIsRewrittenAtMostTenTimesASecond) {
  ProgressFixture f(true);
  f.progress.Scene("title");
  for (std::uint64_t n = 0; n < 100; ++n) {
    f.wallNs += kMs;  // 100 refreshes in 100 ms of wall clock
    f.progress.Refresh(n, n * kSecond / 70);
  }
  // The scene at once, then the refresh 100 ms later.
  const std::string text = f.out.Text();
  EXPECT_EQ(Count(text, "\r"), 2u) << text;
  EXPECT_EQ(Count(text, "\x1b[K"), 2u) << text;
  EXPECT_EQ(Count(text, "\n"), 0u) << text;
  // Refresh 99 stands at 99 / 70 = 1.414 s of display time, and over 0.1 s of wall clock that is
  // 14.1.
  EXPECT_NE(text.find("\rtitle  refresh 99  00:01.4  \u00d7 14.1 real time\x1b[K"),
            std::string::npos)
      << text;

  f.progress.Scene("plasma");  // a new scene shows at once
  EXPECT_EQ(Count(f.out.Text(), "\rplasma  refresh 99"), 1u);
  f.progress.Finish();
  // A second Finish and a refresh after it must add nothing, so there is one newline and the last
  // line still says refresh 99.
  f.progress.Finish();
  f.progress.Refresh(100, 0);
  const std::string done = f.out.Text();
  EXPECT_EQ(Count(done, "\n"), 1u);
  EXPECT_EQ(done.back(), '\n');
  EXPECT_EQ(done.substr(done.rfind('\r')),
            "\rplasma  refresh 99  00:01.4  \u00d7 14.1 real time\x1b[K\n");
}

TEST(Progress, ElsewhereOneLinePerScene) {
  ProgressFixture f(false);
  f.progress.Scene("title");
  for (std::uint64_t n = 0; n < 1000; ++n) {
    f.wallNs += 10 * kMs;
    f.progress.Refresh(n, n * kSecond / 70);
    if (n == 500) {
      f.progress.Scene("plasma");
      // Naming the current scene again writes no second line.
      f.progress.Scene("plasma");
    }
  }
  f.progress.Finish();
  // The first scene has only its name, as nothing was shown yet; later lines carry the figures
  // reached so far. At refresh 500 that is 7.14 s over 501 steps of 10 ms, or 1.4.
  EXPECT_EQ(f.out.Text(),
            "title\n"
            "plasma  refresh 500  00:07.1  \u00d7 1.4 real time\n"
            "plasma  refresh 999  00:14.2  \u00d7 1.4 real time\n");
}

TEST(Progress, ARunShownFromALaterSceneRatesWhatIsShown) {
  // Shown from 88 s of display time on: 3 s shown in 1 s of wall clock.
  ProgressFixture f(false);
  f.progress.Scene("morph");
  // The first refresh sets the display time that the rate counts from. Without that, 91.9 s over
  // one second of wall clock would read as 91.9 instead of 3.0.
  f.progress.Refresh(6226, 88'942'857'142);
  f.wallNs += kSecond;
  f.progress.Refresh(6436, 91'942'857'142);
  f.progress.Finish();
  EXPECT_EQ(f.out.Text(),
            "morph\n"
            "morph  refresh 6436  01:31.9  \u00d7 3.0 real time\n");
}

TEST(Progress, QuietSaysNothing) {
  for (bool terminal : {true, false}) {
    ProgressFixture f(terminal, true);
    f.progress.Scene("title");
    f.progress.Refresh(0, 0);
    f.progress.Finish();
    EXPECT_EQ(f.out.Text(), "");
  }
  // Nor does one that saw nothing.
  ProgressFixture f(true);
  f.progress.Finish();
  EXPECT_EQ(f.out.Text(), "");
}

TEST(ProgressSink, FeedsRefreshesAndEndsTheLineOnClose) {
  ProgressFixture f(false);
  ProgressSink sink(f.progress);
  // No scene is named, so the first refresh writes nothing and the line from Close starts at
  // "refresh".
  sink.Refresh(0, 0, Surface{}, Dac{});
  sink.Refresh(7, 100 * kMs, Surface{}, Dac{});
  f.wallNs += 50 * kMs;
  sink.Close();
  EXPECT_EQ(f.out.Text(), "refresh 7  00:00.1  \u00d7 2.0 real time\n");
}

TEST(Progress, WhatTheWindowLeftForTheEncoderHasItsOwnLine) {
  // On a terminal, rewritten at most ten times a second and ended by Finish.
  ProgressFixture term(true);
  for (std::uint64_t sent = 0; sent <= 100; sent += 10) {
    term.wallNs += 50 * kMs;
    term.progress.Encoding("w.webm", sent, 100);
  }
  // The rewrite at 550 ms already shows frame 100; Finish writes it once more, with the newline.
  term.progress.Finish();
  const std::string text = term.out.Text();
  EXPECT_EQ(Count(text, "\r"), 7u) << text;  // at 50, 150, ... 550 ms and at the end
  EXPECT_EQ(text.substr(text.rfind('\r')), "\rencoding w.webm  frame 100 of 100\x1b[K\n");
  // On a pipe: where it began, and where it ended.
  ProgressFixture pipe(false);
  // The middle count, 40, must leave no line on a pipe.
  for (std::uint64_t sent : {0, 40, 90}) pipe.progress.Encoding("w.webm", sent, 90);
  pipe.progress.Finish();
  EXPECT_EQ(pipe.out.Text(), "encoding w.webm  frame 0 of 90\nencoding w.webm  frame 90 of 90\n");
  ProgressFixture quiet(false, true);
  quiet.progress.Encoding("w.webm", 0, 90);
  quiet.progress.Finish();
  EXPECT_EQ(quiet.out.Text(), "");
}

}  // namespace
