#pragma once
// The command line. Started with no arguments the demo plays in a window, as it always
// did; every option only adds to that.

#include <cstdint>
#include <optional>
#include <string>

struct Options {
  bool Fullscreen = false;
  int Scale = 3;
  bool KeepAspect = true;
  bool Headless = false;
  std::optional<std::string> Keys;
  std::optional<std::string> Record;
  bool Overwrite = false;  // --record DIR/ may replace the numbered frames already there
  std::optional<std::string> FrameLog;
  std::optional<std::uint32_t> Seed;
  std::optional<std::string> Font;
  std::optional<std::string> From;  // the first scene played and shown
  std::optional<std::string> To;    // the last one
  bool Loop = false;                // play again from the title at the end
  bool Quiet = false;
  int Jobs = 0;            // threads for PNG frames and the encoder; 0: one per core
  bool Benchmark = false;  // implied by --benchmark-json
  std::optional<std::string> BenchmarkJson;
  std::optional<std::string> CheckLog;  // implies --headless
};

struct ParseResult {
  enum Outcome { Run, Exit } What = Run;
  int ExitCode = 0;    // for Exit
  std::string Output;  // help or version text for stdout
  std::string Error;   // one line for stderr
  Options Opts;
};

ParseResult ParseOptions(int argc, const char* const* argv, const std::string& programName);
