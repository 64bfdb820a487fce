#pragma once
// Every refresh as an indexed-colour PNG, so that the colour indices themselves are kept
// and a frame can be compared index for index.

#include <array>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "machine/FrameSink.h"

// The PNG of a 320 x 200, 8-bit, colour type 3 picture with a 256-entry palette. Throws
// std::runtime_error.
std::vector<std::uint8_t> EncodePalettedPng(const Surface& screen, const Dac& dac);
// Writes it to path. The file appears whole or not at all (written beside it, then
// renamed). Throws std::runtime_error.
void WritePalettedPng(const std::string& path, const Surface& screen, const Dac& dac);

struct PalettedPng {
  Surface Indices;
  std::array<std::uint8_t, 256 * 3> Palette{};  // 8-bit r, g, b; unused entries are 0
};

// Reads back a 320 x 200, 8-bit paletted PNG; anything else throws std::runtime_error.
PalettedPng ReadPalettedPng(const std::string& path);

// DIR/NNNNNN.png per refresh, NNNNNN the refresh index. Worker threads compress the frames;
// each is written as NNNNNN.png.tmp and renamed in the order of the refreshes, so the
// directory holds whole frames only, and no frame before the last one is missing. A refresh
// the display dropped is the frame before it once more.
class PngSink : public FrameSink {
 public:
  // The worker threads when none are asked for: one per core.
  static int DefaultJobs();

  // Creates the directory if it is missing (one level). `jobs` threads compress, at most
  // a few frames each waiting for them.
  explicit PngSink(std::string dir, int jobs = DefaultJobs());
  // Waits for the frames queued; never throws.
  ~PngSink() override;
  PngSink(const PngSink&) = delete;
  PngSink& operator=(const PngSink&) = delete;

  // Queues the frame; throws std::runtime_error once if an earlier frame could not be
  // written.
  void Refresh(std::uint64_t index, std::int64_t timeNs, const Surface& screen,
               const Dac& dac) override;
  // Waits until every frame queued is on disk; throws std::runtime_error if one was not.
  void Close() override;
  // The file Refresh(index) writes.
  std::string FramePath(std::uint64_t index) const;

 private:
  struct Frame {
    std::uint64_t Seq = 0;  // the order of the files
    std::uint64_t Index = 0;
    Surface Screen;
    Dac Palette;
  };

  void Queue(std::uint64_t index, const Surface& screen, const Dac& dac);
  void Work();
  // A worker is done with frame seq: written to temp, or failed with error.
  void Finished(std::uint64_t seq, std::uint64_t index, std::string temp, std::string error);
  void Stop();
  void ThrowFailure();

  std::string dir_;
  std::size_t limit_;  // frames queued or not yet renamed

  std::mutex mutex_;
  std::condition_variable work_;  // for the workers: a frame, or the end
  std::condition_variable room_;  // for Refresh: room in the queue
  std::deque<std::unique_ptr<Frame>> queue_;
  // Written but waiting for the frames before them: seq -> (index, temporary name).
  std::map<std::uint64_t, std::pair<std::uint64_t, std::string>> written_;
  std::uint64_t nextSeq_ = 0;
  std::uint64_t nextRename_ = 0;
  // The first frame that could not be written, and why.
  std::uint64_t failedSeq_ = UINT64_MAX;
  std::string failure_;
  bool reported_ = false;
  bool stopping_ = false;
  bool closed_ = false;
  std::vector<std::thread> workers_;

  bool haveLast_ = false;
  std::uint64_t lastIndex_ = 0;
  Surface lastScreen_;
  Dac lastDac_;
};
