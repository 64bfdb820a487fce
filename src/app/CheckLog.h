#pragma once
// Plays a run again against its frame log and stops at the first refresh that differs: a
// port, a new build or another processor checked in one command.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "machine/FrameSink.h"

// What a frame log holds: the options its header names (seed, keys, range), and one line
// per refresh.
struct FrameLogFile {
  std::optional<std::uint32_t> Seed;
  std::optional<std::string> Keys, From, To;
  std::vector<std::string> Lines;  // without their line ends
};

// Reads the log; throws std::runtime_error with a one-line reason when it cannot, or when
// a line is not a refresh line (a log made by another program, a torn last line).
FrameLogFile ReadFrameLogFile(const std::string& path);

// Compares every refresh with the log's line for it; at the first that differs it throws
// std::runtime_error naming it: its number, scene, display time and what differs. The
// scene comes from `scene`, kept up to date by whoever watches the sequence.
class CheckLogSink : public FrameSink {
 public:
  CheckLogSink(std::string path, std::vector<std::string> lines, const std::string& scene);
  void Refresh(std::uint64_t index, std::int64_t timeNs, const Surface& screen,
               const Dac& dac) override;
  // After the run: throws if the log goes on past it; else the line that says all matched.
  std::string Finish() const;

 private:
  std::string path_;
  std::vector<std::string> lines_;
  const std::string& scene_;
  std::size_t next_ = 0;
};
