// --check-log as a porter uses it: a log made by this build checks out whole; one altered,
// cut or grown, or made with another seed, stops at the refresh that differs and names it.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "RunBinary.h"
#include "TempFiles.h"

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
  std::vector<std::string> longer = lines_;
  longer.push_back(WithField(lines_.back(), 0, "99999"));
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
}

TEST_F(CheckLogTest, WhatIsNotAFrameLogIsRefusedAtOnce) {
  std::vector<std::string> torn = lines_;
  torn[500] = torn[500].substr(0, 20);
  const std::vector<std::vector<std::string>> bad = {
      torn,
      {"# frant frame log: --seed 1 --speed 2", lines_[1]},
      {"# frant frame log: --seed x", lines_[1]},
      {"# frant frame log: --seed 1"},
  };
  for (const auto& log : bad) {
    const RunResult r = Check(log);
    EXPECT_EQ(r.Code, 2) << log[0] << ": " << r.Err;
    EXPECT_EQ(std::count(r.Err.begin(), r.Err.end(), '\n'), 1) << r.Err;
  }
  const RunResult missing =
      RunBinary(FRANT_BINARY, {"--check-log", (temp_.Path() / "none.log").string()});
  EXPECT_EQ(missing.Code, 2);
  EXPECT_NE(missing.Err.find("No such file"), std::string::npos) << missing.Err;
}

}  // namespace
