#pragma once
// PNG frames and a frame log of one run, kept one line per PNG whatever fails: when a
// frame cannot be written, the log is cut back to the frames on disk; when the log cannot
// take a line (or a signal ends a wait on it), the frames it lacks are given up.

#include <cstdint>
#include <memory>

#include "machine/FrameSink.h"
#include "output/FrameLog.h"
#include "output/PngSink.h"

class FramesAndLog : public FrameSink {
 public:
  FramesAndLog(std::unique_ptr<PngSink> frames, std::unique_ptr<FrameLogSink> log);
  // Each throws what the output that failed threw, after the other is made to agree.
  void Refresh(std::uint64_t index, std::int64_t timeNs, const Surface& screen,
               const Dac& dac) override;
  void Close() override;

 private:
  // Both end at the first refresh that either lacks.
  void Settle();

  std::unique_ptr<PngSink> frames_;
  std::unique_ptr<FrameLogSink> log_;
};
