/*
 * Turns the command line into Options, or into a text and an exit code to stop with. ParseOptions
 * lets the three Add functions bind the options to the fields of its result; the parser then fills
 * them and runs the value checks, and CheckTogether adds what some options imply and refuses
 * combinations. Requests for help or version and bad usage arrive as exceptions, which
 * ParseOptions turns into Output or Error. The help is laid out here from the registered options,
 * so their group, type name and description are what the user reads.
 */
#include "app/Options.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <initializer_list>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/OptionChecks.h"
#include "core/OneLine.h"
#include "platform/KeyScript.h"

namespace {

// These names do two jobs: the Add functions file options under them, and Help prints them as
// headings and picks the options by them. An option filed under a group that Help does not ask for
// would parse but stay out of the help.
constexpr const char* kPlaying = "Playing";
constexpr const char* kRecording = "Recording";
constexpr const char* kChecking = "Checking";

// The program for Node (WebAssembly) plays headless only, records nothing and reads no
// font: its help leaves out what it cannot do. Given anyway, those options are refused
// with the reason once the run starts.
#ifdef FRANT_HEADLESS_ONLY
constexpr bool kNodeProgram = true;
#else
constexpr bool kNodeProgram = false;
#endif

std::string WhatItIs() {
  if (kNodeProgram) {
    return "A 1990s VGA demo, 320x200 in 256 colours at 70 Hz, as a program for Node. It "
           "plays headless only, on a virtual clock as fast as it computes: give --headless, "
           "or --benchmark or --check-log, which imply it. It has no window, records no "
           "frames or video and reads no font files; its frame logs are the native "
           "program's.";
  }
  return "A 1990s VGA demo, 320x200 in 256 colours at 70 Hz. With no options it plays in a "
         "window; each option only adds to that.";
}

// Only the printed help asks this. The options named here are still registered in the Node
// program, so they parse like the others.
bool InHelp(const CLI::Option& option) {
  if (!kNodeProgram) return true;
  for (const char* absent : {"--fullscreen", "--scale", "--no-aspect", "--font", "--record",
                             "--overwrite", "--quiet", "--jobs"}) {
    if (option.check_name(absent)) return false;
  }
  return true;
}

CLI::Validator SceneName() {
  // The parser takes a returned text as the reason for refusal and an empty one as a pass. The
  // validator's own description is left empty because the parser would append it to the type name,
  // and the help would no longer show a plain SCENE.
  return CLI::Validator([](std::string& name) { return SceneNameProblem(name); }, "");
}

// An empty value is most often an unset shell variable; it must not quietly mean the
// current directory or the default.
CLI::Validator NotEmpty(const char* what) {
  // The lambda keeps the pointer, not a copy of the text, so `what` must live as long as the
  // parser; the callers pass string literals.
  return CLI::Validator(
      [what](std::string& v) { return v.empty() ? std::string(what) + " is needed" : ""; }, "");
}

CLI::Validator KeyScript() {
  return CLI::Validator([](std::string& script) { return KeyScriptProblem(script); }, "");
}

// The parser's own conversion would take "010" and "0x10" as C literals.
std::uint64_t Decimal(const std::string& option, const std::string& text, std::uint64_t min,
                      std::uint64_t max) {
  const DecimalValue number = ReadDecimal(text, min, max);
  // Thrown from an option's callback while the parser runs, this reaches the ParseError handler in
  // ParseOptions and ends as exit code 2. Value is used only after Problem has been found empty,
  // since an out-of-range number leaves its digits in Value.
  if (!number.Problem.empty()) throw CLI::ValidationError(option, number.Problem);
  return number.Value;
}

// The bindings and callbacks hold references into `o`, which must outlive the parsing. An option
// that is not given leaves its field alone, so the defaults in Options stand and an empty optional
// means "not given".
void AddPlaying(CLI::App& app, Options& o) {
  app.add_flag("--fullscreen", o.Fullscreen, "start in fullscreen")->group(kPlaying);
  app.add_option_function<std::string>(
         "--scale",
         [&o](const std::string& v) { o.Scale = static_cast<int>(Decimal("--scale", v, 1, 16)); },
         "window of 320x240 times N, N from 1 to 16 (default 3)")
      ->type_name("N")
      ->group(kPlaying);
  // A callback without a count: CLI11 sums counted flags with an uncaught std::stoll, so
  // "--no-aspect=x" would throw past the parse.
  app.add_flag_callback(
         "--no-aspect", [&o] { o.KeepAspect = false; },
         "square pixels: 320x200 times N, not the 4:3 picture")
      ->group(kPlaying);
  app.add_flag("--headless", o.Headless,
               "no window: a virtual clock, as fast as it computes; without --keys, Space "
               "is pressed 2 s after the title appears")
      ->group(kPlaying);
  app.add_option("--keys", o.Keys,
                 "keys at seconds of the display clock, in the window too: SECONDS[+N]:KEY "
                 "items, commas between (2:space,9.5:esc; +N: the poll after N at that "
                 "time; close: leave), or none")
      ->type_name("SCRIPT")
      ->check(KeyScript())
      ->group(kPlaying);
  app.add_option_function<std::string>(
         "--seed",
         [&o](const std::string& v) {
           // The upper bound is the largest 32-bit value, so the cast loses nothing.
           o.Seed = static_cast<std::uint32_t>(Decimal("--seed", v, 0, 4294967295u));
         },
         "random seed from 0 to 4294967295 instead of the clock")
      ->type_name("N")
      ->group(kPlaying);
  app.add_option("--font", o.Font, "8x16 PSF1 or PSF2 console font, gzip-compressed or not")
      ->type_name("FILE")
      ->check(NotEmpty("a font file"))
      ->group(kPlaying);
  app.add_flag("--loop", o.Loop, "at the end, play again from the title, round after round")
      ->group(kPlaying);
  auto* from =
      app.add_option("--from", o.From, "fast-forward unseen to SCENE, then play from there")
          ->type_name("SCENE")
          ->check(SceneName())
          ->group(kPlaying);
  // Both spellings write the same field. Excluding --from makes giving the two together an error,
  // where otherwise one would silently replace the other.
  app.add_option("--scene", o.From, "the same as --from")
      ->type_name("SCENE")
      ->check(SceneName())
      ->excludes(from)
      ->group(kPlaying);
  app.add_option("--to", o.To, "stop after SCENE and the steps that follow it")
      ->type_name("SCENE")
      ->check(SceneName())
      ->group(kPlaying);
}

void AddRecording(CLI::App& app, Options& o) {
  // Only an empty value is refused here. Whether the path is a video or a frames directory, and
  // whether it can be written, is decided by CheckOutputPaths.
  app.add_option("--record", o.Record,
                 "every refresh as a PNG, DIR/000000.png, DIR/000001.png, ...; or a video at 70 "
                 "frames a second made by ffmpeg, FILE ending in .mp4, .webm, .mkv or .gif")
      ->type_name("DIR/|FILE")
      ->check(NotEmpty("a directory ending in / or a video file"))
      ->group(kRecording);
  app.add_flag("--overwrite", o.Overwrite,
               "let --record DIR/ first remove the numbered frames in DIR")
      ->group(kRecording);
  app.add_option("--frame-log", o.FrameLog,
                 "a line per refresh: index, ms, screen and palette hashes")
      ->type_name("FILE")
      ->check(NotEmpty("a file name"))
      ->group(kRecording);
  app.add_flag("--quiet", o.Quiet, "no progress line while recording headless")->group(kRecording);
  // Zero is out of range here, so Jobs is 0 only when the option was not given, which stands for
  // one thread per core.
  app.add_option_function<std::string>(
         "--jobs",
         [&o](const std::string& v) { o.Jobs = static_cast<int>(Decimal("--jobs", v, 1, 1024)); },
         "threads for PNG frames and ffmpeg (default: one per core)")
      ->type_name("N")
      ->group(kRecording);
}

// What these options imply is not set here but in CheckTogether, once all of them have been read.
void AddChecking(CLI::App& app, Options& o) {
  app.add_flag("--benchmark", o.Benchmark,
               "play headless; print per scene how long its frames take")
      ->group(kChecking);
  app.add_option("--benchmark-json", o.BenchmarkJson,
                 "the same figures as JSON in FILE; implies --benchmark")
      ->type_name("FILE")
      ->check(NotEmpty("a file name"))
      ->group(kChecking);
  app.add_option("--check-log", o.CheckLog,
                 "replay headless the run that FILE's header names; stop at the first "
                 "refresh that differs from it")
      ->type_name("FILE")
      ->check(NotEmpty("a file name"))
      ->group(kChecking);
}

// Words wrapped to lines of at most 79 columns: the first line after `lead` (or below it
// when it leaves no room), the rest indented by `indent`.
std::string Wrap(std::string lead, const std::string& text, std::size_t indent) {
  constexpr std::size_t kWidth = 79;
  std::string out;
  std::string line = std::move(lead);
  // The text starts at column `indent` with at least two spaces before it. With an indent of 22, a
  // lead of 20 characters still shares its line, while one of 21 gets a line to itself.
  if (!line.empty() && line.size() + 2 > indent) {
    out += line + "\n";
    line.clear();
  }
  std::istringstream words(text);
  std::string word;
  bool bare = true;  // no word on this line yet
  while (words >> word) {
    // The 1 is the space before the word: a line of 70 characters takes a word of 8 to reach 79,
    // but a word of 9 starts a new line. A word too long for any line is kept whole, as a bare
    // line accepts whatever comes.
    if (!bare && line.size() + 1 + word.size() > kWidth) {
      out += line + "\n";
      line.clear();
      bare = true;
    }
    if (bare) {
      // This serves two cases: it pads a lead that shares the line out to the text column, and it
      // indents an empty line. It cannot cut a lead short, since a longer one was moved to its own
      // line above.
      line.resize(indent, ' ');
    } else {
      line += ' ';
    }
    line += word;
    bare = false;
  }
  return out + line + "\n";
}

constexpr std::size_t kIndent = 22;

std::string OptionLine(const CLI::Option& option) {
  std::string names = option.get_name(false, true);
  // The parser joins the names with bare commas: "-h,--help" becomes "-h --help" and then "-h,
  // --help". A single name has no space in it and stays as it is.
  std::replace(names.begin(), names.end(), ',', ' ');
  if (names.find(' ') != std::string::npos) names.insert(names.find(' '), ",");
  std::string lead = "  " + names;
  if (!option.get_type_name().empty()) lead += " " + option.get_type_name();
  return Wrap(lead, option.get_description(), kIndent);
}

std::string Group(const CLI::App& app, const std::string& group) {
  std::string out = group + ":\n";
  // The options come in the order they were registered, so the order of the calls in the Add
  // functions is the order in the help.
  for (const CLI::Option* option : app.get_options()) {
    if (option->get_group() == group && InHelp(*option)) out += OptionLine(*option);
  }
  return out;
}

// One screen, in the order a person looks for things: what it is, what to give it, the
// keys once it plays, and what its exit code says.
std::string Help(const CLI::App& app, const std::string& programName) {
  std::string out = "Usage: " + programName + " [OPTIONS]\n";
  out += Wrap("", app.get_description(), 0);
  out += "\n" + Group(app, kPlaying);
  // An empty lead with the full indent sets the scene names in the text column, right below the
  // options that take a SCENE.
  out += Wrap("", "SCENE: " + SceneNames(" "), kIndent);
  out += "\n" + Group(app, kRecording) + "\n" + Group(app, kChecking) + "\n";
  for (const CLI::Option* option : app.get_options()) {
    // The help and version flags are registered without a group, so they are looked for under the
    // parser's default one.
    if (option->get_group() == "Options") out += OptionLine(*option);
  }
  const auto table = [&out](const char* title,
                            std::initializer_list<std::pair<const char*, const char*>> rows) {
    out += std::string("\n") + title + ":\n";
    for (const auto& [what, says] : rows) out += Wrap(std::string("  ") + what, says, kIndent);
  };
  if (kNodeProgram) {
    table("Exit status",
          {{"0", "the end of the demo, or Escape in the key script"},
           {"1", "a failure while running, such as an output that cannot be written"},
           {"2",
            "bad usage: a bad value, options that do not go together, outputs that cannot be "
            "written or that collide, no --headless, --record or --font"},
           {"203", "a page of picture memory could not be allocated"}});
    return out;
  }
  table("Keys in the window",
        {{"any key",
          "ends the scene being watched; the mode announcement and the credits always play "
          "in full"},
         {"Escape", "leaves the demo wherever a key is read; so does closing the window"},
         {"Alt+Enter, F11", "toggle fullscreen"},
         {"Pause", "stops the demo and its clock until pressed again"},
         {"F12", "saves what is shown as frant-YYYYMMDD-HHMMSS.png"},
         {"PageDown, PageUp", "the next scene; this one again (twice: the one before)"}});
  table("Exit status",
        {{"0", "the end of the demo, or Escape"},
         {"1",
          "a failure while running, such as an output (standard output too) that "
          "cannot be written"},
         {"2",
          "bad usage: a bad value, options that do not go together, outputs that cannot be "
          "written or that collide, a font that cannot be read, no display for a window"},
         {"128+N", "ended by signal N: 130 for SIGINT, 143 for SIGTERM"},
         {"203", "a page of picture memory could not be allocated"},
         {"255", "frant87 without a numeric coprocessor"}});
  return out;
}

// CLI11 says "--seed: 1 required N missing" and "--seed: At Most 1 required but received
// 2"; a person reads "--seed N: the value is missing" and "--seed: given 2 times; give it
// once" more easily.
std::string UsageError(const CLI::ParseError& e) {
  std::string what = e.what();
  // Other errors, among them the reasons given by the checks above, are already worded for a
  // person and pass unchanged.
  if (dynamic_cast<const CLI::ArgumentMismatch*>(&e) == nullptr) return what;
  const std::string required = ": 1 required ", missing = " missing";
  const std::string atMost = ": At Most 1 required but received ";
  const std::size_t at = what.find(required);
  // The length test keeps the two phrases from sharing a space, which would make the length taken
  // below wrap round. "--seed: 1 required N missing" has 28 characters: the type starts at 19, and
  // 28 - 8 - 19 leaves 1, the "N".
  if (at != std::string::npos && what.size() >= at + required.size() + missing.size() &&
      what.compare(what.size() - missing.size(), missing.size(), missing) == 0) {
    const std::size_t type = at + required.size();
    return what.substr(0, at) + " " + what.substr(type, what.size() - missing.size() - type) +
           ": the value is missing";
  }
  const std::size_t many = what.find(atMost);
  if (many != std::string::npos) {
    return what.substr(0, many) + ": " + GivenTimesProblem(what.substr(many + atMost.size()));
  }
  // A mismatch worded in any other way is shown as the parser put it.
  return what;
}

// What no single option can say on its own. Empty if the options go together.
std::string CheckTogether(Options& o) {
  // The order matters: --benchmark-json sets Benchmark, which in turn sets Headless, and the check
  // of the keys below relies on the final Headless.
  if (o.BenchmarkJson) o.Benchmark = true;
  if (o.Benchmark || o.CheckLog) o.Headless = true;
  if (o.From && o.To) {
    // Each name has passed its own check during parsing, so both are in the scene order by now.
    std::string order = SceneOrderProblem(*o.From, *o.To, "--from " + *o.From, "--to " + *o.To);
    if (!order.empty()) return order;
  }
  // A script that does not parse was refused earlier, so an empty list here means one that presses
  // nothing. Leaving --keys out is fine, because a headless run then presses Space by itself, and
  // so is --from, which does not start at the title. Whether the given keys really leave the title
  // is not examined.
  if (o.Keys && o.Headless && !o.From && ParseKeyScript(*o.Keys).Keys.empty()) {
    return "--keys " + OneLine(*o.Keys) +
           " with a headless run would wait at the title for ever; give the key that leaves "
           "it (--keys 2:space) or start --from a scene";
  }
  return {};
}

}  // namespace

ParseResult ParseOptions(int argc, const char* const* argv, const std::string& programName) {
  // Declared before the parser, whose bindings point into its Opts. After an Exit the options may
  // be only partly filled, so What must be looked at first.
  ParseResult result;
  CLI::App app{WhatItIs(), programName};
  app.set_help_flag("-h,--help", "print this help and exit");
  app.set_version_flag("--version", programName + " " FRANT_VERSION, "print the version and exit");
  AddPlaying(app, result.Opts);
  AddRecording(app, result.Opts);
  AddChecking(app, result.Opts);
  try {
    app.parse(argc, argv);
    // Reached only when parsing succeeded; a request for help or version leaves parse by an
    // exception and skips this check.
    const std::string conflict = CheckTogether(result.Opts);
    if (!conflict.empty()) {
      result.What = ParseResult::Exit;
      result.ExitCode = 2;
      result.Error = programName + ": " + conflict;
    }
  } catch (const CLI::CallForHelp&) {
    result.What = ParseResult::Exit;
    result.Output = Help(app, programName);
  } catch (const CLI::CallForVersion&) {
    result.What = ParseResult::Exit;
    result.Output = programName + " " FRANT_VERSION "\n";
  } catch (const CLI::ParseError& e) {
    result.What = ParseResult::Exit;
    result.ExitCode = 2;
    // The message may repeat what the user typed, line breaks included, while Error is to be a
    // single line.
    result.Error = programName + ": " + OneLine(UsageError(e));
  }
  return result;
}
