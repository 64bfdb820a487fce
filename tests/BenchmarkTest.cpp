// The benchmark's figures on runs whose clocks are known: the display clock is the
// headless one, and where computing time matters a wall clock that moves only when the
// test moves it.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "RunBinary.h"
#include "TempFiles.h"
#include "TestSupport.h"
#include "app/Benchmark.h"
#include "platform/ClockedPlatform.h"
#include "video/Video.h"

namespace {

using nlohmann::json;

std::vector<std::string> Words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

std::vector<std::string> LinesOf(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

class Journal : public SceneWatcher {
 public:
  void BeforeScene(std::string_view name) override { said.append("+").append(name); }
  void AfterScene(std::string_view name) override { said.append("-").append(name); }
  std::string said;
};

// Two scenes and one cut short, on a display clock and a wall clock both known: every
// figure of every row follows.
class BenchmarkRows : public ::testing::Test {
 protected:
  void SetUp() override {
    SetGraphMode();
    machine.platform.AddSink(bench.MakeSink());
    // The title: 2 ms of computing, then 20 ms of delay shows refreshes 0 and 1 at once.
    wall = Ms(2);
    Delay(20);
    wall = Ms(5);
    bench.BeforeScene("a");
    // Scene a: 27 ms to its first refresh, 10 ms to its second, 3 ms to a delay whose two
    // refreshes cost nothing.
    wall = Ms(32);
    WaitRetrace();
    wall = Ms(42);
    WaitRetrace();
    wall = Ms(45);
    Delay(30);
    wall = Ms(50);
    bench.AfterScene("a");
    // A refresh between two scenes belongs to neither.
    wall = Ms(55);
    Delay(20);
    // Scene b ends (as on Escape) before it shows anything.
    wall = Ms(60);
    bench.BeforeScene("b");
    wall = Ms(61);
    bench.Finish();
  }

  BareHeadless machine;
  std::int64_t wall = 0;
  Journal journal;
  Benchmark bench{machine.platform, &journal, true, [this] { return wall; }};
};

TEST_F(BenchmarkRows, EachRowTimesItsOwnSceneAndTheWorstIsTheLongestWaitForARefresh) {
  EXPECT_EQ(journal.said, "+a-a+b");
  struct Want {
    const char* Name;
    std::uint64_t Frames, Refreshes;
    std::int64_t DisplayNs, ComputeNs, WorstNs;
  };
  const std::int64_t aEnd = RefreshTimeNs(3) + Ms(30);
  const Want want[] = {
      {"title", 0, 2, Ms(20), Ms(5), Ms(2)},
      // Its first refresh counts from the scene's start, not from the title's last one.
      {"a", 2, 4, aEnd - Ms(20), Ms(45), Ms(27)},
      {"b", 0, 0, 0, Ms(1), 0},
      // The gap between two scenes is nobody's; the worst is the worst of all.
      {"total", 2, 6, aEnd, Ms(51), Ms(27)},
  };
  std::vector<SceneTiming> rows = bench.Rows();
  rows.push_back(bench.Total());
  ASSERT_EQ(rows.size(), std::size(want));
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const SceneTiming& r = rows[i];
    const Want& w = want[i];
    EXPECT_EQ(r.Name, w.Name);
    EXPECT_EQ(r.Frames, w.Frames) << w.Name;
    EXPECT_EQ(r.Refreshes, w.Refreshes) << w.Name;
    EXPECT_EQ(r.DisplayNs, w.DisplayNs) << w.Name;
    EXPECT_EQ(r.ComputeNs, w.ComputeNs) << w.Name;
    EXPECT_EQ(r.WorstRefreshNs, w.WorstNs) << w.Name;
  }
}

TEST_F(BenchmarkRows, TheTableAndTheJsonSayTheSameInTheirUnits) {
  // Per refresh as a fraction of 1/70 s: scene a computed 45 ms for 4 refreshes, 0.7875
  // of a refresh each, and waited 27 ms, 1.89 refreshes, for its worst.
  const std::vector<std::vector<std::string>> rows = {
      {"scene", "frames", "refreshes", "display_s", "compute_s", "mean_frame", "worst_frame",
       "x_realtime"},
      {"title", "0", "2", "0.020", "0.0050", "0.1750", "0.1400", "4.0"},
      {"a", "2", "4", "0.053", "0.0450", "0.7875", "1.8900", "1.2"},
      {"b", "0", "0", "0.000", "0.0010", "0.0000", "0.0000", "0.0"},
      {"total", "2", "6", "0.073", "0.0510", "0.5950", "1.8900", "1.4"},
      {"peak_rss_mb", "2.0"},
  };
  const std::vector<std::string> lines = LinesOf(BenchmarkTable(bench.Rows(), bench.Total(), 2048));
  ASSERT_EQ(lines.size(), rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(Words(lines[i]), rows[i]) << lines[i];

  const json j = json::parse(BenchmarkJson(bench.Rows(), bench.Total(), 2048));
  struct Want {
    const char* Name;
    std::uint64_t Frames, Refreshes;
    double DisplayS, ComputeS, Mean, Worst, RealTime;
  };
  const Want want[] = {
      {"title", 0, 2, 0.020, 0.005, 0.175, 0.14, 4.0},
      {"a", 2, 4, 0.052857, 0.045, 0.7875, 1.89, 1.175},
      {"b", 0, 0, 0, 0.001, 0, 0, 0},
      {"total", 2, 6, 0.072857, 0.051, 0.595, 1.89, 1.429},
  };
  ASSERT_EQ(j.at("scenes").size(), std::size(want));
  for (std::size_t i = 0; i < std::size(want); ++i) {
    const json& s = j["scenes"][i];
    const Want& w = want[i];
    EXPECT_EQ(s.size(), 8u) << s;
    EXPECT_EQ(s.at("scene"), w.Name);
    EXPECT_TRUE(s.at("frames").is_number_unsigned()) << s;
    EXPECT_EQ(s.at("frames"), w.Frames) << s;
    EXPECT_EQ(s.at("refreshes"), w.Refreshes) << s;
    EXPECT_NEAR(s.at("display_s").get<double>(), w.DisplayS, 1e-6) << s;
    EXPECT_NEAR(s.at("compute_s").get<double>(), w.ComputeS, 1e-6) << s;
    EXPECT_NEAR(s.at("mean_frame").get<double>(), w.Mean, 1e-6) << s;
    EXPECT_NEAR(s.at("worst_frame").get<double>(), w.Worst, 1e-6) << s;
    EXPECT_NEAR(s.at("x_realtime").get<double>(), w.RealTime, 1e-3) << s;
  }
  EXPECT_EQ(j.at("peak_rss_mb"), 2.0);
  EXPECT_EQ(j.size(), 2u);
}

// What a user reads after `frant --benchmark`: the rows of the scenes shown, with figures
// that follow from the scenes' own timings (the announcement's 571 refreshes, the fades'
// 13 and 133 after it; the title's 2 s wait and its fades). Computing time is the
// machine's, so only its consistency is checked.
struct Row {
  const char* Name;
  std::uint64_t Frames, Refreshes;
  double DisplayS;
};

struct BenchRun {
  std::vector<std::string> Args;
  std::vector<Row> Rows;
};

const BenchRun kRuns[] = {
    {{"--to", "announcement"},
     {{"title", 0, 286, 4.079},
      {"announcement", 252, 717, 10.238571},
      {"total", 252, 1003, 14.317571}}},
    // Shown from a later scene, only what is shown has a row, with the same figures.
    {{"--from", "announcement", "--to", "announcement"},
     {{"announcement", 252, 717, 10.238571}, {"total", 252, 717, 10.238571}}},
};

TEST(BenchmarkRun, PrintsARowPerSceneShownAndWritesTheSameAsJson) {
  for (const BenchRun& run : kRuns) {
    TempDir temp("benchmark_run");
    const std::string path = temp.Path() / "bench.json";
    std::vector<std::string> args = {"--benchmark", "--benchmark-json", path};
    args.insert(args.end(), run.Args.begin(), run.Args.end());
    const RunResult r = RunBinary(FRANT_BINARY, args);
    ASSERT_EQ(r.Code, 0) << r.Err;
    EXPECT_EQ(r.Err, "");  // no progress line without a recording
    const json j = json::parse(Slurp(path));
    const json& scenes = j.at("scenes");
    const std::vector<std::string> table = LinesOf(r.Out);
    ASSERT_EQ(scenes.size(), run.Rows.size()) << j;
    ASSERT_EQ(table.size(), run.Rows.size() + 2) << r.Out;
    EXPECT_EQ(Words(table[0])[0], "scene");
    double compute = 0, worst = 0;
    for (std::size_t i = 0; i < run.Rows.size(); ++i) {
      const Row& want = run.Rows[i];
      const json& s = scenes[i];
      EXPECT_EQ(s.at("scene"), want.Name);
      EXPECT_EQ(s.at("frames"), want.Frames) << s;
      EXPECT_EQ(s.at("refreshes"), want.Refreshes) << s;
      EXPECT_NEAR(s.at("display_s").get<double>(), want.DisplayS, 1e-6) << s;
      const double c = s.at("compute_s"), mean = s.at("mean_frame"), x = s.at("x_realtime");
      EXPECT_GT(c, 0) << s;
      EXPECT_NEAR(mean, c * 70 / want.Refreshes, 1e-6 + 70e-6 / want.Refreshes) << s;
      EXPECT_NEAR(x / (want.DisplayS / c), 1, 1e-3 + 1e-6 / c) << s;
      const bool isTotal = i + 1 == run.Rows.size();
      if (isTotal) {
        EXPECT_NEAR(c, compute, 1e-5) << s;
        EXPECT_EQ(s.at("worst_frame"), worst) << s;
      } else {
        compute += c;
        worst = std::max(worst, s.at("worst_frame").get<double>());
      }
      // The table's row says the same, in its own precision.
      const std::vector<std::string> words = Words(table[i + 1]);
      ASSERT_EQ(words.size(), 8u) << table[i + 1];
      EXPECT_EQ(words[0], want.Name);
      EXPECT_EQ(std::stoull(words[1]), want.Frames);
      EXPECT_EQ(std::stoull(words[2]), want.Refreshes);
      EXPECT_NEAR(std::stod(words[3]), want.DisplayS, 5e-4) << table[i + 1];
      // Four decimals against six: half a unit of the fourth, and of the sixth.
      EXPECT_NEAR(std::stod(words[6]), s.at("worst_frame").get<double>(), 5e-5 + 5e-7)
          << table[i + 1];
    }
    EXPECT_GT(j.at("peak_rss_mb").get<double>(), 0);
    EXPECT_EQ(Words(table.back())[0], "peak_rss_mb");
  }
}

}  // namespace

// The table as a person reads it and the JSON as a program reads it: fixed columns with
// fixed decimals, the JSON's keys and no others, seconds as seconds, and the memory the
// process held as the kernel counted it.
TEST(BenchmarkRun, TheTableKeepsItsColumnsAndBothSayTheirUnits) {
  TempDir temp("benchmark_shape");
  const std::string path = temp.Path() / "bench.json";
  const auto started = std::chrono::steady_clock::now();
  const RunResult r = RunBinary(
      FRANT_BINARY, {"--benchmark", "--benchmark-json", path, "--seed", "1", "--to", "production"});
  const double wallS =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  ASSERT_EQ(r.Code, 0) << r.Err;
  EXPECT_EQ(r.Err, "");
  const std::vector<std::string> table = LinesOf(r.Out);
  ASSERT_EQ(table.size(), 6u) << r.Out;
  ASSERT_EQ(r.Out.back(), '\n');
  const std::string header =
      "scene          frames refreshes  display_s  compute_s mean_frame worst_frame  x_realtime";
  EXPECT_EQ(table[0], header);
  // Each figure ends where its column's name ends; the scene's name starts the line.
  const std::regex row(
      "([a-z]+) +([0-9]+) +([0-9]+) +([0-9]+\\.[0-9]{3}) +([0-9]+\\.[0-9]{4}) +"
      "([0-9]+\\.[0-9]{4}) +([0-9]+\\.[0-9]{4}) +([0-9]+\\.[0-9])");
  std::vector<std::size_t> ends;
  for (std::size_t i = 1; i <= header.size(); ++i) {
    if (i == header.size() || (header[i] == ' ' && header[i - 1] != ' ')) ends.push_back(i);
  }
  ASSERT_EQ(ends.size(), 8u);
  const char* names[] = {"title", "announcement", "production", "total"};
  for (std::size_t i = 1; i <= 4; ++i) {
    const std::string& line = table[i];
    std::smatch m;
    ASSERT_TRUE(std::regex_match(line, m, row)) << line;
    EXPECT_EQ(m[1], names[i - 1]);
    EXPECT_EQ(line.size(), header.size()) << line;
    for (std::size_t f = 1; f < 8; ++f) {
      EXPECT_EQ(static_cast<std::size_t>(m.position(f + 1) + m.length(f + 1)), ends[f])
          << "column " << f << " of " << line;
    }
  }

  const json j = json::parse(Slurp(path));
  std::vector<std::string> keys;
  for (const auto& [key, value] : j.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"peak_rss_mb", "scenes"}));
  const std::vector<std::string> rowKeys = {"compute_s", "display_s", "frames",      "mean_frame",
                                            "refreshes", "scene",     "worst_frame", "x_realtime"};
  ASSERT_EQ(j.at("scenes").size(), 4u);
  for (const json& s : j["scenes"]) {
    std::vector<std::string> got;
    for (const auto& [key, value] : s.items()) got.push_back(key);
    EXPECT_EQ(got, rowKeys) << s;
  }
  // Seconds: the run's computing fits within the time the test waited for it.
  const json& total = j["scenes"][3];
  EXPECT_EQ(total.at("scene"), "total");
  EXPECT_GT(total.at("compute_s").get<double>(), 0);
  EXPECT_LT(total.at("compute_s").get<double>(), wallS);
  EXPECT_NEAR(total.at("display_s").get<double>(), total.at("refreshes").get<double>() / 70,
              1.0 / 70);
  // Megabytes of 1024 KiB, of the program's own peak: at most what the kernel saw the
  // process hold by its end, and not far under it.
  const double peakMb = j.at("peak_rss_mb").get<double>();
  char last[64];
  std::snprintf(last, sizeof last, "peak_rss_mb %.1f", peakMb);
  EXPECT_EQ(table[5], last);
  ASSERT_GT(r.MaxRssKb, 0);
  EXPECT_LE(peakMb * 1024, static_cast<double>(r.MaxRssKb) + 52) << r.MaxRssKb << " KiB";
  EXPECT_GE(peakMb * 1024, static_cast<double>(r.MaxRssKb) / 2) << r.MaxRssKb << " KiB";
}
