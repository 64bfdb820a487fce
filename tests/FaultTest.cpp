// Faults and bad input meet the program as a user runs it: the real binary, its exit code,
// and what it leaves on disk.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "NewNames.h"
#include "RunBinary.h"
#include "TempFiles.h"
#include "output/PngSink.h"
#include "output/VideoSink.h"

namespace {

namespace fs = std::filesystem;

// A test run in a background job of a shell without job control has SIGINT and SIGQUIT
// ignored, and the program keeps a signal ignored at its start: the runs that a signal
// must end begin with the usual ones.
void DefaultExitSignals() {
  for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) std::signal(s, SIG_DFL);
}

struct Finished {
  int Code = -1;
  std::string Err;
};

// Runs frant with the arguments.
Finished RunFrant(std::vector<std::string> args, const char* videoDriver = nullptr,
                  const char* path = nullptr, rlim_t fileSizeLimit = RLIM_INFINITY) {
  TempDir scratch("fault_run");
  const fs::path err = scratch.Path() / "stderr";
  pid_t pid = fork();
  if (pid == 0) {
    std::FILE* e = std::freopen(err.c_str(), "w", stderr);
    (void)e;
    if (videoDriver != nullptr) setenv("SDL_VIDEODRIVER", videoDriver, 1);
    if (path != nullptr) setenv("PATH", path, 1);
    DefaultExitSignals();
    if (fileSizeLimit != RLIM_INFINITY) {
      // A disk that fills up: writes past the limit are cut short, then fail.
      std::signal(SIGXFSZ, SIG_IGN);
      rlimit limit{fileSizeLimit, fileSizeLimit};
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    std::vector<char*> argv{const_cast<char*>(FRANT_BINARY)};
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(FRANT_BINARY, argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  Finished f;
  f.Code = WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
  std::ifstream in(err);
  f.Err.assign(std::istreambuf_iterator<char>(in), {});
  return f;
}

int Lines(const std::string& s) {
  int n = 0;
  for (char c : s) n += c == '\n';
  return n;
}

// Starts frant with the arguments, stdin and stdout on /dev/null and stderr into `err`;
// `inChild` runs first in the new process.
pid_t StartFrant(std::vector<std::string> args, const fs::path& err,
                 const std::function<void()>& inChild = {}) {
  const pid_t pid = fork();
  if (pid == 0) {
    if (inChild) inChild();
    const int null = open("/dev/null", O_RDWR);
    const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(null, 0);
    dup2(null, 1);
    dup2(e, 2);
    DefaultExitSignals();
    std::vector<char*> argv{const_cast<char*>(FRANT_BINARY)};
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(FRANT_BINARY, argv.data());
    _exit(127);
  }
  return pid;
}

int ExitCodeOf(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
}

// Whether name is a frame's: six digits or more, then .png.
bool IsFrame(const std::string& name) {
  const std::size_t digits = name.find_first_not_of("0123456789");
  return digits != std::string::npos && digits >= 6 && name.substr(digits) == ".png";
}

// Waits, polling, until `ready` holds; false if the run `pid` (when given) ended first, or
// after a limit far beyond what the slowest machine needs.
template <typename F>
bool WaitFor(F ready, pid_t pid = 0, std::chrono::seconds limit = std::chrono::seconds(120)) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!ready()) {
    siginfo_t info{};
    if (pid != 0 &&
        waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
        info.si_pid == pid) {
      return false;
    }
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

TEST(Faults, ASignalMidRecordingLeavesWholeFramesAndExitsWith128PlusIt) {
  for (int signal : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(strsignal(signal));
    TempDir temp("fault_signalled");
    const fs::path dir = temp.Path() / "frames";
    const fs::path log = temp.Path() / "frames.log";
    const pid_t run = StartFrant({"--headless", "--seed", "1", "--quiet", "--record",
                                  dir.string() + "/", "--frame-log", log.string()},
                                 temp.Path() / "stderr");
    // Mid-recording: a few dozen refreshes logged, their frames on their way.
    EXPECT_TRUE(WaitFor([&] { return Lines(Slurp(log)) > 40; }, run));
    kill(run, signal);
    EXPECT_EQ(ExitCodeOf(run), 128 + signal) << Slurp(temp.Path() / "stderr");
    const std::string text = Slurp(log);
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n');  // no half line
    int frames = 0;
    for (const auto& entry : fs::directory_iterator(dir)) {
      EXPECT_EQ(entry.path().extension(), ".png") << entry.path();  // no temporary left
      ++frames;
    }
    EXPECT_GT(frames, 0);
    // Every frame on disk is whole and the log has a line for each, after its header.
    EXPECT_EQ(Lines(text), 1 + frames);
    char name[16];
    std::snprintf(name, sizeof name, "%06d.png", frames - 1);
    EXPECT_NO_THROW(ReadPalettedPng((dir / name).string()));
  }
}

// Someone else who can write in a shared frames directory, doing what another user there
// could: acting on the names in it, never inside a directory of the program's own.
class Neighbour {
 public:
  enum Kind {
    Plants,  // once the run's first frame is there, links to the victim at every name ahead
    Swaps,   // every new file for a link to the victim as soon as it appears, and once the
             // first frame is there, every directory for a link to the victim's directory
  };

  Neighbour(Kind kind, fs::path dir, fs::path victim, fs::path victimDir)
      : kind_(kind),
        dir_(std::move(dir)),
        victim_(std::move(victim)),
        victimDir_(std::move(victimDir)),
        watch_(dir_, 5, [this](const std::vector<NewName>& names) { Seen(names); }) {}

  // The run to hold still while planting; set once it has started.
  void Watching(pid_t run) { run_ = run; }
  // How many names it planted or swapped.
  int Acted() const { return acted_; }

 private:
  void Seen(const std::vector<NewName>& names) {
    for (const auto& [name, directory] : names) {
      if (run_ == 0 || name.rfind("neighbour-", 0) == 0) continue;
      if (kind_ == Plants && !planted_ && IsFrame(name)) {
        Plant();
        planted_ = true;
      } else if (kind_ == Swaps && !swappedDirs_ && IsFrame(name)) {
        SwapDirectories();
        swappedDirs_ = true;
      } else if (kind_ == Swaps && !IsFrame(name) && !directory) {
        Swap(name);
      }
    }
  }

  // The run held still, links at the names of the frames it has yet to reach, written or
  // still temporary.
  void Plant() {
    kill(run_, SIGSTOP);
    int last = -1;
    for (const auto& entry : fs::directory_iterator(dir_)) {
      const std::string name = entry.path().filename();
      if (IsFrame(name)) last = std::max(last, std::stoi(name));
    }
    for (int i = last + 40; i < 1003; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "%06d.png", i);
      for (const std::string& at : {std::string(name), std::string(name) + ".tmp"}) {
        acted_ += symlink(victim_.c_str(), (dir_ / at).c_str()) == 0;
      }
    }
    kill(run_, SIGCONT);
  }

  // With the run held still, so that the file it made is still there.
  void Swap(const std::string& name) {
    kill(run_, SIGSTOP);
    struct stat st {};
    if (lstat((dir_ / name).c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
      const fs::path link = dir_ / ("neighbour-link-" + std::to_string(acted_));
      if (symlink(victim_.c_str(), link.c_str()) == 0) {
        acted_ += rename(link.c_str(), (dir_ / name).c_str()) == 0;
      }
    }
    kill(run_, SIGCONT);
  }

  // The directories the run made and goes on using, moved away and links put in their place.
  void SwapDirectories() {
    kill(run_, SIGSTOP);
    std::vector<fs::path> dirs;
    for (const auto& entry : fs::directory_iterator(dir_)) {
      if (entry.is_directory() && !entry.is_symlink()) dirs.push_back(entry.path());
    }
    for (const fs::path& dir : dirs) {
      const fs::path away = dir_ / ("neighbour-moved-" + std::to_string(acted_));
      if (rename(dir.c_str(), away.c_str()) == 0) {
        acted_ += symlink(victimDir_.c_str(), dir.c_str()) == 0;
      }
    }
    kill(run_, SIGCONT);
  }

  Kind kind_;
  fs::path dir_, victim_, victimDir_;
  std::atomic<pid_t> run_{0};
  std::atomic<int> acted_{0};
  bool planted_ = false, swappedDirs_ = false;  // the watch's own
  NewNames watch_;                              // last: it stops before the rest goes
};

TEST(Faults, ANeighbourInTheFramesDirectoryCanRedirectNoFrame) {
  for (const Neighbour::Kind kind : {Neighbour::Plants, Neighbour::Swaps}) {
    SCOPED_TRACE(kind == Neighbour::Plants ? "links planted ahead" : "each new name swapped");
    TempDir temp("fault_neighbour");
    const fs::path frames = temp.Path() / "frames", victim = temp.Path() / "victim";
    const fs::path victimDir = temp.Path() / "victim.d";
    fs::create_directory(frames);
    fs::create_directory(victimDir);
    std::ofstream(victim) << "the victim's own";
    int code = -1;
    int acted = 0;
    {
      Neighbour neighbour(kind, frames, victim, victimDir);
      const pid_t run = StartFrant({"--headless", "--seed", "1", "--to", "announcement", "--quiet",
                                    "--jobs", "4", "--record", frames.string() + "/"},
                                   temp.Path() / "stderr");
      neighbour.Watching(run);
      code = ExitCodeOf(run);
      acted = neighbour.Acted();
    }
    EXPECT_EQ(code, 0) << Slurp(temp.Path() / "stderr");
    EXPECT_GT(acted, 0) << "the neighbour did nothing";
    EXPECT_TRUE(Slurp(victim) == "the victim's own") << "the victim's file was written";
    EXPECT_TRUE(fs::is_empty(victimDir)) << "something was written in the victim's directory";
    // Every frame is the program's own file, whole, whatever the neighbour left beside them.
    for (int i = 0; i < 1003; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "%06d.png", i);
      const fs::path frame = frames / name;
      ASSERT_TRUE(fs::is_regular_file(fs::symlink_status(frame))) << name;
      if (i % 25 == 0 || i == 1002) {
        EXPECT_NO_THROW(ReadPalettedPng(frame.string())) << name;
      }
    }
  }
}

std::vector<std::string> Files(const fs::path& dir);
int CheckLog(const fs::path& log);

// The frames in dir: regular files of frame names.
int FramesIn(const fs::path& dir) {
  int frames = 0;
  for (const auto& entry : fs::directory_iterator(dir)) {
    frames += IsFrame(entry.path().filename()) && fs::is_regular_file(entry.symlink_status());
  }
  return frames;
}

TEST(Faults, ASecondRunIntoAFramesDirectoryIsRefusedAtOnce) {
  TempDir temp("fault_two_runs");
  const fs::path frames = temp.Path() / "two";
  const std::string dir = frames.string() + "/";
  const pid_t first = StartFrant({"--headless", "--seed", "1", "--to", "announcement", "--quiet",
                                  "--record", dir, "--frame-log", (temp.Path() / "a.log").string()},
                                 temp.Path() / "stderr");
  // Held still with its first frame written, so that the second comes while it runs.
  ASSERT_TRUE(WaitFor([&] { return fs::exists(frames) && FramesIn(frames) > 0; }, first));
  kill(first, SIGSTOP);
  for (const bool overwrite : {true, false}) {
    SCOPED_TRACE(overwrite ? "--overwrite" : "without --overwrite");
    std::vector<std::string> args = {"--headless",   "--seed",   "1", "--to",
                                     "announcement", "--record", dir};
    if (overwrite) args.push_back("--overwrite");
    const RunResult second = RunBinary(FRANT_BINARY, args);
    EXPECT_EQ(second.Code, 2);
    EXPECT_EQ(Lines(second.Err), 1) << second.Err;
    EXPECT_NE(second.Err.find(dir + ": another run is writing frames into it"), std::string::npos)
        << second.Err;
  }
  kill(first, SIGCONT);
  EXPECT_EQ(ExitCodeOf(first), 0) << Slurp(temp.Path() / "stderr");
  EXPECT_EQ(FramesIn(frames), 1003) << "the first run is whole";
  EXPECT_EQ(Lines(Slurp(temp.Path() / "a.log")), 1 + 1003);
  // Once it has ended, the directory is free again.
  const RunResult after =
      RunBinary(FRANT_BINARY, {"--headless", "--seed", "1", "--to", "announcement", "--quiet",
                               "--record", dir, "--overwrite"});
  EXPECT_EQ(after.Code, 0) << after.Err;
  EXPECT_EQ(Files(frames).size(), 1003u) << "only frames: the lock leaves nothing behind";
}

TEST(Faults, AFrameThatFailsAmongTheLastFailsTheRunAndTheLogEndsWithTheFrames) {
  TempDir temp("fault_last_frame");
  const fs::path frames = temp.Path() / "frames", log = temp.Path() / "run.log";
  const pid_t run = StartFrant({"--headless", "--seed", "1", "--to", "production", "--quiet",
                                "--record", frames.string() + "/", "--frame-log", log.string()},
                               temp.Path() / "stderr");
  // Held still once it writes frames, a directory is put where its last frame goes (the
  // run is long enough to be far from it then on any machine).
  ASSERT_TRUE(WaitFor([&] { return fs::exists(frames) && FramesIn(frames) > 0; }, run));
  kill(run, SIGSTOP);
  fs::create_directory(frames / "003278.png");
  kill(run, SIGCONT);
  EXPECT_EQ(ExitCodeOf(run), 1);
  const std::string said = Slurp(temp.Path() / "stderr");
  EXPECT_EQ(Lines(said), 1) << said;
  EXPECT_NE(said.find((frames / "003278.png").string() + ": Is a directory"), std::string::npos)
      << said;
  EXPECT_EQ(FramesIn(frames), 3278) << "every frame before it";
  EXPECT_EQ(CheckLog(log), 3278) << "a log line for every frame, and no more";
}

TEST(Faults, AThreadThatCannotStartIsOneLineAndNoAbort) {
#if defined(__SANITIZE_ADDRESS__) || defined(FRANT_EMULATOR_RUN)
  GTEST_SKIP() << "a sanitizer or an emulator needs address space of its own";
#endif
  TempDir temp("fault_threads");
  const fs::path frames = temp.Path() / "frames";
  // A thousand threads' stacks cannot fit in a gigabyte: some start, then one cannot.
  const pid_t run = StartFrant({"--headless", "--seed", "1", "--to", "announcement", "--quiet",
                                "--jobs", "1024", "--record", frames.string() + "/"},
                               temp.Path() / "stderr", [] {
                                 const rlimit space{1u << 30, 1u << 30};
                                 setrlimit(RLIMIT_AS, &space);
                               });
  EXPECT_EQ(ExitCodeOf(run), 1);
  const std::string said = Slurp(temp.Path() / "stderr");
  EXPECT_EQ(Lines(said), 1) << said;
  EXPECT_NE(said.find("cannot start a thread to compress PNG frames in " + frames.string()),
            std::string::npos)
      << said;
  EXPECT_EQ(Files(frames), std::vector<std::string>{}) << "nothing left behind";
}

TEST(Faults, OutputThatCannotBeWrittenIsOneLineAndANonZeroCode) {
  const char* cases[][2] = {
      {"--frame-log", "/dev/full"},
      {"--frame-log", "/proc/no-such-dir/run.log"},
      {"--record", "/proc/frant-frames/"},
  };
  for (const auto& c : cases) {
    Finished f = RunFrant({"--headless", "--quiet", c[0], c[1]});
    EXPECT_NE(f.Code, 0) << c[1];
    EXPECT_EQ(Lines(f.Err), 1) << f.Err;
    EXPECT_NE(f.Err.find(c[1]), std::string::npos) << f.Err;
  }
}

TEST(Faults, AnFfmpegThatDiesMidRunEndsTheProgramWithAClearLine) {
  TempDir temp("fault_ffmpeg");
  const fs::path bin = temp.Path();
  {
    std::ofstream script(bin / "ffmpeg");
    script << "#!/bin/sh\nhead -c 1000000 > /dev/null\nexit 3\n";
  }
  fs::permissions(bin / "ffmpeg", fs::perms::owner_all);
  const std::string path = bin.string() + ":/usr/bin:/bin";
  Finished f = RunFrant({"--headless", "--quiet", "--record", (bin / "out.mp4").string()}, nullptr,
                        path.c_str());
  EXPECT_NE(f.Code, 0);
  EXPECT_LT(f.Code, 128) << "killed by a signal";
  EXPECT_EQ(Lines(f.Err), 1) << f.Err;
  EXPECT_NE(f.Err.find("ffmpeg"), std::string::npos) << f.Err;
  // Without any ffmpeg: refused before anything runs.
  Finished none =
      RunFrant({"--headless", "--record", (bin / "x.mp4").string()}, nullptr, "/nonexistent");
  EXPECT_EQ(none.Code, 2);
  EXPECT_NE(none.Err.find("ffmpeg"), std::string::npos);
}

TEST(Faults, AFullDiskLeavesWholeOutputsOrNoneAndOneLine) {
  const std::string ffmpeg = VideoSink::FindFfmpeg();
  const struct {
    const char* option;
    const char* name;
    rlim_t limit;
  } cases[] = {
      {"--frame-log", "run.log", 5000},
      {"--record", "run.mp4", 60000},
      // The figures of this run are some 700 bytes.
      {"--benchmark-json", "b.json", 500},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (std::string(c.option) == "--record" && ffmpeg.empty()) continue;
#ifdef FRANT_EMULATOR_RUN
    // qemu-user does not pass the program's ignored SIGXFSZ on to ffmpeg, which the limit
    // then kills.
    if (std::string(c.option) == "--record") continue;
#endif
    TempDir temp("fault_full");
    const fs::path out = temp.Path() / c.name;
    const bool json = std::string(c.option) == "--benchmark-json";
    if (json) std::ofstream(out) << "the figures of an earlier run";
    Finished f = RunFrant({"--headless", "--quiet", "--seed", "1", "--to", "announcement",
                           "--scale", "1", c.option, out.string()},
                          nullptr, nullptr, c.limit);
    EXPECT_EQ(f.Code, 1) << f.Err;
    EXPECT_EQ(Lines(f.Err), 1) << f.Err;
    EXPECT_NE(f.Err.find(out.string()), std::string::npos) << f.Err;
    EXPECT_NE(f.Err.find("File too large"), std::string::npos) << f.Err;
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(temp.Path())) {
      names.push_back(entry.path().filename());
    }
    if (std::string(c.option) == "--record") {
      EXPECT_TRUE(names.empty()) << "a half video: " << names.front();
      continue;
    }
    EXPECT_EQ(names, std::vector<std::string>{c.name});
    const std::string text = Slurp(out);
    if (json) {
      EXPECT_EQ(text, "the figures of an earlier run") << "replaced by what did not fit";
      continue;
    }
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n') << "a half line";
  }
}

// Runs frant with stderr on a pipe that nobody reads any more, or with SIGHUP ignored as
// nohup leaves it, and the signal sent once `log` has refresh lines.
int RunWith(std::vector<std::string> args, bool closedStderr, int ignoredSignal,
            const fs::path& log) {
  int pipe[2] = {-1, -1};
  if (closedStderr && ::pipe(pipe) != 0) return -1;
  const pid_t pid = fork();
  if (pid == 0) {
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    if (closedStderr) {
      dup2(pipe[1], 2);
      close(pipe[0]);
      close(pipe[1]);
    } else {
      dup2(null, 2);
    }
    if (ignoredSignal != 0) std::signal(ignoredSignal, SIG_IGN);
    std::vector<char*> argv{const_cast<char*>(FRANT_BINARY)};
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(FRANT_BINARY, argv.data());
    _exit(127);
  }
  if (closedStderr) {
    close(pipe[0]);
    close(pipe[1]);
  }
  if (ignoredSignal != 0) {
    WaitFor([&] { return Lines(Slurp(log)) > 1; }, pid);
    kill(pid, ignoredSignal);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
}

TEST(Faults, AClosedStderrOrAnIgnoredHangupNeverStopsARecording) {
  for (const bool closed : {true, false}) {
    SCOPED_TRACE(closed ? "stderr closed" : "SIGHUP ignored");
    TempDir temp("fault_pipe");
    const fs::path dir = temp.Path() / "frames";
    const fs::path log = temp.Path() / "run.log";
    // The progress line goes to the closed pipe when the announcement begins, and a hangup comes
    // meanwhile.
    const int code = RunWith({"--headless", "--seed", "1", "--to", "announcement", "--record",
                              dir.string() + "/", "--frame-log", log.string()},
                             closed, closed ? 0 : SIGHUP, log);
    EXPECT_EQ(code, 0);
    std::ifstream in(log);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    int frames = 0;
    for (const auto& entry : fs::directory_iterator(dir))
      frames += entry.path().extension() == ".png";
    EXPECT_EQ(Lines(text), 1 + frames);
    EXPECT_EQ(frames, 1003) << "every refresh to the end of the announcement";
  }
}

TEST(Faults, NoDisplayPointsAtTheHeadlessWay) {
  Finished f = RunFrant({}, "no-such-video-driver");
  EXPECT_EQ(f.Code, 2);
  EXPECT_EQ(Lines(f.Err), 1) << f.Err;
  EXPECT_NE(f.Err.find("--headless"), std::string::npos) << f.Err;
}

TEST(Faults, AKeyFloodCannotHideEscape) {
  // Three thousand keys in one moment at the title, Escape last: the title's key flush
  // reads it and the program ends there.
  std::string script = "1:space";
  for (int i = 0; i < 3000; ++i) script += ",1:a";
  script += ",1:esc";
  TempDir temp("fault_flood");
  const fs::path log = temp.Path() / "run.log";
  Finished f = RunFrant({"--headless", "--keys", script, "--frame-log", log.string()});
  EXPECT_EQ(f.Code, 0) << f.Err;
  std::ifstream in(log);
  std::string text((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(Lines(text), 1 + 71);  // refreshes 0..70: it ended at 1 s, before any fade
}

// Every exit signal at several moments of a run, with every output checked afterwards.
// The runs go at once, so the table costs about as much as its slowest run.
struct SignalRun {
  enum Kind {
    Frames,   // PNG frames and a frame log
    Video,    // a video by the real ffmpeg, and a frame log
    Stalled,  // a video whose ffmpeg never reads and shrugs off SIGTERM
    FifoLog,  // a frame log on a FIFO that nobody reads
  };
  // Each a moment the program reaches, whatever the speed of the machine: the test waits
  // for it, never for a time.
  enum Moment {
    AtStart,      // already waiting in the mask the program starts with
    FirstOutput,  // its first output appears (it makes them once its handlers are in place):
                  // the frames directory, or the video's files while ffmpeg starts
    LogOpened,    // the frame log has its header
    MidRun,       // the frame log has kMidRunLines refresh lines
  };
  static constexpr int kMidRunLines = 30;
  int Signal;
  Kind What;
  Moment At;
  std::string Name;
  std::unique_ptr<TempDir> Dir;
  pid_t Pid = -1;
  std::chrono::steady_clock::time_point Sent, Ended;
  int Code = -1;
};

const char* MomentName(SignalRun::Moment moment) {
  switch (moment) {
    case SignalRun::AtStart:
      return "at start";
    case SignalRun::FirstOutput:
      return "at its first output";
    case SignalRun::LogOpened:
      return "once its log is open";
    case SignalRun::MidRun:
      return "mid-run";
  }
  return "";
}

const char* KindName(SignalRun::Kind kind) {
  switch (kind) {
    case SignalRun::Frames:
      return "frames";
    case SignalRun::Video:
      return "video";
    case SignalRun::Stalled:
      return "stalled ffmpeg";
    case SignalRun::FifoLog:
      return "fifo log";
  }
  return "";
}

void StartSignalRun(SignalRun& run, const std::string& ffmpegDir) {
  const fs::path dir = run.Dir->Path();
  // The title waits for its key for an hour of display time, so every run is still going
  // when its signal comes, however fast the machine.
  std::vector<std::string> args = {"--headless", "--quiet",    "--seed",  "1",
                                   "--keys",     "3600:space", "--scale", "1"};
  switch (run.What) {
    case SignalRun::Frames:
      args.insert(args.end(), {"--record", (dir / "frames").string() + "/", "--frame-log",
                               (dir / "run.log").string()});
      break;
    case SignalRun::Video:
    case SignalRun::Stalled:
      args.insert(args.end(), {"--record", (dir / "run.mp4").string(), "--frame-log",
                               (dir / "run.log").string()});
      break;
    case SignalRun::FifoLog:
      mkfifo((dir / "run.log").c_str(), 0600);
      args.insert(args.end(), {"--record", (dir / "frames").string() + "/", "--frame-log",
                               (dir / "run.log").string()});
      break;
  }
  const std::string err = (dir / "stderr").string();
  const std::string path =
      run.What == SignalRun::Stalled ? dir.string() + ":/usr/bin:/bin" : ffmpegDir;
  if (run.What == SignalRun::Stalled) {
    std::ofstream(dir / "ffmpeg") << "#!/bin/sh\ntrap '' TERM\nsleep 30 & echo $! > '"
                                  << (dir / "child").string() << "'\nwait\nwait\n";
    fs::permissions(dir / "ffmpeg", fs::perms::owner_all);
  }
  sigset_t exits, old;
  sigemptyset(&exits);
  for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&exits, s);
  // The signal of the first moment waits in the mask the program starts with, so that it
  // meets the program before anything is opened, on every machine.
  if (run.At == SignalRun::AtStart) sigprocmask(SIG_BLOCK, &exits, &old);
  run.Pid = fork();
  if (run.Pid == 0) {
    const int out = open("/dev/null", O_RDWR);
    const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(out, 0);
    dup2(out, 1);
    dup2(e, 2);
    setenv("PATH", path.c_str(), 1);
    DefaultExitSignals();
    std::vector<char*> argv{const_cast<char*>(FRANT_BINARY)};
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(FRANT_BINARY, argv.data());
    _exit(127);
  }
  if (run.At == SignalRun::AtStart) {
    kill(run.Pid, run.Signal);
    run.Sent = std::chrono::steady_clock::now();
    sigprocmask(SIG_SETMASK, &old, nullptr);
  }
}

std::vector<std::string> Files(const fs::path& dir) {
  std::vector<std::string> names;
  if (!fs::exists(dir)) return names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// The frame log's refresh lines: whole, one per refresh from 0, after its header.
int CheckLog(const fs::path& log) {
  std::ifstream in(log);
  const std::string text((std::istreambuf_iterator<char>(in)), {});
  if (text.empty()) return 0;
  EXPECT_EQ(text.back(), '\n') << "a half line";
  std::istringstream lines(text);
  std::string line;
  int refreshes = 0;
  while (std::getline(lines, line)) {
    if (line.rfind("#", 0) == 0) continue;
    std::istringstream fields(line);
    int index = -1;
    std::string ms, screen, dac;
    fields >> index >> ms >> screen >> dac;
    EXPECT_EQ(index, refreshes) << line;
    EXPECT_EQ(screen.size(), 16u) << line;
    EXPECT_EQ(dac.size(), 16u) << line;
    ++refreshes;
  }
  return refreshes;
}

void CheckSignalRun(const SignalRun& run, const std::string& ffmpeg) {
  SCOPED_TRACE(run.Name);
  const fs::path dir = run.Dir->Path();
  EXPECT_EQ(run.Code, 128 + run.Signal);
  const auto took =
      std::chrono::duration_cast<std::chrono::milliseconds>(run.Ended - run.Sent).count();
  // Within a second, on a machine up to ten times slower (a loaded one, an emulator, a
  // sanitizer build) within ten.
  EXPECT_LT(took, 10000) << "ms from the signal to the end";
  std::ifstream err(dir / "stderr");
  const std::string said((std::istreambuf_iterator<char>(err)), {});
  EXPECT_EQ(said, "") << "a signal is no failure to report";
  if (run.What == SignalRun::Frames || run.What == SignalRun::FifoLog) {
    const std::vector<std::string> frames = Files(dir / "frames");
    for (std::size_t i = 0; i < frames.size(); ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "%06zu.png", i);
      ASSERT_EQ(frames[i], name) << "a gap or a temporary file";
      EXPECT_NO_THROW(ReadPalettedPng((dir / "frames" / name).string()));
    }
    if (run.What == SignalRun::Frames) {
      EXPECT_EQ(CheckLog(dir / "run.log"), static_cast<int>(frames.size()))
          << "a log line for every frame";
    }
    return;
  }
  CheckLog(dir / "run.log");
  std::vector<std::string> left = Files(dir);
  left.erase(std::remove_if(left.begin(), left.end(),
                            [](const std::string& n) {
                              return n == "stderr" || n == "run.log" || n == "ffmpeg" ||
                                     n == "child";
                            }),
             left.end());
  if (run.What == SignalRun::Stalled) {
    EXPECT_TRUE(left.empty()) << "an unfinished video is no video: " << left.front();
    std::ifstream child(dir / "child");
    pid_t pid = 0;
    if (child >> pid) {
      for (int i = 0; i < 100 && kill(pid, 0) == 0; ++i) {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string line;
        std::getline(stat, line);
        if (line.empty() || line[line.rfind(')') + 2] == 'Z') break;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
    }
    return;
  }
  // No video at all when nothing was encoded yet (a signal at once, or a machine too busy
  // to have started ffmpeg); otherwise the frames encoded, playing to the last.
  EXPECT_TRUE(left.empty() || left == std::vector<std::string>{"run.mp4"}) << left.front();
  if (fs::exists(dir / "run.mp4")) {
    const RunResult decoded =
        RunBinary(ffmpeg, {"-v", "error", "-i", (dir / "run.mp4").string(), "-f", "null", "-"});
    EXPECT_EQ(decoded.Code, 0);
    EXPECT_EQ(decoded.Err, "");
  }
}

TEST(Faults, EverySignalAtAnyMomentLeavesEveryOutputWhole) {
  const std::string ffmpeg = VideoSink::FindFfmpeg();
  if (ffmpeg.empty()) GTEST_SKIP() << "no ffmpeg";
  const std::string ffmpegDir = fs::path(ffmpeg).parent_path().string() + ":/usr/bin:/bin";
  const struct {
    SignalRun::Kind What;
    SignalRun::Moment At;
  } moments[] = {
      {SignalRun::Frames, SignalRun::AtStart},    {SignalRun::Video, SignalRun::FirstOutput},
      {SignalRun::Frames, SignalRun::MidRun},     {SignalRun::Video, SignalRun::MidRun},
      {SignalRun::Stalled, SignalRun::LogOpened}, {SignalRun::FifoLog, SignalRun::FirstOutput},
  };
  std::vector<SignalRun> runs;
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    for (const auto& m : moments) {
      SignalRun run{signal, m.What, m.At};
      run.Name = std::string(strsignal(signal)) + ", " + KindName(m.What) + " " + MomentName(m.At);
      run.Dir = std::make_unique<TempDir>("fault_signals");
      runs.push_back(std::move(run));
    }
  }
  for (SignalRun& run : runs) StartSignalRun(run, ffmpegDir);
  // Whether the run has reached its moment.
  const auto reached = [](const SignalRun& run) {
    const fs::path log = run.Dir->Path() / "run.log";
    switch (run.At) {
      case SignalRun::AtStart:
        return true;
      case SignalRun::FirstOutput:
        for (const std::string& n : Files(run.Dir->Path())) {
          // What the test itself put there is no output of the program's.
          if (n != "stderr" && n != "ffmpeg" && n != "child" && n != "run.log") return true;
        }
        return false;
      case SignalRun::LogOpened:
        return !Slurp(log).empty();
      case SignalRun::MidRun:
        return Lines(Slurp(log)) >= 1 + SignalRun::kMidRunLines;
    }
    return false;
  };
  // Far beyond what the slowest machine needs to reach any moment.
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  std::size_t ended = 0;
  while (ended < runs.size()) {
    const auto now = std::chrono::steady_clock::now();
    for (SignalRun& run : runs) {
      const bool sent = run.Sent != std::chrono::steady_clock::time_point{};
      if (!sent && (reached(run) || now > giveUp)) {
        if (!reached(run)) ADD_FAILURE() << run.Name << ": never reached its moment";
        kill(run.Pid, run.Signal);
        run.Sent = std::chrono::steady_clock::now();
        continue;
      }
      // A run that outlives its signal by far is one the signal could not end: it fails,
      // and the table still ends.
      if (run.Code == -1 && sent && now - run.Sent > std::chrono::seconds(30)) {
        kill(run.Pid, SIGKILL);
      }
      int status = 0;
      if (run.Code == -1 && sent && waitpid(run.Pid, &status, WNOHANG) == run.Pid) {
        run.Ended = std::chrono::steady_clock::now();
        run.Code = WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
        ++ended;
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  for (const SignalRun& run : runs) CheckSignalRun(run, ffmpeg);
}

}  // namespace
