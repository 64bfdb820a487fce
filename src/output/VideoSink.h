#pragma once
// Every refresh piped into ffmpeg as a raw RGB frame, 70 to the second of display time, so
// a recording keeps the demo's timing whatever the run's own speed.
//
// A writer thread feeds ffmpeg from a queue of frames in their compact form (the indices
// and the DAC). Headless the queue is short and the demo waits for room in it; in the
// window the demo never waits: what the encoder has not taken yet waits in memory, and past
// a bound in a file beside the video, and is encoded when Close comes. The video is written
// under a temporary name beside its own and renamed once ffmpeg has finished it well, so
// the name holds a whole video or none.

#include <sys/types.h>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "machine/FrameSink.h"
#include "output/Interrupt.h"

struct VideoSettings {
  std::string Path;  // .mp4 .webm .mkv .gif, in any case
  int Width = 960;   // see WindowSizeFor
  int Height = 720;
  std::string Ffmpeg = "ffmpeg";
  // Recording while the window plays: the demo never waits for the encoder, which runs
  // at its real-time settings.
  bool Live = false;
  int Threads = 0;  // ffmpeg's threads; 0 leaves them to it
  // Frames held in memory for the encoder; 0 for the mode's own bound.
  std::size_t QueueLimit = 0;
  // Ends any wait at once; Close then keeps what ffmpeg can finish within a grace.
  Interrupt Stop;
  // While Close encodes what was left queued: the frames sent so far and in all, about ten
  // times a second and once at the end.
  std::function<void(std::uint64_t sent, std::uint64_t total)> Draining;
};

// ffmpeg's command line for writing `output` in the container that settings.Path names.
std::vector<std::string> FfmpegArguments(const VideoSettings& settings, const std::string& output);

class VideoSink : public FrameSink {
 public:
  static bool IsVideoPath(const std::string& path);
  // The program's full path from PATH (or the name itself when it holds a '/'), if it is
  // executable; empty otherwise.
  static std::string FindFfmpeg(const std::string& program = "ffmpeg");

  // Starts ffmpeg. Throws std::runtime_error when the extension is not a video's or ffmpeg
  // cannot be started.
  explicit VideoSink(VideoSettings settings);
  // Ends as a signal does: stops ffmpeg after its grace, keeping the video only if it was
  // finished well. Never throws.
  ~VideoSink() override;
  VideoSink(const VideoSink&) = delete;
  VideoSink& operator=(const VideoSink&) = delete;

  // Queues the frame; refreshes the display skipped are filled with the frame before them.
  // Throws std::runtime_error once if ffmpeg has gone.
  void Refresh(std::uint64_t index, std::int64_t timeNs, const Surface& screen,
               const Dac& dac) override;
  // Encodes every frame queued, waits for ffmpeg and puts the video under its name; throws
  // std::runtime_error if ffmpeg failed. After the interrupt it sends nothing more: ffmpeg
  // gets its grace to finish what it has, and the video is kept if it did.
  void Close() override;

  // The frames not yet sent to ffmpeg, and the most that waited at once.
  std::uint64_t Queued();
  std::uint64_t MostQueued();

 private:
  struct CompactFrame {
    Surface Screen;
    Dac Palette;
  };
  struct Entry {
    std::unique_ptr<CompactFrame> Frame;  // null when spilled or a repeat
    long long SpilledAt = -1;
    bool Repeat = false;  // the frame before it once more
  };

  void Start();
  void Queue(Entry entry, const Surface* screen, const Dac* dac);
  void Spill(Entry& entry, const Surface& screen, const Dac& dac);
  void Write();
  bool Send(const std::vector<std::uint8_t>& frame);
  void Abort();
  // Reaps ffmpeg; a hurried wait (or one the interrupt hurries) gives it its grace, then
  // terminates it, then kills it. Its wait status.
  int WaitForFfmpeg(bool hurry);
  // The video under its name, or nothing left behind; the failure, if any.
  std::string Settle(int status);
  std::string LastMessage();
  void ThrowOnce(const std::string& message);

  VideoSettings settings_;
  std::string output_;  // what ffmpeg writes: a temporary name, or the path itself
  bool renames_ = false;
  mode_t mode_ = 0644;
  pid_t child_ = -1;
  int input_ = -1;     // ffmpeg's standard input; the writer's once it runs
  int messages_ = -1;  // ffmpeg's standard error, kept in memory
  int wake_[2] = {-1, -1};

  std::mutex mutex_;
  std::condition_variable work_;  // for the writer: a frame, the end, or the abort
  std::condition_variable room_;  // for the demo: room, progress, or the writer's end
  std::deque<Entry> queue_;
  std::size_t inMemory_ = 0;
  std::size_t memoryLimit_ = 0;
  int spill_ = -1;
  long long spillEnd_ = 0;
  std::size_t spilled_ = 0;  // entries in the spill file not yet read back
  std::uint64_t queuedTotal_ = 0;
  std::uint64_t sent_ = 0;
  std::uint64_t mostQueued_ = 0;
  bool closing_ = false;
  bool aborting_ = false;
  bool writerDone_ = false;
  std::string writerError_;
  std::thread writer_;

  bool haveFrame_ = false;
  std::uint64_t lastIndex_ = 0;
  bool closed_ = false;
  bool reported_ = false;
};
