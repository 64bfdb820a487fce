// The stored runs: the frame logs of three seeded headless runs, checked in, against the
// program as built now. Any change to a pixel, a palette entry or the time of a refresh
// shows here, with the scene it happened in. A change of what is shown that is meant
// renews them: FRANT_RENEW_LOGS=1 ctest -R StoredRun, and the reason in the commit.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "RunBinary.h"
#include "TempFiles.h"
#include "output/FrameLog.h"
#include "platform/HeadlessPlatform.h"
#include "scenes/Demo.h"
#include "scenes/Sequence.h"
#include "scenes/Title.h"

namespace fs = std::filesystem;

namespace {

struct StoredRun {
  const char* Name;
  std::vector<std::string> Args;
};

const StoredRun kRuns[] = {
    {"seed1", {"--seed", "1"}},
    {"seed7", {"--seed", "7"}},
    {"keyed", {"--seed", "3", "--keys", "2:space,20:a,40:b,60:c,90:d,120:e"}},
};

void PrintTo(const StoredRun& run, std::ostream* out) {
  *out << run.Name;
}

fs::path StoredPath(const std::string& file) {
  return fs::path(FRANT_SOURCE_DIR) / "tests/logs" / file;
}

struct LogLine {
  std::string Index, Ms, Screen, Palette;
};

std::vector<LogLine> Refreshes(const std::string& log) {
  std::vector<LogLine> lines;
  std::istringstream in(log);
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    LogLine l;
    fields >> l.Index >> l.Ms >> l.Screen >> l.Palette;
    lines.push_back(l);
  }
  return lines;
}

// A scene's share of the log: how many refreshes, and the screens it begins and ends on.
struct SceneSummary {
  std::string Name;
  std::size_t First = 0, Count = 0;
  std::string FirstScreen, LastScreen;
  // Of every refresh between them, where a summary keeps one.
  std::string Digest = {};
  bool operator==(const SceneSummary&) const = default;
};

std::string Format(const std::vector<SceneSummary>& scenes) {
  const bool digests = !scenes.empty() && !scenes[0].Digest.empty();
  std::string text = "# scene first_refresh refreshes first_screen last_screen";
  text += digests ? " digest\n" : "\n";
  for (const SceneSummary& s : scenes) {
    text += s.Name + " " + std::to_string(s.First) + " " + std::to_string(s.Count) + " " +
            s.FirstScreen + " " + s.LastScreen + (digests ? " " + s.Digest : "") + "\n";
  }
  return text;
}

std::vector<SceneSummary> ParseSummary(const std::string& text) {
  std::vector<SceneSummary> scenes;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    SceneSummary s;
    fields >> s.Name >> s.First >> s.Count >> s.FirstScreen >> s.LastScreen >> s.Digest;
    scenes.push_back(s);
  }
  return scenes;
}

// The scenes' refresh counts, as the benchmark's JSON gives them, laid over the log.
std::vector<SceneSummary> Summarise(const std::string& json, const std::vector<LogLine>& log) {
  std::vector<SceneSummary> scenes;
  const std::regex row("\"scene\": \"([a-z]+)\", \"frames\": [0-9]+, \"refreshes\": ([0-9]+)");
  std::size_t first = 0;
  for (std::sregex_iterator it(json.begin(), json.end(), row), end; it != end; ++it) {
    if ((*it)[1] == "total") continue;
    SceneSummary s{(*it)[1], first, std::stoul((*it)[2]), "", ""};
    if (s.Count > 0 && first + s.Count <= log.size()) {
      s.FirstScreen = log[first].Screen;
      s.LastScreen = log[first + s.Count - 1].Screen;
    }
    first += s.Count;
    scenes.push_back(s);
  }
  return scenes;
}

std::string SceneOf(const std::vector<SceneSummary>& scenes, std::size_t refresh) {
  for (const SceneSummary& s : scenes) {
    if (refresh >= s.First && refresh < s.First + s.Count) return s.Name;
  }
  return "after the last scene";
}

// The first refresh that differs, named by its scene and what differs in it.
std::string FirstDifference(const std::vector<LogLine>& want, const std::vector<LogLine>& got,
                            const std::vector<SceneSummary>& scenes) {
  for (std::size_t i = 0; i < std::max(want.size(), got.size()); ++i) {
    if (i >= want.size())
      return "the run goes on past the stored end, at refresh " + std::to_string(i);
    if (i >= got.size()) {
      return "the run ends early, at refresh " + std::to_string(i) + " in " + SceneOf(scenes, i);
    }
    std::string what;
    if (want[i].Index != got[i].Index || want[i].Ms != got[i].Ms) what += " time";
    if (want[i].Screen != got[i].Screen) what += " screen";
    if (want[i].Palette != got[i].Palette) what += " palette";
    if (!what.empty()) {
      return "refresh " + std::to_string(i) + " in " + SceneOf(scenes, i) + " differs in" + what;
    }
  }
  return "";
}

class StoredRunTest : public testing::TestWithParam<StoredRun> {};

TEST_P(StoredRunTest, PlaysAsStored) {
  const StoredRun& run = GetParam();
  TempDir temp("stored_run");
  const fs::path log = temp.Path() / "run.log";
  const fs::path json = temp.Path() / "run.json";
  std::vector<std::string> args = {"--benchmark", "--quiet",          "--frame-log",
                                   log,           "--benchmark-json", json};
  args.insert(args.end(), run.Args.begin(), run.Args.end());
  const RunResult result = RunBinary(FRANT_BINARY, args);
  ASSERT_EQ(result.Code, 0) << result.Err;
  const std::string gotLog = Slurp(log);
  const std::vector<LogLine> got = Refreshes(gotLog);
  const std::vector<SceneSummary> gotScenes = Summarise(Slurp(json), got);
  ASSERT_EQ(gotScenes.size(), 11u) << "the title and ten scenes";

  const fs::path storedLog = StoredPath(std::string(run.Name) + ".log");
  const fs::path storedScenes = StoredPath(std::string(run.Name) + ".scenes");
  if (std::getenv("FRANT_RENEW_LOGS") != nullptr) {
    std::ofstream(storedLog, std::ios::binary) << gotLog;
    std::ofstream(storedScenes, std::ios::binary) << Format(gotScenes);
    GTEST_SKIP() << "renewed " << storedLog;
  }

  const std::string wantLog = Slurp(storedLog);
  ASSERT_FALSE(wantLog.empty()) << "no stored log " << storedLog;
  const std::vector<SceneSummary> wantScenes = ParseSummary(Slurp(storedScenes));
  ASSERT_EQ(wantScenes.size(), gotScenes.size());
  for (std::size_t i = 0; i < wantScenes.size(); ++i) {
    const SceneSummary& w = wantScenes[i];
    const SceneSummary& g = gotScenes[i];
    EXPECT_EQ(g.Name, w.Name);
    EXPECT_EQ(g.Count, w.Count) << w.Name << ": refreshes";
    EXPECT_EQ(g.FirstScreen, w.FirstScreen) << w.Name << ": its first screen";
    EXPECT_EQ(g.LastScreen, w.LastScreen) << w.Name << ": its last screen";
  }
  const std::vector<LogLine> want = Refreshes(wantLog);
  EXPECT_EQ(FirstDifference(want, got, wantScenes), "");
  EXPECT_TRUE(gotLog == wantLog) << "the log differs from " << storedLog;
}

INSTANTIATE_TEST_SUITE_P(Runs, StoredRunTest, testing::ValuesIn(kRuns),
                         [](const testing::TestParamInfo<StoredRun>& info) {
                           return std::string(info.param.Name);
                         });

// A run shown from a scene to itself is that scene's part of the whole run, line for line:
// the refresh numbers, the times, the pictures and the palettes; the title's automatic key
// is pressed at the unseen title, not in the scene.
class FromSceneTest : public testing::TestWithParam<const char*> {};

TEST_P(FromSceneTest, PlaysItsPartOfTheWholeRun) {
  const std::string scene = GetParam();
  TempDir temp("from_scene");
  const fs::path log = temp.Path() / "run.log";
  const RunResult result = RunBinary(FRANT_BINARY, {"--headless", "--seed", "1", "--from", scene,
                                                    "--to", scene, "--frame-log", log});
  ASSERT_EQ(result.Code, 0) << result.Err;
  const std::vector<LogLine> got = Refreshes(Slurp(log));
  const std::vector<LogLine> whole = Refreshes(Slurp(StoredPath("seed1.log")));
  SceneSummary part;
  for (const SceneSummary& s : ParseSummary(Slurp(StoredPath("seed1.scenes")))) {
    if (s.Name == scene) part = s;
  }
  ASSERT_EQ(part.Name, scene);
  ASSERT_EQ(got.size(), part.Count);
  for (std::size_t i = 0; i < part.Count; ++i) {
    const LogLine& w = whole[part.First + i];
    ASSERT_TRUE(got[i].Index == w.Index && got[i].Ms == w.Ms && got[i].Screen == w.Screen &&
                got[i].Palette == w.Palette)
        << scene << ": refresh " << w.Index << " differs from the whole run's";
  }
}

INSTANTIATE_TEST_SUITE_P(Scenes, FromSceneTest,
                         testing::Values("announcement", "production", "rotozoom", "curvetext",
                                         "ribbons", "spiral", "sphere", "tubes", "morph",
                                         "credits"),
                         [](const testing::TestParamInfo<const char*>& info) {
                           return std::string(info.param);
                         });

// A quick digest of whole words, four lanes at a time: thousands of refreshes go into it.
// Each step is a bijection of the lane that also folds its high bits down, so that two
// differences never cancel in the few top bits a plain multiply leaves them in.
std::uint64_t Digest(std::uint64_t h, const std::uint8_t* bytes, std::size_t n) {
  std::uint64_t lanes[4] = {h, h ^ 1, h ^ 2, h ^ 3};
  for (std::size_t i = 0; i + 32 <= n; i += 32) {
    for (int k = 0; k < 4; ++k) {
      // The bytes in little-endian order on every processor, as the stored digests were
      // made; a compiler makes it one load on a little-endian one.
      std::uint64_t word = 0;
      for (int b = 7; b >= 0; --b) word = word << 8 | bytes[i + 8 * k + b];
      lanes[k] = (lanes[k] ^ word) * 0x9e3779b97f4a7c15ull;
      lanes[k] ^= lanes[k] >> 31;
    }
  }
  return ((lanes[0] * 31 + lanes[1]) * 31 + lanes[2]) * 31 + lanes[3];
}

std::string Hex(std::uint64_t value) {
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
  return text;
}

// Which digits settle in the production, and so every draw after it, depends on the seed
// in ways two seeds do not show. For a dozen more seeds each scene's summary is stored
// (tests/logs/seedN.scenes, without the log), with a digest of all its refreshes, screens
// and palettes, for what changes inside a scene that begins and ends alike: played here
// in the process, so that each costs little more than the demo's own computing.
class SceneSummaries : public FrameSink, public SceneWatcher {
 public:
  SceneSummaries() { Open("title"); }
  void Refresh(std::uint64_t, std::int64_t, const Surface& screen, const Dac& dac) override {
    if (!open_) return;
    SceneSummary& s = scenes.back();
    if (s.Count++ == 0) s.FirstScreen = ScreenHash(screen);
    last_ = screen;
    digest_ = Digest(digest_, screen.Pixels.data(), screen.Pixels.size());
    digest_ = Digest(digest_, dac.Rgb.data(), dac.Rgb.size());
  }
  void BeforeScene(std::string_view name) override {
    Close();
    Open(name);
  }
  void AfterScene(std::string_view) override { Close(); }
  void Close() {
    if (open_ && scenes.back().Count > 0) scenes.back().LastScreen = ScreenHash(last_);
    if (open_) scenes.back().Digest = Hex(digest_);
    open_ = false;
  }
  std::vector<SceneSummary> scenes;

 private:
  void Open(std::string_view name) {
    std::size_t first = 0;
    for (const SceneSummary& s : scenes) first += s.Count;
    scenes.push_back({std::string(name), first, 0, "", ""});
    digest_ = 14695981039346656037ull;
    open_ = true;
  }
  // As the frame log hashes it.
  static std::string ScreenHash(const Surface& screen) {
    return Hex(Fnv1a64(screen.Pixels.data(), screen.Pixels.size()));
  }
  Surface last_;
  std::uint64_t digest_ = 0;
  bool open_ = false;
};

// The platform owns its sinks; the summaries outlive it.
class ForwardingSink : public FrameSink {
 public:
  explicit ForwardingSink(FrameSink& to) : to_(to) {}
  void Refresh(std::uint64_t index, std::int64_t timeNs, const Surface& screen,
               const Dac& dac) override {
    to_.Refresh(index, timeNs, screen, dac);
  }

 private:
  FrameSink& to_;
};

class StoredRunSeedTest : public testing::TestWithParam<std::uint32_t> {};

TEST_P(StoredRunSeedTest, ScenesAsStored) {
  const std::uint32_t seed = GetParam();
  SceneSummaries summaries;
  {
    HeadlessPlatform platform(AutomaticTitleKey());
    auto sink = std::make_unique<ForwardingSink>(summaries);
    platform.AddSink(std::move(sink));
    DemoConfig config{.Banner = kBannerFrant, .Seed = seed, .Watcher = &summaries};
    ASSERT_EQ(PlayDemo(platform, config), 0);
  }
  summaries.Close();
  const std::vector<SceneSummary>& got = summaries.scenes;
  ASSERT_EQ(got.size(), 11u) << "the title and ten scenes";
  const fs::path stored = StoredPath("seed" + std::to_string(seed) + ".scenes");
  if (std::getenv("FRANT_RENEW_LOGS") != nullptr) {
    std::ofstream(stored, std::ios::binary) << Format(got);
    GTEST_SKIP() << "renewed " << stored;
  }
  const std::vector<SceneSummary> want = ParseSummary(Slurp(stored));
  ASSERT_EQ(want.size(), got.size()) << "no stored summary " << stored;
  for (std::size_t i = 0; i < want.size(); ++i) {
    const SceneSummary& w = want[i];
    const SceneSummary& g = got[i];
    EXPECT_EQ(g.Name, w.Name);
    EXPECT_EQ(g.Count, w.Count) << w.Name << ": refreshes";
    EXPECT_EQ(g.First, w.First) << w.Name << ": its first refresh";
    EXPECT_EQ(g.FirstScreen, w.FirstScreen) << w.Name << ": its first screen";
    EXPECT_EQ(g.LastScreen, w.LastScreen) << w.Name << ": its last screen";
    EXPECT_EQ(g.Digest, w.Digest) << w.Name << ": the refreshes between";
  }
}

INSTANTIATE_TEST_SUITE_P(Seeds, StoredRunSeedTest,
                         testing::Values(2u, 3u, 4u, 5u, 6u, 8u, 9u, 10u, 11u, 12u, 13u, 14u),
                         [](const testing::TestParamInfo<std::uint32_t>& info) {
                           return "seed" + std::to_string(info.param);
                         });

}  // namespace
