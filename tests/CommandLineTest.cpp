// The command line as a table of runs of the real program: the options in, and out what
// was played (the frame log), printed (the benchmark's rows, the progress line) and
// handed to ffmpeg (the video's size and its frames). A row says only what it checks.

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "RunBinary.h"
#include "TempFiles.h"

namespace {

namespace fs = std::filesystem;

// Refreshes of the frame log: the first one's index, how many, and the first that shows a
// palette other than the first one's (where the title's key ended the title wait).
struct Played {
  std::uint64_t First;
  std::size_t Count;
  std::optional<std::uint64_t> PaletteChangesAt = {};
};

// A row of the benchmark's table.
struct SceneRow {
  std::string Name;
  std::uint64_t Frames, Refreshes;
  bool operator==(const SceneRow&) const = default;
};

std::ostream& operator<<(std::ostream& out, const SceneRow& r) {
  return out << r.Name << " " << r.Frames << " " << r.Refreshes;
}

struct Case {
  const char* Says;
  // "{dir}" stands for the run's own directory.
  std::vector<std::string> Args;
  int Code = 0;
  // A frame log is written when this is set.
  std::optional<Played> Log = {};
  // The scenes of the benchmark's table, without the total.
  std::optional<std::vector<SceneRow>> Scenes = {};
  // The size given to ffmpeg, as "W:H"; the frames it was sent must be the log's.
  std::optional<std::string> VideoSize = {};
  // Stderr: the first and the last state of the progress line (patterns). On a pipe they
  // are its only lines; on a terminal, the first and last rewrites of one line.
  std::optional<std::vector<std::string>> Progress = {};
  bool Terminal = false;
  // A part of stderr, when the run fails.
  const char* ErrHas = nullptr;
};

const std::string kRatio = "  \u00d7 [0-9]+\\.[0-9] real time";

const Case kCases[] = {
    // Which machine plays: no window is ever opened by these rows (the window rows would
    // fail for want of a video driver).
    {.Says = "no window without --headless or --benchmark",
     .Args = {"--to", "announcement"},
     .Code = 2,
     .ErrHas = "use --headless"},
    {.Says = "--headless plays to the end of --to and prints nothing on stderr",
     .Args = {"--headless", "--to", "announcement"},
     .Log = Played{0, 1003},
     .Progress = std::vector<std::string>{}},
    {.Says = "--benchmark plays headless, --to under it stops its table there",
     .Args = {"--benchmark", "--to", "announcement"},
     .Log = Played{0, 1003},
     .Scenes = std::vector<SceneRow>{{"title", 0, 286}, {"announcement", 252, 717}}},
    {.Says = "--benchmark-json is a benchmark, headless",
     .Args = {"--benchmark-json", "{dir}/b.json", "--to", "announcement"},
     .Scenes = std::vector<SceneRow>{{"title", 0, 286}, {"announcement", 252, 717}}},

    // The title's automatic key: Space 2 s after the title appears, in a headless run
    // without --keys. Refresh 140 (2 s) still shows the title's palette.
    {.Says = "the automatic Space at 2 s",
     .Args = {"--headless", "--to", "announcement"},
     .Log = Played{0, 1003, 141}},
    {.Says = "--keys instead of the automatic key",
     .Args = {"--headless", "--keys", "3:space", "--to", "announcement"},
     .Log = Played{0, 1073, 211}},
    {.Says = "Escape at the title ends the run there",
     .Args = {"--headless", "--keys", "0.5:esc"},
     .Log = Played{0, 36, std::nullopt}},

    // The range of scenes: a run shown from a scene keeps the whole run's refresh numbers.
    {.Says = "--from and --to the same scene",
     .Args = {"--headless", "--from", "announcement", "--to", "announcement"},
     .Log = Played{286, 717}},
    {.Says = "--keys none presses nothing in the part shown",
     .Args = {"--headless", "--keys", "none", "--from", "announcement", "--to", "announcement"},
     .Log = Played{286, 717}},
    {.Says = "--from a scene with --benchmark: only the scenes shown have rows",
     .Args = {"--benchmark", "--seed", "1", "--from", "rotozoom", "--to", "curvetext"},
     .Scenes = std::vector<SceneRow>{{"rotozoom", 252, 398}, {"curvetext", 251, 396}}},
    {.Says = "--from the spiral plays all of its frames",
     .Args = {"--benchmark", "--from", "spiral", "--to", "spiral"},
     .Scenes = std::vector<SceneRow>{{"spiral", 620, 620}}},

    // The video's size follows the window's: 320 x 240 times the scale (default 3), or
    // 320 x 200 times it with square pixels.
    {.Says = "the default scale",
     .Args = {"--headless", "--keys", "0.5:esc", "--quiet", "--record", "{dir}/v.mp4"},
     .Log = Played{0, 36},
     .VideoSize = "960:720"},
    {.Says = "--scale 1",
     .Args = {"--headless", "--keys", "0.5:esc", "--quiet", "--scale", "1", "--record",
              "{dir}/v.webm"},
     .Log = Played{0, 36},
     .VideoSize = "320:240"},
    {.Says = "--no-aspect",
     .Args = {"--headless", "--keys", "0.5:esc", "--quiet", "--no-aspect", "--record",
              "{dir}/v.gif"},
     .Log = Played{0, 36},
     .VideoSize = "960:600"},
    {.Says = "--scale 2 --no-aspect",
     .Args = {"--headless", "--keys", "0.5:esc", "--quiet", "--scale", "2", "--no-aspect",
              "--record", "{dir}/v.mkv"},
     .Log = Played{0, 36},
     .VideoSize = "640:400"},

    // The progress line while recording headless: on a pipe a line as each scene begins
    // and one at the end; on a terminal one line rewritten in place.
    {.Says = "progress on a pipe",
     .Args = {"--headless", "--to", "announcement", "--record", "{dir}/v.mp4"},
     .Progress = std::vector<std::string>{"announcement  refresh 285  00:04\\.0" + kRatio,
                                          "announcement  refresh 1002  00:14\\.3" + kRatio}},
    {.Says = "progress on a terminal",
     .Args = {"--headless", "--to", "announcement", "--record", "{dir}/v.mp4"},
     .Progress = std::vector<std::string>{"refresh 0  00:00\\.0(" + kRatio + ")?",
                                          "announcement  refresh 1002  00:14\\.3" + kRatio},
     .Terminal = true},
    {.Says = "--quiet: no progress on a terminal either",
     .Args = {"--headless", "--to", "announcement", "--quiet", "--record", "{dir}/v.mp4"},
     .Progress = std::vector<std::string>{},
     .Terminal = true},
};

std::vector<std::string> Split(const std::string& text, char at) {
  std::vector<std::string> parts;
  std::istringstream in(text);
  for (std::string part; std::getline(in, part, at);) parts.push_back(part);
  return parts;
}

std::vector<std::string> Words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

// A stand-in ffmpeg that notes its arguments and how many bytes it was sent, run after run:
// a headless video is encoded in segments by several of them, then joined.
void FakeFfmpeg(const fs::path& dir) {
  fs::create_directory(dir / "bin");
  const fs::path script = dir / "bin" / "ffmpeg";
  std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" << (dir / "ffmpeg-args").string()
                        << "'\nwc -c >> '" << (dir / "ffmpeg-bytes").string() << "'\n";
  fs::permissions(script, fs::perms::owner_all);
}

std::uint64_t SumOfLines(const std::string& text) {
  std::uint64_t sum = 0;
  for (const std::string& line : Split(text, '\n')) {
    if (!line.empty()) sum += std::stoull(line);
  }
  return sum;
}

Played ReadLog(const std::string& log) {
  Played p{0, 0};
  std::string firstPalette;
  for (const std::string& line : Split(log, '\n')) {
    if (line.empty() || line[0] == '#') continue;
    const std::vector<std::string> w = Words(line);  // index, ms, screen, palette
    if (w.size() != 4) continue;
    if (p.Count++ == 0) {
      p.First = std::stoull(w[0]);
      firstPalette = w[3];
    } else if (!p.PaletteChangesAt && w[3] != firstPalette) {
      p.PaletteChangesAt = std::stoull(w[0]);
    }
  }
  return p;
}

std::vector<SceneRow> ReadTable(const std::string& out) {
  std::vector<SceneRow> rows;
  for (const std::string& line : Split(out, '\n')) {
    const std::vector<std::string> w = Words(line);
    if (w.size() != 8 || w[0] == "scene" || w[0] == "total") continue;
    rows.push_back({w[0], std::stoull(w[1]), std::stoull(w[2])});
  }
  return rows;
}

// The states the progress line showed, checked for its form on a pipe or a terminal.
std::vector<std::string> ProgressStates(const std::string& err, bool terminal) {
  if (err.empty()) return {};
  EXPECT_EQ(err.back(), '\n') << "the line is not ended";
  if (!terminal) {
    EXPECT_EQ(err.find('\r'), std::string::npos) << "a rewrite on a pipe";
    EXPECT_EQ(err.find('\x1b'), std::string::npos) << "an escape sequence on a pipe";
    return Split(err, '\n');
  }
  EXPECT_EQ(err.find('\n'), err.size() - 1) << "more than one line on a terminal";
  EXPECT_EQ(err[0], '\r');
  std::vector<std::string> states;
  for (std::string part : Split(err.substr(1, err.size() - 2), '\r')) {
    // Each rewrite clears what a longer one before left behind.
    const std::string clear = "\x1b[K";
    EXPECT_TRUE(part.size() >= clear.size() &&
                part.compare(part.size() - clear.size(), clear.size(), clear) == 0)
        << part;
    if (part.size() >= clear.size()) part.resize(part.size() - clear.size());
    states.push_back(part);
  }
  return states;
}

std::string Replace(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at)) {
    text.replace(at, from.size(), to);
    at += to.size();
  }
  return text;
}

// Each row a test of its own, so that the rows run side by side.
class CommandLine : public testing::TestWithParam<Case> {};

TEST_P(CommandLine, PlaysWritesAndPrintsWhatItsOptionsSay) {
  const char* path = std::getenv("PATH");
  const Case& c = GetParam();
  SCOPED_TRACE(c.Says);
  TempDir temp("command_line");
  const fs::path dir = temp.Path();
  FakeFfmpeg(dir);
  std::vector<std::string> args;
  for (const std::string& a : c.Args) args.push_back(Replace(a, "{dir}", dir.string()));
  const fs::path log = dir / "run.log";
  if (c.Log) args.insert(args.end(), {"--frame-log", log.string()});
  const std::vector<std::string> env = {
      "SDL_VIDEODRIVER=no-such-driver",
      "PATH=" + (dir / "bin").string() + ":" + (path != nullptr ? path : "/usr/bin:/bin")};
  const RunResult r = c.Terminal ? RunBinaryOnTerminal(FRANT_BINARY, args, env)
                                 : RunBinary(FRANT_BINARY, args, env);
  ASSERT_EQ(r.Code, c.Code) << r.Err;
  if (c.ErrHas != nullptr) {
    EXPECT_NE(r.Err.find(c.ErrHas), std::string::npos) << r.Err;
  }
  std::optional<Played> played;
  if (c.Log) {
    played = ReadLog(Slurp(log));
    EXPECT_EQ(played->First, c.Log->First);
    EXPECT_EQ(played->Count, c.Log->Count);
    if (c.Log->PaletteChangesAt) {
      EXPECT_EQ(played->PaletteChangesAt, c.Log->PaletteChangesAt);
    }
  }
  if (c.Scenes) {
    EXPECT_EQ(ReadTable(r.Out), *c.Scenes) << r.Out;
  }
  if (c.VideoSize) {
    const std::string given = Slurp(dir / "ffmpeg-args");
    EXPECT_NE(given.find("scale=" + *c.VideoSize + ":"), std::string::npos) << given;
    // Raw 320 x 200 RGB, one picture per refresh shown.
    ASSERT_TRUE(played);
    EXPECT_EQ(SumOfLines(Slurp(dir / "ffmpeg-bytes")), played->Count * 320 * 200 * 3);
  }
  if (c.Progress) {
    const std::vector<std::string> states = ProgressStates(r.Err, c.Terminal);
    const std::vector<std::string>& want = *c.Progress;
    if (want.empty()) {
      EXPECT_EQ(r.Err, "");
      return;
    }
    if (c.Terminal) {
      ASSERT_GE(states.size(), 2u) << r.Err;
      EXPECT_TRUE(std::regex_match(states.front(), std::regex(want.front()))) << states.front();
      EXPECT_TRUE(std::regex_match(states.back(), std::regex(want.back()))) << states.back();
    } else {
      ASSERT_EQ(states.size(), want.size()) << r.Err;
      for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_TRUE(std::regex_match(states[i], std::regex(want[i]))) << states[i];
      }
    }
    const std::regex any("([a-z]+  )?refresh [0-9]+  [0-9]{2}:[0-9]{2}\\.[0-9](" + kRatio + ")?");
    for (const std::string& s : states) EXPECT_TRUE(std::regex_match(s, any)) << s;
  }
}

std::vector<std::string> Refreshes(const std::string& log) {
  std::vector<std::string> lines;
  for (const std::string& line : Split(log, '\n')) {
    if (!line.empty() && line[0] != '#') lines.push_back(line);
  }
  return lines;
}

// A font given with --from is the font of the scenes shown, as in a whole run: the
// fast-forward before them must not leave the built-in one in place.
TEST(CommandLineFont, AFontGivenWithFromIsTheOneTheSceneShows) {
  TempDir temp("command_line_font");
  const fs::path font = temp.Path() / "blocks.psf";
  {
    // PSF1, 256 glyphs of 16 rows, every pixel lit.
    std::ofstream out(font, std::ios::binary);
    out << "\x36\x04" << '\0' << '\x10' << std::string(256 * 16, '\xff');
  }
  const auto play = [&](const char* name, std::vector<std::string> args) {
    const fs::path log = temp.Path() / name;
    args.insert(args.end(), {"--headless", "--seed", "1", "--to", "curvetext", "--frame-log", log});
    const RunResult r = RunBinary(FRANT_BINARY, args);
    EXPECT_EQ(r.Code, 0) << r.Err;
    return Refreshes(Slurp(log));
  };
  const std::vector<std::string> builtin = play("builtin.log", {"--from", "curvetext"});
  const std::vector<std::string> shown =
      play("shown.log", {"--from", "curvetext", "--font", font.string()});
  const std::vector<std::string> whole = play("whole.log", {"--font", font.string()});
  ASSERT_EQ(shown.size(), builtin.size());
  ASSERT_GT(whole.size(), shown.size());
  EXPECT_NE(shown, builtin) << "the font never reached the scene";
  const std::vector<std::string> tail(whole.end() - static_cast<std::ptrdiff_t>(shown.size()),
                                      whole.end());
  EXPECT_EQ(shown, tail) << "not the scene of the whole run with that font";
}

// The row's words as a test name: "--scale 2 --no-aspect" is Scale2NoAspect.
std::string RowName(const testing::TestParamInfo<Case>& info) {
  std::string name;
  bool up = true;
  for (const char ch : std::string(info.param.Says)) {
    if (std::isalnum(static_cast<unsigned char>(ch)) == 0) {
      up = true;
    } else {
      name += up ? static_cast<char>(std::toupper(static_cast<unsigned char>(ch))) : ch;
      up = false;
    }
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(Runs, CommandLine, testing::ValuesIn(kCases), RowName);

}  // namespace
