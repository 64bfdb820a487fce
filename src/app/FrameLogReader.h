#pragma once
// Reads a frame log back for --check-log: exactly the lines the frame log writes, and never
// more than such a log can hold, so that a device, a FIFO or a huge sparse file is refused
// at once instead of filling memory; a signal ends the reading as it ends any wait.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "output/Interrupt.h"

// A headless run's display time ends at most an hour and one whole run after it starts (its
// last key is at 3600 s at the latest): some 263,000 refreshes, under 17 MB of lines.
constexpr std::size_t kMaxFrameLogBytes = std::size_t{64} << 20;
// The longest line is the header, whose key script is one argument of at most 128 KiB.
constexpr std::size_t kMaxFrameLogLineBytes = std::size_t{256} << 10;

// One refresh line.
struct LoggedRefresh {
  std::uint64_t Index = 0;
  std::int64_t TimeUs = 0;  // the display time, in whole microseconds as the log gives it
  std::uint64_t Screen = 0;
  std::uint64_t Palette = 0;
  // The display dropped it: it holds the picture of the refresh before it once more.
  bool Dropped = false;

  bool operator==(const LoggedRefresh&) const = default;
};

// The line the frame log writes for it, without its line end.
std::string LoggedLine(const LoggedRefresh& refresh);

// What a frame log holds: the options its header names (seed, keys, range), if it has
// one, and its refreshes in order.
struct FrameLogFile {
  bool HasHeader = false;
  std::optional<std::uint32_t> Seed;
  std::optional<std::string> Keys, From, To;
  std::vector<LoggedRefresh> Refreshes;
};

// Reads the log; throws std::runtime_error with a one-line reason when it cannot or when
// it is not a frame log: not a regular file, larger than the caps, a line that is not one
// the frame log writes (a torn or changed line, CRLF line ends, two logs joined), or no
// refresh at all. Leaves through `interrupt` when it comes, even on the way to a failure.
FrameLogFile ReadFrameLogFile(const std::string& path, const Interrupt& interrupt = {});
