#include "output/Ffmpeg.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace {

// Once stopped: time to finish the frame being sent (the graces to finish the file and to
// leave after SIGTERM are EndGraces').
constexpr int kLastFrameMs = 100;
// How often a wait for ffmpeg's end looks again.
constexpr int kReapPollMs = 5;
// What ffmpeg says that is kept for a failure's message.
constexpr off_t kMessageBytes = 4096;

std::int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

bool IsExecutableFile(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

// Runs in the forked child: only async-signal-safe calls until exec.
[[noreturn]] void Exec(const char* program, char* const* argv, int input, int messages,
                       int directory, int report) {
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
  // The directory by its descriptor: what it writes by name lands there even if someone
  // renamed the directory meanwhile.
  if (directory < 0 || fchdir(directory) == 0) {
    if (std::strchr(program, '/') != nullptr) {
      execv(program, argv);
    } else {
      execvp(program, argv);
    }
  }
  int error = errno;
  ssize_t ignored = write(report, &error, sizeof error);
  (void)ignored;
  _exit(127);
}

}  // namespace

void CloseFd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

void Fail(const std::string& why) {
  throw std::runtime_error(why);
}

std::string FindProgram(const std::string& program) {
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

std::string DescribeStatus(int status) {
  if (status == -1) return "it did not end";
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

FfmpegProcess::FfmpegProcess(const std::vector<std::string>& args, bool input, int directory) {
  std::vector<std::string> copy = args;
  std::vector<char*> argv;
  argv.reserve(copy.size() + 1);
  for (std::string& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);
  messages_ = memfd_create("ffmpeg-messages", MFD_CLOEXEC);
  int frames[2] = {-1, -1}, report[2] = {-1, -1};
  const bool piped = input ? pipe2(frames, O_CLOEXEC) == 0
                           : (frames[0] = open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;
  if (!piped || pipe2(report, O_CLOEXEC) != 0) {
    const int error = errno;
    CloseFd(frames[0]);
    CloseFd(frames[1]);
    CloseFd(messages_);
    Fail(std::string("cannot make a pipe for ffmpeg: ") + std::strerror(error));
  }
  // Fewer, larger writes; a pipe may refuse the size, which changes nothing else.
  if (input) fcntl(frames[1], F_SETPIPE_SZ, 1 << 20);
  const pid_t pid = fork();
  if (pid == 0) Exec(argv[0], argv.data(), frames[0], messages_, directory, report[1]);
  const int forkError = errno;
  CloseFd(frames[0]);
  close(report[1]);
  if (pid < 0) {
    CloseFd(frames[1]);
    close(report[0]);
    CloseFd(messages_);
    Fail(std::string("cannot start ffmpeg: ") + std::strerror(forkError));
  }
  // Said on both sides of the fork, so that the group exists before either side goes on.
  setpgid(pid, pid);
  pid_ = pid;
  group_ = pid;
  input_ = frames[1];
  // The writer waits in poll, where the interrupt ends the wait.
  if (input_ >= 0) fcntl(input_, F_SETFL, fcntl(input_, F_GETFL) | O_NONBLOCK);
  // The report pipe closes on a successful exec; otherwise it carries exec's errno.
  int execError = 0;
  ssize_t n;
  do {
    n = read(report[0], &execError, sizeof execError);
  } while (n < 0 && errno == EINTR);
  close(report[0]);
  if (n == static_cast<ssize_t>(sizeof execError)) {
    CloseFd(input_);
    while (waitpid(pid_, &status_, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
    CloseFd(messages_);
    Fail("cannot start " + args[0] + ": " + std::strerror(execError));
  }
}

FfmpegProcess::~FfmpegProcess() {
  CloseFd(input_);
  if (pid_ > 0) {
    if (!Ended()) {
      Kill();
      while (waitpid(pid_, &status_, 0) < 0 && errno == EINTR) {
      }
    }
  }
  CloseFd(messages_);
}

bool FfmpegProcess::Send(const std::uint8_t* data, std::size_t size, const Interrupt& stop,
                         int wake, bool (*stopped)(void*), void* context, std::string& error) {
  std::size_t done = 0;
  std::int64_t deadline = -1;  // once stopped, the frame begun may still be finished
  while (done < size) {
    const ssize_t n = input_ < 0 ? -1 : write(input_, data + done, size - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && input_ >= 0 && errno == EINTR) continue;
    if (input_ < 0 || (n < 0 && errno != EAGAIN)) {
      error = input_ >= 0 && errno != EPIPE ? std::strerror(errno) : "";
      return false;
    }
    const bool halt = stop.Pending() || stopped(context);
    if (halt && deadline < 0) deadline = NowMs() + kLastFrameMs;
    if (halt && (done == 0 || NowMs() >= deadline)) return false;
    pollfd waits[3] = {{input_, POLLOUT, 0}, {wake, POLLIN, 0}, {stop.Fd, POLLIN, 0}};
    const int timeout = halt ? static_cast<int>(std::max<std::int64_t>(0, deadline - NowMs())) : -1;
    poll(waits, halt ? 1 : 3, timeout);
  }
  return true;
}

void FfmpegProcess::EndInput() {
  CloseFd(input_);
}

bool FfmpegProcess::Ended() {
  if (pid_ <= 0) return true;
  pid_t r;
  do {
    r = waitpid(pid_, &status_, WNOHANG);
  } while (r < 0 && errno == EINTR);
  if (r == 0) return false;
  pid_ = -1;
  return true;
}

// The whole group: what ffmpeg (or a script in its place) started goes with it.
void FfmpegProcess::Terminate() {
  if (group_ > 0) kill(-group_, SIGTERM);
}

void FfmpegProcess::Kill() {
  if (group_ > 0) kill(-group_, SIGKILL);
}

std::string FfmpegProcess::LastMessage() const {
  if (messages_ < 0) return {};
  const off_t size = lseek(messages_, 0, SEEK_END);
  if (size <= 0) return {};
  const off_t from = std::max<off_t>(0, size - kMessageBytes);
  std::string text(static_cast<std::size_t>(size - from), '\0');
  const ssize_t n = pread(messages_, text.data(), text.size(), from);
  text.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
    text.pop_back();
  const std::size_t start = text.find_last_of("\r\n");
  return start == std::string::npos ? text : text.substr(start + 1);
}

bool WaitForAll(const std::vector<FfmpegProcess*>& processes, bool hurry, const Interrupt& stop,
                EndGraces graces) {
  auto allEnded = [&] {
    bool all = true;
    for (FfmpegProcess* p : processes) all = p->Ended() && all;
    return all;
  };
  // The first wait may be cut short; the ones after SIGTERM never are.
  auto waitUntil = [&](std::int64_t deadline, bool cuttable) {
    for (;;) {
      if (allEnded()) return true;
      if (!hurry && stop.Pending()) {
        hurry = true;
        deadline = NowMs() + graces.FinishMs;
      }
      if (hurry && (NowMs() >= deadline || (cuttable && stop.Again()))) return false;
      pollfd p{hurry ? (cuttable ? stop.AgainFd : -1) : stop.Fd, POLLIN, 0};
      poll(&p, 1, kReapPollMs);
    }
  };
  if (waitUntil(NowMs() + graces.FinishMs, true)) return true;
  for (FfmpegProcess* p : processes) p->Terminate();
  const bool ended = waitUntil(NowMs() + graces.TerminateMs, false);
  // What is left of each group after SIGTERM goes now, whether ffmpeg itself ended or not.
  for (FfmpegProcess* p : processes) p->Kill();
  if (!ended) waitUntil(NowMs() + 1000, false);
  return false;
}
