#include "app/Run.h"

#include <unistd.h>
#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>

#include "app/Benchmark.h"
#include "app/CheckLog.h"
#include "app/Icon.h"
#include "app/Options.h"
#include "app/OutputPaths.h"
#include "core/OneLine.h"
#include "machine/ExitProgram.h"
#include "output/FrameLog.h"
#include "output/Interrupt.h"
#include "output/Progress.h"
#include "output/WholeFile.h"
#include "platform/HeadlessPlatform.h"
#include "platform/KeyScript.h"
#include "platform/PsfFont.h"
#include "platform/Signals.h"
// A build for Node (WebAssembly) has no window, libpng or zlib; a build without SDL
// (FRANT_NO_WINDOW) has no window.
#ifndef FRANT_HEADLESS_ONLY
#include "output/FramesAndLog.h"
#include "output/FramesDir.h"
#include "output/PngSink.h"
#include "output/VideoSink.h"
#include "output/WindowGeometry.h"
#ifndef FRANT_NO_WINDOW
#include "platform/SdlPlatform.h"
#endif
#endif
#include "scenes/Demo.h"
#include "scenes/Sequence.h"
#include "video/Video.h"

namespace {

struct Failure {
  int Code;
  std::string Message;
};

std::unique_ptr<ClockedPlatform> MakePlatform(const Options& o) {
  KeyScriptResult keys{true};
  if (o.Keys) {
    keys = ParseKeyScript(*o.Keys);
    if (!keys.Ok) throw Failure{2, "--keys: " + keys.Error};
  } else if (!o.From && !o.Loop) {
    // A run shown from a later scene presses this key at its unseen title instead, so
    // that the scene plays as inside the whole run; a loop presses it at every title.
    keys.Keys = AutomaticTitleKey();
  }
  if (o.Headless) return std::make_unique<HeadlessPlatform>(std::move(keys.Keys));
#if defined(FRANT_HEADLESS_ONLY) || defined(FRANT_NO_WINDOW)
  throw Failure{2, "this build has no window; use --headless"};
#else
  std::string error;
  WindowOptions options{o.Fullscreen, o.Scale, o.KeepAspect};
  options.Icon = {kIconSize, kIconRgba};
  auto window = SdlPlatform::Create(options, error);
  if (!window) {
    throw Failure{2, "cannot open a window (" + error +
                         "); use --headless, with --record DIR/, to run without a display"};
  }
  if (o.Keys) window->SetKeyScript(std::move(keys.Keys));
  return window;
#endif
}

// Names the scene on the progress line.
class SceneProgress : public SceneWatcher {
 public:
  explicit SceneProgress(Progress& progress) : progress_(progress) {}
  void BeforeScene(std::string_view name) override {
    current_ = name;
    progress_.Scene(name);
  }
  void AfterScene(std::string_view) override {}
  // The scene being shown; empty at the title.
  const std::string& Current() const { return current_; }

 private:
  Progress& progress_;
  std::string current_;
};

// A signal ends any wait of an output, as it ends the demo's.
Interrupt ExitInterrupt() {
  return Interrupt{ExitSignalFd(), ExitIfSignalled, RepeatedExitSignalFd()};
}

// --check-log plays the run its log's header names: what the command line leaves out, the
// header fills in.
FrameLogFile ReadCheckedLog(Options& o) {
  FrameLogFile log;
  try {
    log = ReadFrameLogFile(*o.CheckLog, ExitInterrupt());
  } catch (const std::runtime_error& e) {
    throw Failure{2, e.what()};
  }
  const std::string shown = "--check-log " + OneLine(*o.CheckLog);
  const bool given = o.Seed || o.Keys || o.From || o.To;
  if (!o.Seed) o.Seed = log.Seed;
  if (!o.Seed) {
    throw Failure{2, shown + ": its header names no seed (an older log?); give the run's --seed"};
  }
  if (!given) {
    o.Keys = log.Keys;
    o.From = log.From;
    o.To = log.To;
    if (o.Keys) {
      const KeyScriptResult keys = ParseKeyScript(*o.Keys);
      if (!keys.Ok) throw Failure{2, shown + ": its header names bad --keys: " + keys.Error};
    }
  }
  for (const auto* scene : {&o.From, &o.To}) {
    if (*scene && !IsSceneName(**scene)) {
      throw Failure{2, shown + ": its header names no scene " + OneLine(**scene)};
    }
  }
  o.Headless = true;
  return log;
}

// Output lost on a full disk or a closed pipe is a failure, as in the standard tools: the
// reason, or 0 when all of it was written.
int WriteToStdout(const std::string& text) {
  errno = 0;
  const bool ok = std::fputs(text.c_str(), stdout) >= 0 && std::fflush(stdout) == 0;
  if (ok && !std::ferror(stdout)) return 0;
  return errno != 0 ? errno : EIO;
}

std::string CannotWriteStdout(int error) {
  return std::string("cannot write to standard output: ") + std::strerror(error);
}

void ReportBenchmark(Benchmark& bench, const Options& o) {
  bench.Finish();
  long rss = PeakRssKb();
  const int tableError = WriteToStdout(BenchmarkTable(bench.Rows(), bench.Total(), rss));
  if (o.BenchmarkJson) {
    try {
      WriteWholeFile(*o.BenchmarkJson, BenchmarkJson(bench.Rows(), bench.Total(), rss),
                     ExitInterrupt());
    } catch (const std::runtime_error& e) {
      throw Failure{1,
                    "cannot write --benchmark-json " + OneLine(*o.BenchmarkJson) + ": " + e.what()};
    }
  }
  if (tableError != 0) throw Failure{1, CannotWriteStdout(tableError)};
}

// Video recording needs ffmpeg: found before anything runs, or the run does not start.
std::string FfmpegFor(const Options& o) {
#ifdef FRANT_HEADLESS_ONLY
  if (o.Record) throw Failure{2, "--record: this build records nothing; the native one does"};
  return {};
#else
  if (!o.Record || !VideoSink::IsVideoPath(*o.Record)) return {};
  std::string ffmpeg = VideoSink::FindFfmpeg();
  if (ffmpeg.empty()) {
    throw Failure{2, "--record " + OneLine(*o.Record) +
                         ": ffmpeg is not on PATH (install ffmpeg, or "
                         "record PNG frames with --record DIR/)"};
  }
  return ffmpeg;
#endif
}

// Feeds the video, which outlives the platform: the window closes before the frames it
// left queued are encoded.
class VideoFeed : public FrameSink {
 public:
  explicit VideoFeed(FrameSink& video) : video_(video) {}
  void Refresh(std::uint64_t index, std::int64_t timeNs, const Surface& screen,
               const Dac& dac) override {
    video_.Refresh(index, timeNs, screen, dac);
  }

 private:
  FrameSink& video_;
};

std::unique_ptr<FrameSink> MakeVideo(const Options& o, const std::string& ffmpeg,
                                     Progress& finishing) {
#ifdef FRANT_HEADLESS_ONLY
  (void)o;
  (void)ffmpeg;
  (void)finishing;
  return nullptr;
#else
  if (!o.Record || ffmpeg.empty()) return nullptr;
  VideoSettings settings;
  settings.Path = *o.Record;
  const PixelSize size = WindowSizeFor(o.Scale, o.KeepAspect);
  settings.Width = size.W;
  settings.Height = size.H;
  settings.Ffmpeg = ffmpeg;
  settings.Live = !o.Headless;
  settings.Threads = o.Jobs;
  settings.Stop = ExitInterrupt();
  if (!o.Headless) {
    settings.Draining = [&finishing, path = OneLine(*o.Record)](std::uint64_t sent,
                                                                std::uint64_t total) {
      finishing.Encoding(path, sent, total);
    };
  }
  return std::make_unique<VideoSink>(std::move(settings));
#endif
}

#ifndef FRANT_HEADLESS_ONLY
// The frames directory of --record DIR/, locked for the run; none for a video or no
// recording. Unless `make`, one that cannot be opened yet is left for CheckOutputPaths to
// explain.
std::optional<FramesDir> LockFrames(const Options& o, bool make) {
  if (!o.Record || VideoSink::IsVideoPath(*o.Record)) return std::nullopt;
  try {
    return FramesDir(*o.Record, make);
  } catch (const FramesDirBusy&) {
    throw Failure{2, "--record " + OneLine(*o.Record) +
                         ": another run is writing frames into it; let it end, or give "
                         "another directory"};
  } catch (const std::runtime_error&) {
    if (make) throw;
    return std::nullopt;
  }
}
#else
struct FramesDir {};
std::optional<FramesDir> LockFrames(const Options&, bool) {
  return std::nullopt;
}
#endif

// The frame log among them, if any.
FrameLogSink* AddSinks(ClockedPlatform& platform, const Options& o, FrameSink* video,
                       std::optional<FramesDir>& frames, std::uint32_t seed) {
#ifndef FRANT_HEADLESS_ONLY
  std::unique_ptr<PngSink> pngs;
  if (video != nullptr) {
    platform.AddSink(std::make_unique<VideoFeed>(*video));
  } else if (frames) {
    pngs =
        std::make_unique<PngSink>(std::move(*frames), o.Jobs > 0 ? o.Jobs : PngSink::DefaultJobs());
  }
#else
  (void)video;
  (void)frames;
#endif
  std::unique_ptr<FrameLogSink> log;
  if (o.FrameLog) {
    log = std::make_unique<FrameLogSink>(
        *o.FrameLog, FrameLogHeader(ReplayOptions(seed, o.Keys, o.From, o.To, o.Loop)),
        ExitInterrupt());
  }
  FrameLogSink* const kept = log.get();
#ifndef FRANT_HEADLESS_ONLY
  // With a log, the two end together whatever fails: one line per PNG.
  if (pngs && log) {
    platform.AddSink(std::make_unique<FramesAndLog>(std::move(pngs), std::move(log)));
  } else if (pngs) {
    platform.AddSink(std::move(pngs));
  }
#endif
  if (log) platform.AddSink(std::move(log));
  return kept;
}

int Run(Options o, const BuildVariant& variant, const RunHooks& hooks) {
  // Before any output is opened, so that a signal at once still leaves every output whole.
  InstallExitSignals();
  std::optional<FrameLogFile> checked;
  if (o.CheckLog) checked = ReadCheckedLog(o);
  // Locked before anything is checked, so that a second run into it is told so first.
  std::optional<FramesDir> frames = LockFrames(o, false);
  const std::string badOutput = CheckOutputPaths(o);
  if (!badOutput.empty()) throw Failure{2, badOutput};
  FontLoadResult font;
  if (o.Font) {
#ifdef FRANT_HEADLESS_ONLY
    throw Failure{2,
                  "--font: this build reads no font files (they need zlib); the native one does"};
#else
    font = LoadPsfFont(*o.Font);
    if (!font.Ok) throw Failure{2, font.Error};
#endif
  }
  const std::string ffmpeg = FfmpegFor(o);
  std::unique_ptr<ClockedPlatform> platform = MakePlatform(o);
  if (o.Font) platform->SetFont(font.Font);
  // First among the sinks, so its line is ended before any sink's error is printed.
  Progress progress(stderr, isatty(STDERR_FILENO) != 0, o.Quiet || !o.Headless || !o.Record);
  platform->AddSink(std::make_unique<ProgressSink>(progress));
  // Chosen here rather than at start-up, so that the frame log can say which it was.
  const std::uint32_t seed = o.Seed ? *o.Seed : platform->TimeOfDaySeed();
  if (!frames) frames = LockFrames(o, true);
  RemoveOldFrames(o);
  // What the window left for the encoder has its own line once the window is closed.
  Progress finishing(stderr, isatty(STDERR_FILENO) != 0, o.Quiet);
  std::unique_ptr<FrameSink> video = MakeVideo(o, ffmpeg, finishing);
  FrameLogSink* const log = AddSinks(*platform, o, video.get(), frames, seed);
  SceneProgress scenes(progress);
  CheckLogSink* check = nullptr;
  if (checked) {
    auto sink =
        std::make_unique<CheckLogSink>(*o.CheckLog, std::move(checked->Refreshes), scenes.Current(),
                                       HeaderOverrides(*checked, seed, o.Keys, o.From, o.To));
    check = sink.get();
    platform->AddSink(std::move(sink));
  }
  std::unique_ptr<Benchmark> bench;
  if (o.Benchmark) {
    bench = std::make_unique<Benchmark>(*platform, &scenes, !o.From);
    platform->AddSink(bench->MakeSink());
  }
  auto name = [](const std::optional<std::string>& scene) {
    return scene ? std::string_view(*scene) : std::string_view();
  };
  DemoConfig config{.Banner = variant.Banner,
                    .Pages = hooks.Pages,
                    .Seed = seed,
                    .Watcher = bench ? static_cast<SceneWatcher*>(bench.get()) : &scenes,
                    .From = name(o.From),
                    .To = name(o.To),
                    .Loop = o.Loop,
                    .FreshSeeds = !o.Seed,
                    // In the window a seek is at once, whatever the scene.
                    .PrepareSeeks = !o.Headless};
  int code = 0;
  try {
    code = PlayDemo(*platform, config);
  } catch (...) {
    try {
      platform->CloseSinks();
    } catch (const std::exception&) {
    }
    throw;
  }
  if (check != nullptr && code == 0) {
    const std::string matched = check->Finish() + "\n";
    if (const int error = WriteToStdout(matched)) throw Failure{1, CannotWriteStdout(error)};
  }
  // A watched session's log replays what was watched: its header gives every key the demo
  // was given, the keyboard's too, and how it was left. A loop's, which no check plays
  // again, keeps its first one.
  if (log != nullptr && !o.Headless && !o.Loop && platform->SessionBeyondScript()) {
    log->ReplaceHeader(FrameLogHeader(
        ReplayOptions(seed, KeyScriptText(platform->Session()), o.From, o.To, o.Loop)));
  }
  platform->CloseSinks();
  if (video) {
    if (!o.Headless) platform.reset();
    video->Close();
    finishing.Finish();
  }
  if (bench) ReportBenchmark(*bench, o);
  return code;
}

}  // namespace

bool CpuHasCoprocessor() {
#if defined(__x86_64__) || defined(__i386__)
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0) return true;
  return (edx & 1u) != 0;  // the FPU flag
#else
  return true;  // the processors this builds for all have floating point
#endif
}

int RunProgram(int argc, const char* const* argv, const BuildVariant& variant,
               const RunHooks& hooks) {
  if (variant.RequiresCoprocessor) {
    bool (*has)() = hooks.HasCoprocessor != nullptr ? hooks.HasCoprocessor : CpuHasCoprocessor;
    if (!has()) {
      std::printf("Numeric co-processor required\n");
      std::fflush(stdout);
      return 255;
    }
  }
  const std::string name(variant.Name);
  ParseResult parsed = ParseOptions(argc, argv, name);
  if (parsed.What == ParseResult::Exit) {
    if (!parsed.Output.empty()) {
      if (const int error = WriteToStdout(parsed.Output)) {
        std::fprintf(stderr, "%s: %s\n", name.c_str(), CannotWriteStdout(error).c_str());
        return 1;
      }
    }
    if (!parsed.Error.empty()) std::fprintf(stderr, "%s\n", parsed.Error.c_str());
    return parsed.ExitCode;
  }
  // Every message passes through OneLine once more: a lower layer may quote a path raw.
  try {
    return Run(parsed.Opts, variant, hooks);
  } catch (const ExitProgram& exit) {
    // A signal while the outputs were being opened, before the demo began.
    return exit.Code;
  } catch (const Failure& f) {
    std::fprintf(stderr, "%s: %s\n", name.c_str(), OneLine(f.Message).c_str());
    return f.Code;
  } catch (const std::bad_alloc&) {
    // What the demo itself needs is told as its heap overflow (203) where it is allocated;
    // this is what an output or the program around the demo could not get.
    std::fprintf(stderr, "%s: out of memory\n", name.c_str());
    return 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", name.c_str(), OneLine(e.what()).c_str());
    return 1;
  }
}
