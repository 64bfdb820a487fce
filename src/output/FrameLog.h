#pragma once
// A text line per refresh: index, display time and hashes of Screen and DAC, so that two
// runs can be compared frame by frame with diff.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "machine/FrameSink.h"
#include "output/Interrupt.h"

// The first line of a log: "# frant frame log: " and the options that play the run again
// (--seed N, then --keys, --from and --to as they were given).
std::string FrameLogHeader(std::string_view options);
// Those options: "--seed N", then the key script (quoted for one line), the range and
// --loop, as far as they were given.
std::string ReplayOptions(std::uint32_t seed, const std::optional<std::string>& keys,
                          const std::optional<std::string>& from,
                          const std::optional<std::string>& to, bool loop);

// FNV-1a, 64-bit.
std::uint64_t Fnv1a64(const std::uint8_t* data, std::size_t n);

// "<index> <ms, 3 decimals> <hash of Screen> <hash of DAC>\n", the hashes as 16 lowercase
// hex digits. The milliseconds are truncated to whole microseconds. A refresh the display
// dropped ends in " dropped" and carries the hashes of the picture before it, which stayed
// on the display (and is the video's frame for it).
std::string FrameLogLine(std::uint64_t index, std::int64_t timeNs, std::uint64_t screenHash,
                         std::uint64_t dacHash, bool dropped = false);
std::string FrameLogLine(std::uint64_t index, std::int64_t timeNs, const Surface& screen,
                         const Dac& dac);

class FrameLogSink : public FrameSink {
 public:
  // Opens and truncates the file and writes the header line, if any (it must start with
  // '#', and readers skip such lines); throws std::runtime_error if it cannot. A FIFO waits
  // for its reader, and a wait on a FIFO or pipe ends when `interrupt` comes.
  explicit FrameLogSink(std::string path, const std::string& header = {}, Interrupt interrupt = {});
  ~FrameLogSink() override;
  FrameLogSink(const FrameLogSink&) = delete;
  FrameLogSink& operator=(const FrameLogSink&) = delete;

  // Every line reaches the file whole before Refresh returns, so a killed run leaves a log
  // that is whole up to its last frame. A line that does not fit (a full disk) is cut back
  // off, leaving the lines before it.
  void Refresh(std::uint64_t index, std::int64_t timeNs, const Surface& screen,
               const Dac& dac) override;
  void Close() override;
  // The header the closed log is to have instead of the one it began with, once the run
  // knows it (the keys a watched session was given): Close writes the log anew beside its
  // name with it and moves it over the old one, a link followed. A log that is a FIFO, a
  // pipe or a device, or a file it may not read, keeps the header it began with.
  void ReplaceHeader(std::string header) { finalHeader_ = std::move(header); }

  // One past the last refresh whose line is wholly in the log; 0 before any.
  std::uint64_t LoggedEnd() const { return loggedEnd_; }
  // Remembers where the last `lines` lines begin, so that CutBackTo can reach that far.
  void KeepLineStarts(std::size_t lines) { keep_ = lines; }
  // Takes the lines of refresh `index` and those after it back off the file, so that the
  // log ends where another output ended; false if it cannot (a pipe, or a line older than
  // those remembered).
  bool CutBackTo(std::uint64_t index);

 private:
  void Open();
  // Appends text, whose lines begin at `starts` (index, offset in text).
  void Append(const std::string& text,
              const std::vector<std::pair<std::uint64_t, std::size_t>>& starts = {});
  // Back to the whole lines before `at` bytes, if the file is one that can be cut.
  void Truncate(long long at);
  [[noreturn]] void Fail(const char* what, int error);

  // The log with its final header in place of the first one.
  void WriteFinalHeader();

  std::string path_;
  Interrupt interrupt_;
  std::string header_;
  std::optional<std::string> finalHeader_;
  int fd_ = -1;
  bool seekable_ = false;
  bool readable_ = false;  // its lines can be read back
  long long whole_ = 0;    // bytes of whole lines in the file
  std::uint64_t loggedEnd_ = 0;
  std::size_t keep_ = 0;
  struct LineStart {
    std::uint64_t Index;
    long long Offset;
  };
  std::deque<LineStart> starts_;  // the last keep_ lines
  // Most refreshes show the picture of the one before: compare instead of hashing again,
  // so logging a window run costs the demo no refresh.
  Surface lastScreen_;
  std::uint64_t lastScreenHash_ = 0;
  std::uint64_t lastDacHash_ = 0;
  std::uint64_t lastIndex_ = 0;
  bool haveLast_ = false;
};
