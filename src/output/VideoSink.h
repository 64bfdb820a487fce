#pragma once
// Every refresh piped into ffmpeg as a raw RGB frame, 70 to the second of display time, so
// a recording keeps the demo's timing whatever the run's own speed.
//
// Writer threads feed ffmpeg from queues of frames in their compact form (the indices and
// the DAC). In the window the demo never waits: one ffmpeg at its real-time settings takes
// the frames, what it has not taken yet waits in memory, past a bound in a file beside the
// video, and is encoded when Close comes. Headless the demo waits for room, and the video
// is cut into segments of a few seconds that several ffmpeg processes encode at once (one
// encoder cannot use many cores on pictures this small), joined at the end without being
// encoded again. ffmpeg writes the video in a folder of the sink's own beside it, where no
// one else can plant or swap a file, and it is moved to its name once ffmpeg has finished it
// well, so the name holds a whole video or what was there before.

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

class FfmpegProcess;
class PrivateDir;

struct VideoSettings {
  std::string Path;  // .mp4 .webm .mkv .gif, in any case
  int Width = 960;   // see WindowSizeFor
  int Height = 720;
  std::string Ffmpeg = "ffmpeg";
  // Recording while the window plays: the demo never waits for the encoder, which runs
  // at its real-time settings.
  bool Live = false;
  int Threads = 0;  // ffmpeg's threads in all; 0 leaves them to it
  // Headless: ffmpeg processes encoding segments at once (0: from the cores; a GIF, which
  // is one stream, always has one), and the frames of a segment (0: three seconds).
  int Lanes = 0;
  std::size_t SegmentFrames = 0;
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
// ffmpeg's command line for joining the segments that `list` names into `output`.
std::vector<std::string> JoinArguments(const VideoSettings& settings, const std::string& list,
                                       const std::string& output);

class VideoSink : public FrameSink {
 public:
  static bool IsVideoPath(const std::string& path);
  // The program's full path from PATH (or the name itself when it holds a '/'), if it is
  // executable; empty otherwise.
  static std::string FindFfmpeg(const std::string& program = "ffmpeg");

  // Starts ffmpeg. Throws std::runtime_error when the extension is not a video's or ffmpeg
  // or a thread cannot be started.
  explicit VideoSink(VideoSettings settings);
  // Unclosed, the run failed: ffmpeg is stopped and what was there under the name stays as
  // it was. After the interrupt it ends as Close does then. Never throws.
  ~VideoSink() override;
  VideoSink(const VideoSink&) = delete;
  VideoSink& operator=(const VideoSink&) = delete;

  // Queues the frame; refreshes the display skipped are filled with the frame before them.
  // Throws std::runtime_error once if ffmpeg has gone.
  void Refresh(std::uint64_t index, std::int64_t timeNs, const Surface& screen,
               const Dac& dac) override;
  // Encodes every frame queued, waits for ffmpeg and puts the video under its name; throws
  // std::runtime_error if ffmpeg failed. After the interrupt it sends nothing more: ffmpeg
  // gets its grace to finish what it has, and the video is kept if it did, or the segments
  // it finished, joined (a join the interrupt's coming again cuts short, or its bound).
  void Close() override;

  // The frames not yet sent to ffmpeg, and the most that waited at once.
  std::uint64_t Queued();
  std::uint64_t MostQueued();
  // The ffmpeg processes that encode at once: more than one for a segmented video.
  int Lanes() const { return static_cast<int>(lanes_.size()); }

 private:
  struct CompactFrame {
    Surface Screen;
    Dac Palette;
  };
  struct Entry {
    std::unique_ptr<CompactFrame> Frame;  // null when spilled or a repeat
    long long SpilledAt = -1;
    bool Repeat = false;  // the frame before it once more
    std::size_t Segment = 0;
  };
  struct Segment {
    std::unique_ptr<FfmpegProcess> Process;  // from its first frame until it is reaped
    bool Started = false;
    // How it ended, kept once it is reaped, when its descriptors go.
    int Status = -1;
    std::string Said;
    std::uint64_t Frames = 0;  // queued for it
    std::uint64_t Sent = 0;
  };
  struct Lane {
    std::deque<Entry> Queue;
    std::size_t InMemory = 0;
    bool Done = false;
    std::thread Writer;
  };

  void Prepare();
  void MakeFolder();
  int FolderFd() const;
  void StartWriters(int lanes);
  void Unwind();
  void Accept(std::uint64_t index, const Surface& screen, const Dac& dac);
  void Queue(Entry entry, const Surface* screen, const Dac* dac);
  void Spill(Entry& entry, const Surface& screen, const Dac& dac);
  void Write(Lane& lane);
  void WriteFrames(Lane& lane, FfmpegProcess*& current, std::deque<std::size_t>& ending);
  bool ReapEnded(std::deque<std::size_t>& ending);
  std::string SendFailure(FfmpegProcess& process, const std::string& error);
  std::string SegmentFile(std::size_t segment) const;
  // The process of a segment, started when its first frame comes.
  FfmpegProcess* ProcessFor(std::size_t segment);
  // Its status and last line kept, its process and descriptors gone; with mutex_ held.
  static void Reap(Segment& segment);
  std::string Failure(int status, const std::string& said) const;
  static bool Aborting(void* sink);
  void Abort();
  void EndAll(bool hurry);
  // The video under its name, or nothing left behind; the failure, if any.
  std::string Settle(bool hurry);
  std::string Join(std::size_t count);
  // Nothing left behind, whatever ffmpeg has done.
  void Clean();
  void ThrowOnce(const std::string& message);

  VideoSettings settings_;
  // What the video is written to: a name in folder_, or the path of a FIFO or a device.
  std::string output_;
  bool renames_ = false;
  bool segmented_ = false;
  // The sink's own, beside the video, where ffmpeg runs: the video until it is whole, its
  // segments and their list, the frames spilled.
  std::unique_ptr<PrivateDir> folder_;
  int wake_[2] = {-1, -1};

  std::mutex mutex_;
  std::condition_variable work_;  // for the writers: a frame, the end, or the abort
  std::condition_variable room_;  // for the demo: room, progress, or a writer's end
  std::vector<std::unique_ptr<Lane>> lanes_;
  std::deque<Segment> segments_;
  std::size_t segmentFrames_ = 0;
  std::size_t memoryLimit_ = 0;
  int spill_ = -1;
  long long spillEnd_ = 0;
  std::size_t spilled_ = 0;  // entries in the spill file not yet read back
  std::uint64_t queuedTotal_ = 0;
  std::uint64_t sent_ = 0;
  std::uint64_t mostQueued_ = 0;
  bool closing_ = false;
  bool aborting_ = false;
  std::string writerError_;

  bool haveFrame_ = false;
  std::uint64_t lastIndex_ = 0;
  Surface lastScreen_;
  Dac lastDac_;
  bool closed_ = false;
  bool reported_ = false;
};
