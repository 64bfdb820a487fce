/*
 * Turns the current scene, refresh and encoder count into one status line and prints it to a
 * stream. Scene, Refresh and Encoding store the latest state and decide whether it is due for
 * printing; Print then builds the line from whatever is stored. Finish prints the last state once
 * and shuts the others off.
 */
#include "output/Progress.h"

#include <chrono>
#include <utility>

namespace {

constexpr std::int64_t kTerminalIntervalNs = 100'000'000;

}  // namespace

std::string FormatProgress(std::string_view scene, std::uint64_t refresh, std::int64_t displayNs,
                           std::int64_t wallNs, std::int64_t shownNs) {
  if (shownNs < 0) shownNs = displayNs;
  // Tenths of a second, split below: 205.4 s gives 2054, so 2054 / 600 = 3 minutes, 205 % 60 = 25
  // seconds and 4 tenths, shown as 03:25.4.
  const long long tenths = displayNs > 0 ? displayNs / 100'000'000 : 0;
  char text[96];
  std::snprintf(text, sizeof text, "refresh %llu  %02lld:%02lld.%lld",
                static_cast<unsigned long long>(refresh), tenths / 600, tenths / 10 % 60,
                tenths % 10);
  std::string line = scene.empty() ? std::string() : std::string(scene) + "  ";
  line += text;
  if (wallNs > 0) {
    std::snprintf(text, sizeof text, "  \u00d7 %.1f real time",
                  static_cast<double>(shownNs) / static_cast<double>(wallNs));
    line += text;
  }
  return line;
}

std::string FormatEncoding(std::string_view video, std::uint64_t sent, std::uint64_t total) {
  return "encoding " + std::string(video) + "  frame " + std::to_string(sent) + " of " +
         std::to_string(total);
}

std::int64_t SteadyClockNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// startNs_ reads the member wall_, not the moved-from parameter, so wall_ must stay declared
// before it.
Progress::Progress(std::FILE* out, bool terminal, bool quiet, WallClock wall)
    : out_(out), terminal_(terminal), quiet_(quiet), wall_(std::move(wall)), startNs_(wall_()) {}

void Progress::Scene(std::string_view name) {
  if (quiet_ || finished_ || name == scene_) return;
  scene_ = name;
  started_ = true;
  Print(!terminal_);
}

void Progress::Refresh(std::uint64_t index, std::int64_t displayNs) {
  if (quiet_ || finished_) return;
  if (!refreshed_) firstDisplayNs_ = displayNs;
  refreshed_ = true;
  refresh_ = index;
  displayNs_ = displayNs;
  started_ = true;
  // Off a terminal, a refresh is only stored, to show up in the next scene's line or in Finish.
  if (terminal_ && (!printed_ || wall_() - lastPrintNs_ >= kTerminalIntervalNs)) Print(false);
}

void Progress::Encoding(std::string_view video, std::uint64_t sent, std::uint64_t total) {
  if (quiet_ || finished_) return;
  // FormatEncoding never returns an empty string, so an empty encoding_ means that no frame count
  // has come yet.
  const bool first = encoding_.empty();
  encoding_ = FormatEncoding(video, sent, total);
  started_ = true;
  if (first || (terminal_ && wall_() - lastPrintNs_ >= kTerminalIntervalNs)) Print(!terminal_);
}

void Progress::Finish() {
  if (quiet_ || finished_) return;
  // Set first, so the destructor's call after an explicit Finish prints nothing more.
  finished_ = true;
  if (started_) Print(true);
}

void Progress::Print(bool endLine) {
  const std::int64_t now = wall_();
  std::string line = encoding_;
  // Once encoding_ is set it wins over both the scene and the refresh line.
  if (line.empty() && !refreshed_) line = scene_;  // where it stands is not known yet
  if (line.empty()) {
    line =
        FormatProgress(scene_, refresh_, displayNs_, now - startNs_, displayNs_ - firstDisplayNs_);
  }
  // ESC[K clears what a longer line before left behind.
  std::fprintf(out_, terminal_ ? "\r%s\x1b[K%s" : "%s%s", line.c_str(), endLine ? "\n" : "");
  // A line rewritten in place has no newline, so a buffered stream could hold it back.
  std::fflush(out_);
  printed_ = true;
  lastPrintNs_ = now;
}
