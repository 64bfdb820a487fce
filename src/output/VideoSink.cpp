#include "output/VideoSink.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <utility>
#include <vector>

namespace {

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

std::vector<std::string> EncoderArguments(const std::string& ext, int width, int height) {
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
  if (ext == ".webm") {
    // Without a quality target libvpx picks a low bit rate; cpu-used 4 keeps it near
    // real time.
    return {"-vf", scale,  "-c:v", "libvpx-vp9", "-pix_fmt", "yuv420p",   "-crf",
            "32",  "-b:v", "0",    "-row-mt",    "1",        "-cpu-used", "4"};
  }
  // mp4 is for sharing, so the chroma layout every player takes; mkv keeps full chroma.
  return {"-vf", scale, "-c:v", "libx264", "-pix_fmt", ext == ".mp4" ? "yuv420p" : "yuv444p"};
}

std::vector<std::string> FfmpegArguments(const std::string& ffmpeg, const std::string& path,
                                         int width, int height) {
  // -nostdin only turns off ffmpeg's keyboard commands; the frames still come in on stdin.
  std::vector<std::string> args = {ffmpeg,          "-hide_banner", "-loglevel",   "error",
                                   "-nostdin",      "-y",           "-f",          "rawvideo",
                                   "-pixel_format", "rgb24",        "-video_size", "320x200",
                                   "-framerate",    "70",           "-i",          "-"};
  for (std::string& a : EncoderArguments(Extension(path), width, height)) {
    args.push_back(std::move(a));
  }
  // The file: prefix keeps a name starting with '-' or holding ':' from reading as an
  // option or a protocol.
  args.push_back("file:" + path);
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
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

[[noreturn]] void Fail(const std::string& why) {
  throw std::runtime_error(why);
}

// Runs in the forked child: only async-signal-safe calls until exec.
[[noreturn]] void ExecFfmpeg(const char* program, char* const* argv, int input, int report) {
  // Its own process group: a Ctrl+C at the terminal reaches only us, and we end the
  // video by closing its input, so the file is whole up to the last frame shown.
  setpgid(0, 0);
  if (input == STDIN_FILENO) {
    fcntl(input, F_SETFD, 0);
  } else {
    dup2(input, STDIN_FILENO);
  }
  // An ignored SIGPIPE would survive exec.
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

}  // namespace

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
    std::string candidate = (dir.empty() ? std::string(".") : dir) + "/" + program;
    if (IsExecutableFile(candidate)) return candidate;
    if (end == dirs.size()) return {};
    begin = end + 1;
  }
}

VideoSink::VideoSink(std::string path, int width, int height, const std::string& ffmpeg)
    : path_(std::move(path)) {
  if (!IsVideoPath(path_)) {
    throw std::runtime_error("not a video file name (.mp4 .webm .mkv .gif): " + path_);
  }
  if (width <= 0 || height <= 0) {
    throw std::runtime_error("bad video size for " + path_ + ": " + std::to_string(width) + "x" +
                             std::to_string(height));
  }
  Start(ffmpeg, width, height);
}

void VideoSink::Start(const std::string& ffmpeg, int width, int height) {
  // A dead ffmpeg must be an error we report, not a signal that kills the program.
  std::signal(SIGPIPE, SIG_IGN);
  std::vector<std::string> args = FfmpegArguments(ffmpeg, path_, width, height);
  std::vector<char*> argv;
  argv.reserve(args.size() + 1);
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  int frames[2], report[2];
  if (pipe2(frames, O_CLOEXEC) != 0) Fail(std::string("cannot make a pipe: ") + strerror(errno));
  if (pipe2(report, O_CLOEXEC) != 0) {
    int error = errno;
    close(frames[0]);
    close(frames[1]);
    Fail(std::string("cannot make a pipe: ") + strerror(error));
  }
  const pid_t pid = fork();
  if (pid == 0) ExecFfmpeg(ffmpeg.c_str(), argv.data(), frames[0], report[1]);
  const int forkError = errno;
  close(frames[0]);
  close(report[1]);
  if (pid < 0) {
    close(frames[1]);
    close(report[0]);
    Fail(std::string("cannot start ffmpeg: ") + strerror(forkError));
  }
  child_ = pid;
  pipe_ = frames[1];
  // The report pipe closes on a successful exec; otherwise it carries exec's errno.
  int execError = 0;
  ssize_t n;
  do {
    n = read(report[0], &execError, sizeof execError);
  } while (n < 0 && errno == EINTR);
  close(report[0]);
  if (n == static_cast<ssize_t>(sizeof execError)) {
    Finish();
    Fail("cannot start " + ffmpeg + ": " + strerror(execError));
  }
}

VideoSink::~VideoSink() {
  Finish();
}

void VideoSink::Refresh(std::uint64_t index, std::int64_t, const Surface& screen, const Dac& dac) {
  if (failed_) return;
  if (pipe_ < 0) throw std::runtime_error("video " + path_ + " is already closed");
  if (haveFrame_) {
    if (index <= lastIndex_) return;
    // The window drops the refreshes it fell behind on; the video still shows each one.
    for (std::uint64_t i = lastIndex_ + 1; i < index; ++i) WriteFrame();
  }
  std::array<std::uint8_t, 256 * 3> rgb;
  for (int i = 0; i < 256 * 3; ++i) rgb[i] = ExpandDacComponent(dac.Rgb[i] & 63);
  for (int p = 0; p < kSurfaceBytes; ++p) {
    const std::uint8_t* c = &rgb[3 * screen.Pixels[p]];
    std::copy(c, c + 3, &frame_[3 * p]);
  }
  haveFrame_ = true;
  lastIndex_ = index;
  WriteFrame();
}

void VideoSink::WriteFrame() {
  const std::uint8_t* data = frame_.data();
  std::size_t left = frame_.size();
  while (left > 0) {
    const ssize_t n = write(pipe_, data, left);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int error = errno;
      failed_ = true;
      const std::string status = DescribeStatus(Finish());
      if (error == EPIPE)
        Fail("ffmpeg stopped while recording " + path_ + " (broken pipe; " + status + ")");
      Fail("cannot send frames to ffmpeg for " + path_ + ": " + strerror(error));
    }
    data += n;
    left -= static_cast<std::size_t>(n);
  }
}

void VideoSink::Close() {
  if (failed_ || pipe_ < 0) return;
  const int status = Finish();
  if (status != -1 && !Succeeded(status)) {
    failed_ = true;
    Fail("ffmpeg failed to record " + path_ + ": " + DescribeStatus(status));
  }
}

int VideoSink::Finish() {
  if (pipe_ >= 0) close(std::exchange(pipe_, -1));
  if (child_ <= 0) return -1;
  int status = 0;
  while (waitpid(child_, &status, 0) < 0 && errno == EINTR) {
  }
  child_ = -1;
  return status;
}
