#include "output/VideoSink.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <utility>

#include "output/Threads.h"

namespace {

constexpr int kFrameBytes = kSurfaceBytes * 3;
// Headless, enough frames to keep the writer busy while the demo computes the next.
constexpr std::size_t kHeadlessQueue = 16;
// In the window, about seven seconds of frames in memory; more go to the spill file.
constexpr std::size_t kLiveMemoryQueue = 512;
// Once interrupted: time to finish the frame being sent, for ffmpeg to finish the file
// after its input ends, and to leave after SIGTERM. Together well within a second.
constexpr int kLastFrameMs = 100;
constexpr int kFinishGraceMs = 550;
constexpr int kTerminateGraceMs = 150;
// How often a wait for ffmpeg's end looks again.
constexpr int kReapPollMs = 5;
// What ffmpeg says that we keep for a failure's message.
constexpr std::size_t kMessageBytes = 4096;

std::int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

std::string Extension(const std::string& path) {
  std::string ext = std::filesystem::path(path).extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return ext;
}

bool IsExecutableFile(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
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
            "-crf",     "21"};
  }
  args.insert(args.end(), colours.begin(), colours.end());
  return args;
}

std::string DescribeStatus(int status) {
  if (WIFEXITED(status)) return "it exited with status " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) {
    return "it was killed by signal " + std::to_string(WTERMSIG(status)) + " (" +
           strsignal(WTERMSIG(status)) + ")";
  }
  return "it stopped with wait status " + std::to_string(status);
}

bool Succeeded(int status) {
  return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

[[noreturn]] void Fail(const std::string& why) {
  throw std::runtime_error(why);
}

// Runs in the forked child: only async-signal-safe calls until exec.
[[noreturn]] void ExecFfmpeg(const char* program, char* const* argv, int input, int messages,
                             int report) {
  // Its own process group: a Ctrl+C at the terminal reaches only us, and we end the video
  // by closing its input, so that the file is whole up to the last frame sent.
  setpgid(0, 0);
  dup2(input, STDIN_FILENO);
  if (messages >= 0) dup2(messages, STDERR_FILENO);
  // Signals blocked or ignored here would stay so in ffmpeg.
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigaction(SIGPIPE, &dfl, nullptr);
  if (std::strchr(program, '/') != nullptr) {
    execv(program, argv);
  } else {
    execvp(program, argv);
  }
  int error = errno;
  ssize_t ignored = write(report, &error, sizeof error);
  (void)ignored;
  _exit(127);
}

// The file creation mask, which the temporary video's mode does not follow by itself.
mode_t CurrentUmask() {
  const mode_t mask = umask(022);
  umask(mask);
  return mask;
}

void CloseFd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

}  // namespace

std::vector<std::string> FfmpegArguments(const VideoSettings& settings, const std::string& output) {
  const std::string ext = Extension(settings.Path);
  // -nostdin only turns off ffmpeg's keyboard commands; the frames still come in on stdin.
  std::vector<std::string> args = {settings.Ffmpeg, "-hide_banner", "-loglevel",   "error",
                                   "-nostdin",      "-y",           "-f",          "rawvideo",
                                   "-pixel_format", "rgb24",        "-video_size", "320x200",
                                   "-framerate",    "70",           "-i",          "pipe:0"};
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

bool VideoSink::IsVideoPath(const std::string& path) {
  const std::string ext = Extension(path);
  return ext == ".mp4" || ext == ".webm" || ext == ".mkv" || ext == ".gif";
}

std::string VideoSink::FindFfmpeg(const std::string& program) {
  if (program.empty()) return {};
  if (program.find('/') != std::string::npos) return IsExecutableFile(program) ? program : "";
  const char* env = std::getenv("PATH");
  const std::string dirs = env != nullptr ? env : "/bin:/usr/bin";
  std::size_t begin = 0;
  for (;;) {
    const std::size_t end = std::min(dirs.find(':', begin), dirs.size());
    const std::string dir = dirs.substr(begin, end - begin);
    const std::string candidate = (dir.empty() ? std::string(".") : dir) + "/" + program;
    if (IsExecutableFile(candidate)) return candidate;
    if (end == dirs.size()) return {};
    begin = end + 1;
  }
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
  memoryLimit_ = settings_.QueueLimit > 0 ? settings_.QueueLimit
                 : settings_.Live         ? kLiveMemoryQueue
                                          : kHeadlessQueue;
  Start();
  writer_ = StartWorker([this] { Write(); });
}

void VideoSink::Start() {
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
  if (renames_) {
    std::string pattern = path + ".XXXXXX.tmp";
    const int fd = mkstemps(pattern.data(), 4);
    if (fd < 0) Fail("cannot write video " + path + ": " + std::strerror(errno));
    close(fd);
    output_ = pattern;
    mode_ = 0666 & ~CurrentUmask();
  } else {
    output_ = path;
  }
  settings_.Path = path;

  std::vector<std::string> args = FfmpegArguments(settings_, output_);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  messages_ = memfd_create("ffmpeg-messages", MFD_CLOEXEC);
  int frames[2] = {-1, -1}, report[2] = {-1, -1};
  if (pipe2(frames, O_CLOEXEC) != 0 || pipe2(report, O_CLOEXEC) != 0) {
    const int error = errno;
    for (int fd : {frames[0], frames[1]}) {
      if (fd >= 0) close(fd);
    }
    if (renames_) unlink(output_.c_str());
    Fail(std::string("cannot make a pipe: ") + strerror(error));
  }
  // Fewer, larger writes; a pipe may refuse the size, which changes nothing else.
  fcntl(frames[1], F_SETPIPE_SZ, 1 << 20);
  const pid_t pid = fork();
  if (pid == 0) ExecFfmpeg(settings_.Ffmpeg.c_str(), argv.data(), frames[0], messages_, report[1]);
  const int forkError = errno;
  close(frames[0]);
  close(report[1]);
  if (pid < 0) {
    close(frames[1]);
    close(report[0]);
    if (renames_) unlink(output_.c_str());
    Fail(std::string("cannot start ffmpeg: ") + strerror(forkError));
  }
  // Said on both sides of the fork, so that the group exists before either side goes on.
  setpgid(pid, pid);
  child_ = pid;
  input_ = frames[1];
  // The writer waits in poll, where the interrupt ends the wait.
  fcntl(input_, F_SETFL, fcntl(input_, F_GETFL) | O_NONBLOCK);
  if (pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) wake_[0] = wake_[1] = -1;
  // The report pipe closes on a successful exec; otherwise it carries exec's errno.
  int execError = 0;
  ssize_t n;
  do {
    n = read(report[0], &execError, sizeof execError);
  } while (n < 0 && errno == EINTR);
  close(report[0]);
  if (n == static_cast<ssize_t>(sizeof execError)) {
    CloseFd(input_);
    WaitForFfmpeg(false);
    if (renames_) unlink(output_.c_str());
    Fail("cannot start " + settings_.Ffmpeg + ": " + strerror(execError));
  }
}

VideoSink::~VideoSink() {
  if (!closed_) {
    closed_ = true;
    Abort();
    Settle(WaitForFfmpeg(true));
  }
  CloseFd(messages_);
  CloseFd(spill_);
  CloseFd(wake_[0]);
  CloseFd(wake_[1]);
}

void VideoSink::Refresh(std::uint64_t index, std::int64_t, const Surface& screen, const Dac& dac) {
  if (closed_) throw std::runtime_error("video " + settings_.Path + " is already closed");
  if (haveFrame_ && index <= lastIndex_) return;
  // The window drops the refreshes it fell behind on; the video still shows each one.
  if (haveFrame_) {
    for (std::uint64_t i = lastIndex_ + 1; i < index; ++i) {
      Entry repeat;
      repeat.Repeat = true;
      Queue(std::move(repeat), nullptr, nullptr);
    }
  }
  Queue(Entry{}, &screen, &dac);
  haveFrame_ = true;
  lastIndex_ = index;
}

void VideoSink::Queue(Entry entry, const Surface* screen, const Dac* dac) {
  std::unique_lock lock(mutex_);
  if (!writerError_.empty()) {
    const std::string error = writerError_;
    lock.unlock();
    ThrowOnce(error);
    return;
  }
  if (writerDone_) return;
  if (screen != nullptr) {
    if (inMemory_ < memoryLimit_ || !settings_.Live) {
      // Headless the demo waits here for the encoder; only the interrupt ends the wait
      // early.
      while (inMemory_ >= memoryLimit_ && !writerDone_) {
        room_.wait_for(lock, std::chrono::milliseconds(100));
        if (settings_.Stop.Pending()) {
          lock.unlock();
          settings_.Stop.Check();
          return;
        }
      }
      if (writerDone_) {
        const std::string error = writerError_;
        lock.unlock();
        if (!error.empty()) ThrowOnce(error);
        return;
      }
      entry.Frame = std::make_unique<CompactFrame>();
      entry.Frame->Screen = *screen;
      entry.Frame->Palette = *dac;
      ++inMemory_;
    } else {
      Spill(entry, *screen, *dac);
    }
  }
  queue_.push_back(std::move(entry));
  ++queuedTotal_;
  mostQueued_ = std::max(mostQueued_, queuedTotal_ - sent_);
  work_.notify_one();
}

// Past the memory bound the frames go to a file beside the video, unlinked at once, so a
// slow encoder costs disk for a while and never the window's pace.
void VideoSink::Spill(Entry& entry, const Surface& screen, const Dac& dac) {
  if (spill_ < 0) {
    const std::filesystem::path dir = std::filesystem::path(settings_.Path).parent_path();
    std::string pattern = (dir.empty() ? std::string(".") : dir.string()) + "/.frant-queue-XXXXXX";
    spill_ = mkostemp(pattern.data(), O_CLOEXEC);
    if (spill_ < 0)
      Fail("cannot keep frames for ffmpeg beside " + settings_.Path + ": " + std::strerror(errno));
    unlink(pattern.c_str());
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

// The writer thread: each frame through the DAC into RGB, and into ffmpeg's pipe.
void VideoSink::Write() {
  std::vector<std::uint8_t> rgb(kFrameBytes);
  bool haveRgb = false;
  for (;;) {
    Entry entry;
    {
      std::unique_lock lock(mutex_);
      work_.wait(lock, [&] { return aborting_ || closing_ || !queue_.empty(); });
      if (aborting_ || queue_.empty()) break;
      entry = std::move(queue_.front());
      queue_.pop_front();
      if (entry.Frame) --inMemory_;
    }
    room_.notify_all();
    if (settings_.Stop.Pending()) break;
    if (!entry.Repeat) {
      CompactFrame spilled;
      const CompactFrame* frame = entry.Frame.get();
      if (frame == nullptr) {
        const ssize_t n = pread(spill_, &spilled, sizeof spilled, entry.SpilledAt);
        std::lock_guard lock(mutex_);
        if (--spilled_ == 0) {
          // The file was read to its end: start it again, and give its space back.
          spillEnd_ = 0;
          if (ftruncate(spill_, 0) != 0) {
          }
        }
        if (n != static_cast<ssize_t>(sizeof spilled)) {
          writerError_ = "cannot read back the frames kept for ffmpeg for " + settings_.Path;
          break;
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
    if (!Send(rgb)) break;
    {
      std::lock_guard lock(mutex_);
      ++sent_;
    }
    room_.notify_all();
  }
  // The end of its input is what tells ffmpeg to finish the file.
  CloseFd(input_);
  {
    std::lock_guard lock(mutex_);
    writerDone_ = true;
  }
  room_.notify_all();
}

// False when the frame could not go: ffmpeg gone (writerError_ says why), or the writer
// was stopped.
bool VideoSink::Send(const std::vector<std::uint8_t>& frame) {
  std::size_t done = 0;
  std::int64_t deadline = -1;  // once stopped, the frame begun may still be finished
  while (done < frame.size()) {
    const ssize_t n = write(input_, frame.data() + done, frame.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN) {
      const int error = errno;
      std::lock_guard lock(mutex_);
      writerError_ = error == EPIPE ? "ffmpeg stopped while recording " + settings_.Path
                                    : "cannot send frames to ffmpeg for " + settings_.Path + ": " +
                                          std::strerror(error);
      return false;
    }
    bool stopped = settings_.Stop.Pending();
    if (!stopped) {
      std::lock_guard lock(mutex_);
      stopped = aborting_;
    }
    if (stopped && deadline < 0) deadline = NowMs() + kLastFrameMs;
    if (stopped && (done == 0 || NowMs() >= deadline)) return false;
    pollfd waits[3] = {{input_, POLLOUT, 0}, {wake_[0], POLLIN, 0}, {settings_.Stop.Fd, POLLIN, 0}};
    const int timeout =
        stopped ? static_cast<int>(std::max<std::int64_t>(0, deadline - NowMs())) : -1;
    poll(waits, stopped ? 1 : 3, timeout);
  }
  return true;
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
  if (writer_.joinable()) writer_.join();
  CloseFd(input_);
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
    while (!writerDone_) {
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
  const std::string failure = Settle(WaitForFfmpeg(hurry));
  if (!failure.empty() && !settings_.Stop.Pending()) ThrowOnce(failure);
}

int VideoSink::WaitForFfmpeg(bool hurry) {
  if (child_ <= 0) return -1;
  int status = 0;
  auto reaped = [&] {
    pid_t r;
    do {
      r = waitpid(child_, &status, WNOHANG);
    } while (r < 0 && errno == EINTR);
    return r == child_ || r < 0;
  };
  auto waitUntil = [&](std::int64_t deadline) {
    for (;;) {
      if (reaped()) return true;
      if (!hurry && settings_.Stop.Pending()) {
        hurry = true;
        deadline = NowMs() + kFinishGraceMs;
      }
      if (hurry && NowMs() >= deadline) return false;
      pollfd p{hurry ? -1 : settings_.Stop.Fd, POLLIN, 0};
      poll(&p, 1, kReapPollMs);
    }
  };
  bool done = waitUntil(NowMs() + kFinishGraceMs);
  // The whole group: what ffmpeg (or a script in its place) started goes with it.
  if (!done) {
    kill(-child_, SIGTERM);
    done = waitUntil(NowMs() + kTerminateGraceMs);
  }
  if (!done) {
    kill(-child_, SIGKILL);
    while (waitpid(child_, &status, 0) < 0 && errno == EINTR) {
    }
  }
  child_ = -1;
  return status;
}

std::string VideoSink::Settle(int status) {
  std::string failure;
  std::uint64_t sent = 0;
  {
    std::lock_guard lock(mutex_);
    failure = writerError_;
    sent = sent_;
  }
  // At its log level ffmpeg speaks only of errors, and some (the trailer on a full disk)
  // still leave it exiting with 0: whatever it said is a failure.
  const std::string said = LastMessage();
  if (!Succeeded(status) || !said.empty()) {
    if (failure.empty()) failure = "ffmpeg failed to record " + settings_.Path;
    if (!said.empty()) failure += ": " + said;
    if (!Succeeded(status)) failure += " (" + DescribeStatus(status) + ")";
  }
  if (renames_) {
    // A video of no frame at all (a signal at once) is no video.
    if (failure.empty() && sent == 0) {
      unlink(output_.c_str());
      return failure;
    }
    if (failure.empty()) {
      if (chmod(output_.c_str(), mode_) != 0 ||
          std::rename(output_.c_str(), settings_.Path.c_str()) != 0) {
        failure = "cannot write video " + settings_.Path + ": " + std::strerror(errno);
      }
    }
    if (!failure.empty()) unlink(output_.c_str());
  }
  return failure;
}

// ffmpeg's last line, which says why it failed.
std::string VideoSink::LastMessage() {
  if (messages_ < 0) return {};
  const off_t size = lseek(messages_, 0, SEEK_END);
  if (size <= 0) return {};
  const off_t from = std::max<off_t>(0, size - static_cast<off_t>(kMessageBytes));
  std::string text(static_cast<std::size_t>(size - from), '\0');
  const ssize_t n = pread(messages_, text.data(), text.size(), from);
  text.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
    text.pop_back();
  const std::size_t start = text.find_last_of("\r\n");
  return start == std::string::npos ? text : text.substr(start + 1);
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
