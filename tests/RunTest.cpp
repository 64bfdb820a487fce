// The program as a user starts it: both builds, options, bad input and exit codes.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "RunBinary.h"
#include "TempFiles.h"
#include "app/Options.h"
#include "app/Run.h"
#include "scenes/Title.h"

namespace {

// The variants played inside the test process. The last flag marks the one that needs a
// coprocessor: with it set, a HasCoprocessor hook answering false ends the run with code 255.
constexpr BuildVariant kFrant{"frant", kBannerFrant, false};
constexpr BuildVariant kFrant87{"frant87", kBannerFrant87, true};

// What a user would see of a run: the exit code and the text on both streams, kept apart so that a
// message on the wrong one is noticed.
struct Outcome {
  int Code;
  std::string Out, Err;
};

// Runs the program inside the test process, which lets hooks replace parts of the machine. The
// args hold borrowed pointers, so the strings behind them must live until the call returns.
Outcome RunWith(const BuildVariant& variant, std::vector<const char*> args,
                const RunHooks& hooks = {}) {
  // Puts the program name in front as argv[0]. The vector was passed by value, so the caller's
  // list stays as it was.
  args.insert(args.begin(), variant.Name.data());
  // Both captures have to be running before the program starts, and both are fetched after it,
  // since googletest allows one capture per stream at a time.
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  int code = RunProgram(static_cast<int>(args.size()), args.data(), variant, hooks);
  std::string out = testing::internal::GetCapturedStdout();
  std::string err = testing::internal::GetCapturedStderr();
  return {code, out, err};
}

// Counts newlines, not pieces of text: "a\nb" gives 1 and "a" gives 0. A check for one line
// therefore also requires that the message ends its line.
int Lines(const std::string& text) {
  int n = 0;
  for (char c : text) n += c == '\n';
  return n;
}

// The refusal is an ordinary message on stdout with code 255, unlike usage errors, which go to
// stderr with code 2.
TEST(Run, Frant87RefusesToStartWithoutACoprocessor) {
  RunHooks none;
  // Stands in for a machine without a coprocessor; the last run below uses the default hooks and
  // so asks the real one.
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

// Each case names pieces the message must hold, not its full wording, which
// UsageErrorsSayExactlyThisInOneLine pins for a smaller set.
TEST(Run, BadInputIsOneClearLineAndExitCodeTwo) {
  TempDir dir("bad_input");
  // The two paths are kept in named strings because the cases below store just their c_str()
  // pointers.
  const std::string missingFont = (dir.Path() / "no-such-font.psf").string();
  const std::string shortFont = (dir.Path() / "truncated.psf").string();
  std::ofstream(shortFont, std::ios::binary) << "\x36\x04\x00\x10" << std::string(100, 'x');
  struct Case {
    std::vector<const char*> Args;
    std::vector<const char*> Says;  // what is wrong, and what would be right
  };
  // Several cases leave out --headless: the bad value has to be reported before a window is asked
  // for. The seed bounds are tried one step outside on both sides, -1 and 4294967296.
  const Case cases[] = {
      {{"--keys", "x:space"}, {"\"x:space\"", "not a time in seconds"}},
      {{"--headless", "--keys", "1:space,2:nokey"}, {"\"2:nokey\"", "no key named \"nokey\""}},
      {{"--keys", "1:nosuchkey"}, {"nosuchkey", "one character", "space, enter, esc", "f12"}},
      {{"--keys", "9223372036.8:esc"}, {"past 3600 s"}},
      {{"--scale", "0"}, {"--scale: \"0\" is out of range", "from 1 to 16"}},
      {{"--scale", "abc"}, {"--scale: \"abc\" is not a number", "from 1 to 16"}},
      {{"--seed", "-1"}, {"--seed: \"-1\" is out of range", "from 0 to 4294967295"}},
      {{"--seed", "4294967296"}, {"out of range", "from 0 to 4294967295"}},
      {{"--seed", ""}, {"--seed: a number is needed", "from 0 to 4294967295"}},
      {{"--seed"}, {"--seed N: the value is missing"}},
      {{"--seed", "1", "--seed", "2"}, {"--seed: given 2 times; give it once"}},
      {{"--no-such-option"}, {"no-such-option"}},
      {{"--headless", "--font", missingFont.c_str()}, {"no-such-font.psf"}},
      {{"--headless", "--font", shortFont.c_str()}, {"truncated"}},
      {{"--headless", "--from", "nosuch"}, {"no scene \"nosuch\"", "announcement, production"}},
      {{"--headless", "--from", "credits", "--to", "production"},
       {"--from credits comes after --to production", "in the order announcement, production"}},
      {{"--headless", "--record", "frames.avi"}, {"frames.avi", ".mp4"}},
      {{"--headless", "--record", ""}, {"--record: a directory ending in / or a video file"}},
      {{"--headless", "--frame-log", ""}, {"--frame-log: a file name is needed"}},
  };
  for (const Case& c : cases) {
    Outcome o = RunWith(kFrant, c.Args);
    // The first expected piece labels a failure, since the arguments themselves are not printed.
    EXPECT_EQ(o.Code, 2) << c.Says[0];
    EXPECT_EQ(Lines(o.Err), 1) << o.Err;
    for (const char* part : c.Says) EXPECT_NE(o.Err.find(part), std::string::npos) << o.Err;
  }
}

// Stops after option parsing, so a test can look at combinations that would open a window or wait
// for a key if they were played.
ParseResult Parse(std::vector<const char*> args) {
  args.insert(args.begin(), "frant");
  return ParseOptions(static_cast<int>(args.size()), args.data(), "frant");
}

// A leading zero once made a number octal: --seed 010 played seed 8.
TEST(Run, NumbersAreDecimalWhateverTheirLeadingZeros) {
  struct Case {
    const char* Option;
    const char* Value;
    bool Ok;
    std::uint64_t Is;
  };
  // The values are picked so that an octal reading shows. "010" would give 8, "08" and "09" would
  // be no numbers at all, and "020" would give 16 and pass as a scale, whereas decimal 20 is above
  // the limit and must be refused.
  const Case cases[] = {
      {"--seed", "010", true, 10},  {"--seed", "09", true, 9},
      {"--seed", "0", true, 0},     {"--seed", "004294967295", true, 4294967295u},
      {"--seed", "0x10", false, 0}, {"--seed", "0b1", false, 0},
      {"--seed", "1e3", false, 0},  {"--seed", " 5", false, 0},
      {"--scale", "010", true, 10}, {"--scale", "08", true, 8},
      {"--scale", "016", true, 16}, {"--scale", "020", false, 0},
      {"--scale", "0x4", false, 0}, {"--scale", "2.0", false, 0},
  };
  for (const Case& c : cases) {
    const ParseResult r = Parse({c.Option, c.Value});
    EXPECT_EQ(r.What == ParseResult::Run, c.Ok) << c.Option << " " << c.Value << ": " << r.Error;
    // A refused value leaves nothing to compare, and after a wrongly refused one the check above
    // has already failed.
    if (!c.Ok || r.What != ParseResult::Run) continue;
    // 12345 stands for a seed that was never set; no case expects it, so a lost value cannot pass
    // as a right one.
    const std::uint64_t got =
        std::string(c.Option) == "--seed" ? r.Opts.Seed.value_or(12345) : r.Opts.Scale;
    EXPECT_EQ(got, c.Is) << c.Option << " " << c.Value;
  }
  // And the run says which seed it played.
  TempDir dir("decimal_seed");
  const std::string log = (dir.Path() / "run.log").string();
  Outcome o = RunWith(
      kFrant, {"--headless", "--seed", "010", "--keys", "0.1:esc", "--frame-log", log.c_str()});
  ASSERT_EQ(o.Code, 0) << o.Err;
  // rfind with position 0 can match at the very start alone, so this asks whether the log begins
  // with the header. The seed appears as 10, the number played, not as 010, the text typed.
  EXPECT_EQ(Slurp(log).rfind("# frant frame log: --seed 10 --keys 0.1:esc\n", 0), 0u);
}

TEST(Run, OptionsThatGoTogetherAndOptionsThatDoNot) {
  // One option switches on two others: writing the figures as JSON implies the benchmark, and the
  // benchmark implies a headless run.
  const ParseResult json = Parse({"--benchmark-json", "b.json"});
  ASSERT_EQ(json.What, ParseResult::Run) << json.Error;
  EXPECT_TRUE(json.Opts.Benchmark);
  EXPECT_TRUE(json.Opts.Headless);
  // Parsed only: played, a title that never gets a key would hang the test.
  for (const std::vector<const char*>& args :
       {std::vector<const char*>{"--headless", "--keys", "none"},
        std::vector<const char*>{"--benchmark", "--keys", "NONE", "--to", "spiral"},
        std::vector<const char*>{"--benchmark-json", "b.json", "--keys", "none"}}) {
    // Each of these runs is headless, given no key, and starts early enough to meet the title. The
    // upper-case NONE shows that the word is matched without regard to case.
    const ParseResult r = Parse(args);
    EXPECT_EQ(r.ExitCode, 2) << args[0];
    EXPECT_NE(r.Error.find("would wait at the title for ever"), std::string::npos) << r.Error;
    EXPECT_NE(r.Error.find("--from"), std::string::npos) << r.Error;
  }
  // No key at all is fine where nothing waits for one for ever.
  for (const std::vector<const char*>& args :
       {std::vector<const char*>{"--keys", "none"},
        std::vector<const char*>{"--headless", "--keys", "none", "--from", "spiral"},
        std::vector<const char*>{"--from", "sphere", "--to", "sphere"}}) {
    // The first case has a window, where a person can press the key; the second starts past the
    // title; the third shows that --from and --to may name the same scene.
    EXPECT_EQ(Parse(args).What, ParseResult::Run) << args[0] << " " << Parse(args).Error;
  }
}

// Checks the form of the help and the pieces it must hold; the exact text is compared in
// HelpAndVersionPrintExactlyThisAndExitZero.
TEST(Run, HelpIsOneScreenWithinEightyColumns) {
  const Outcome help = RunWith(kFrant, {"--help"});
  EXPECT_EQ(help.Code, 0);
  std::size_t start = 0;
  // Walks the text line by line: start is the first character of a line and end its newline, so
  // end - start is the width without the newline.
  while (start < help.Out.size()) {
    const std::size_t end = help.Out.find('\n', start);
    // This has to stop the test. With no newline left, end would be npos, end + 1 would wrap to 0,
    // and the loop would begin again from the top for ever.
    ASSERT_NE(end, std::string::npos);
    EXPECT_LE(end - start, 80u) << help.Out.substr(start, end - start);
    start = end + 1;
  }
  EXPECT_LE(Lines(help.Out), 62);
  // Each heading is searched for from the top and must not lie before the previous one, which
  // proves the order as well as the presence.
  std::size_t last = 0;  // the sections in this order
  for (const char* part : {"Usage: frant [OPTIONS]", "Playing:", "Recording:", "Checking:",
                           "Keys in the window:", "Exit status:"}) {
    const std::size_t at = help.Out.find(part);
    EXPECT_NE(at, std::string::npos) << part;
    EXPECT_GE(at, last) << part;
    last = at;
  }
  // Values in words, not the parser's types.
  for (const char* noise : {"INT:", "TEXT", "UINT", "Excludes", "[1 - 16]"}) {
    EXPECT_EQ(help.Out.find(noise), std::string::npos) << noise;
  }
  // The space after a placeholder is part of the match, so "--scale N " is not satisfied by a
  // longer word that merely begins with N.
  for (const char* part :
       {"--scale N ", "--keys SCRIPT ", "--record DIR/|FILE ", "--from SCENE ", "--frame-log FILE ",
        "--benchmark-json FILE", "implies --benchmark", "--overwrite ", "F12 ", "128+N "}) {
    EXPECT_NE(help.Out.find(part), std::string::npos) << part;
  }
}

// What --help and --version print, word for word: a person reads them, and scripts and
// packagers parse the version. Only the first line names the program started.
const char* const kHelpAfterUsage =
    R"(A 1990s VGA demo, 320x200 in 256 colours at 70 Hz. With no options it plays in
a window; each option only adds to that.

Playing:
  --fullscreen        start in fullscreen
  --scale N           window of 320x240 times N, N from 1 to 16 (default 3)
  --no-aspect         square pixels: 320x200 times N, not the 4:3 picture
  --headless          no window: a virtual clock, as fast as it computes;
                      without --keys, Space is pressed 2 s after the title
                      appears
  --keys SCRIPT       keys at seconds of the display clock, in the window too:
                      SECONDS[+N]:KEY items, commas between (2:space,9.5:esc;
                      +N: the poll after N at that time; close: leave), or none
  --seed N            random seed from 0 to 4294967295 instead of the clock
  --font FILE         8x16 PSF1 or PSF2 console font, gzip-compressed or not
  --loop              at the end, play again from the title, round after round
  --from SCENE        fast-forward unseen to SCENE, then play from there
  --scene SCENE       the same as --from
  --to SCENE          stop after SCENE and the steps that follow it
                      SCENE: announcement production rotozoom curvetext ribbons
                      spiral sphere tubes morph credits

Recording:
  --record DIR/|FILE  every refresh as a PNG, DIR/000000.png, DIR/000001.png,
                      ...; or a video at 70 frames a second made by ffmpeg,
                      FILE ending in .mp4, .webm, .mkv or .gif
  --overwrite         let --record DIR/ first remove the numbered frames in DIR
  --frame-log FILE    a line per refresh: index, ms, screen and palette hashes
  --quiet             no progress line while recording headless
  --jobs N            threads for PNG frames and ffmpeg (default: one per core)

Checking:
  --benchmark         play headless; print per scene how long its frames take
  --benchmark-json FILE
                      the same figures as JSON in FILE; implies --benchmark
  --check-log FILE    replay headless the run that FILE's header names; stop at
                      the first refresh that differs from it

  -h, --help          print this help and exit
  --version           print the version and exit

Keys in the window:
  any key             ends the scene being watched; the mode announcement and
                      the credits always play in full
  Escape              leaves the demo wherever a key is read; so does closing
                      the window
  Alt+Enter, F11      toggle fullscreen
  Pause               stops the demo and its clock until pressed again
  F12                 saves what is shown as frant-YYYYMMDD-HHMMSS.png
  PageDown, PageUp    the next scene; this one again (twice: the one before)

Exit status:
  0                   the end of the demo, or Escape
  1                   a failure while running, such as an output (standard
                      output too) that cannot be written
  2                   bad usage: a bad value, options that do not go together,
                      outputs that cannot be written or that collide, a font
                      that cannot be read, no display for a window
  128+N               ended by signal N: 130 for SIGINT, 143 for SIGTERM
  203                 a page of picture memory could not be allocated
  255                 frant87 without a numeric coprocessor
)";

// The first line where got differs from want, both shown; empty when they are the same.
std::string FirstDifferentLine(const std::string& got, const std::string& want) {
  // Works through both texts in step so that a failure shows one line instead of two whole help
  // screens. getline drops the newline, so texts that differ just in a final newline count as
  // equal here.
  std::istringstream g(got), w(want);
  std::string gl, wl;
  for (int line = 1;; ++line) {
    // Both streams are read on each round, even when got has ended, to keep the line numbers
    // together. If one ends first, "more lines" means that got has text left over, and "fewer
    // lines" that it fell short.
    const bool more = static_cast<bool>(std::getline(g, gl));
    if (more != static_cast<bool>(std::getline(w, wl))) {
      return "line " + std::to_string(line) + ": " + (more ? "more lines" : "fewer lines");
    }
    // Reached when both streams agree on whether a line was read, so a false value here means both
    // ended together without a difference.
    if (!more) return "";
    if (gl != wl) return "line " + std::to_string(line) + ": \"" + gl + "\" for \"" + wl + "\"";
  }
}

// Uses the built executables, not RunProgram, so each one's own name and main program are covered
// too.
TEST(Run, HelpAndVersionPrintExactlyThisAndExitZero) {
  struct Case {
    const char* Binary;
    const char* Name;
  };
  for (const Case& c : {Case{FRANT_BINARY, "frant"}, Case{FRANT87_BINARY, "frant87"}}) {
    // The usage line is put together here because it carries the name of the program; the text
    // after it is shared by both builds.
    const std::string help = std::string("Usage: ") + c.Name + " [OPTIONS]\n" + kHelpAfterUsage;
    for (const char* flag : {"--help", "-h"}) {
      const RunResult r = RunBinary(c.Binary, {flag});
      EXPECT_EQ(r.Code, 0) << c.Name << " " << flag;
      EXPECT_EQ(FirstDifferentLine(r.Out, help), "") << c.Name << " " << flag;
      // Repeats the comparison on the raw bytes, because FirstDifferentLine does not see a missing
      // or extra newline at the very end.
      EXPECT_TRUE(r.Out == help) << c.Name << " " << flag;
      EXPECT_EQ(r.Err, "") << c.Name << " " << flag;
    }
    const RunResult version = RunBinary(c.Binary, {"--version"});
    EXPECT_EQ(version.Code, 0) << c.Name;
    // FRANT_VERSION is joined to its neighbours by the preprocessor's literal concatenation, so it
    // must be defined as a quoted string.
    EXPECT_EQ(version.Out, std::string(c.Name) + " " FRANT_VERSION "\n");
    EXPECT_EQ(version.Err, "") << c.Name;
  }
  // The version is the project's, three numbers.
  EXPECT_TRUE(std::regex_match(std::string(FRANT_VERSION), std::regex("[0-9]+\\.[0-9]+\\.[0-9]+")));
}

// A usage error is exactly one line on stderr, nothing on stdout, and exit code 2: the
// whole line, since a person acts on every word of it ("{dir}" is the run's directory).
TEST(Run, UsageErrorsSayExactlyThisInOneLine) {
  struct Case {
    std::vector<std::string> Args;
    std::string Says;
  };
  // Shared by the two messages that list the scenes. They are in playing order, which is also the
  // order by which --from and --to are judged.
  const std::string scenes =
      "announcement, production, rotozoom, curvetext, ribbons, spiral, sphere, tubes, morph, "
      "credits";
  const Case cases[] = {
      {{"--seed", "x"}, "--seed: \"x\" is not a number; give a whole number from 0 to 4294967295"},
      {{"--seed"}, "--seed N: the value is missing"},
      {{"--seed", "1", "--seed", "2"}, "--seed: given 2 times; give it once"},
      {{"--scale", "17"}, "--scale: \"17\" is out of range; give a whole number from 1 to 16"},
      {{"--jobs", "0"}, "--jobs: \"0\" is out of range; give a whole number from 1 to 1024"},
      {{"--no-such"}, "The following argument was not expected: --no-such"},
      {{"--from", "nosuch"}, "--from: no scene \"nosuch\"; the scenes are " + scenes},
      {{"--from", "credits", "--to", "production"},
       "--from credits comes after --to production; the scenes play in the order " + scenes},
      {{"--headless", "--keys", "none"},
       "--keys none with a headless run would wait at the title for ever; give the key that "
       "leaves it (--keys 2:space) or start --from a scene"},
      {{"--keys", "x:space"},
       "--keys: bad key script item \"x:space\": \"x\" is not a time in seconds; expected "
       "digits, e.g. 2 or 2.5"},
      {{"--headless", "--record", "frames.avi"},
       "--record frames.avi: give a directory ending in / for PNG frames, or a video file "
       "(.mp4, .webm, .mkv, .gif)"},
      {{"--headless", "--record", ""},
       "--record: a directory ending in / or a video file is needed"},
      {{"--headless", "--frame-log", "{dir}/no/a.log"},
       "--frame-log {dir}/no/a.log: the directory {dir}/no does not exist"},
      {{"--headless", "--record", "{dir}/v.mp4"},
       "--record {dir}/v.mp4: ffmpeg is not on PATH (install ffmpeg, or record PNG frames with "
       "--record DIR/)"},
#ifdef FRANT_NO_WINDOW
      {{}, "this build has no window; use --headless"},
#else
      {{},
       "cannot open a window (no display: neither DISPLAY nor WAYLAND_DISPLAY is set); use "
       "--headless, with --record DIR/, to run without a display"},
#endif
  };
  for (const Case& c : cases) {
    // A new directory for each case. It also serves as PATH and XDG_RUNTIME_DIR, and being empty
    // it offers neither ffmpeg nor a display socket.
    TempDir temp("usage_error");
    const std::string dir = temp.Path().string();
    // Applied to the arguments and to the expected message alike, so both name the same directory.
    // The search restarts from the beginning after each replacement, so it ends only if the
    // directory's path does not itself contain the marker.
    const auto expand = [&dir](std::string text) {
      for (std::size_t at = text.find("{dir}"); at != std::string::npos; at = text.find("{dir}"))
        text.replace(at, 5, dir);
      return text;
    };
    std::vector<std::string> args;
    for (const std::string& a : c.Args) args.push_back(expand(a));
    // No display, no ffmpeg: what a bare terminal offers.
    const RunResult r = RunBinary(FRANT_BINARY, args,
                                  {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "PATH=" + dir,
                                   "XDG_RUNTIME_DIR=" + dir, "ASAN_OPTIONS=detect_leaks=0"});
    EXPECT_EQ(r.Code, 2) << c.Says;
    // Comparing the whole of stderr also proves that there is one line: the program name, the
    // message, one newline and nothing else.
    EXPECT_EQ(r.Err, "frant: " + expand(c.Says) + "\n");
    EXPECT_EQ(r.Out, "") << c.Says;
  }
}

// A scratch tree for the output-path cases: a frames directory holding a frame of an
// earlier run and a note, a font, a plain file.
struct OutputTree {
  TempDir Dir{"outputs"};
  // Joins the parts without tidying them, so "./lg/../x" and a trailing slash reach the program as
  // written. The collision cases depend on such second spellings of one path.
  std::string At(const std::string& name) const { return (Dir.Path() / name).string(); }
  // The directory comes first because an ofstream does not create one. Each stream is a temporary
  // that closes at the end of its statement, so the contents are on disk before a run looks at
  // them.
  OutputTree() {
    std::filesystem::create_directory(Dir.Path() / "lg");
    std::ofstream(At("lg/000001.png")) << "old frame";
    std::ofstream(At("lg/notes.txt")) << "mine";
    std::ofstream(At("f.psf")) << "font";
    std::ofstream(At("file")) << "plain";
  }
  // Every file below the tree with its contents, to see that nothing was touched.
  std::vector<std::string> Listing() const {
    std::vector<std::string> listing;
    // Directories are listed too, marked "dir", so a run that merely created an empty directory
    // changes the listing.
    for (const auto& e : std::filesystem::recursive_directory_iterator(Dir.Path())) {
      listing.push_back(e.path().string() + "=" + (e.is_regular_file() ? Slurp(e.path()) : "dir"));
    }
    // The iterator gives entries in no fixed order; without sorting, two listings of the same tree
    // could differ.
    std::sort(listing.begin(), listing.end());
    return listing;
  }
};

// Arguments with each "@" replaced by the tree's path.
std::vector<std::string> InTree(const OutputTree& tree, const std::vector<std::string>& args) {
  std::vector<std::string> expanded;
  for (std::string arg : args) {
    // Just an "@" in first place counts: "@lg/" becomes the tree's path followed by /lg/, while an
    // option name or "/dev/null" passes through unchanged.
    if (!arg.empty() && arg[0] == '@') arg = tree.At(arg.substr(1));
    expanded.push_back(arg);
  }
  return expanded;
}

// The overload for arguments built at run time, for the frant variant with default hooks. The
// pointers refer to the strings in args, which the caller keeps alive until the run is over.
Outcome RunWith(const std::vector<std::string>& args) {
  std::vector<const char*> argv;
  for (const std::string& a : args) argv.push_back(a.c_str());
  return RunWith(kFrant, argv);
}

// Colliding outputs once corrupted each other with exit 0, and a missing directory was
// found only after the demo had started. Each is now refused before anything is written.
TEST(Run, OutputPathsAreCheckedBeforeAnythingRuns) {
  struct Case {
    std::vector<std::string> Args;
    std::vector<std::string> Says;
  };
  // A directory name holding a newline, a colour sequence and a bell. The message has to spell
  // them out as \n, \x1b and \x07, or the name could break the one-line rule or act on the
  // terminal.
  const std::string control = "@no\nb\x1b[31mRED\x07";
  // Some pairs name one file in two ways: "@./lg/../x" is "@x", so comparing the texts would miss
  // the collision. "@lg" without a slash is taken as a frames directory because it exists, whereas
  // "@frames" does not exist and is refused.
  const Case cases[] = {
      {{"--record", "@same.mp4", "--frame-log", "@same.mp4"},
       {"--frame-log ", "same.mp4 would overwrite --record ", "a file of its own"}},
      {{"--record", "@new/", "--frame-log", "@new/000005.png"},
       {"new/000005.png is inside the frames directory of --record "}},
      {{"--record", "@lg/", "--overwrite", "--frame-log", "@lg/run.log"}, {"inside the frames"}},
      {{"--benchmark-json", "@x", "--frame-log", "@./lg/../x"}, {"would overwrite --frame-log"}},
      {{"--frame-log", "@f.psf", "--font", "@f.psf"}, {"would overwrite the font of --font"}},
      {{"--benchmark-json", "@f.psf", "--font", "@lg/../f.psf"}, {"overwrite the font"}},
      {{"--record", "@nonexistent-dir/x.mp4"}, {"nonexistent-dir does not exist"}},
      {{"--record", "@a/b/"}, {"a does not exist", "only the frames directory itself is made"}},
      {{"--frame-log", "@nodir/a.log"}, {"nodir does not exist"}},
      {{"--benchmark-json", "@nodir/b.json"}, {"--benchmark-json ", "nodir does not exist"}},
      {{"--frame-log", "@file/a.log"}, {"file is not a directory"}},
      {{"--record", "@file/"}, {"is not a directory"}},
      {{"--frame-log", "@lg"}, {"is a directory; give a file name"}},
      {{"--benchmark-json", "@lg/"}, {"give a file name, not a directory"}},
      {{"--record", "@lg/"}, {"already holds 1 numbered frame of another run", "--overwrite"}},
      {{"--record", "@lg"}, {"already holds 1 numbered frame"}},
      {{"--record", "@frames"}, {"give a directory ending in /", ".mp4"}},
      {{"--frame-log", control + "/x"}, {"no\\nb\\x1b[31mRED\\x07 does not exist"}},
      {{"--record", control + "/x.mp4"}, {"no\\nb\\x1b[31mRED\\x07 does not exist"}},
      {{"--benchmark-json", control + "/x"}, {"no\\nb\\x1b[31mRED\\x07 does not exist"}},
  };
  for (const Case& c : cases) {
    const OutputTree tree;
    // Taken before the run, with file contents, so that the comparison at the end notices a file
    // added, removed or rewritten, even in the case that passes --overwrite.
    const std::vector<std::string> before = tree.Listing();
    std::vector<std::string> args = InTree(tree, c.Args);
    // Goes in front of each case. Should a check fail to refuse, Escape at 0.1 s ends the run at
    // once instead of letting the whole demo play.
    args.insert(args.begin(), {"--headless", "--keys", "0.1:esc"});
    const Outcome o = RunWith(args);
    EXPECT_EQ(o.Code, 2) << c.Says[0] << ": " << o.Err;
    EXPECT_EQ(Lines(o.Err), 1) << o.Err;
    // Looks for the raw escape and bell bytes; the spelled-out forms expected in Says contain
    // neither.
    EXPECT_EQ(o.Err.find_first_of("\x1b\x07"), std::string::npos) << o.Err;
    for (const std::string& part : c.Says) EXPECT_NE(o.Err.find(part), std::string::npos) << o.Err;
    EXPECT_EQ(tree.Listing(), before) << c.Says[0];
  }
}

TEST(Run, OutputsThatDoNotCollideAreLeftAlone) {
  // Near misses that must be accepted. /dev/null may be given twice, "new.log" and "lg.log" share
  // the beginning of a directory's name without lying inside it, and an existing plain file may be
  // replaced by a log.
  const std::vector<std::string> good[] = {
      {"--frame-log", "/dev/null", "--benchmark-json", "/dev/null"},
      {"--record", "@new/", "--frame-log", "@new.log"},
      {"--record", "@lg/", "--overwrite", "--frame-log", "@lg.log"},
      {"--frame-log", "@file"},
  };
  for (const std::vector<std::string>& g : good) {
    const OutputTree tree;
    std::vector<std::string> args = InTree(tree, g);
    args.insert(args.begin(), {"--headless", "--keys", "0.1:esc"});
    const Outcome o = RunWith(args);
    EXPECT_EQ(o.Code, 0) << g[1] << ": " << o.Err;
  }
}

// A frames directory once kept the frames of a longer run beside the new ones.
TEST(Run, OverwriteReplacesTheNumberedFramesOnly) {
  // The names mark the limits of what counts as a numbered frame. Going by the expected list,
  // 9999999.png and 000002.png.tmp are removed, while 12345.png with five digits, the .jpg and the
  // note stay.
  const OutputTree tree;
  for (const char* name :
       {"lg/9999999.png", "lg/000002.png.tmp", "lg/12345.png", "lg/000003.jpg"}) {
    std::ofstream(tree.At(name)) << "x";
  }
  // What a run killed outright leaves of its private directory.
  std::filesystem::create_directory(tree.At("lg/.frant-tmp-Ab12Cd"));
  // Puts a file inside the leftover directory, so clearing it away takes more than removing an
  // empty directory.
  std::ofstream(tree.At("lg/.frant-tmp-Ab12Cd/000004.png")) << "half";
  const Outcome o =
      RunWith({"--headless", "--keys", "0.05:esc", "--record", tree.At("lg/"), "--overwrite"});
  ASSERT_EQ(o.Code, 0) << o.Err;
  std::vector<std::string> names;
  // Entries beginning with a dot are listed as well, so a leftover private directory would show up
  // among the names.
  for (const auto& e : std::filesystem::directory_iterator(tree.At("lg"))) {
    names.push_back(e.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  // At 70 refreshes a second, Escape at 0.05 s falls between refresh 3 at 42.9 ms and refresh 4 at
  // 57.1 ms, which leaves the four frames 000000 to 000003.
  const std::vector<std::string> want = {"000000.png", "000001.png", "000002.png", "000003.jpg",
                                         "000003.png", "12345.png",  "notes.txt"};
  EXPECT_EQ(names, want);
  // 000001.png exists before and after the run, so its name proves nothing; its contents show that
  // it was written anew.
  EXPECT_NE(Slurp(tree.At("lg/000001.png")), "old frame");
  EXPECT_EQ(Slurp(tree.At("lg/notes.txt")), "mine");
}

// Root may write anywhere, so the unwritable cases run the program as nobody when the
// suite runs as root.
TEST(Run, UnwritableDirectoriesAreFoundBeforeTheRun) {
  // Stays empty for an ordinary user. For root it holds setpriv's own options followed by the
  // program to start, so whatever is appended later becomes that program's arguments.
  std::vector<std::string> prefix;
  if (geteuid() == 0) {
    if (access("/usr/bin/setpriv", X_OK) != 0) GTEST_SKIP() << "root, and no setpriv";
    prefix = {"--reuid=65534", "--regid=65534", "--clear-groups", FRANT_BINARY};
  }
  const OutputTree tree;
  // Opens the tree itself to the changed user, so that the refusal comes from "ro" and not from a
  // directory above it.
  std::filesystem::permissions(tree.Dir.Path(), std::filesystem::perms::all);
  std::filesystem::create_directory(tree.At("ro"));
  std::filesystem::permissions(
      tree.At("ro"), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec |
                         std::filesystem::perms::group_read | std::filesystem::perms::group_exec |
                         std::filesystem::perms::others_read | std::filesystem::perms::others_exec);
  // Covers a new file, a frames directory that would have to be made, an existing one that cannot
  // take frames, and both kinds of report.
  const std::vector<std::string> cases[] = {
      {"--record", tree.At("ro/x.mp4")},
      {"--record", tree.At("ro/frames/")},
      {"--record", tree.At("ro/")},
      {"--frame-log", tree.At("ro/a.log")},
      {"--benchmark-json", tree.At("ro/b.json")},
  };
  for (const std::vector<std::string>& c : cases) {
    std::vector<std::string> args = prefix;
    args.insert(args.end(), {"--headless", "--keys", "0.1:esc"});
    args.insert(args.end(), c.begin(), c.end());
    // setpriv replaces itself with the program, so the exit code and stderr checked below are the
    // program's own in both arrangements.
    const RunResult r = RunBinary(prefix.empty() ? FRANT_BINARY : "/usr/bin/setpriv", args);
    EXPECT_EQ(r.Code, 2) << c[1] << ": " << r.Err;
    EXPECT_EQ(Lines(r.Err), 1) << r.Err;
    EXPECT_NE(r.Err.find("Permission denied"), std::string::npos) << r.Err;
  }
}

// The built program with its standard output redirected by the shell (">/dev/full",
// ">&-"); the arguments reach it untouched as the shell's own.
RunResult RunWithStdout(const std::string& redirect, std::vector<std::string> args) {
  // With sh -c, the first word after the command text becomes $0 and the rest "$@", so no argument
  // is split or expanded again. exec puts the program in the shell's place, which makes its exit
  // code the one returned. The redirect is part of the command text and has to be shell syntax.
  args.insert(args.begin(), {"-c", "exec \"$0\" \"$@\" " + redirect, FRANT_BINARY});
  return RunBinary("/bin/sh", args);
}

// Lost output once exited 0.
TEST(Run, StandardOutputThatCannotBeWrittenIsAFailure) {
  struct Case {
    std::vector<std::string> Args;
    const char* Redirect;
    const char* Says;
  };
  // Writing to /dev/full fails as on a full disk, and ">&-" starts the program with descriptor 1
  // closed. Short output such as the version may sit in a buffer, where the error appears only on
  // flushing, so success cannot be reported before that.
  const Case cases[] = {
      {{"--help"}, ">/dev/full", "No space left on device"},
      {{"--version"}, ">/dev/full", "No space left on device"},
      {{"--benchmark", "--seed", "1", "--to", "announcement"},
       ">/dev/full",
       "No space left on device"},
      {{"--help"}, ">&-", "Bad file descriptor"},
  };
  for (const Case& c : cases) {
    const RunResult r = RunWithStdout(c.Redirect, c.Args);
    EXPECT_EQ(r.Code, 1) << c.Args[0] << " " << c.Redirect << ": " << r.Err;
    EXPECT_EQ(Lines(r.Err), 1) << r.Err;
    EXPECT_NE(r.Err.find(std::string("frant: cannot write to standard output: ") + c.Says),
              std::string::npos)
        << r.Err;
  }
  // The same route through the shell with a target that accepts writes: it shows that the failures
  // above come from the redirect and not from the wrapper.
  EXPECT_EQ(RunWithStdout(">/dev/null", {"--help"}).Code, 0);
}

TEST(Run, ASeededHeadlessRunLogsTheSameFramesEveryTime) {
  TempDir temp("run_seeded");
  const std::string log1 = temp.Path() / "run1.log";
  const std::string log2 = temp.Path() / "run2.log";
  // Both runs happen in this one process, so anything the first leaves behind that affects the
  // second would show up as a difference between the logs.
  for (const std::string& log : {log1, log2}) {
    Outcome o = RunWith(
        kFrant, {"--headless", "--seed", "5", "--to", "announcement", "--frame-log", log.c_str()});
    ASSERT_EQ(o.Code, 0) << o.Err;
  }
  std::ifstream a(log1), b(log2);
  std::string la((std::istreambuf_iterator<char>(a)), {});
  std::string lb((std::istreambuf_iterator<char>(b)), {});
  // Without this, two empty or cut-off logs would pass as equal. At 70 refreshes a second, 500
  // lines are about 7 seconds.
  EXPECT_GT(Lines(la), 500);
  EXPECT_EQ(la, lb);
  // The header keeps the options that shape the picture and leaves out --headless and --frame-log.
  // The first refresh follows with index 0 at 0.000 ms.
  EXPECT_EQ(la.rfind("# frant frame log: --seed 5 --to announcement\n0 0.000 ", 0), 0u);
}

// The peak resident size of the whole process so far, in kilobytes on Linux. It does not fall when
// memory is released, so readings can be compared for growth alone.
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
  // The first run sets the peak and the two after it should fit within it. The 1024 KB allow for
  // noise, so pages kept by each run show once they add more than about 512 KB a run.
  EXPECT_LE(rss[2], rss[0] + 1024);
}

}  // namespace
