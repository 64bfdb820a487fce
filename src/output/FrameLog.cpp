#include "output/FrameLog.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <utility>
#include <vector>

#include "core/OneLine.h"
#include "output/PrivateDir.h"
#include "output/WholeFile.h"

namespace {

// How long a wait for a FIFO's reader sleeps between looks.
constexpr int kFifoRetryMs = 50;

}  // namespace

std::uint64_t Fnv1a64(const std::uint8_t* data, std::size_t n) {
  std::uint64_t hash = 0xcbf29ce484222325;
  for (std::size_t i = 0; i < n; ++i) {
    hash ^= data[i];
    hash *= 0x100000001b3;
  }
  return hash;
}

std::string FrameLogLine(std::uint64_t index, std::int64_t timeNs, std::uint64_t screenHash,
                         std::uint64_t dacHash, bool dropped) {
  // Whole integers all the way: a float would print some frame times differently.
  const char* sign = timeNs < 0 ? "-" : "";
  const std::uint64_t ns =
      timeNs < 0 ? 0 - static_cast<std::uint64_t>(timeNs) : static_cast<std::uint64_t>(timeNs);
  char line[112];
  std::snprintf(line, sizeof line,
                "%" PRIu64 " %s%" PRIu64 ".%03" PRIu64 " %016" PRIx64 " %016" PRIx64 "%s\n", index,
                sign, ns / 1'000'000, ns % 1'000'000 / 1'000, screenHash, dacHash,
                dropped ? " dropped" : "");
  return line;
}

std::string FrameLogLine(std::uint64_t index, std::int64_t timeNs, const Surface& screen,
                         const Dac& dac) {
  return FrameLogLine(index, timeNs, Fnv1a64(screen.Pixels.data(), screen.Pixels.size()),
                      Fnv1a64(dac.Rgb.data(), dac.Rgb.size()));
}

std::string FrameLogHeader(std::string_view options) {
  return "# frant frame log: " + std::string(options) + "\n";
}

std::string ReplayOptions(std::uint32_t seed, const std::optional<std::string>& keys,
                          const std::optional<std::string>& from,
                          const std::optional<std::string>& to, bool loop) {
  std::string options = "--seed " + std::to_string(seed);
  if (keys) options += " --keys " + OneLine(*keys);
  if (from) options += " --from " + *from;
  if (to) options += " --to " + *to;
  if (loop) options += " --loop";
  return options;
}

FrameLogSink::FrameLogSink(std::string path, const std::string& header, Interrupt interrupt)
    : path_(std::move(path)), interrupt_(interrupt), header_(header) {
  Open();
  if (!header.empty()) Append(header);
}

FrameLogSink::~FrameLogSink() {
  if (fd_ >= 0) close(fd_);
}

void FrameLogSink::Open() {
  struct stat st {};
  const bool there = stat(path_.c_str(), &st) == 0;
  const bool fifo = there && S_ISFIFO(st.st_mode);
  // A file is opened for reading too, so that its lines can be read back under another
  // header; a file that cannot be read, and anything else, for writing alone.
  int access = !there || S_ISREG(st.st_mode) ? O_RDWR : O_WRONLY;
  for (;;) {
    fd_ =
        open(path_.c_str(), access | O_CREAT | O_TRUNC | O_CLOEXEC | (fifo ? O_NONBLOCK : 0), 0666);
    if (fd_ >= 0) break;
    if (errno == EINTR) {
      interrupt_.Check();
      continue;
    }
    if (errno == EACCES && access == O_RDWR) {
      access = O_WRONLY;
      continue;
    }
    // A FIFO without a reader: wait for one without blocking in open, which a signal
    // arriving just before it would not end.
    if (fifo && errno == ENXIO) {
      pollfd p{interrupt_.Fd, POLLIN, 0};
      poll(&p, 1, kFifoRetryMs);
      interrupt_.Check();
      continue;
    }
    Fail("cannot open", errno);
  }
  if (fstat(fd_, &st) == 0) seekable_ = S_ISREG(st.st_mode);
  readable_ = access == O_RDWR;
  // Our own descriptor of a pipe: waits for its reader go through poll, which the interrupt
  // ends.
  if (!seekable_ && S_ISFIFO(st.st_mode)) fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) | O_NONBLOCK);
}

void FrameLogSink::Truncate(long long at) {
  if (seekable_ && ftruncate(fd_, at) == 0) lseek(fd_, at, SEEK_SET);
}

// One write(2) per line on a file; what a full disk cut short, or a signal interrupted, is
// taken back off.
void FrameLogSink::Append(const std::string& text,
                          const std::vector<std::pair<std::uint64_t, std::size_t>>& starts) {
  const char* data = text.data();
  std::size_t left = text.size();
  while (left > 0) {
    const ssize_t n = write(fd_, data, left);
    if (n > 0) {
      data += n;
      left -= static_cast<std::size_t>(n);
      continue;
    }
    const int error = n == 0 ? ENOSPC : errno;
    try {
      if (error == EINTR) {
        interrupt_.Check();
        continue;
      }
      if (error == EAGAIN) {
        // A pipe with no room; its reader may never come back, the interrupt still ends it.
        pollfd p[2] = {{fd_, POLLOUT, 0}, {interrupt_.Fd, POLLIN, 0}};
        poll(p, 2, -1);
        interrupt_.Check();
        continue;
      }
    } catch (...) {
      Truncate(whole_);
      throw;
    }
    Truncate(whole_);
    Fail("cannot write", error);
  }
  for (const auto& [index, at] : starts) {
    starts_.push_back({index, whole_ + static_cast<long long>(at)});
    loggedEnd_ = index + 1;
  }
  while (starts_.size() > keep_) starts_.pop_front();
  whole_ += static_cast<long long>(text.size());
}

bool FrameLogSink::CutBackTo(std::uint64_t index) {
  if (index >= loggedEnd_) return true;
  if (!seekable_ || fd_ < 0 || starts_.empty() || starts_.front().Index > index) return false;
  while (starts_.back().Index > index) starts_.pop_back();
  if (starts_.back().Index != index) return false;
  const long long at = starts_.back().Offset;
  if (ftruncate(fd_, at) != 0) return false;
  lseek(fd_, at, SEEK_SET);
  starts_.pop_back();
  whole_ = at;
  loggedEnd_ = index;
  return true;
}

void FrameLogSink::Refresh(std::uint64_t index, std::int64_t timeNs, const Surface& screen,
                           const Dac& dac) {
  if (fd_ < 0) throw std::runtime_error("frame log " + path_ + " is already closed");
  if (haveLast_ && index <= lastIndex_) return;
  std::string lines;
  std::vector<std::pair<std::uint64_t, std::size_t>> starts;
  // The display dropped the refreshes in between: the picture before them stayed on it.
  if (haveLast_) {
    for (std::uint64_t i = lastIndex_ + 1; i < index; ++i) {
      if (keep_ > 0) starts.emplace_back(i, lines.size());
      lines += FrameLogLine(i, RefreshTimeNs(static_cast<std::int64_t>(i)), lastScreenHash_,
                            lastDacHash_, true);
    }
  }
  if (!haveLast_ || screen.Pixels != lastScreen_.Pixels) {
    lastScreen_ = screen;
    lastScreenHash_ = Fnv1a64(screen.Pixels.data(), screen.Pixels.size());
  }
  lastDacHash_ = Fnv1a64(dac.Rgb.data(), dac.Rgb.size());
  haveLast_ = true;
  lastIndex_ = index;
  starts.emplace_back(index, lines.size());
  lines += FrameLogLine(index, timeNs, lastScreenHash_, lastDacHash_);
  Append(lines, starts);
}

void FrameLogSink::Close() {
  if (fd_ < 0) return;
  if (finalHeader_ && *finalHeader_ != header_ && seekable_ && readable_) {
    try {
      WriteFinalHeader();
    } catch (...) {
      close(std::exchange(fd_, -1));
      throw;
    }
  }
  if (close(std::exchange(fd_, -1)) != 0 && errno != EINTR) Fail("cannot close", errno);
}

// The new header, then the lines read back from the log as it stands, a piece at a time:
// a log of a long session is larger than is worth holding in memory.
void FrameLogSink::WriteFinalHeader() {
  const auto fill = [this](int to) {
    if (const int error = WriteAll(to, *finalHeader_); error != 0) return error;
    std::vector<char> piece(std::size_t{1} << 16);
    for (auto at = static_cast<long long>(header_.size()); at < whole_;) {
      const ssize_t n = pread(fd_, piece.data(),
                              std::min(piece.size(), static_cast<std::size_t>(whole_ - at)), at);
      if (n < 0 && errno == EINTR) {
        interrupt_.Check();
        continue;
      }
      if (n <= 0) return n == 0 ? EIO : errno;
      if (const int error = WriteAll(to, {piece.data(), static_cast<std::size_t>(n)}); error != 0) {
        return error;
      }
      at += n;
    }
    return 0;
  };
  try {
    WriteWholeFile(path_, fill, interrupt_);
  } catch (const std::runtime_error& e) {
    throw std::runtime_error("cannot write frame log " + path_ +
                             " with its session's header: " + e.what());
  }
}

void FrameLogSink::Fail(const char* what, int error) {
  throw std::runtime_error(std::string(what) + " frame log " + path_ + ": " + std::strerror(error));
}
