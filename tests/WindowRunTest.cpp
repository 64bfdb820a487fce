// The real program's window, end to end, on an X server of the test's own (Xvfb): what a
// user sees there while it plays for a few seconds. No key is pressed that the user did
// not give; the frame log has one line per refresh in order, a refresh the window dropped
// only as a repeat of the line before; the video one frame per line; stderr nothing; the
// window's title names the scene playing. Every wait is for a moment the program reaches
// (a line in the log, a title, its exit), with limits for a machine ten times slower.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "RunBinary.h"
#include "TempFiles.h"

// Last, and its macros that clash with GoogleTest's and our names taken back.
#include <X11/Xlib.h>
#undef Bool
#undef None
#undef Status

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Generous: the server, the program and its first seconds on a machine ten times slower
// with every core busy.
constexpr auto kLimit = std::chrono::seconds(120);
constexpr std::uint64_t kFrameBytes = 320 * 200 * 3;

// Waits until `reached` holds, looking every few milliseconds; false at the limit.
bool WaitFor(const std::function<bool()>& reached, Clock::duration limit = kLimit) {
  const auto until = Clock::now() + limit;
  while (!reached()) {
    if (Clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

// A child process of the test, ended by its id if the test leaves it running.
class Child {
 public:
  Child() = default;
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  ~Child() {
    if (pid_ > 0 && !code_) {
      kill(pid_, SIGKILL);
      Wait(std::chrono::seconds(10));
    }
  }
  // Starts program with args and env (as RunBinary takes them), stdin /dev/null, stdout
  // and stderr into files; `keep` stays open in the child as descriptor 3.
  void Start(const std::string& program, const std::vector<std::string>& args,
             const std::vector<std::string>& env, const fs::path& out, const fs::path& err,
             int keep = -1) {
    pid_ = fork();
    if (pid_ == 0) {
      const int in = open("/dev/null", O_RDONLY);
      const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      dup2(in, 0);
      dup2(o, 1);
      dup2(e, 2);
      if (keep >= 0) dup2(keep, 3);
      run_binary_detail::Exec(program, args, env);
    }
  }
  bool Running() {
    if (code_) return false;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
    }
    return !code_;
  }
  // The exit code once it has ended within the limit.
  std::optional<int> Wait(Clock::duration limit = kLimit) {
    WaitFor([this] { return !Running(); }, limit);
    return code_;
  }
  void Signal(int signal) {
    if (Running()) kill(pid_, signal);
  }

 private:
  pid_t pid_ = -1;
  std::optional<int> code_;
};

// An X server for one test: Xvfb says which display it took once it listens there.
class XServer {
 public:
  XServer() {
    if (access("/usr/bin/Xvfb", X_OK) != 0) return;
    int ready[2];
    if (pipe(ready) != 0) return;
    server_.Start("/usr/bin/Xvfb",
                  {"-displayfd", "3", "-nolisten", "tcp", "-screen", "0", "1280x1024x24"}, {},
                  "/dev/null", "/dev/null", ready[1]);
    close(ready[1]);
    std::string number;
    const auto until = Clock::now() + kLimit;
    while (number.find('\n') == std::string::npos && Clock::now() < until) {
      pollfd p{ready[0], POLLIN, 0};
      if (poll(&p, 1, 100) <= 0) continue;
      char c = 0;
      if (read(ready[0], &c, 1) != 1) break;
      number += c;
    }
    close(ready[0]);
    if (number.find('\n') != std::string::npos) {
      number.resize(number.find('\n'));
      name_ = ":";
      name_ += number;
    }
    // A window may go between the listing and the look at its title (SDL opens and closes
    // some as it starts): Xlib's own handler would end the test for that.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    if (!name_.empty()) display_ = XOpenDisplay(name_.c_str());
  }
  ~XServer() {
    if (display_ != nullptr) XCloseDisplay(display_);
    server_.Signal(SIGTERM);
    server_.Wait(std::chrono::seconds(30));
  }
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;

  bool Ready() const { return display_ != nullptr; }
  const std::string& Name() const { return name_; }

  // The titles of the windows on the screen (no window manager: each is the root's child).
  std::vector<std::string> Titles() {
    std::vector<std::string> titles;
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count) == 0)
      return titles;
    const Atom name = XInternAtom(display_, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(display_, "UTF8_STRING", False);
    for (unsigned i = 0; i < count; ++i) {
      Atom type = 0;
      int format = 0;
      unsigned long items = 0, left = 0;
      unsigned char* data = nullptr;
      if (XGetWindowProperty(display_, children[i], name, 0, 1024, False, utf8, &type, &format,
                             &items, &left, &data) == Success &&
          data != nullptr) {
        titles.emplace_back(reinterpret_cast<const char*>(data), items);
      }
      if (data != nullptr) XFree(data);
    }
    if (children != nullptr) XFree(children);
    return titles;
  }

 private:
  Child server_;
  std::string name_;
  Display* display_ = nullptr;
};

struct LogLine {
  std::uint64_t Index;
  std::string Screen, Palette;
  bool Dropped;
};

struct FrameLog {
  std::string Header;
  std::vector<LogLine> Lines;
};

// The whole lines written so far.
FrameLog ReadLog(const fs::path& path) {
  FrameLog log;
  const std::string text = Slurp(path);
  std::istringstream in(text.substr(0, text.rfind('\n') + 1));
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("#", 0) == 0) {
      log.Header = line;
      continue;
    }
    std::istringstream fields(line);
    LogLine l{};
    std::string ms, dropped;
    fields >> l.Index >> ms >> l.Screen >> l.Palette >> dropped;
    EXPECT_TRUE(dropped.empty() || dropped == "dropped") << line;
    l.Dropped = dropped == "dropped";
    log.Lines.push_back(l);
  }
  return log;
}

// One line per refresh, each index the one before and one, and a dropped refresh only as
// the picture before it once more.
void ExpectOneLinePerRefresh(const FrameLog& log) {
  ASSERT_FALSE(log.Lines.empty());
  EXPECT_FALSE(log.Lines[0].Dropped);
  for (std::size_t i = 1; i < log.Lines.size(); ++i) {
    const LogLine& a = log.Lines[i - 1];
    const LogLine& b = log.Lines[i];
    ASSERT_EQ(b.Index, a.Index + 1) << "line " << i + 1;
    if (b.Dropped) {
      ASSERT_EQ(b.Screen, a.Screen) << "refresh " << b.Index;
      ASSERT_EQ(b.Palette, a.Palette) << "refresh " << b.Index;
    }
  }
}

// The bytes each ffmpeg the program started was sent, as a stand-in for it notes them.
std::vector<std::uint64_t> FfmpegBytes(const fs::path& calls) {
  std::vector<std::uint64_t> bytes;
  std::istringstream in(Slurp(calls));
  for (std::string line; std::getline(in, line);) bytes.push_back(std::stoull(line));
  return bytes;
}

class WindowRun : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!server.Ready())
      GTEST_SKIP() << "no Xvfb to open a window on (scripts/deps.sh installs it)";
    fs::create_directory(dir.Path() / "bin");
    fs::create_directory(dir.Path() / "runtime");
    const fs::path ffmpeg = dir.Path() / "bin" / "ffmpeg";
    // It notes what it was sent and makes the file it is told to write.
    std::ofstream(ffmpeg) << "#!/bin/sh\nwc -c >> '" << (dir.Path() / "ffmpeg-bytes").string()
                          << "'\nfor a in \"$@\"; do out=$a; done\n: > \"${out#file:}\"\n";
    fs::permissions(ffmpeg, fs::perms::owner_all);
  }

  // The program in a window on the test's server, recording a video and a frame log.
  void Start(std::vector<std::string> args) {
    args.insert(args.end(),
                {"--frame-log", Log().string(), "--record", (dir.Path() / "v.mp4").string()});
    const char* path = std::getenv("PATH");
    program.Start(
        FRANT_BINARY, args,
        {"DISPLAY=" + server.Name(), "WAYLAND_DISPLAY", "SDL_VIDEODRIVER",
         "XDG_RUNTIME_DIR=" + (dir.Path() / "runtime").string(),
         "PATH=" + (dir.Path() / "bin").string() + ":" + (path != nullptr ? path : "/usr/bin:/bin"),
         // The video drivers keep memory for the life of the process; leaks are
         // the in-process tests' to find.
         "ASAN_OPTIONS=detect_leaks=0"},
        dir.Path() / "out", dir.Path() / "err");
  }
  fs::path Log() const { return dir.Path() / "run.log"; }
  std::string Err() const { return Slurp(dir.Path() / "err"); }
  std::vector<std::uint64_t> Bytes() const { return FfmpegBytes(dir.Path() / "ffmpeg-bytes"); }

  XServer server;
  TempDir dir{"window_run"};
  Child program;
};

// Without --keys the window presses nothing: its title waits, as the original's does, for
// the user; a window that pressed Space by itself after 2 s would fade the title out.
TEST_F(WindowRun, WithoutKeysTheTitleWaitsForTheUser) {
  Start({});
  // 2.9 s of the display clock: past the 2 s and into the fade a Space would begin.
  ASSERT_TRUE(WaitFor([&] { return ReadLog(Log()).Lines.size() >= 200 || !program.Running(); }))
      << "no 200 refreshes logged";
  ASSERT_TRUE(program.Running()) << Err();
  EXPECT_EQ(server.Titles(), std::vector<std::string>{"frant"});
  program.Signal(SIGTERM);
  EXPECT_EQ(program.Wait(), 128 + SIGTERM);
  EXPECT_EQ(Err(), "");

  const FrameLog log = ReadLog(Log());
  // The session's header: no key, and the signal's moment as the way out.
  EXPECT_TRUE(std::regex_match(
      log.Header, std::regex("# frant frame log: --seed [0-9]+ --keys [0-9]+(\\.[0-9]+)?:close")))
      << log.Header;
  ExpectOneLinePerRefresh(log);
  ASSERT_GE(log.Lines.size(), 200u);
  for (const LogLine& l : log.Lines) {
    ASSERT_TRUE(l.Screen == log.Lines[0].Screen && l.Palette == log.Lines[0].Palette)
        << "refresh " << l.Index << " no longer shows the title";
  }
  // Its header plays the session again, to the refresh where the signal left it.
  const RunResult check = RunBinary(FRANT_BINARY, {"--check-log", Log().string()});
  EXPECT_EQ(check.Code, 0) << check.Err;
  EXPECT_NE(check.Out.find(" refreshes match"), std::string::npos) << check.Out;
  // The signal stops what the encoder has not taken yet: never more than a frame a line.
  std::uint64_t sent = 0;
  for (std::uint64_t b : Bytes()) sent += b;
  EXPECT_EQ(sent % kFrameBytes, 0u);
  EXPECT_LE(sent / kFrameBytes, log.Lines.size());
}

// A scene shown from --from, ended by the scripted Escape at 1.5 s, which the spiral's
// flush reads at once: the title names it while it plays, and the video, finished at the
// normal end, holds one frame per line.
TEST_F(WindowRun, TheTitleNamesTheSceneAndTheVideoHasAFramePerLine) {
  Start({"--seed", "1", "--from", "spiral", "--keys", "1.5:esc"});
  const std::vector<std::string> named = {"frant \u2014 spiral"};
  EXPECT_TRUE(WaitFor([&] { return server.Titles() == named || !program.Running(); }));
  EXPECT_EQ(server.Titles(), named) << "the title, or the run ended before it named the scene";
  EXPECT_EQ(program.Wait(), 0) << Err();
  // Stderr: at most the encoder's line, when frames were left for it after the window.
  std::istringstream err(Err());
  for (std::string line; std::getline(err, line);) {
    EXPECT_TRUE(std::regex_match(line, std::regex("frant: encoding .*  frame [0-9]+ of [0-9]+")))
        << line;
  }

  const FrameLog log = ReadLog(Log());
  EXPECT_EQ(log.Header, "# frant frame log: --seed 1 --keys 1.5:esc --from spiral");
  ExpectOneLinePerRefresh(log);
  // A second and a half of the spiral: 105 refreshes headless, dropped ones and all; a
  // window whose demo fell behind shows its first ones late and reads the key later.
  EXPECT_GE(log.Lines.size(), 70u);
  EXPECT_LE(log.Lines.size(), 105u + 140);
  const std::vector<std::uint64_t> bytes = Bytes();
  ASSERT_EQ(bytes.size(), 1u) << "one encoder in the window";
  EXPECT_EQ(bytes[0], log.Lines.size() * kFrameBytes);
}

}  // namespace

// The window's display clock is the headless one: a keyed run in the window writes the
// frame log of the same run headless, header and all, line for line; a refresh the window
// dropped (a machine too busy to keep up) only as that line's dropped form.
TEST_F(WindowRun, AKeyedRunWritesTheFrameLogOfTheSameRunHeadless) {
  // The rotozoom ended by a key, then its smear and fades: delays that end between
  // refreshes, each after a frame's computing, which a window on the wall clock counted.
  const std::vector<std::string> run = {"--seed", "1",        "--from", "rotozoom",
                                        "--to",   "rotozoom", "--keys", "0.05:a"};
  Start(run);
  std::vector<std::string> headless = run;
  const fs::path twin = dir.Path() / "headless.log";
  headless.insert(headless.end(), {"--headless", "--frame-log", twin.string()});
  ASSERT_EQ(RunBinary(FRANT_BINARY, headless).Code, 0);
  ASSERT_EQ(program.Wait(), 0) << Err();

  const auto lines = [](const fs::path& path) {
    std::vector<std::string> all;
    std::istringstream in(Slurp(path));
    for (std::string line; std::getline(in, line);) all.push_back(line);
    return all;
  };
  const std::vector<std::string> window = lines(Log());
  const std::vector<std::string> want = lines(twin);
  ASSERT_EQ(window.size(), want.size());
  EXPECT_EQ(window[0], want[0]);  // the header
  for (std::size_t i = 1; i < want.size(); ++i) {
    if (window[i] == want[i]) continue;
    // "INDEX MS SCREEN PALETTE dropped", the hashes those of the line before.
    std::istringstream w(window[i]), before(window[i - 1]), h(want[i]);
    std::string index, ms, screen, palette, dropped, wantIndex, wantMs;
    w >> index >> ms >> screen >> palette >> dropped;
    h >> wantIndex >> wantMs;
    std::string beforeIndex, beforeMs, beforeScreen, beforePalette;
    before >> beforeIndex >> beforeMs >> beforeScreen >> beforePalette;
    ASSERT_TRUE(dropped == "dropped" && index == wantIndex && ms == wantMs &&
                screen == beforeScreen && palette == beforePalette)
        << "line " << i + 1 << ": " << window[i] << "\nheadless: " << want[i];
  }
}
