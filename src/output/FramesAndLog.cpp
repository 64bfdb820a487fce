#include "output/FramesAndLog.h"

#include <algorithm>
#include <exception>
#include <utility>

FramesAndLog::FramesAndLog(std::unique_ptr<PngSink> frames, std::unique_ptr<FrameLogSink> log)
    : frames_(std::move(frames)), log_(std::move(log)) {
  // The frames a failure finds unsettled are at most those in flight, and the log is at
  // most one refresh ahead of them.
  log_->KeepLineStarts(2 * frames_->InFlightLimit() + 2);
}

void FramesAndLog::Settle() {
  const std::uint64_t end = std::min(frames_->FirstMissing(), log_->LoggedEnd());
  // Lines the log can no longer take back (a pipe) stay; the frames still end with it.
  log_->CutBackTo(end);
  frames_->DiscardFrom(end);
}

void FramesAndLog::Refresh(std::uint64_t index, std::int64_t timeNs, const Surface& screen,
                           const Dac& dac) {
  try {
    frames_->Refresh(index, timeNs, screen, dac);
  } catch (...) {
    // The frames that made it before the failure may be this refresh's dropped ones, which
    // the log has yet to take: it takes them, then both end where the frames do.
    try {
      log_->Refresh(index, timeNs, screen, dac);
    } catch (...) {
      // The frames' failure is the one told; the log still ends whole.
    }
    Settle();
    throw;
  }
  try {
    log_->Refresh(index, timeNs, screen, dac);
  } catch (...) {
    Settle();
    throw;
  }
}

void FramesAndLog::Close() {
  try {
    frames_->Close();
  } catch (...) {
    Settle();
    try {
      log_->Close();
    } catch (const std::exception&) {
      // The frames' failure is the one told.
    }
    throw;
  }
  Settle();  // a failure told earlier, at a refresh
  log_->Close();
}
