#pragma once
// A status line on stderr while the demo renders headless into a file: where it is and
// how much faster than real time it runs.

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

#include "machine/FrameSink.h"

// "rotozoom  refresh 12345  03:25.4  × 143.2 real time". The display time is truncated to
// tenths; the scene is left out while it is empty, the ratio while no wall time has passed.
// The ratio is of shownNs, the display time shown in wallNs, when it is given.
std::string FormatProgress(std::string_view scene, std::uint64_t refresh, std::int64_t displayNs,
                           std::int64_t wallNs, std::int64_t shownNs = -1);

// "encoding demo.webm  frame 1234 of 4000", the frames the encoder has taken so far.
std::string FormatEncoding(std::string_view video, std::uint64_t sent, std::uint64_t total);

// A monotonic wall clock in nanoseconds.
std::int64_t SteadyClockNs();

class Progress {
 public:
  using WallClock = std::function<std::int64_t()>;
  // On a terminal the line is rewritten in place, at most ten times a second; elsewhere it
  // gets one line per scene. A quiet progress prints nothing.
  Progress(std::FILE* out, bool terminal, bool quiet = false, WallClock wall = SteadyClockNs);
  ~Progress() { Finish(); }
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  void Scene(std::string_view name);
  void Refresh(std::uint64_t index, std::int64_t displayNs);
  // The frames a closed window left for the encoder, as they go; on a pipe a line when
  // it begins and one at Finish.
  void Encoding(std::string_view video, std::uint64_t sent, std::uint64_t total);
  // Prints the last state and ends the line; later calls do nothing.
  void Finish();

 private:
  void Print(bool endLine);

  std::FILE* out_;
  bool terminal_;
  bool quiet_;
  WallClock wall_;
  std::int64_t startNs_;
  std::int64_t lastPrintNs_ = 0;
  bool printed_ = false;
  bool started_ = false;  // a scene or a refresh has been seen
  // A run shown from a later scene starts its display clock there; the ratio counts from
  // the first refresh shown.
  bool refreshed_ = false;
  std::int64_t firstDisplayNs_ = 0;
  bool finished_ = false;
  std::string scene_;
  std::uint64_t refresh_ = 0;
  std::int64_t displayNs_ = 0;
  std::string encoding_;  // the line while encoding, which replaces the refresh line
};

// Feeds a Progress from the refreshes shown; Close ends its line.
class ProgressSink : public FrameSink {
 public:
  explicit ProgressSink(Progress& progress) : progress_(progress) {}
  void Refresh(std::uint64_t index, std::int64_t timeNs, const Surface&, const Dac&) override {
    progress_.Refresh(index, timeNs);
  }
  void Close() override { progress_.Finish(); }

 private:
  Progress& progress_;
};
