#include "app/Options.h"

#include <CLI/CLI.hpp>
#include <string>

#include "core/OneLine.h"
#include "scenes/Sequence.h"

namespace {

std::string SceneNames() {
  std::string names;
  for (const SceneSlot& slot : SceneOrder())
    names += (names.empty() ? "" : ", ") + std::string(slot.Name);
  return names;
}

CLI::Validator SceneName() {
  return CLI::Validator(
      [](std::string& name) {
        return IsSceneName(name) ? std::string()
                                 : "no scene \"" + name + "\"; the scenes are " + SceneNames();
      },
      "SCENE");
}

void AddOptions(CLI::App& app, Options& o) {
  app.add_flag("--fullscreen", o.Fullscreen, "Start in fullscreen (toggle with Alt+Enter or F11)");
  app.add_option("--scale", o.Scale, "Window size: 320x240 times N (default 3: 960x720)")
      ->check(CLI::Range(1, 16));
  // A callback without a count: CLI11 sums counted flags with an uncaught std::stoll, so
  // "--no-aspect=x" would throw past the parse.
  app.add_flag_callback(
      "--no-aspect", [&o] { o.KeepAspect = false; },
      "Square pixels (320x200 times N) instead of the 4:3 picture");
  app.add_flag("--headless", o.Headless, "No window: a virtual clock, as fast as it computes");
  app.add_option("--keys", o.Keys,
                 "Key presses at display times, e.g. \"2.0:space,95.5:esc\" (seconds)");
  app.add_option("--record", o.Record,
                 "Record every refresh: DIR/ gives DIR/000000.png, ...; *.mp4, *.webm, *.mkv or "
                 "*.gif a video made by ffmpeg");
  app.add_flag("--quiet", o.Quiet, "No progress line while recording headless");
  app.add_option("--frame-log", o.FrameLog,
                 "One line per refresh: index, ms, hash of Screen, hash of the palette");
  // An empty value (an unset shell variable) must not quietly mean the clock's seed.
  app.add_option("--seed", o.Seed, "Fixed random seed (0..4294967295) instead of the clock")
      ->check(CLI::Validator(
          [](std::string& v) {
            return v.empty() ? std::string("a number is needed") : std::string();
          },
          "N"));
  app.add_option("--font", o.Font, "An 8x16 PSF1/PSF2 console font instead of the built-in one");
  auto* from =
      app.add_option("--from", o.From,
                     "Fast-forward unseen to this scene, then play from there: " + SceneNames())
          ->check(SceneName());
  app.add_option("--scene", o.From, "The same as --from")->check(SceneName())->excludes(from);
  app.add_option("--to", o.To, "Stop after this scene and the steps that follow it")
      ->check(SceneName());
  app.add_flag("--benchmark", o.Benchmark,
               "Play headless and print, per scene, how long the frames take to compute");
  app.add_option("--benchmark-json", o.BenchmarkJson, "With --benchmark: the same table as JSON");
}

}  // namespace

ParseResult ParseOptions(int argc, const char* const* argv, const std::string& programName) {
  ParseResult result;
  CLI::App app{programName + ": a 1990s VGA demo, 320x200 in 256 colours, at 70 Hz", programName};
  app.set_version_flag("--version", programName + " " FRANT_VERSION);
  AddOptions(app, result.Opts);
  try {
    app.parse(argc, argv);
    if (result.Opts.Benchmark) result.Opts.Headless = true;
  } catch (const CLI::CallForHelp&) {
    result.What = ParseResult::Exit;
    result.Output = app.help();
  } catch (const CLI::CallForVersion&) {
    result.What = ParseResult::Exit;
    result.Output = programName + " " FRANT_VERSION "\n";
  } catch (const CLI::ParseError& e) {
    result.What = ParseResult::Exit;
    result.ExitCode = 2;
    result.Error = programName + ": " + OneLine(e.what());
  }
  return result;
}
