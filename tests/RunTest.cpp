// The program as a user starts it: both builds, options, bad input and exit codes.

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "TempFiles.h"
#include "app/Run.h"
#include "scenes/Title.h"

namespace {

constexpr BuildVariant kFrant{"frant", kBannerFrant, false};
constexpr BuildVariant kFrant87{"frant87", kBannerFrant87, true};

struct Outcome {
  int Code;
  std::string Out, Err;
};

Outcome RunWith(const BuildVariant& variant, std::vector<const char*> args,
                const RunHooks& hooks = {}) {
  args.insert(args.begin(), variant.Name.data());
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  int code = RunProgram(static_cast<int>(args.size()), args.data(), variant, hooks);
  std::string out = testing::internal::GetCapturedStdout();
  std::string err = testing::internal::GetCapturedStderr();
  return {code, out, err};
}

int Lines(const std::string& text) {
  int n = 0;
  for (char c : text) n += c == '\n';
  return n;
}

TEST(Run, Frant87RefusesToStartWithoutACoprocessor) {
  RunHooks none;
  none.HasCoprocessor = [] { return false; };
  Outcome o = RunWith(kFrant87, {"--headless"}, none);
  EXPECT_EQ(o.Code, 255);
  EXPECT_EQ(o.Out, "Numeric co-processor required\n");
  EXPECT_EQ(o.Err, "");
  // frant needs none, and this machine has one.
  EXPECT_EQ(RunWith(kFrant, {"--headless", "--keys", "0.1:esc"}, none).Code, 0);
  EXPECT_TRUE(CpuHasCoprocessor());
  EXPECT_EQ(RunWith(kFrant87, {"--headless", "--keys", "0.1:esc"}).Code, 0);
}

TEST(Run, BadInputIsOneClearLineAndExitCodeTwo) {
  TempDir temp("run_bad_input");
  const std::string missingFont = temp.Path() / "no-such-font.psf";
  const std::string shortFont = temp.Path() / "truncated.psf";
  std::ofstream(shortFont, std::ios::binary) << "\x36\x04\x00\x10" << std::string(100, 'x');
  struct Case {
    std::vector<const char*> Args;
    const char* Says;
  };
  const Case cases[] = {
      {{"--keys", "x:space"}, "\"x:space\""},
      {{"--headless", "--keys", "1:space,2:nokey"}, "\"2:nokey\""},
      {{"--scale", "0"}, "--scale"},
      {{"--seed", "-4"}, "--seed"},
      {{"--seed", "4294967296"}, "--seed"},
      {{"--seed", ""}, "--seed"},
      {{"--no-such-option"}, "no-such-option"},
      {{"--headless", "--font", missingFont.c_str()}, "no-such-font.psf"},
      {{"--headless", "--font", shortFont.c_str()}, "truncated"},
      {{"--headless", "--from", "nosuch"}, "nosuch"},
      {{"--headless", "--record", "frames.avi"}, "frames.avi"},
  };
  for (const Case& c : cases) {
    Outcome o = RunWith(kFrant, c.Args);
    EXPECT_EQ(o.Code, 2) << c.Says;
    EXPECT_EQ(Lines(o.Err), 1) << o.Err;
    EXPECT_NE(o.Err.find(c.Says), std::string::npos) << o.Err;
  }
}

TEST(Run, HelpAndVersionGoToStandardOutput) {
  Outcome help = RunWith(kFrant, {"--help"});
  EXPECT_EQ(help.Code, 0);
  for (const char* option : {"--headless", "--record", "--frame-log", "--keys", "--seed", "--font",
                             "--scale", "--no-aspect", "--fullscreen", "--from", "--to"}) {
    EXPECT_NE(help.Out.find(option), std::string::npos) << option;
  }
  Outcome version = RunWith(kFrant87, {"--version"});
  EXPECT_EQ(version.Code, 0);
  EXPECT_EQ(version.Out.rfind("frant87 ", 0), 0u);
}

TEST(Run, ASeededHeadlessRunLogsTheSameFramesEveryTime) {
  TempDir temp("run_seeded");
  const std::string log1 = temp.Path() / "run1.log";
  const std::string log2 = temp.Path() / "run2.log";
  for (const std::string& log : {log1, log2}) {
    Outcome o = RunWith(
        kFrant, {"--headless", "--seed", "5", "--to", "announcement", "--frame-log", log.c_str()});
    ASSERT_EQ(o.Code, 0) << o.Err;
  }
  std::ifstream a(log1), b(log2);
  std::string la((std::istreambuf_iterator<char>(a)), {});
  std::string lb((std::istreambuf_iterator<char>(b)), {});
  EXPECT_GT(Lines(la), 500);
  EXPECT_EQ(la, lb);
  EXPECT_EQ(la.rfind("# frant frame log: --seed 5 --to announcement\n0 0.000 ", 0), 0u);
}

long MaxRssKb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

TEST(Run, RunsInOneProcessLeaveNothingBehind) {
  // Each run allocates its pages and releases them; repeated runs do not grow.
  std::vector<long> rss;
  for (int run = 0; run < 3; ++run) {
    Outcome o = RunWith(kFrant, {"--headless", "--seed", "3", "--to", "rotozoom"});
    ASSERT_EQ(o.Code, 0) << o.Err;
    rss.push_back(MaxRssKb());
  }
  EXPECT_LE(rss[2], rss[0] + 1024);
}

}  // namespace
