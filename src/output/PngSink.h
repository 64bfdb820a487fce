#pragma once
// Every refresh as an indexed-colour PNG, so that the colour indices themselves are kept
// and a frame can be compared index for index.

#include <array>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "machine/FrameSink.h"
#include "output/FramesDir.h"
#include "output/PrivateDir.h"

// The PNG of a 320 x 200, 8-bit, colour type 3 picture with a 256-entry palette. Throws
// std::runtime_error.
std::vector<std::uint8_t> EncodePalettedPng(const Surface& screen, const Dac& dac);
// Writes it to path. The file appears whole or not at all (written in a private directory
// beside it, then moved to its name). Throws std::runtime_error.
void WritePalettedPng(const std::string& path, const Surface& screen, const Dac& dac);

struct PalettedPng {
  Surface Indices;
  std::array<std::uint8_t, 256 * 3> Palette{};  // 8-bit r, g, b; unused entries are 0
};

// Reads back a 320 x 200, 8-bit paletted PNG; anything else throws std::runtime_error.
PalettedPng ReadPalettedPng(const std::string& path);

// DIR/NNNNNN.png per refresh, NNNNNN the refresh index. Worker threads compress the frames;
// each is written in a private directory inside DIR and moved to its name in the order of
// the refreshes, so the directory holds whole frames only, no frame before the last one is
// missing, and no one else who can write in DIR can redirect a frame. A refresh the display
// dropped is the frame before it once more.
class PngSink : public FrameSink {
 public:
  // The worker threads when none are asked for: one per core.
  static int DefaultJobs();

  // Creates the directory if it is missing (one level) and locks it for the sink's life.
  // `jobs` threads compress, at most a few frames each waiting for them. Throws
  // std::runtime_error (FramesDirBusy if another run holds the directory).
  explicit PngSink(std::string dir, int jobs = DefaultJobs());
  // The same in a directory opened and locked already.
  explicit PngSink(FramesDir dir, int jobs = DefaultJobs());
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

  // The first refresh whose frame is not on disk and will not be, once a frame failed (or
  // was given up); UINT64_MAX while none has.
  std::uint64_t FirstMissing();
  // Gives up the frames of refresh `index` and after, removing those already on disk, so
  // that the frames end where another output ended. Not a failure of its own.
  void DiscardFrom(std::uint64_t index);
  // How many frames may be queued or unsettled at once.
  std::size_t InFlightLimit() const { return limit_; }

 private:
  struct Frame {
    std::uint64_t Seq = 0;  // the order of the files
    std::uint64_t Index = 0;
    Surface Screen;
    Dac Palette;
  };

  void Queue(std::uint64_t index, const Surface& screen, const Dac& dac);
  void Work();
  // A worker is done with frame seq: written in the private directory, or failed for `why`.
  void Finished(std::uint64_t seq, std::uint64_t index, bool written, const char* why);
  // Frame seq is the first that failed.
  void Fail(std::uint64_t seq, std::uint64_t index, const char* why);
  void Stop();
  void ThrowFailure();

  FramesDir dir_;
  // Where frames are written before they are moved to their names; gone before dir_.
  std::unique_ptr<PrivateDir> private_;
  std::size_t limit_;  // frames queued or not yet renamed

  std::mutex mutex_;
  std::condition_variable work_;  // for the workers: a frame, or the end
  std::condition_variable room_;  // for Refresh: room in the queue
  std::deque<std::unique_ptr<Frame>> queue_;
  // Done but waiting for the frames before them, at seq % limit_ (no two frames in flight
  // share a place), so that settling a frame needs no memory.
  struct Done {
    bool Filled = false;
    std::uint64_t Index = 0;
    bool Written = false;
  };
  std::vector<Done> done_;
  std::uint64_t nextSeq_ = 0;
  std::uint64_t firstIndex_ = 0;  // of the frame with seq 0
  std::uint64_t nextRename_ = 0;
  // The first frame that could not be written, and why.
  std::uint64_t failedSeq_ = UINT64_MAX;
  std::uint64_t failedIndex_ = UINT64_MAX;
  static constexpr std::size_t kFailureRoom = 4096 + 256;  // a path and its reason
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
