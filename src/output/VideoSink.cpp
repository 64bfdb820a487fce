#include "output/VideoSink.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "output/Ffmpeg.h"
#include "output/PrivateDir.h"
#include "output/Threads.h"

namespace {

constexpr int kFrameBytes = kSurfaceBytes * 3;
// Headless, enough frames to keep the writer busy while the demo computes the next.
constexpr std::size_t kHeadlessQueue = 16;
// In the window, about seven seconds of frames in memory; more go to the spill file.
constexpr std::size_t kLiveMemoryQueue = 512;
// Three seconds a segment: few enough processes to start, and the frames queued for all
// the lanes at once stay a few tens of megabytes.
constexpr std::size_t kSegmentFrames = 210;
// One x264 at this size keeps about three cores busy.
constexpr int kCoresPerLane = 3;
constexpr int kMostLanes = 4;
// The segments that a lane has ended and not yet reaped; past this many it waits for the
// oldest, so that the processes of a recording stay few however long it runs.
constexpr std::size_t kMostEnding = 2;
// After the interrupt the join of the segments finished copies them (the whole demo's 53 in
// about 0.6 s on an idle machine), bounded; cut short, ffmpeg still ends the file with the
// segments it copied so far, given this long after SIGTERM.
constexpr EndGraces kJoinGraces{10000, 500};
constexpr int kReapPollMs = 5;

std::string Extension(const std::string& path) {
  std::string ext = std::filesystem::path(path).extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return ext;
}

std::string Muxer(const std::string& ext) {
  if (ext == ".mkv") return "matroska";
  return ext.substr(1);
}

std::vector<std::string> EncoderArguments(const std::string& ext, int width, int height,
                                          bool live) {
  const std::string scale =
      "scale=" + std::to_string(width) + ":" + std::to_string(height) + ":flags=neighbor,setsar=1";
  if (ext == ".gif") {
    // GIF delays count hundredths of a second and players stretch 1/100 s to 1/10 s, so
    // 70 fps would play seven times too slow: 50 fps is the nearest rate that stays
    // exact. A palette per frame keeps each frame's 256 colours exactly.
    return {"-vf", "fps=50," + scale +
                       ",split[a][b];[a]palettegen=stats_mode=single:reserve_transparent=0[p];"
                       "[b][p]paletteuse=new=1:dither=none"};
  }
  // The matrix the scaler converts RGB with (BT.601), said in the stream: unsaid, players
  // guess BT.709 for a picture this tall and shift the colours.
  const std::vector<std::string> colours = {"-colorspace",  "smpte170m",  "-color_primaries",
                                            "bt709",        "-color_trc", "iec61966-2-1",
                                            "-color_range", "tv"};
  std::vector<std::string> args;
  if (ext == ".webm") {
    // Without a quality target libvpx picks a low bit rate. Tiles and row threads let it
    // use the cores.
    args = {"-vf", scale,  "-c:v", "libvpx-vp9", "-pix_fmt", "yuv420p",       "-crf",
            "32",  "-b:v", "0",    "-row-mt",    "1",        "-tile-columns", "2"};
    if (live) {
      args.insert(args.end(), {"-deadline", "realtime", "-cpu-used", "8"});
    } else {
      args.insert(args.end(), {"-cpu-used", "4"});
    }
  } else {
    // mp4 is for sharing, so the chroma layout every player takes; mkv keeps full chroma.
    args = {"-vf",      scale,
            "-c:v",     "libx264",
            "-pix_fmt", ext == ".mp4" ? "yuv420p" : "yuv444p",
            "-preset",  live ? "ultrafast" : "veryfast",
            "-crf",     "20"};
  }
  args.insert(args.end(), colours.begin(), colours.end());
  return args;
}

std::vector<std::string> Common(const VideoSettings& settings) {
  // -nostdin only turns off ffmpeg's keyboard commands; the frames still come in on stdin.
  return {settings.Ffmpeg, "-hide_banner", "-loglevel", "error", "-nostdin", "-y"};
}

// The name of the video in the sink's folder while ffmpeg writes it.
std::string WorkingName(const std::string& path) {
  return "video" + Extension(path);
}

}  // namespace

std::vector<std::string> FfmpegArguments(const VideoSettings& settings, const std::string& output) {
  const std::string ext = Extension(settings.Path);
  std::vector<std::string> args = Common(settings);
  args.insert(args.end(), {"-f", "rawvideo", "-pixel_format", "rgb24", "-video_size", "320x200",
                           "-framerate", "70", "-i", "pipe:0"});
  for (std::string& a : EncoderArguments(ext, settings.Width, settings.Height, settings.Live)) {
    args.push_back(std::move(a));
  }
  if (settings.Threads > 0) args.insert(args.end(), {"-threads", std::to_string(settings.Threads)});
  // The container by name, since a temporary name has no extension to tell it; the file:
  // prefix keeps a name starting with '-' or holding ':' from reading as an option or a
  // protocol.
  args.insert(args.end(), {"-f", Muxer(ext), "file:" + output});
  return args;
}

std::vector<std::string> JoinArguments(const VideoSettings& settings, const std::string& list,
                                       const std::string& output) {
  std::vector<std::string> args = Common(settings);
  // The streams as they are: no frame is encoded twice, and the timestamps run on.
  args.insert(args.end(), {"-f", "concat", "-safe", "0", "-i", "file:" + list, "-c", "copy", "-f",
                           Muxer(Extension(settings.Path)), "file:" + output});
  return args;
}

bool VideoSink::IsVideoPath(const std::string& path) {
  const std::string ext = Extension(path);
  return ext == ".mp4" || ext == ".webm" || ext == ".mkv" || ext == ".gif";
}

std::string VideoSink::FindFfmpeg(const std::string& program) {
  return FindProgram(program);
}

VideoSink::VideoSink(VideoSettings settings) : settings_(std::move(settings)) {
  const std::string& path = settings_.Path;
  if (!IsVideoPath(path)) {
    throw std::runtime_error("not a video file name (.mp4 .webm .mkv .gif): " + path);
  }
  if (settings_.Width <= 0 || settings_.Height <= 0) {
    throw std::runtime_error("bad video size for " + path + ": " + std::to_string(settings_.Width) +
                             "x" + std::to_string(settings_.Height));
  }
  int lanes = 1;
  if (!settings_.Live && Extension(path) != ".gif") {
    const int cores = settings_.Threads > 0
                          ? settings_.Threads
                          : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    lanes =
        settings_.Lanes > 0 ? settings_.Lanes : std::clamp(cores / kCoresPerLane, 1, kMostLanes);
  }
  segmented_ = lanes > 1;
  segmentFrames_ = settings_.SegmentFrames > 0 ? settings_.SegmentFrames : kSegmentFrames;
  // A lane holds a whole segment, so that the demo can run ahead to the other lanes' ones.
  memoryLimit_ = settings_.QueueLimit > 0 ? settings_.QueueLimit
                 : segmented_             ? segmentFrames_
                 : settings_.Live         ? kLiveMemoryQueue
                                          : kHeadlessQueue;
  if (segmented_ && settings_.Threads > 0)
    settings_.Threads = std::max(1, settings_.Threads / lanes);
  Prepare();
  try {
    // Started at once, so that an ffmpeg that cannot run is said before the demo begins.
    segments_.emplace_back();
    ProcessFor(0);
    StartWriters(lanes);
  } catch (const std::bad_alloc&) {
    Unwind();
    Fail("cannot record video " + path + ": out of memory");
  } catch (...) {
    Unwind();
    throw;
  }
}

// What a constructor that fails leaves: nothing, no thread running.
void VideoSink::Unwind() {
  Abort();
  Clean();
  CloseFd(wake_[0]);
  CloseFd(wake_[1]);
}

void VideoSink::StartWriters(int lanes) {
  for (int i = 0; i < lanes; ++i) lanes_.push_back(std::make_unique<Lane>());
  for (auto& lane : lanes_) {
    Lane* l = lane.get();
    try {
      lane->Writer = StartWorker([this, l] { Write(*l); });
    } catch (const std::system_error& e) {
      Fail("cannot start a thread for video " + settings_.Path + ": " + e.code().message());
    }
  }
}

void VideoSink::Prepare() {
  std::string path = settings_.Path;
  struct stat st {};
  // A link is followed, so that the video replaces what it points at, not the link.
  if (lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    std::error_code ignored;
    const auto target = std::filesystem::weakly_canonical(path, ignored);
    if (!target.empty()) path = target.string();
  }
  // A FIFO or a device is written as it is; a file only once it is whole.
  renames_ = stat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode);
  settings_.Path = path;
  if (segmented_ && !renames_) segmented_ = false;
  // ffmpeg runs in the sink's folder, so a program named relative to here must still be
  // found.
  if (settings_.Ffmpeg.find('/') == std::string::npos) {
    const std::string found = FindProgram(settings_.Ffmpeg);
    if (!found.empty()) settings_.Ffmpeg = found;
  }
  if (settings_.Ffmpeg.find('/') != std::string::npos) {
    std::error_code ignored;
    const auto absolute = std::filesystem::absolute(settings_.Ffmpeg, ignored);
    if (!absolute.empty()) settings_.Ffmpeg = absolute.string();
  }
  if (renames_) {
    // The video, its segments and their list are made in a folder of the sink's own, where
    // no one else can plant or swap anything, by ffmpeg running there: nothing it writes
    // can be redirected, and the video is moved out once whole.
    MakeFolder();
    output_ = WorkingName(path);
  } else {
    output_ = path;
  }
  if (pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) wake_[0] = wake_[1] = -1;
}

void VideoSink::MakeFolder() {
  if (folder_) return;
  const std::filesystem::path parent = std::filesystem::path(settings_.Path).parent_path();
  try {
    folder_ = std::make_unique<PrivateDir>(parent.empty() ? std::string(".") : parent.string());
  } catch (const std::runtime_error& e) {
    Fail("cannot write video " + settings_.Path + ": " + e.what());
  }
}

VideoSink::~VideoSink() {
  if (!closed_) {
    closed_ = true;
    Abort();
    if (settings_.Stop.Pending()) {
      EndAll(true);
      Settle(true);
    } else {
      Clean();
    }
  }
  CloseFd(spill_);
  CloseFd(wake_[0]);
  CloseFd(wake_[1]);
}

std::string VideoSink::SegmentFile(std::size_t segment) const {
  return segmented_ ? std::to_string(1000000 + segment).substr(1) + Extension(settings_.Path)
                    : output_;
}

int VideoSink::FolderFd() const {
  return folder_ ? folder_->Fd() : -1;
}

FfmpegProcess* VideoSink::ProcessFor(std::size_t segment) {
  {
    std::lock_guard lock(mutex_);
    Segment& s = segments_[segment];
    if (s.Process) return s.Process.get();
  }
  // Started outside the lock: a fork takes a while, and the demo goes on meanwhile.
  auto process = std::make_unique<FfmpegProcess>(FfmpegArguments(settings_, SegmentFile(segment)),
                                                 true, FolderFd());
  std::lock_guard lock(mutex_);
  Segment& s = segments_[segment];
  s.Process = std::move(process);
  s.Started = true;
  return s.Process.get();
}

void VideoSink::Reap(Segment& segment) {
  if (!segment.Process) return;
  segment.Status = segment.Process->Status();
  segment.Said = segment.Process->LastMessage();
  segment.Process.reset();
}

// At its log level ffmpeg speaks only of errors, and some (the trailer on a full disk)
// still leave it exiting with 0: whatever it said is a failure.
std::string VideoSink::Failure(int status, const std::string& said) const {
  if (Succeeded(status) && said.empty()) return {};
  std::string failure = "ffmpeg failed to record " + settings_.Path;
  if (!said.empty()) failure += ": " + said;
  if (!Succeeded(status)) failure += " (" + DescribeStatus(status) + ")";
  return failure;
}

void VideoSink::Refresh(std::uint64_t index, std::int64_t, const Surface& screen, const Dac& dac) {
  if (closed_) throw std::runtime_error("video " + settings_.Path + " is already closed");
  if (haveFrame_ && index <= lastIndex_) return;
  try {
    Accept(index, screen, dac);
  } catch (const std::bad_alloc&) {
    ThrowOnce("cannot keep frames for video " + settings_.Path + ": out of memory");
  }
}

void VideoSink::Accept(std::uint64_t index, const Surface& screen, const Dac& dac) {
  // The window drops the refreshes it fell behind on; the video still shows each one. A
  // segment may begin in another lane, so there they are frames of their own.
  if (haveFrame_) {
    for (std::uint64_t i = lastIndex_ + 1; i < index; ++i) {
      if (segmented_) {
        Queue(Entry{}, &lastScreen_, &lastDac_);
      } else {
        Entry repeat;
        repeat.Repeat = true;
        Queue(std::move(repeat), nullptr, nullptr);
      }
    }
  }
  Queue(Entry{}, &screen, &dac);
  haveFrame_ = true;
  lastIndex_ = index;
  if (segmented_) {
    lastScreen_ = screen;
    lastDac_ = dac;
  }
}

void VideoSink::Queue(Entry entry, const Surface* screen, const Dac* dac) {
  std::unique_lock lock(mutex_);
  if (!writerError_.empty()) {
    const std::string error = writerError_;
    lock.unlock();
    ThrowOnce(error);
    return;
  }
  entry.Segment = segmented_ ? queuedTotal_ / segmentFrames_ : 0;
  Lane& lane = *lanes_[entry.Segment % lanes_.size()];
  if (lane.Done) return;
  if (screen != nullptr) {
    if (lane.InMemory < memoryLimit_ || !settings_.Live) {
      // Headless the demo waits here for the encoder; only the interrupt ends the wait
      // early.
      while (lane.InMemory >= memoryLimit_ && !lane.Done) {
        room_.wait_for(lock, std::chrono::milliseconds(100));
        if (settings_.Stop.Pending()) {
          lock.unlock();
          settings_.Stop.Check();
          return;
        }
      }
      if (lane.Done) {
        const std::string error = writerError_;
        lock.unlock();
        if (!error.empty()) ThrowOnce(error);
        return;
      }
      entry.Frame = std::make_unique<CompactFrame>();
      entry.Frame->Screen = *screen;
      entry.Frame->Palette = *dac;
      ++lane.InMemory;
    } else {
      Spill(entry, *screen, *dac);
    }
  }
  if (entry.Segment == segments_.size()) segments_.emplace_back();
  ++segments_[entry.Segment].Frames;
  lane.Queue.push_back(std::move(entry));
  ++queuedTotal_;
  mostQueued_ = std::max(mostQueued_, queuedTotal_ - sent_);
  work_.notify_all();
}

// Past the memory bound the frames go to a file in the sink's folder, unlinked at once, so
// a slow encoder costs disk for a while and never the window's pace.
void VideoSink::Spill(Entry& entry, const Surface& screen, const Dac& dac) {
  if (spill_ < 0) {
    MakeFolder();
    spill_ =
        openat(folder_->Fd(), "queue", O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (spill_ < 0) {
      Fail("cannot keep frames for ffmpeg beside " + settings_.Path + ": " + std::strerror(errno));
    }
    folder_->Remove("queue");
  }
  CompactFrame frame{screen, dac};
  const auto* bytes = reinterpret_cast<const char*>(&frame);
  std::size_t done = 0;
  while (done < sizeof frame) {
    const ssize_t n =
        pwrite(spill_, bytes + done, sizeof frame - done, spillEnd_ + static_cast<long long>(done));
    if (n <= 0 && !(n < 0 && errno == EINTR)) {
      Fail("cannot keep frames for ffmpeg beside " + settings_.Path + ": " +
           std::strerror(n == 0 ? ENOSPC : errno));
    }
    if (n > 0) done += static_cast<std::size_t>(n);
  }
  entry.SpilledAt = spillEnd_;
  spillEnd_ += static_cast<long long>(sizeof frame);
  ++spilled_;
}

bool VideoSink::Aborting(void* sink) {
  auto* self = static_cast<VideoSink*>(sink);
  std::lock_guard lock(self->mutex_);
  return self->aborting_;
}

// A writer thread: each frame of its lane through the DAC into RGB, and into the ffmpeg of
// its segment. Whatever fails, the lane ends and takes the others with it.
void VideoSink::Write(Lane& lane) {
  FfmpegProcess* current = nullptr;
  std::deque<std::size_t> ending;  // this lane's segments whose input has ended
  try {
    WriteFrames(lane, current, ending);
  } catch (const std::bad_alloc&) {
    std::lock_guard lock(mutex_);
    if (writerError_.empty())
      writerError_ = "cannot record video " + settings_.Path + ": out of memory";
  } catch (const std::exception& e) {
    std::lock_guard lock(mutex_);
    if (writerError_.empty()) writerError_ = e.what();
  }
  // The end of its input is what tells ffmpeg to finish the file.
  if (current != nullptr) current->EndInput();
  {
    std::lock_guard lock(mutex_);
    lane.Done = true;
    // A lane that stopped takes the others with it: the segments must run on unbroken.
    if (!writerError_.empty()) aborting_ = true;
  }
  work_.notify_all();
  room_.notify_all();
}

void VideoSink::WriteFrames(Lane& lane, FfmpegProcess*& current, std::deque<std::size_t>& ending) {
  std::vector<std::uint8_t> rgb(kFrameBytes);
  bool haveRgb = false;
  std::size_t currentSegment = 0;
  for (;;) {
    Entry entry;
    {
      std::unique_lock lock(mutex_);
      work_.wait(lock, [&] { return aborting_ || closing_ || !lane.Queue.empty(); });
      if (aborting_ || lane.Queue.empty()) return;
      entry = std::move(lane.Queue.front());
      lane.Queue.pop_front();
      if (entry.Frame) --lane.InMemory;
    }
    room_.notify_all();
    if (settings_.Stop.Pending()) return;
    if (!entry.Repeat) {
      CompactFrame spilled;
      const CompactFrame* frame = entry.Frame.get();
      if (frame == nullptr) {
        const ssize_t n = pread(spill_, &spilled, sizeof spilled, entry.SpilledAt);
        const int error = errno;
        std::lock_guard lock(mutex_);
        // The file read to its end starts again, and gives its space back.
        if (--spilled_ == 0) {
          spillEnd_ = 0;
          if (ftruncate(spill_, 0) != 0) {
          }
        }
        if (n != static_cast<ssize_t>(sizeof spilled)) {
          writerError_ = "cannot read back the frames kept for ffmpeg for " + settings_.Path +
                         ": " + std::strerror(n < 0 ? error : EIO);
          return;
        }
        frame = &spilled;
      }
      std::uint8_t colours[256 * 3];
      for (int i = 0; i < 256 * 3; ++i) colours[i] = ExpandDacComponent(frame->Palette.Rgb[i] & 63);
      for (int p = 0; p < kSurfaceBytes; ++p) {
        const std::uint8_t* c = &colours[3 * frame->Screen.Pixels[p]];
        rgb[3 * p] = c[0];
        rgb[3 * p + 1] = c[1];
        rgb[3 * p + 2] = c[2];
      }
      haveRgb = true;
    }
    if (!haveRgb) continue;
    // A new segment of this lane: the one before it finishes on its own, and is reaped once
    // it has; before the new one starts, so that a lane never has more than its bound.
    if (current != nullptr && entry.Segment != currentSegment) {
      current->EndInput();
      ending.push_back(currentSegment);
      current = nullptr;
    }
    if (!ReapEnded(ending)) return;
    FfmpegProcess* process = ProcessFor(entry.Segment);
    current = process;
    currentSegment = entry.Segment;
    std::string error;
    if (!process->Send(rgb.data(), rgb.size(), settings_.Stop, wake_[0], Aborting, this, error)) {
      if (!settings_.Stop.Pending() && !Aborting(this)) {
        const std::string failure = SendFailure(*process, error);
        std::lock_guard lock(mutex_);
        if (writerError_.empty()) writerError_ = failure;
      }
      return;
    }
    {
      std::lock_guard lock(mutex_);
      ++sent_;
      ++segments_[entry.Segment].Sent;
    }
    room_.notify_all();
  }
}

// Reaps the segments ended that have finished, and waits for the oldest while too many are
// ending. False when one of them failed.
bool VideoSink::ReapEnded(std::deque<std::size_t>& ending) {
  while (!ending.empty()) {
    FfmpegProcess* process = nullptr;
    {
      std::lock_guard lock(mutex_);
      process = segments_[ending.front()].Process.get();
    }
    while (process != nullptr && !process->Ended()) {
      if (ending.size() <= kMostEnding || settings_.Stop.Pending() || Aborting(this)) return true;
      pollfd waits[2] = {{wake_[0], POLLIN, 0}, {settings_.Stop.Fd, POLLIN, 0}};
      poll(waits, 2, kReapPollMs);
    }
    std::lock_guard lock(mutex_);
    Segment& s = segments_[ending.front()];
    ending.pop_front();
    Reap(s);
    const std::string failure = Failure(s.Status, s.Said);
    if (!failure.empty()) {
      if (writerError_.empty()) writerError_ = failure;
      return false;
    }
  }
  return true;
}

// Why ffmpeg took no more: what it said as it ended, if it did end.
std::string VideoSink::SendFailure(FfmpegProcess& process, const std::string& error) {
  if (!error.empty()) return "cannot send frames to ffmpeg for " + settings_.Path + ": " + error;
  process.EndInput();
  WaitForAll({&process}, true, settings_.Stop);
  const std::string failure = Failure(process.Status(), process.LastMessage());
  return failure.empty() ? "ffmpeg stopped while recording " + settings_.Path : failure;
}

void VideoSink::Abort() {
  {
    std::lock_guard lock(mutex_);
    aborting_ = true;
  }
  work_.notify_all();
  if (wake_[1] >= 0) {
    const char byte = 1;
    ssize_t ignored = write(wake_[1], &byte, 1);
    (void)ignored;
  }
  for (auto& lane : lanes_) {
    if (lane->Writer.joinable()) lane->Writer.join();
  }
}

// Every ffmpeg's input ended; each reaped, within the grace when hurried.
void VideoSink::EndAll(bool hurry) {
  std::vector<FfmpegProcess*> processes;
  for (Segment& s : segments_) {
    if (!s.Process) continue;
    s.Process->EndInput();
    processes.push_back(s.Process.get());
  }
  WaitForAll(processes, hurry, settings_.Stop);
  for (Segment& s : segments_) Reap(s);
}

void VideoSink::Close() {
  if (closed_) return;
  closed_ = true;
  bool hurry = settings_.Stop.Pending();
  if (!hurry) {
    std::unique_lock lock(mutex_);
    closing_ = true;
    work_.notify_all();
    const std::uint64_t total = queuedTotal_;
    const bool tell = settings_.Draining && sent_ < total;
    auto done = [&] {
      return std::all_of(lanes_.begin(), lanes_.end(), [](const auto& l) { return l->Done; });
    };
    while (!done()) {
      room_.wait_for(lock, std::chrono::milliseconds(100));
      if (tell) {
        const std::uint64_t sent = sent_;
        lock.unlock();
        settings_.Draining(sent, total);
        lock.lock();
      }
      if (settings_.Stop.Pending()) {
        hurry = true;
        break;
      }
    }
    if (tell && !hurry) {
      const std::uint64_t sent = sent_;
      lock.unlock();
      settings_.Draining(sent, total);
    }
  }
  Abort();
  EndAll(hurry);
  hurry = hurry || settings_.Stop.Pending();
  const std::string failure = Settle(hurry);
  // After the interrupt nothing is a failure: what could be kept was.
  if (!failure.empty() && !settings_.Stop.Pending()) ThrowOnce(failure);
}

std::string VideoSink::Settle(bool hurry) {
  std::string failure = writerError_;
  std::uint64_t frames = 0;
  // The segments that make a video without a gap: all whole, the last one maybe ended
  // early by the interrupt.
  std::size_t count = 0;
  while (count < segments_.size()) {
    const Segment& s = segments_[count];
    if (!s.Started) break;
    const std::string failed = Failure(s.Status, s.Said);
    if (!failed.empty()) {
      if (failure.empty() || failure.rfind("ffmpeg stopped", 0) == 0) failure = failed;
      break;
    }
    if (s.Sent == 0) break;
    frames += s.Sent;
    ++count;
    // The interrupt ended it early: nothing after it follows on.
    if (s.Sent < s.Frames) break;
  }
  // Not a frame lost, unless the interrupt came.
  if (!hurry && failure.empty() && frames < queuedTotal_) {
    failure = "ffmpeg failed to record " + settings_.Path;
  }
  if (hurry && frames > 0) failure.clear();
  // A video of no frame at all (a signal at once) is no video.
  if (failure.empty() && frames > 0 && segmented_) failure = Join(count);
  if (renames_ && failure.empty() && frames > 0) {
    const int error =
        folder_->MoveOut(output_, std::filesystem::path(settings_.Path).filename().string());
    if (error == ENOENT) {
      failure = "ffmpeg made no file for video " + settings_.Path;
    } else if (error != 0) {
      failure = "cannot write video " + settings_.Path + ": " + std::strerror(error);
    }
  }
  Clean();
  return failure;
}

// The segments joined into the video; the failure, if any. The join is not hurried: it
// copies, so it is quick, and it is what keeps a recording that a signal ended; the signal
// bounds it, and a second one cuts it short.
std::string VideoSink::Join(std::size_t count) {
  const std::string list = "segments.txt";
  std::string text;
  for (std::size_t i = 0; i < count; ++i) {
    text += "file '";
    for (char c : SegmentFile(i)) text += c == '\'' ? std::string("'\\''") : std::string(1, c);
    text += "'\n";
  }
  const int fd = folder_->Create(list);
  const int error = fd < 0 ? errno : WriteAllAndClose(fd, text.data(), text.size());
  if (error != 0) {
    return "cannot write video " + settings_.Path +
           ": cannot list its segments: " + std::strerror(error);
  }
  try {
    FfmpegProcess join(JoinArguments(settings_, list, output_), false, FolderFd());
    const bool unhurried =
        WaitForAll({&join}, settings_.Stop.Pending(), settings_.Stop, kJoinGraces);
    const int status = join.Status();
    // Cut short by SIGTERM, ffmpeg ends the file with what it copied and exits 255.
    const bool cut = !unhurried && WIFEXITED(status) && WEXITSTATUS(status) == 255;
    const std::string said = join.LastMessage();
    if ((!Succeeded(status) && !cut) || !said.empty()) {
      std::string failure = "ffmpeg failed to join the segments of " + settings_.Path;
      if (!said.empty()) failure += ": " + said;
      if (!Succeeded(status)) failure += " (" + DescribeStatus(status) + ")";
      return failure;
    }
  } catch (const std::exception& e) {
    return e.what();
  }
  return {};
}

// ffmpeg's processes stopped, then the sink's folder goes with all that is left in it.
void VideoSink::Clean() {
  for (Segment& s : segments_) s.Process.reset();
  folder_.reset();
}

void VideoSink::ThrowOnce(const std::string& message) {
  if (reported_) return;
  reported_ = true;
  throw std::runtime_error(message);
}

std::uint64_t VideoSink::Queued() {
  std::lock_guard lock(mutex_);
  return queuedTotal_ - sent_;
}

std::uint64_t VideoSink::MostQueued() {
  std::lock_guard lock(mutex_);
  return mostQueued_;
}
