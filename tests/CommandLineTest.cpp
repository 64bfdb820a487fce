// The command line as a table of runs of the real program: the options in, and out what
// was played (the frame log), printed (the benchmark's rows, the progress line) and
// handed to ffmpeg (the video's size and its frames). A row says only what it checks.

#include <gtest/gtest.h>

#include <algorithm>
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

// The ffmpeg processes a video was handed to, as their command lines said.
struct Encoders {
  // A part of each encoding command line: the codec and its settings.
  const char* Settings;
  // Encoding processes: one per segment of 210 frames (3 s), or one for the whole video.
  std::size_t Processes;
  // The segments joined at the end, without encoding them again, by one more ffmpeg.
  bool Joined;
  // The -threads each encoder was given, or 0 for none.
  int Threads = 0;
};

// A --loop run's log, cut into its rounds where the title appears again.
struct Rounds {
  // How many; at least, for fresh starts, whose rounds last as long as their seeds say.
  std::size_t Count;
  // Each round the pictures of the first, as far as it got; or the second, played whole,
  // a fresh start unlike the first.
  bool Same;
};

struct Case {
  const char* Says;
  // "{dir}" stands for the run's own directory.
  std::vector<std::string> Args;
  int Code = 0;
  // The refreshes of the frame log, which every run writes.
  std::optional<Played> Log = {};
  // Its header after "# frant frame log: ", a pattern.
  const char* Header = nullptr;
  std::optional<Rounds> Looped = {};
  // Played in a window of SDL's offscreen driver, which shows nothing.
  bool Window = false;
  // The scenes of the benchmark's table, without the total.
  std::optional<std::vector<SceneRow>> Scenes = {};
  // The size given to ffmpeg, as "W:H"; the frames it was sent must be the log's.
  std::optional<std::string> VideoSize = {};
  std::optional<Encoders> Encoded = {};
  // Stderr: the first and the last state of the progress line (patterns). On a pipe they
  // are its only lines; on a terminal, the first and last rewrites of one line.
  std::optional<std::vector<std::string>> Progress = {};
  bool Terminal = false;
  // A part of stderr, when the run fails.
  const char* ErrHas = nullptr;
  // A command of the README's, run after the program in {dir} with the system's own
  // ffmpeg, that makes {dir}/prod.mp4 of the frames: it must hold every refresh logged.
  const char* Then = nullptr;
};

void PrintTo(const Case& c, std::ostream* out) {
  *out << c.Says;
}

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
     .Header = "--seed [0-9]+ --to announcement",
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
     .Log = Played{0, 1073, 211},
     .Header = "--seed [0-9]+ --keys 3:space --to announcement"},
    {.Says = "Escape at the title ends the run there",
     .Args = {"--headless", "--keys", "0.5:esc"},
     .Log = Played{0, 36, std::nullopt}},

    // The range of scenes: a run shown from a scene keeps the whole run's refresh numbers.
    {.Says = "--from and --to the same scene",
     .Args = {"--headless", "--from", "announcement", "--to", "announcement"},
     .Log = Played{286, 717},
     .Header = "--seed [0-9]+ --from announcement --to announcement"},
    {.Says = "--keys none presses nothing in the part shown",
     .Args = {"--headless", "--keys", "none", "--from", "announcement", "--to", "announcement"},
     .Log = Played{286, 717},
     .Header = "--seed [0-9]+ --keys none --from announcement --to announcement"},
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

    // How the video is encoded. Headless, at the thorough settings, in segments of 3 s
    // that an encoder per three --jobs encodes at once (at most four), then joined; the
    // threads shared among them. Escape at 6 s ends the title wait: 421 refreshes.
    {.Says = "a headless MP4 in segments joined at the end",
     .Args = {"--headless", "--keys", "6:esc", "--quiet", "--jobs", "12", "--seed", "9", "--record",
              "{dir}/v.mp4"},
     .Log = Played{0, 421},
     .Header = "--seed 9 --keys 6:esc",
     .Encoded = Encoders{"-c:v libx264 -pix_fmt yuv420p -preset veryfast -crf 20", 3, true, 3}},
    {.Says = "a headless WebM in two lanes",
     .Args = {"--headless", "--keys", "6:esc", "--quiet", "--jobs", "6", "--record",
              "{dir}/v.webm"},
     .Log = Played{0, 421},
     .Encoded = Encoders{"-c:v libvpx-vp9 -pix_fmt yuv420p -crf 32 -b:v 0 -row-mt 1 "
                         "-tile-columns 2 -cpu-used 4 ",
                         3, true, 3}},
    {.Says = "--jobs 3 is one encoder for the whole video",
     .Args = {"--headless", "--keys", "6:esc", "--quiet", "--jobs", "3", "--record", "{dir}/v.mkv"},
     .Log = Played{0, 421},
     .Encoded = Encoders{"-c:v libx264 -pix_fmt yuv444p -preset veryfast -crf 20", 1, false, 3}},
    {.Says = "a GIF is one stream at 50 frames a second",
     .Args = {"--headless", "--keys", "6:esc", "--quiet", "--jobs", "12", "--record",
              "{dir}/v.gif"},
     .Log = Played{0, 421},
     .Encoded = Encoders{"-vf fps=50,scale=960:720:flags=neighbor", 1, false, 12}},
#ifndef FRANT_NO_WINDOW
    // In the window, one encoder at its real-time settings, whatever the cores.
    {.Says = "in the window an MP4 is one encoder at its real-time settings",
     .Args = {"--keys", "0.5:esc", "--jobs", "12", "--record", "{dir}/v.mp4"},
     .Header = "--seed [0-9]+ --keys 0.5:esc",
     .Window = true,
     .Encoded = Encoders{"-c:v libx264 -pix_fmt yuv420p -preset ultrafast -crf 20", 1, false, 12}},
    {.Says = "in the window a WebM at its real-time settings",
     .Args = {"--keys", "0.5:esc", "--record", "{dir}/v.webm"},
     .Window = true,
     .Encoded = Encoders{"-tile-columns 2 -deadline realtime -cpu-used 8 ", 1, false, 0}},
#endif

    // --loop: every title moves on by itself; with --seed each round is the first one
    // again (45.1 s each with seed 5, to the production's end), without it each a fresh
    // start. Escape at 70 s ends the second round in its production; unseeded, where a
    // round takes 45 s to a minute, at 150 s, in the third round or the fourth.
    {.Says = "--loop with --seed plays the same round again",
     .Args = {"--headless", "--loop", "--seed", "5", "--to", "production", "--keys", "70:esc"},
     .Log = Played{0, 4905},
     .Header = "--seed 5 --keys 70:esc --to production --loop",
     .Looped = Rounds{2, true}},
    {.Says = "--loop without --seed seeds each round afresh",
     .Args = {"--headless", "--loop", "--to", "production", "--keys", "150:esc"},
     .Header = "--seed [0-9]+ --keys 150:esc --to production --loop",
     .Looped = Rounds{2, false}},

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

    // Frames shown --from a later scene keep the whole run's numbers; ffmpeg reads them
    // as a sequence from the first one's.
    {.Says = "--from frames made a video",
     .Args = {"--headless", "--seed", "1", "--from", "production", "--keys", "0.5:esc", "--quiet",
              "--record", "{dir}/prod/"},
     .Log = Played{1003, 373},
     .Then = "ffmpeg -framerate 70 -start_number 1003 -i prod/%06d.png prod.mp4"},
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

// A stand-in ffmpeg that notes, run after run, how many bytes it was sent and its
// arguments, as one line, and makes the file it is told to write: a headless video is
// encoded in segments by several of them at once, then joined.
void FakeFfmpeg(const fs::path& dir) {
  fs::create_directory(dir / "bin");
  const fs::path script = dir / "bin" / "ffmpeg";
  std::ofstream(script) << "#!/bin/sh\nn=$(wc -c)\nprintf '%s %s\\n' \"$n\" \"$*\" >> '"
                        << (dir / "ffmpeg-calls").string()
                        << "'\nfor a in \"$@\"; do out=$a; done\n: > \"${out#file:}\"\n";
  fs::permissions(script, fs::perms::owner_all);
}

struct FfmpegCall {
  std::uint64_t Bytes;
  std::string Args;  // joined by spaces
  std::string Output() const { return Args.substr(Args.rfind(' ') + 1); }
};

// The calls that encoded, in the order of their segments, and those that joined.
void ReadCalls(const std::string& text, std::vector<FfmpegCall>& encoders,
               std::vector<FfmpegCall>& joins) {
  for (const std::string& line : Split(text, '\n')) {
    const std::size_t space = line.find(' ');
    if (space == std::string::npos) continue;
    FfmpegCall call{std::stoull(line.substr(0, space)), line.substr(space + 1)};
    (call.Args.find(" -i pipe:0 ") != std::string::npos ? encoders : joins).push_back(call);
  }
  std::sort(encoders.begin(), encoders.end(),
            [](const FfmpegCall& a, const FfmpegCall& b) { return a.Output() < b.Output(); });
}

std::uint64_t BytesSent(const std::vector<FfmpegCall>& calls) {
  std::uint64_t sum = 0;
  for (const FfmpegCall& call : calls) sum += call.Bytes;
  return sum;
}

Played ReadLog(const std::string& log) {
  Played p{0, 0};
  std::string firstPalette;
  for (const std::string& line : Split(log, '\n')) {
    if (line.empty() || line[0] == '#') continue;
    const std::vector<std::string> w = Words(line);  // index, ms, screen, palette[, dropped]
    if (w.size() != 4 && w.size() != 5) continue;
    if (p.Count++ == 0) {
      p.First = std::stoull(w[0]);
      firstPalette = w[3];
    } else if (!p.PaletteChangesAt && w[3] != firstPalette) {
      p.PaletteChangesAt = std::stoull(w[0]);
    }
  }
  return p;
}

// The pictures (screen and palette hashes) of each round of a looped log: a round begins
// where the first picture, the title's, appears after another one.
std::vector<std::vector<std::string>> RoundsOf(const std::string& log) {
  std::vector<std::vector<std::string>> rounds;
  std::string title, last;
  for (const std::string& line : Split(log, '\n')) {
    const std::vector<std::string> w = Words(line);
    if (line.empty() || line[0] == '#' || w.size() < 4) continue;
    const std::string picture = w[2] + " " + w[3];
    if (title.empty()) title = picture;
    if (rounds.empty() || (picture == title && last != title)) rounds.emplace_back();
    rounds.back().push_back(picture);
    last = picture;
  }
  return rounds;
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
  args.insert(args.end(), {"--frame-log", log.string()});
  std::vector<std::string> env = {
      c.Window ? "SDL_VIDEODRIVER=offscreen" : "SDL_VIDEODRIVER=no-such-driver",
      "PATH=" + (dir / "bin").string() + ":" + (path != nullptr ? path : "/usr/bin:/bin")};
  // The video drivers keep memory for the life of the process; leaks are the in-process
  // tests' to find.
  if (c.Window) env.push_back("ASAN_OPTIONS=detect_leaks=0");
  const RunResult r = c.Terminal ? RunBinaryOnTerminal(FRANT_BINARY, args, env)
                                 : RunBinary(FRANT_BINARY, args, env);
  ASSERT_EQ(r.Code, c.Code) << r.Err;
  if (c.ErrHas != nullptr) {
    EXPECT_NE(r.Err.find(c.ErrHas), std::string::npos) << r.Err;
  }
  const std::string logText = Slurp(log);
  const Played played = ReadLog(logText);
  if (c.Log) {
    EXPECT_EQ(played.First, c.Log->First);
    EXPECT_EQ(played.Count, c.Log->Count);
    if (c.Log->PaletteChangesAt) {
      EXPECT_EQ(played.PaletteChangesAt, c.Log->PaletteChangesAt);
    }
  }
  if (c.Header != nullptr) {
    const std::string first = logText.substr(0, logText.find('\n'));
    EXPECT_TRUE(std::regex_match(first, std::regex(std::string("# frant frame log: ") + c.Header)))
        << first;
  }
  if (c.Looped) {
    const std::vector<std::vector<std::string>> rounds = RoundsOf(logText);
    if (c.Looped->Same) {
      ASSERT_EQ(rounds.size(), c.Looped->Count);
      for (std::size_t i = 1; i < rounds.size(); ++i) {
        const std::vector<std::string>& round = rounds[i];
        ASSERT_LE(round.size(), rounds[0].size()) << "round " << i + 1;
        EXPECT_TRUE(std::equal(round.begin(), round.end(), rounds[0].begin()))
            << "round " << i + 1 << " is not the first again";
      }
    } else {
      ASSERT_GE(rounds.size(), std::max<std::size_t>(c.Looped->Count, 3));
      EXPECT_TRUE(rounds[1] != rounds[0]) << "the second round played the first one's seed";
    }
  }
  if (c.Scenes) {
    EXPECT_EQ(ReadTable(r.Out), *c.Scenes) << r.Out;
  }
  std::vector<FfmpegCall> encoders, joins;
  ReadCalls(Slurp(dir / "ffmpeg-calls"), encoders, joins);
  if (c.VideoSize || c.Encoded) {
    // Raw 320 x 200 RGB, one picture per refresh shown.
    EXPECT_GT(played.Count, 0u);
    EXPECT_EQ(BytesSent(encoders), played.Count * 320 * 200 * 3);
  }
  if (c.VideoSize) {
    ASSERT_FALSE(encoders.empty());
    for (const FfmpegCall& e : encoders) {
      EXPECT_NE(e.Args.find("scale=" + *c.VideoSize + ":"), std::string::npos) << e.Args;
    }
  }
  if (c.Encoded) {
    const Encoders& want = *c.Encoded;
    ASSERT_EQ(encoders.size(), want.Processes);
    for (std::size_t i = 0; i < encoders.size(); ++i) {
      const FfmpegCall& e = encoders[i];
      EXPECT_NE(e.Args.find(want.Settings), std::string::npos) << e.Args;
      const std::string threads = " -threads " + std::to_string(want.Threads) + " ";
      EXPECT_EQ(e.Args.find(" -threads ") != std::string::npos, want.Threads > 0) << e.Args;
      if (want.Threads > 0) {
        EXPECT_NE(e.Args.find(threads), std::string::npos) << e.Args;
      }
      // Every segment but the last holds 3 s.
      if (i + 1 < encoders.size()) {
        EXPECT_EQ(e.Bytes, 210u * 320 * 200 * 3) << e.Args;
      }
    }
    ASSERT_EQ(joins.size(), want.Joined ? 1u : 0u);
    if (want.Joined) {
      EXPECT_NE(joins[0].Args.find(" -f concat "), std::string::npos) << joins[0].Args;
      EXPECT_NE(joins[0].Args.find(" -c copy "), std::string::npos) << joins[0].Args;
    }
    EXPECT_TRUE(fs::is_regular_file(dir / fs::path(c.Args.back()).filename()));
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
  if (c.Then != nullptr) {
    ASSERT_TRUE(c.Log);
    if (RunBinary("/bin/sh", {"-c", "command -v ffmpeg && command -v ffprobe"}).Code != 0) {
      GTEST_SKIP() << "no ffmpeg";
    }
    const RunResult then = RunBinary("/bin/sh", {"-c", "cd \"$0\" && " + std::string(c.Then), dir});
    ASSERT_EQ(then.Code, 0) << c.Then << "\n" << then.Err;
    const RunResult frames =
        RunBinary("/bin/sh", {"-c",
                              "ffprobe -v error -count_frames -select_streams v:0 -show_entries "
                              "stream=nb_read_frames -of csv=p=0 \"$0\"",
                              (dir / "prod.mp4").string()});
    EXPECT_EQ(frames.Out, std::to_string(played.Count) + "\n") << frames.Err;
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
