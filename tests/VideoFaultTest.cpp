// The video as a user records it, through the real binary: what a run that fails, or one
// that a signal ends, leaves under the video's name.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "RunBinary.h"
#include "TempFiles.h"
#include "output/VideoSink.h"

namespace {

namespace fs = std::filesystem;

struct VideoRun {
  std::vector<std::string> Args;
  std::string Path;                    // PATH for the run
  rlim_t Descriptors = RLIM_INFINITY;  // RLIMIT_NOFILE
  rlim_t FileSize = RLIM_INFINITY;     // RLIMIT_FSIZE: a disk that fills up
  std::function<bool()> Moment;        // when it holds, the signal is sent
  int Signal = 0;
};

struct Ended {
  int Code = -1;  // or 1000 + the signal that killed it
  std::string Err;
};

Ended RunFrant(const VideoRun& run, const fs::path& dir) {
  const fs::path err = dir / "stderr";
  const pid_t pid = fork();
  if (pid == 0) {
    std::FILE* e = std::freopen(err.c_str(), "w", stderr);
    (void)e;
    setenv("PATH", run.Path.c_str(), 1);
    // A suite run in a background job has SIGINT ignored, which the program would keep.
    for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) std::signal(s, SIG_DFL);
    if (run.FileSize != RLIM_INFINITY) {
      std::signal(SIGXFSZ, SIG_IGN);
      const rlimit limit{run.FileSize, run.FileSize};
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    if (run.Descriptors != RLIM_INFINITY) {
      const rlimit limit{run.Descriptors, run.Descriptors};
      setrlimit(RLIMIT_NOFILE, &limit);
    }
    std::vector<char*> argv{const_cast<char*>(FRANT_BINARY)};
    for (const std::string& a : run.Args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(FRANT_BINARY, argv.data());
    _exit(127);
  }
  int status = 0;
  bool signalled = run.Signal == 0;
  // Ten minutes: far past anything these runs take, even on a slow machine, so that a run
  // that never ends fails rather than hangs.
  const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(10);
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (!signalled && run.Moment()) {
      kill(pid, run.Signal);
      signalled = true;
    }
    if (std::chrono::steady_clock::now() > limit) kill(pid, SIGKILL);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  Ended ended;
  ended.Code = WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
  ended.Err = Slurp(err);
  fs::remove(err);
  return ended;
}

std::vector<std::string> Names(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

void Script(const fs::path& path, const std::string& body) {
  std::ofstream(path) << "#!/bin/sh\n" << body;
  fs::permissions(path, fs::perms::owner_all);
}

// Only success may replace the video that was there: a run that fails after segments were
// finished leaves it byte for byte, and says why in one line.
TEST(Video, ARunThatFailsLeavesTheVideoThereAsItWas) {
  TempDir temp("video_fails");
  const fs::path dir = temp.Path();
  fs::create_directory(dir / "bin");
  // An encoder that takes every frame and writes a token, and a join that writes another:
  // the frames cost nothing on disk, and what replaced the old video would show.
  Script(dir / "bin" / "ffmpeg",
         "for a in \"$@\"; do out=$a; done; out=${out#file:}\n"
         "case \"$*\" in *'-f concat'*) printf joined > \"$out\" ;;\n"
         "*) cat > /dev/null; printf x > \"$out\" ;; esac\n");
  const std::string path = (dir / "bin").string() + ":/usr/bin:/bin";
  // A log of the first scenes whose refresh 700 differs, three segments into the video.
  const fs::path good = dir / "good.log";
  ASSERT_EQ(RunBinary(FRANT_BINARY, {"--headless", "--quiet", "--seed", "1", "--to", "production",
                                     "--frame-log", good.string()})
                .Code,
            0);
  std::string log = Slurp(good);
  const std::size_t line = log.find("\n700 ");
  ASSERT_NE(line, std::string::npos);
  const std::size_t hash = log.find(' ', log.find(' ', line + 1) + 1) + 1;
  log.replace(hash, 16, "0000000000000000");
  std::ofstream(dir / "bad.log") << log;
  fs::remove(good);

  const fs::path video = dir / "v.mp4";
  // Four lanes whatever the machine's cores.
  const std::vector<std::string> record = {"--quiet", "--jobs", "12", "--record", video.string()};
  struct Case {
    const char* name;
    std::vector<std::string> args;
    rlim_t descriptors = RLIM_INFINITY;
    rlim_t fileSize = RLIM_INFINITY;
    const char* says;
  } cases[] = {
      {"a log that differs",
       {"--check-log", (dir / "bad.log").string()},
       RLIM_INFINITY,
       RLIM_INFINITY,
       "differs"},
      {"a frame log that fills its disk",
       {"--headless", "--seed", "1", "--frame-log", (dir / "run.log").string()},
       RLIM_INFINITY,
       40000,
       "run.log"},
      {"too few descriptors for the lanes",
       {"--headless", "--seed", "1"},
       16,
       RLIM_INFINITY,
       "Too many open files"},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::ofstream(video) << "old";
    VideoRun run;
    run.Args = c.args;
    run.Args.insert(run.Args.end(), record.begin(), record.end());
    run.Path = path;
    run.Descriptors = c.descriptors;
    run.FileSize = c.fileSize;
    const Ended ended = RunFrant(run, dir);
    EXPECT_EQ(ended.Code, 1) << ended.Err;
    EXPECT_EQ(std::count(ended.Err.begin(), ended.Err.end(), '\n'), 1) << ended.Err;
    EXPECT_NE(ended.Err.find(c.says), std::string::npos) << ended.Err;
    EXPECT_TRUE(Slurp(video) == "old") << "the old video was replaced";
    fs::remove(dir / "run.log");
    EXPECT_EQ(Names(dir), (std::vector<std::string>{"bad.log", "bin", "v.mp4"}));
  }
}

// Frames a video holds, by decoding it; -1 if it does not decode cleanly.
int DecodedFrames(const std::string& ffmpeg, const fs::path& video) {
  const RunResult r =
      RunBinary(ffmpeg, {"-v", "error", "-i", video.string(), "-f", "framecrc", "-"});
  if (r.Code != 0 || !r.Err.empty()) return -1;
  int frames = 0;
  std::size_t at = 0;
  while (at < r.Out.size()) {
    const std::size_t end = r.Out.find('\n', at);
    if (r.Out[at] != '#') ++frames;
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return frames;
}

// A signal keeps the segments finished as a playable video, however slowly they are
// joined (here a second more than a join of a few takes).
TEST(Video, ASignalKeepsTheSegmentsFinishedHoweverSlowTheirJoin) {
  const std::string ffmpeg = VideoSink::FindFfmpeg();
  if (ffmpeg.empty()) GTEST_SKIP() << "no ffmpeg";
  TempDir temp("video_signal");
  const fs::path dir = temp.Path();
  fs::create_directory(dir / "bin");
  // The real ffmpeg, which marks each segment it finished with a file beside it.
  Script(dir / "bin" / "ffmpeg", "case \"$*\" in *'-f concat'*) sleep 1; exec '" + ffmpeg +
                                     "' \"$@\" ;; esac\n'" + ffmpeg +
                                     "' \"$@\" || exit\nfor a in \"$@\"; do out=$a; done\n"
                                     ": > \"${out#file:}.done\"\n");
  const fs::path video = dir / "b.mp4";
  VideoRun run;
  run.Args = {"--headless", "--quiet", "--seed", "1",        "--jobs",
              "12",         "--scale", "1",      "--record", video.string()};
  run.Path = (dir / "bin").string() + ":/usr/bin:/bin";
  run.Signal = SIGINT;
  run.Moment = [&] {
    std::error_code ignored;
    for (fs::recursive_directory_iterator it(dir, ignored), end; it != end; it.increment(ignored)) {
      if (it->path().extension() == ".done") return true;
    }
    return false;
  };
  const Ended ended = RunFrant(run, dir);
  EXPECT_EQ(ended.Code, 130) << ended.Err;
  EXPECT_EQ(ended.Err, "") << "a signal is no failure to report";
  EXPECT_EQ(Names(dir), (std::vector<std::string>{"b.mp4", "bin"}));
  EXPECT_GE(DecodedFrames(ffmpeg, video), 210);
}

}  // namespace
