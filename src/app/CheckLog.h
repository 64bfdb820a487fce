#pragma once
// Plays a run again against its frame log and stops at the first refresh that differs: a
// port, a new build or another processor checked in one command.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/FrameLogReader.h"
#include "machine/FrameSink.h"

// Where the options a run is played with differ from those the log's header names:
// "the run was played with --seed 1, the log's header names --seed 7", or empty when they
// agree or the log has no header.
std::string HeaderOverrides(const FrameLogFile& log, std::uint32_t seed,
                            const std::optional<std::string>& keys,
                            const std::optional<std::string>& from,
                            const std::optional<std::string>& to);

// Compares every refresh with the log's line for it, as the frame log would have written
// it: the refreshes the run skipped (those of a seek) as dropped ones, the picture before
// them once more. A refresh that only the log's display dropped (a window that fell
// behind) is skipped and counted: what the run shows there was never on that display. At the first
// that differs it throws std::runtime_error naming it: its number, scene, display time and what
// differs, then `overrides` if any. The scene comes from `scene`, kept up to date by whoever
// watches the sequence.
class CheckLogSink : public FrameSink {
 public:
  CheckLogSink(std::string path, std::vector<LoggedRefresh> log, const std::string& scene,
               std::string overrides = {});
  void Refresh(std::uint64_t index, std::int64_t timeNs, const Surface& screen,
               const Dac& dac) override;
  // After the run: throws if the log goes on past it; else the line that says all matched.
  std::string Finish() const;

 private:
  void Expect(const LoggedRefresh& run);
  [[noreturn]] void Fail(const std::string& what) const;

  std::string path_;
  std::vector<LoggedRefresh> log_;
  const std::string& scene_;
  std::string overrides_;
  std::size_t next_ = 0;
  std::size_t dropped_ = 0;            // lines of refreshes the run went past too
  std::size_t skipped_ = 0;            // lines of refreshes only the log's display dropped
  bool pictureSkipped_ = false;        // since the run's last refresh compared
  std::optional<LoggedRefresh> last_;  // the run's refresh before
  Surface lastScreen_;
  std::uint64_t lastScreenHash_ = 0;
};
