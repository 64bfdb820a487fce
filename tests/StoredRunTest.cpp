// The stored runs: the frame logs of three seeded headless runs, checked in, against the
// program as built now. Any change to a pixel, a palette entry or the time of a refresh
// shows here, with the scene it happened in. A change of what is shown that is meant
// renews them: FRANT_RENEW_LOGS=1 ctest -R StoredRun, and the reason in the commit.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "RunBinary.h"
#include "TempFiles.h"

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
  bool operator==(const SceneSummary&) const = default;
};

std::string Format(const std::vector<SceneSummary>& scenes) {
  std::string text = "# scene first_refresh refreshes first_screen last_screen\n";
  for (const SceneSummary& s : scenes) {
    text += s.Name + " " + std::to_string(s.First) + " " + std::to_string(s.Count) + " " +
            s.FirstScreen + " " + s.LastScreen + "\n";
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
    fields >> s.Name >> s.First >> s.Count >> s.FirstScreen >> s.LastScreen;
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

}  // namespace
