#include "output/FrameLog.h"

#include <cerrno>
#include <cinttypes>
#include <cstring>
#include <stdexcept>
#include <utility>

std::uint64_t Fnv1a64(const std::uint8_t* data, std::size_t n) {
  std::uint64_t hash = 0xcbf29ce484222325;
  for (std::size_t i = 0; i < n; ++i) {
    hash ^= data[i];
    hash *= 0x100000001b3;
  }
  return hash;
}

std::string FrameLogLine(std::uint64_t index, std::int64_t timeNs, std::uint64_t screenHash,
                         std::uint64_t dacHash) {
  // Whole integers all the way: a float would print some frame times differently.
  const char* sign = timeNs < 0 ? "-" : "";
  const std::uint64_t ns =
      timeNs < 0 ? 0 - static_cast<std::uint64_t>(timeNs) : static_cast<std::uint64_t>(timeNs);
  char line[96];
  std::snprintf(line, sizeof line,
                "%" PRIu64 " %s%" PRIu64 ".%03" PRIu64 " %016" PRIx64 " %016" PRIx64 "\n", index,
                sign, ns / 1'000'000, ns % 1'000'000 / 1'000, screenHash, dacHash);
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

FrameLogSink::FrameLogSink(std::string path, const std::string& header) : path_(std::move(path)) {
  file_ = std::fopen(path_.c_str(), "w");
  if (!file_) Fail("cannot open", errno);
  if (!header.empty() && (std::fputs(header.c_str(), file_) == EOF || std::fflush(file_) != 0)) {
    Fail("cannot write", errno);
  }
}

FrameLogSink::~FrameLogSink() {
  if (file_) std::fclose(file_);
}

void FrameLogSink::Refresh(std::uint64_t index, std::int64_t timeNs, const Surface& screen,
                           const Dac& dac) {
  if (!file_) throw std::runtime_error("frame log " + path_ + " is already closed");
  if (!haveLast_ || screen.Pixels != lastScreen_.Pixels) {
    lastScreen_ = screen;
    lastScreenHash_ = Fnv1a64(screen.Pixels.data(), screen.Pixels.size());
    haveLast_ = true;
  }
  const std::string line =
      FrameLogLine(index, timeNs, lastScreenHash_, Fnv1a64(dac.Rgb.data(), dac.Rgb.size()));
  if (std::fputs(line.c_str(), file_) == EOF || std::fflush(file_) != 0) {
    Fail("cannot write", errno);
  }
}

void FrameLogSink::Close() {
  if (!file_) return;
  std::FILE* file = std::exchange(file_, nullptr);
  if (std::fclose(file) != 0) Fail("cannot close", errno);
}

void FrameLogSink::Fail(const char* what, int error) {
  throw std::runtime_error(std::string(what) + " frame log " + path_ + ": " + std::strerror(error));
}
