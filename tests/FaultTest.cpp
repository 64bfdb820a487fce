// Faults and bad input meet the program as a user runs it: the real binary, its exit code,
// and what it leaves on disk.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "TempFiles.h"
#include "output/PngSink.h"

namespace {

namespace fs = std::filesystem;

struct Finished {
  int Code = -1;
  std::string Err;
};

// Runs frant with the arguments; sends `signal` after `afterMs` if given.
Finished RunFrant(std::vector<std::string> args, int signal = 0, int afterMs = 0,
                  const char* videoDriver = nullptr, const char* path = nullptr) {
  TempDir scratch("fault_run");
  const fs::path err = scratch.Path() / "stderr";
  pid_t pid = fork();
  if (pid == 0) {
    std::FILE* e = std::freopen(err.c_str(), "w", stderr);
    (void)e;
    if (videoDriver != nullptr) setenv("SDL_VIDEODRIVER", videoDriver, 1);
    if (path != nullptr) setenv("PATH", path, 1);
    std::vector<char*> argv{const_cast<char*>(FRANT_BINARY)};
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(FRANT_BINARY, argv.data());
    _exit(127);
  }
  if (signal != 0) {
    std::this_thread::sleep_for(std::chrono::milliseconds(afterMs));
    kill(pid, signal);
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

TEST(Faults, ASignalMidRecordingLeavesWholeFramesAndExitsWith128PlusIt) {
  for (int signal : {SIGTERM, SIGINT}) {
    TempDir temp("fault_signalled");
    const fs::path dir = temp.Path() / "frames";
    const fs::path log = temp.Path() / "frames.log";
    Finished f = RunFrant({"--headless", "--seed", "1", "--quiet", "--record", dir.string() + "/",
                           "--frame-log", log.string()},
                          signal, 700);
    EXPECT_EQ(f.Code, 128 + signal) << f.Err;
    std::ifstream in(log);
    std::string text((std::istreambuf_iterator<char>(in)), {});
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
  Finished f = RunFrant({"--headless", "--quiet", "--record", (bin / "out.mp4").string()}, 0, 0,
                        nullptr, path.c_str());
  EXPECT_NE(f.Code, 0);
  EXPECT_LT(f.Code, 128) << "killed by a signal";
  EXPECT_EQ(Lines(f.Err), 1) << f.Err;
  EXPECT_NE(f.Err.find("ffmpeg"), std::string::npos) << f.Err;
  // Without any ffmpeg: refused before anything runs.
  Finished none =
      RunFrant({"--headless", "--record", (bin / "x.mp4").string()}, 0, 0, nullptr, "/nonexistent");
  EXPECT_EQ(none.Code, 2);
  EXPECT_NE(none.Err.find("ffmpeg"), std::string::npos);
}

TEST(Faults, NoDisplayPointsAtTheHeadlessWay) {
  Finished f = RunFrant({}, 0, 0, "no-such-video-driver");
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

}  // namespace
