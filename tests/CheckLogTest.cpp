// --check-log as a porter uses it: a log made by this build checks out whole; one altered,
// cut or grown, or made with another seed, stops at the refresh that differs and names it.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "RunBinary.h"
#include "TempFiles.h"
#include "app/FrameLogReader.h"
#include "machine/ExitProgram.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string Join(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

// A field of a refresh line: 0 the index, 1 the time, 2 the screen, 3 the palette.
std::string WithField(const std::string& line, int field, const std::string& value) {
  std::istringstream in(line);
  std::vector<std::string> fields(4);
  for (std::string& f : fields) in >> f;
  fields[field] = value;
  return fields[0] + " " + fields[1] + " " + fields[2] + " " + fields[3];
}

class CheckLogTest : public testing::Test {
 protected:
  void SetUp() override {
    const RunResult made = RunBinary(
        FRANT_BINARY, {"--headless", "--seed", "1", "--to", "production", "--frame-log", Base()});
    ASSERT_EQ(made.Code, 0) << made.Err;
    lines_ = Lines(Slurp(Base()));
    ASSERT_GT(lines_.size(), 2000u);
  }
  std::string Base() const { return temp_.Path() / "base.log"; }
  std::string Checked() const { return temp_.Path() / "checked.log"; }
  // Checks a log of these lines; extra options after.
  RunResult Check(const std::vector<std::string>& lines, std::vector<std::string> extra = {}) {
    std::ofstream(Checked(), std::ios::binary) << Join(lines);
    std::vector<std::string> args = {"--check-log", Checked()};
    args.insert(args.end(), extra.begin(), extra.end());
    return RunBinary(FRANT_BINARY, args);
  }

  TempDir temp_{"check_log"};
  std::vector<std::string> lines_;  // the header, then a line per refresh
};

TEST_F(CheckLogTest, AWholeLogChecksOut) {
  EXPECT_EQ(lines_[0], "# frant frame log: --seed 1 --to production");
  const RunResult r = Check(lines_);
  EXPECT_EQ(r.Code, 0) << r.Err;
  EXPECT_EQ(r.Out, Checked() + ": all " + std::to_string(lines_.size() - 1) + " refreshes match\n");
  EXPECT_EQ(r.Err, "");
}

TEST_F(CheckLogTest, TheFirstRefreshThatDiffersIsNamed) {
  // Refresh 2000 falls in the production sequence (it begins at 1003 in this run).
  const std::size_t at = 2001;  // the header is line 0
  std::vector<std::string> screen = lines_, palette = lines_, later = lines_;
  screen[at] = WithField(screen[at], 2, "0123456789abcdef");
  palette[at] = WithField(palette[at], 3, "0123456789abcdef");
  later[at + 100] = WithField(later[at + 100], 3, "0123456789abcdef");
  later[at + 200] = WithField(later[at + 200], 2, "0123456789abcdef");
  std::vector<std::string> shorter(lines_.begin(), lines_.begin() + at);
  // One refresh more, right after the last: 3279 falls at 46842.857 ms.
  std::vector<std::string> longer = lines_;
  longer.push_back(WithField(WithField(lines_.back(), 0, "3279"), 1, "46842.857"));
  const struct {
    const char* Name;
    std::vector<std::string> Log;
    std::vector<std::string> Says;
  } cases[] = {
      {"screen", screen, {"refresh 2000 in production", "the screen (log 0123456789abcdef"}},
      {"palette", palette, {"refresh 2000 in production", "the palette (log 0123456789abcdef"}},
      {"the first of two", later, {"refresh 2100 in production", "the palette"}},
      {"shorter", shorter, {"refresh 2000 in production", "past the end", "2000 refreshes long"}},
      {"longer", longer, {"ended after 3279 refreshes", "goes on for 3280"}},
  };
  for (const auto& c : cases) {
    const RunResult r = Check(c.Log);
    EXPECT_EQ(r.Code, 1) << c.Name << ": " << r.Err;
    EXPECT_EQ(r.Out, "") << c.Name;
    EXPECT_EQ(std::count(r.Err.begin(), r.Err.end(), '\n'), 1) << c.Name << ": " << r.Err;
    for (const std::string& part : c.Says) {
      EXPECT_NE(r.Err.find(part), std::string::npos) << c.Name << ": " << r.Err;
    }
  }
}

TEST_F(CheckLogTest, TheCommandLineOverridesTheHeader) {
  // Another seed's digits differ once the production sequence draws them.
  const RunResult other = Check(lines_, {"--seed", "2"});
  EXPECT_EQ(other.Code, 1);
  EXPECT_NE(other.Err.find("in production"), std::string::npos) << other.Err;
  // A log without its header needs the seed, and the range, from the command line.
  const std::vector<std::string> bare(lines_.begin() + 1, lines_.end());
  const RunResult noSeed = Check(bare);
  EXPECT_EQ(noSeed.Code, 2);
  EXPECT_NE(noSeed.Err.find("--seed"), std::string::npos) << noSeed.Err;
  EXPECT_EQ(Check(bare, {"--seed", "1", "--to", "production"}).Code, 0);
  const RunResult bareOther = Check(bare, {"--seed", "2", "--to", "production"});
  EXPECT_EQ(bareOther.Code, 1);
  EXPECT_EQ(bareOther.Err.find("header"), std::string::npos) << bareOther.Err;
}

TEST_F(CheckLogTest, ADifferenceSaysWhereTheRunWasPlayedOtherwiseThanTheHeaderSays) {
  // The header is --seed 1 --to production.
  const struct {
    std::vector<std::string> Given;
    int Code;
    std::string Ends;  // the end of its line on stderr
  } cases[] = {
      // Any option given replaces the header's keys and range: here its --to.
      {{"--seed", "2"},
       1,
       "; the run was played with --seed 2 and no --to, the log's header names --seed 1 and "
       "--to production\n"},
      {{"--seed", "1"},
       1,
       "; the run was played with no --to, the log's header names --to production\n"},
      {{"--keys", "3:space", "--to", "production"},
       1,
       "; the run was played with --keys 3:space, the log's header names no --keys\n"},
      {{"--seed", "7", "--from", "production", "--to", "production"},
       1,
       "; the run was played with --seed 7 and --from production, the log's header names "
       "--seed 1 and no --from\n"},
      {{"--seed", "1", "--to", "production"}, 0, ""},
  };
  for (const auto& c : cases) {
    const RunResult r = Check(lines_, c.Given);
    const std::string given = testing::PrintToString(c.Given);
    EXPECT_EQ(r.Code, c.Code) << given << ": " << r.Err;
    EXPECT_EQ(std::count(r.Err.begin(), r.Err.end(), '\n'), c.Code == 0 ? 0 : 1) << r.Err;
    EXPECT_TRUE(r.Err.size() >= c.Ends.size() &&
                r.Err.compare(r.Err.size() - c.Ends.size(), c.Ends.size(), c.Ends) == 0)
        << given << ": " << r.Err;
  }
}

// A headless run's seeks leave refreshes undrawn, which its frame log writes as dropped
// ones: such a log checks out, its dropped lines compared as the picture before once more.
TEST(CheckLogSeeks, ALogWithSeeksChecksOutAndItsDroppedLinesAreCompared) {
  TempDir temp("check_log_seeks");
  const std::string made = temp.Path() / "seeks.log", checked = temp.Path() / "checked.log";
  const RunResult run = RunBinary(
      FRANT_BINARY, {"--headless", "--seed", "1", "--to", "rotozoom", "--keys",
                     "2:space,3:pagedown,4:pageup,5:pagedown,6:pagedown", "--frame-log", made});
  ASSERT_EQ(run.Code, 0) << run.Err;
  const std::vector<std::string> lines = Lines(Slurp(made));
  const auto dropped = std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
    return line.size() > 8 && line.compare(line.size() - 8, 8, " dropped") == 0;
  });
  ASSERT_GT(dropped, 3);
  // Line 215 of the file is refresh 213, the first that the seek at 3 s left undrawn; the
  // title's refreshes before it all show one picture.
  const std::size_t seek = 214;
  ASSERT_EQ(lines[seek].substr(0, 4), "213 ");
  ASSERT_EQ(lines[seek].substr(lines[seek].size() - 8), " dropped");
  std::vector<std::string> shown = lines, droppedAtTitle = lines, otherPicture = lines;
  shown[seek] = lines[seek].substr(0, lines[seek].size() - 8);
  droppedAtTitle[21] = lines[21] + " dropped";
  otherPicture[seek] = WithField(lines[seek], 2, "0123456789abcdef") + " dropped";
  const struct {
    const char* Name;
    std::vector<std::string> Log;
    int Code;
    std::vector<std::string> Says;
  } cases[] = {
      {"as made",
       lines,
       0,
       {"all 821 refreshes match, " + std::to_string(dropped) + " of them dropped\n"}},
      {"shown where the run skips",
       shown,
       1,
       {"refresh 213 ", "(the log shows it, the run went past it in a seek)"}},
      // A window that fell behind: what the run shows there never was on its display.
      {"dropped where the run shows",
       droppedAtTitle,
       0,
       {"820 refreshes match, " + std::to_string(dropped) +
        " of them dropped; 1 that its display dropped were skipped\n"}},
      {"dropped but another picture",
       otherPicture,
       2,
       {"line 215 ", "not the picture of the refresh before it"}},
  };
  for (const auto& c : cases) {
    std::ofstream(checked, std::ios::binary) << Join(c.Log);
    const RunResult r = RunBinary(FRANT_BINARY, {"--check-log", checked});
    EXPECT_EQ(r.Code, c.Code) << c.Name << ": " << r.Err;
    for (const std::string& part : c.Says) {
      EXPECT_NE((r.Out + r.Err).find(part), std::string::npos) << c.Name << ": " << r.Out << r.Err;
    }
  }
}

// Only what the frame log writes is read, and never more than the longest log that can be
// checked, whatever the file: each is refused at once with its reason.
TEST_F(CheckLogTest, WhatIsNotAFrameLogIsRefusedAtOnce) {
  const std::string header = lines_[0];
  const std::vector<std::string> refreshes(lines_.begin() + 1, lines_.end());
  const std::size_t last = lines_.size() - 1;
  const auto with = [this](std::size_t at, int field, const std::string& value) {
    std::vector<std::string> log = lines_;
    log[at] = WithField(log[at], field, value);
    return Join(log);
  };
  const auto replaced = [this](std::size_t at, const std::string& line) {
    std::vector<std::string> log = lines_;
    log[at] = line;
    return Join(log);
  };
  std::vector<std::string> swapped = lines_, missing = lines_, crlf = lines_, twice = lines_;
  std::swap(swapped[1000], swapped[1001]);
  missing.erase(missing.begin() + 1000);
  for (std::string& line : crlf) line += "\r";
  twice.insert(twice.end(), lines_.begin(), lines_.end());
  const std::string whole = Join(lines_);
  std::string nul = whole;
  nul[nul.find('\n', nul.size() / 2) + 3] = '\0';
  const std::string atCap =
      header + "\n# " + std::string(kMaxFrameLogLineBytes - 2, 'x') + "\n" + Join(refreshes);
  const std::string overCap =
      header + "\n# " + std::string(kMaxFrameLogLineBytes - 1, 'x') + "\n" + Join(refreshes);

  // Files that are not a log's text.
  const fs::path dir = temp_.Path() / "dir", fifo = temp_.Path() / "fifo";
  const fs::path sparse = temp_.Path() / "sparse.log";
  fs::create_directory(dir);
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::ofstream(sparse) << header << "\n";
  fs::resize_file(sparse, std::uintmax_t{2} << 30);

  const struct {
    const char* Name;
    std::string Text;  // written to the checked file, unless Path is given
    std::string Path;
    int Code;
    std::vector<std::string> Says;
  } cases[] = {
      {"empty", "", {}, 2, {"it is empty"}},
      {"header only", header + "\n", {}, 2, {"no refresh line"}},
      {"header ends early",
       "# frant frame log: --seed\n" + Join(refreshes),
       {},
       2,
       {"ends after --seed"}},
      {"bad seed", "# frant frame log: --seed x\n" + Join(refreshes), {}, 2, {"bad seed x"}},
      {"seed too large",
       "# frant frame log: --seed 4294967296\n" + Join(refreshes),
       {},
       2,
       {"bad seed 4294967296"}},
      {"seed twice",
       "# frant frame log: --seed 1 --seed 2\n" + Join(refreshes),
       {},
       2,
       {"--seed twice"}},
      {"unknown option",
       "# frant frame log: --seed 1 --speed 2\n" + Join(refreshes),
       {},
       2,
       {"does not replay: --speed"}},
      {"no such scene",
       "# frant frame log: --seed 1 --to nowhere\n" + Join(refreshes),
       {},
       2,
       {"no scene nowhere"}},
      {"bad keys",
       "# frant frame log: --seed 1 --keys 2:nokey\n" + Join(refreshes),
       {},
       2,
       {"header names bad --keys", "nokey"}},
      {"a loop", "# frant frame log: --seed 1 --loop\n" + Join(refreshes), {}, 2, {"--loop run"}},
      {"hash too long, first line",
       with(1, 2, lines_[1].substr(8, 16) + "0"),
       {},
       2,
       {"line 2 ", "screen hash", "not 16 lowercase hexadecimal digits"}},
      {"hash too short, a middle line",
       with(1500, 3, "89d84c4ca8b0e1e"),
       {},
       2,
       {"line 1501 ", "palette hash \"89d84c4ca8b0e1e\" is not 16"}},
      {"hash not hex, the last line",
       with(last, 2, "0123456789abcdeg"),
       {},
       2,
       {"line " + std::to_string(last + 1) + " ", "screen hash \"0123456789abcdeg\""}},
      {"hash in capitals", with(700, 3, "0123456789ABCDEF"), {}, 2, {"line 701 ", "palette hash"}},
      {"torn line", replaced(500, lines_[500].substr(0, 20)), {}, 2, {"line 501 ", "four fields"}},
      {"a word after the hashes",
       replaced(500, lines_[500] + " shown"),
       {},
       2,
       {"line 501 ", "\"shown\""}},
      {"leading zeros",
       replaced(500, "0" + lines_[500]),
       {},
       2,
       {"line 501 ", "writes it as \"" + lines_[500] + "\""}},
      {"empty line", replaced(500, ""), {}, 2, {"line 501 is empty"}},
      {"out of order", Join(swapped), {}, 2, {"line 1001 is refresh 1000 after refresh 998"}},
      {"a refresh missing", Join(missing), {}, 2, {"line 1001 is refresh 1000 after refresh 998"}},
      {"time not rising", with(900, 1, "1.000"), {}, 2, {"line 901 ", "no later than"}},
      {"two logs joined",
       Join(twice),
       {},
       2,
       {"line " + std::to_string(lines_.size() + 1) + " ", "second header"}},
      {"no line end",
       whole.substr(0, whole.size() - 1),
       {},
       2,
       {"line " + std::to_string(lines_.size()) + " has no line end"}},
      {"CRLF", Join(crlf), {}, 2, {"line 1 ends in a carriage return"}},
      {"NUL", nul, {}, 2, {"holds a NUL byte"}},
      {"a control character",
       replaced(500, lines_[500] + "\x1b[2J"),
       {},
       2,
       {"line 501 holds the control character \\x1b"}},
      {"a line at the cap", atCap, {}, 0, {"all 3279 refreshes match"}},
      {"a line over the cap", overCap, {}, 2, {"line 2 is longer than 256 KiB"}},
      {"a file over the cap", {}, sparse, 2, {"larger than 64 MiB"}},
      {"a directory", {}, dir, 2, {"not a regular file (a directory)"}},
      {"a FIFO", {}, fifo, 2, {"not a regular file (a FIFO)"}},
      {"a device without end", {}, "/dev/zero", 2, {"not a regular file (a character device)"}},
      {"missing", {}, temp_.Path() / "none.log", 2, {"No such file"}},
  };
  for (const auto& c : cases) {
    std::string path = c.Path;
    if (path.empty()) {
      path = Checked();
      std::ofstream(path, std::ios::binary | std::ios::trunc) << c.Text;
    }
    const RunResult r = RunBinary(FRANT_BINARY, {"--check-log", path});
    EXPECT_EQ(r.Code, c.Code) << c.Name << ": " << r.Err;
    if (c.Code == 2) {
      EXPECT_EQ(r.Out, "") << c.Name;
      EXPECT_EQ(r.Err.rfind("frant: --check-log " + path + ": ", 0), 0u) << c.Name << ": " << r.Err;
      EXPECT_EQ(std::count(r.Err.begin(), r.Err.end(), '\n'), 1) << c.Name << ": " << r.Err;
    }
    for (const std::string& part : c.Says) {
      EXPECT_NE((r.Out + r.Err).find(part), std::string::npos) << c.Name << ": " << r.Err;
    }
  }
}

// A signal that comes while the log is read ends the program as a signal does, with 128 +
// it, even when the log is one that would be refused.
TEST(CheckLogSignals, ASignalWhileTheLogIsReadEndsTheProgram) {
  TempDir temp("check_log_signal");
  const std::string bad = temp.Path() / "bad.log";
  std::ofstream(bad) << "# frant frame log: --seed 1\n0 0.000 fca8baa15db6a2a1\n";
  for (const std::string& path : {bad, std::string("/dev/zero")}) {
    // Pending from the start, blocked until the program takes the exit signals over.
    const pid_t pid = fork();
    if (pid == 0) {
      std::signal(SIGTERM, SIG_DFL);
      sigset_t term;
      sigemptyset(&term);
      sigaddset(&term, SIGTERM);
      sigprocmask(SIG_BLOCK, &term, nullptr);
      raise(SIGTERM);
      const int null = open("/dev/null", O_WRONLY);
      dup2(null, 1);
      dup2(null, 2);
      run_binary_detail::Exec(FRANT_BINARY, {"--check-log", path}, {});
    }
    EXPECT_EQ(run_binary_detail::Status(pid), 128 + SIGTERM) << path;
  }
  // The reader itself looks for it as it goes, on a good log too.
  int wake[2];
  ASSERT_EQ(pipe(wake), 0);
  ASSERT_EQ(write(wake[1], "x", 1), 1);
  const Interrupt interrupt{wake[0], [] { throw ExitProgram{128 + SIGTERM}; }};
  const std::string good = temp.Path() / "good.log";
  std::ofstream(good) << "# frant frame log: --seed 1\n0 0.000 fca8baa15db6a2a1 89d84c4ca8b0e1e7\n";
  EXPECT_EQ(ReadFrameLogFile(good).Refreshes.size(), 1u);
  for (const std::string& path : {good, bad}) {
    try {
      ReadFrameLogFile(path, interrupt);
      ADD_FAILURE() << path << " was read";
    } catch (const ExitProgram& exit) {
      EXPECT_EQ(exit.Code, 128 + SIGTERM);
    } catch (const std::exception& e) {
      ADD_FAILURE() << path << ": " << e.what();
    }
  }
  close(wake[0]);
  close(wake[1]);
}

}  // namespace
