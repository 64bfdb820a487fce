#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "NewNames.h"
#include "TempFiles.h"
#include "TestSupport.h"
#include "output/VideoSink.h"
#include "output/WindowGeometry.h"

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kFrame = 320 * 200 * 3;

Surface Filled(std::uint8_t index) {
  Surface s;
  s.Pixels.fill(index);
  return s;
}

// Refreshes 0 to frames - 1, each a picture of its own.
void Feed(VideoSink& sink, std::uint64_t frames) {
  for (std::uint64_t n = 0; n < frames; ++n) {
    sink.Refresh(n, 0, Filled(static_cast<std::uint8_t>(n)), Distinct());
  }
}

// Until every frame queued is with its ffmpeg.
void WaitUntilSent(VideoSink& sink) {
  while (sink.Queued() > 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// The frame ffmpeg gets for a picture.
std::string Rgb(const Surface& screen, const Dac& dac) {
  std::string rgb;
  for (int p = 0; p < kSurfaceBytes; ++p) {
    for (int c = 0; c < 3; ++c)
      rgb += static_cast<char>(ExpandDacComponent(dac.Rgb[3 * screen.Pixels[p] + c]));
  }
  return rgb;
}

std::vector<std::string> Lines(const fs::path& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::vector<std::string> Names(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

bool Contains(const std::vector<std::string>& args, const std::string& arg) {
  return std::find(args.begin(), args.end(), arg) != args.end();
}

// The value after option, or "" if the option is missing.
std::string After(const std::vector<std::string>& args, const std::string& option) {
  auto it = std::find(args.begin(), args.end(), option);
  return it == args.end() || it + 1 == args.end() ? "" : *(it + 1);
}

std::string Muxer(const std::string& name) {
  const std::string ext = fs::path(name).extension();
  return ext == ".mkv" ? "matroska" : ext.substr(1);
}

std::int64_t ElapsedMs(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                               since)
      .count();
}

// What a test's interrupt throws.
struct Left {};

// Puts a stand-in ffmpeg first on PATH: it writes its arguments one per line to args, and
// by default everything it reads to the file it is told to write ($out).
class VideoSinkTest : public testing::Test {
 protected:
  void SetUp() override {
    bin_ = dir_ / "bin";
    out_ = dir_ / "out";
    fs::create_directory(bin_);
    fs::create_directory(out_);
    const char* path = std::getenv("PATH");
    oldPath_ = path != nullptr ? path : "/bin:/usr/bin";
    setenv("PATH", (bin_.string() + ":" + oldPath_).c_str(), 1);
    StandIn("cat > \"$out\"");
    ASSERT_EQ(pipe(interrupt_), 0);
    ASSERT_EQ(pipe(again_), 0);
  }
  void TearDown() override {
    setenv("PATH", oldPath_.c_str(), 1);
    for (int fd : {interrupt_[0], interrupt_[1], again_[0], again_[1]}) close(fd);
  }

  void StandIn(const std::string& body) {
    const fs::path script = bin_ / "ffmpeg";
    std::ofstream(script) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '"
                          << (dir_ / "args").string() << "'\npwd -P > '" << (dir_ / "cwd").string()
                          << "'\nfor a in \"$@\"; do out=$a; done\nout=${out#file:}\n"
                          << body << "\n";
    fs::permissions(script, fs::perms::owner_all);
  }
  std::vector<std::string> Args() { return Lines(dir_ / "args"); }

  VideoSettings Settings(const std::string& name) {
    VideoSettings s;
    s.Path = (out_ / name).string();
    s.Lanes = 1;  // one ffmpeg unless a test asks for segments
    s.Stop = Interrupt{interrupt_[0], [] { throw Left{}; }, again_[0]};
    return s;
  }
  void RaiseInterrupt() { ASSERT_EQ(write(interrupt_[1], "x", 1), 1); }
  void RaiseInterruptAgain() { ASSERT_EQ(write(again_[1], "x", 1), 1); }

  TempDir temp_{"frant_video"};
  const fs::path dir_ = temp_.Path();
  fs::path bin_, out_;
  std::string oldPath_;
  int interrupt_[2] = {-1, -1};
  int again_[2] = {-1, -1};
};

TEST(VideoSinkPath, VideoExtensionsInAnyCase) {
  const struct {
    const char* path;
    bool video;
  } cases[] = {
      {"demo.mp4", true},
      {"out/DEMO.MP4", true},
      {"a.webm", true},
      {"a.Mkv", true},
      {"/tmp/x/my demo.gif", true},
      {"frames/", false},
      {"demo.mp4.png", false},
      {"mp4", false},
      {"demo.avi", false},
      {"dir.mp4/", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(VideoSink::IsVideoPath(c.path), c.video) << c.path;
}

TEST(FfmpegArguments, EachContainerLiveAndHeadless) {
  const struct {
    const char* name;
    bool live;
    const char* codec;  // "" for none
    const char* pixels;
    const char* muxer;
    const char* speed;  // the option that sets the encoder's speed, and its value
    const char* value;
    const char* deadline;
  } cases[] = {
      {"a.mp4", false, "libx264", "yuv420p", "mp4", "-preset", "veryfast", ""},
      {"a.mp4", true, "libx264", "yuv420p", "mp4", "-preset", "ultrafast", ""},
      {"a.MKV", false, "libx264", "yuv444p", "matroska", "-preset", "veryfast", ""},
      {"a.mkv", true, "libx264", "yuv444p", "matroska", "-preset", "ultrafast", ""},
      {"a.webm", false, "libvpx-vp9", "yuv420p", "webm", "-cpu-used", "4", ""},
      {"a.webm", true, "libvpx-vp9", "yuv420p", "webm", "-cpu-used", "8", "realtime"},
      {"a.gif", false, "", "", "gif", "", "", ""},
      {"a.gif", true, "", "", "gif", "", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + (c.live ? " live" : " headless"));
    VideoSettings settings;
    settings.Path = std::string("/v/") + c.name;
    settings.Ffmpeg = "/bin/ffmpeg";
    settings.Width = 640;
    settings.Height = 400;
    settings.Live = c.live;
    const std::vector<std::string> args = FfmpegArguments(settings, "/v/-odd: name.tmp");
    ASSERT_GT(args.size(), 2u);
    EXPECT_EQ(args.front(), "/bin/ffmpeg");
    EXPECT_EQ(args.back(), "file:/v/-odd: name.tmp");
    EXPECT_EQ(args[args.size() - 2], c.muxer);
    EXPECT_EQ(args[args.size() - 3], "-f");
    EXPECT_EQ(After(args, "-loglevel"), "error");
    EXPECT_TRUE(Contains(args, "-nostdin"));
    EXPECT_TRUE(Contains(args, "-y"));
    EXPECT_EQ(After(args, "-f"), "rawvideo");
    EXPECT_EQ(After(args, "-pixel_format"), "rgb24");
    EXPECT_EQ(After(args, "-video_size"), "320x200");
    EXPECT_EQ(After(args, "-framerate"), "70");
    EXPECT_EQ(After(args, "-i"), "pipe:0");
    EXPECT_FALSE(Contains(args, "-threads"));
    const std::string filter = After(args, "-vf");
    EXPECT_NE(filter.find("scale=640:400:flags=neighbor"), std::string::npos) << filter;
    EXPECT_EQ(After(args, "-c:v"), c.codec);
    EXPECT_EQ(After(args, "-pix_fmt"), c.pixels);
    const bool gif = std::string(c.codec).empty();
    if (gif) {
      // Whole hundredths of a second a frame, and each frame's own palette.
      EXPECT_EQ(filter.rfind("fps=50,", 0), 0u) << filter;
      EXPECT_NE(filter.find("palettegen=stats_mode=single"), std::string::npos) << filter;
      EXPECT_NE(filter.find("paletteuse=new=1:dither=none"), std::string::npos) << filter;
      continue;
    }
    EXPECT_EQ(filter.find("fps="), std::string::npos) << filter;
    EXPECT_EQ(After(args, c.speed), c.value);
    EXPECT_EQ(After(args, "-deadline"), c.deadline);
    EXPECT_FALSE(After(args, "-crf").empty());
    EXPECT_EQ(After(args, "-colorspace"), "smpte170m");
    EXPECT_EQ(After(args, "-color_range"), "tv");
  }
  VideoSettings threads;
  threads.Path = "a.mp4";
  threads.Threads = 3;
  EXPECT_EQ(After(FfmpegArguments(threads, "a.tmp"), "-threads"), "3");
  // Segments are joined as they are, in the container of the video.
  for (const char* name : {"/v/a.mp4", "/v/a.webm", "/v/a.mkv"}) {
    VideoSettings join;
    join.Path = name;
    join.Ffmpeg = "ffmpeg";
    const std::vector<std::string> args = JoinArguments(join, "/v/list", "/v/out.tmp");
    EXPECT_EQ(After(args, "-f"), "concat");
    EXPECT_EQ(After(args, "-safe"), "0");
    EXPECT_EQ(After(args, "-i"), "file:/v/list");
    EXPECT_EQ(After(args, "-c"), "copy");
    EXPECT_EQ(args[args.size() - 2], Muxer(name));
    EXPECT_EQ(args.back(), "file:/v/out.tmp");
  }
}

TEST_F(VideoSinkTest, FindsTheFirstExecutableOnPath) {
  const fs::path later = dir_ / "later";
  fs::create_directory(later);
  const fs::path plain = dir_ / "plain";
  fs::create_directory(plain);
  std::ofstream(plain / "ffmpeg") << "not executable\n";
  fs::create_directory(dir_ / "empty");
  std::ofstream(later / "ffmpeg") << "#!/bin/sh\n";
  fs::permissions(later / "ffmpeg", fs::perms::owner_all);

  setenv("PATH", (plain.string() + ":" + bin_.string() + ":" + later.string()).c_str(), 1);
  EXPECT_EQ(VideoSink::FindFfmpeg(), (bin_ / "ffmpeg").string());
  setenv("PATH", (plain.string() + ":" + (dir_ / "empty").string()).c_str(), 1);
  EXPECT_EQ(VideoSink::FindFfmpeg(), "");
  // A directory of that name is not a program.
  fs::create_directory(dir_ / "empty" / "ffmpeg");
  EXPECT_EQ(VideoSink::FindFfmpeg(), "");
  // A name with a slash is looked at as it is.
  EXPECT_EQ(VideoSink::FindFfmpeg((later / "ffmpeg").string()), (later / "ffmpeg").string());
  EXPECT_EQ(VideoSink::FindFfmpeg((plain / "ffmpeg").string()), "");
}

TEST_F(VideoSinkTest, EachRefreshIsOneRgbFrameThroughTheDac) {
  const VideoSettings settings = Settings("v.mp4");
  VideoSink sink(settings);
  sink.Refresh(0, 0, AllIndices(), Distinct());
  sink.Close();
  EXPECT_TRUE(Slurp(settings.Path) == Rgb(AllIndices(), Distinct()));
}

TEST_F(VideoSinkTest, SkippedRefreshesRepeatTheFrameBefore) {
  const Dac dac = Distinct();
  const VideoSettings settings = Settings("v.mp4");
  VideoSink sink(settings);
  // The window dropped 3 and 4, and 7..9.
  const std::uint64_t shown[] = {2, 3, 6, 10};
  for (std::uint64_t n : shown) sink.Refresh(n, 0, Filled(static_cast<std::uint8_t>(n)), dac);
  sink.Close();
  const std::string bytes = Slurp(settings.Path);
  ASSERT_EQ(bytes.size(), 9 * kFrame);
  const int expected[] = {2, 3, 3, 3, 6, 6, 6, 6, 10};
  for (int f = 0; f < 9; ++f) {
    const std::string want = Rgb(Filled(static_cast<std::uint8_t>(expected[f])), dac);
    EXPECT_TRUE(bytes.compare(f * kFrame, kFrame, want) == 0) << "frame " << f;
  }
}

TEST_F(VideoSinkTest, TheNameHoldsAWholeVideoOnceFfmpegFinishedWell) {
  const mode_t old = umask(027);
  for (const char* name : {"my demo.mp4", "-my: demo.gif"}) {
    SCOPED_TRACE(name);
    const VideoSettings settings = Settings(name);
    VideoSink sink(settings);
    sink.Refresh(0, 0, AllIndices(), Distinct());
    // ffmpeg writes in a folder of the sink's own beside the name, which stays free until
    // the video is whole; no one else may make anything in it.
    const std::vector<std::string> during = Names(out_);
    ASSERT_EQ(during.size(), 1u);
    const fs::path folder = out_ / during[0];
    EXPECT_EQ(during[0].rfind(".frant-tmp-", 0), 0u) << during[0];
    struct stat st {};
    ASSERT_EQ(lstat(folder.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    const std::string inside = fs::canonical(folder).string();
    sink.Close();
    EXPECT_EQ(Slurp(dir_ / "cwd"), inside + "\n");
    EXPECT_EQ(Args().back(), "file:video" + fs::path(name).extension().string());
    EXPECT_EQ(Slurp(settings.Path).size(), kFrame);
    EXPECT_FALSE(fs::exists(folder));
    ASSERT_EQ(stat(settings.Path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    fs::remove(settings.Path);
  }
  umask(old);
  // A link is followed: the video replaces its target, and the link stays.
  const fs::path target = out_ / "target.mkv";
  std::ofstream(target) << "old";
  fs::create_symlink(target, out_ / "link.mkv");
  VideoSink linked(Settings("link.mkv"));
  linked.Refresh(0, 0, AllIndices(), Distinct());
  linked.Close();
  EXPECT_TRUE(fs::is_symlink(out_ / "link.mkv"));
  EXPECT_EQ(Slurp(target).size(), kFrame);
  EXPECT_EQ(Names(out_), (std::vector<std::string>{"link.mkv", "target.mkv"}));
  // A FIFO is written as it is, to whoever reads it.
  const fs::path fifo = out_ / "pipe.webm";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::string read;
  std::thread reader([&] { read = Slurp(fifo); });
  VideoSink piped(Settings("pipe.webm"));
  piped.Refresh(0, 0, AllIndices(), Distinct());
  piped.Close();
  reader.join();
  EXPECT_EQ(Args().back(), "file:" + fifo.string());
  EXPECT_EQ(read.size(), kFrame);
  EXPECT_TRUE(fs::is_fifo(fifo));
}

TEST_F(VideoSinkTest, AFailingFfmpegLeavesNothingAndSaysWhyInOneLine) {
  const struct {
    const char* exit;
    const char* status;  // "" when its status says nothing
  } cases[] = {
      {"exit 3", "status 3"},
      // A trailer lost to a full disk: ffmpeg says so and still exits 0.
      {"exit 0", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.exit);
    StandIn(std::string("cat > \"$out\"; echo 'frame=  1 fps=0.0' >&2; echo \"Error writing "
                        "trailer of $out: No space left on device\" >&2; ") +
            c.exit);
    const VideoSettings settings = Settings("v.webm");
    VideoSink sink(settings);
    sink.Refresh(0, 0, AllIndices(), Distinct());
    std::vector<std::string> parts = {"ffmpeg failed to record " + settings.Path,
                                      "No space left on device"};
    if (*c.status != '\0') parts.push_back(c.status);
    ExpectError([&] { sink.Close(); }, parts);
    // Said once.
    EXPECT_NO_THROW(sink.Close());
    EXPECT_TRUE(Names(out_).empty());
  }
}

TEST_F(VideoSinkTest, AnFfmpegThatQuitsIsOneErrorNotASignal) {
  // A frame is larger than a pipe holds, so the writer must meet the closed end.
  StandIn("exit 0");
  const VideoSettings settings = Settings("quits.mp4");
  int errors = 0;
  {
    VideoSink sink(settings);
    auto count = [&](auto f) {
      try {
        f();
      } catch (const std::runtime_error& e) {
        ++errors;
        const std::string message = e.what();
        EXPECT_NE(message.find("ffmpeg stopped while recording " + settings.Path),
                  std::string::npos)
            << message;
      }
    };
    for (std::uint64_t n = 0; n < 40; ++n) {
      count([&] { sink.Refresh(n, 0, AllIndices(), Distinct()); });
    }
    count([&] { sink.Close(); });
  }
  EXPECT_EQ(errors, 1);
  EXPECT_TRUE(Names(out_).empty());
}

TEST_F(VideoSinkTest, FfmpegThatCannotBeStartedIsAnErrorAtOnce) {
  VideoSettings missing = Settings("v.mp4");
  missing.Ffmpeg = (dir_ / "nowhere" / "ffmpeg").string();
  ExpectError([&] { VideoSink{missing}; }, {"cannot start", missing.Ffmpeg, "No such file"});
  ExpectError([&] { VideoSink{Settings("v.png")}; }, {"v.png"});
  EXPECT_TRUE(Names(out_).empty());
}

TEST_F(VideoSinkTest, NoFramesAfterClose) {
  const VideoSettings settings = Settings("v.mp4");
  VideoSink sink(settings);
  sink.Close();
  ExpectError([&] { sink.Refresh(0, 0, Surface{}, Dac{}); }, {"v.mp4", "closed"});
  // Nothing was recorded, so there is no video.
  EXPECT_TRUE(Names(out_).empty());
}

// A stand-in that never reads, shrugs off SIGTERM and leaves a child of its own (its pid in
// $CHILD), as a stuck encoder would.
constexpr const char* kStalled = "trap '' TERM; sleep 30 & echo $! > \"$CHILD\"; wait; wait";

bool Gone(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return true;
  const std::size_t state = line.rfind(')') + 2;
  return state < line.size() && line[state] == 'Z';
}

TEST_F(VideoSinkTest, TheInterruptEndsAStalledFfmpegWithinASecond) {
  for (const bool destroyed : {false, true}) {
    SCOPED_TRACE(destroyed ? "destructor" : "close");
    StandIn(kStalled);
    setenv("CHILD", (dir_ / "child").c_str(), 1);
    VideoSettings settings = Settings("stalled.mp4");
    settings.QueueLimit = 2;
    std::thread interrupt;
    std::chrono::steady_clock::time_point raised;
    {
      VideoSink sink(settings);
      interrupt = std::thread([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        raised = std::chrono::steady_clock::now();
        RaiseInterrupt();
      });
      // Headless, the demo waits for room until the interrupt comes.
      bool left = false;
      for (std::uint64_t n = 0; n < 1000 && !left; ++n) {
        try {
          sink.Refresh(n, 0, Filled(static_cast<std::uint8_t>(n)), Distinct());
        } catch (const Left&) {
          left = true;
        }
      }
      interrupt.join();
      EXPECT_TRUE(left);
      EXPECT_LT(ElapsedMs(raised), 300);
      if (!destroyed) {
        EXPECT_NO_THROW(sink.Close());
      }
    }
    EXPECT_LT(ElapsedMs(raised), 1000);
    const std::vector<std::string> child = Lines(dir_ / "child");
    ASSERT_EQ(child.size(), 1u);
    // Killed with its group; the kernel may take a moment to make it so.
    const pid_t pid = std::stoi(child[0]);
    for (int i = 0; i < 100 && !Gone(pid); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_TRUE(Gone(pid));
    fs::remove(dir_ / "child");
    EXPECT_TRUE(Names(out_).empty());
    char drain;
    ASSERT_EQ(read(interrupt_[0], &drain, 1), 1);
  }
  unsetenv("CHILD");
}

TEST_F(VideoSinkTest, AfterTheInterruptWhatFfmpegFinishesIsKept) {
  const VideoSettings settings = Settings("kept.mkv");
  VideoSink sink(settings);
  Feed(sink, 5);
  WaitUntilSent(sink);
  RaiseInterrupt();
  // Nothing more is sent.
  try {
    sink.Refresh(5, 0, Surface{}, Distinct());
  } catch (const Left&) {
  }
  EXPECT_NO_THROW(sink.Close());
  const std::string bytes = Slurp(settings.Path);
  ASSERT_EQ(bytes.size(), 5 * kFrame);
  EXPECT_TRUE(bytes.compare(4 * kFrame, kFrame, Rgb(Filled(4), Distinct())) == 0);
}

TEST_F(VideoSinkTest, LiveRecordingNeverWaitsForTheEncoder) {
  // An encoder that takes nothing for half a second.
  StandIn("sleep 0.5; cat > \"$out\"");
  VideoSettings settings = Settings("live.webm");
  settings.Live = true;
  settings.QueueLimit = 4;  // then the frames go to the file beside the video
  std::vector<std::pair<std::uint64_t, std::uint64_t>> told;
  settings.Draining = [&](std::uint64_t sent, std::uint64_t total) {
    told.emplace_back(sent, total);
  };
  constexpr std::uint64_t kFrames = 40;
  VideoSink sink(settings);
  const auto start = std::chrono::steady_clock::now();
  Feed(sink, kFrames);
  EXPECT_LT(ElapsedMs(start), 300);
  EXPECT_GT(sink.MostQueued(), kFrames / 2);
  sink.Close();
  ASSERT_FALSE(told.empty());
  EXPECT_EQ(told.back(), std::make_pair(kFrames, kFrames));
  const std::string bytes = Slurp(settings.Path);
  ASSERT_EQ(bytes.size(), kFrames * kFrame);
  for (std::uint64_t n = 0; n < kFrames; ++n) {
    ASSERT_TRUE(bytes.compare(n * kFrame, kFrame,
                              Rgb(Filled(static_cast<std::uint8_t>(n)), Distinct())) == 0)
        << "frame " << n;
  }
  // The spilled frames' file went with the sink.
  EXPECT_EQ(Names(out_), std::vector<std::string>{"live.webm"});
}

// A stand-in that encodes by copying, and joins the segments a list names by copying
// them one after the other, their names read from the list's folder as ffmpeg reads them;
// it fails on the segment, or the list, named in $FAIL_ON, having written its file.
constexpr const char* kSegmenting =
    "case \"$*\" in\n"
    "*'-f concat'*) for a in \"$@\"; do [ \"$prev\" = -i ] && list=${a#file:}; prev=$a; done\n"
    "  sed -n \"s/^file '\\(.*\\)'$/\\1/p\" \"$list\" | while read -r f; do (cd \"$(dirname "
    "\"$list\")\" && "
    "cat \"$f\"); done > "
    "\"$out\"; case \"$list\" in *\"$FAIL_ON\") echo \"$list: broken\" >&2; exit 1;; esac ;;\n"
    "*) cat > \"$out\"; case \"$out\" in *\"$FAIL_ON\") echo \"$out: broken\" >&2; exit 1;; esac "
    ";;\n"
    "esac";

TEST_F(VideoSinkTest, SegmentsEncodedAtOnceJoinInOrder) {
  StandIn(kSegmenting);
  setenv("FAIL_ON", "nothing", 1);
  VideoSettings settings = Settings("joined.mp4");
  settings.Lanes = 3;
  settings.SegmentFrames = 4;
  // Named from the current folder, as a user names it.
  const fs::path back = fs::current_path();
  fs::current_path(out_);
  settings.Path = "joined.mp4";
  constexpr std::uint64_t kFrames = 30;  // seven whole segments and a shorter one
  VideoSink sink(settings);
  EXPECT_EQ(sink.Lanes(), 3);
  Feed(sink, kFrames);
  sink.Close();
  fs::current_path(back);
  const std::string bytes = Slurp(out_ / settings.Path);
  ASSERT_EQ(bytes.size(), kFrames * kFrame);
  for (std::uint64_t n = 0; n < kFrames; ++n) {
    ASSERT_TRUE(bytes.compare(n * kFrame, kFrame,
                              Rgb(Filled(static_cast<std::uint8_t>(n)), Distinct())) == 0)
        << "frame " << n;
  }
  // The last ffmpeg run joined them; the segments and their folder are gone.
  EXPECT_EQ(After(Args(), "-f"), "concat");
  EXPECT_EQ(Names(out_), std::vector<std::string>{"joined.mp4"});
  unsetenv("FAIL_ON");
}

TEST_F(VideoSinkTest, ASegmentOrTheJoinThatFailsLeavesTheVideoThereAsItWas) {
  StandIn(kSegmenting);
  const struct {
    const char* failing;
    const char* says;
  } cases[] = {
      // Twenty frames of three: a segment among them, and the last, shorter one.
      {"000002.mkv", "ffmpeg failed to record "},
      {"000006.mkv", "ffmpeg failed to record "},
      // Every segment whole, and the join that makes the video fails.
      {"segments.txt", "ffmpeg failed to join the segments of "},
  };
  for (const auto& [failing, says] : cases) {
    SCOPED_TRACE(failing);
    setenv("FAIL_ON", failing, 1);
    VideoSettings settings = Settings("broken.mkv");
    std::ofstream(settings.Path) << "old";
    settings.Lanes = 2;
    settings.SegmentFrames = 3;
    VideoSink sink(settings);
    std::string message;
    int failures = 0;
    for (std::uint64_t n = 0; n < 20; ++n) {
      try {
        sink.Refresh(n, 0, Filled(static_cast<std::uint8_t>(n)), Distinct());
      } catch (const std::runtime_error& e) {
        message = e.what();
        ++failures;
      }
    }
    try {
      sink.Close();
    } catch (const std::runtime_error& e) {
      message = e.what();
      ++failures;
    }
    EXPECT_EQ(failures, 1);
    EXPECT_NE(message.find(says + settings.Path), std::string::npos) << message;
    EXPECT_NE(message.find(std::string(failing) + ": broken"), std::string::npos) << message;
    // What was there stays, and nothing else is left.
    EXPECT_EQ(Names(out_), std::vector<std::string>{"broken.mkv"});
    EXPECT_TRUE(Slurp(settings.Path) == "old") << "the old video was replaced";
  }
  unsetenv("FAIL_ON");
}

TEST_F(VideoSinkTest, AfterTheInterruptTheSegmentsFinishedMakeTheVideo) {
  StandIn(kSegmenting);
  setenv("FAIL_ON", "nothing", 1);
  VideoSettings settings = Settings("kept.webm");
  settings.Lanes = 3;
  settings.SegmentFrames = 4;
  VideoSink sink(settings);
  Feed(sink, 10);
  WaitUntilSent(sink);
  RaiseInterrupt();
  EXPECT_NO_THROW(sink.Close());
  const std::string bytes = Slurp(settings.Path);
  ASSERT_EQ(bytes.size(), 10 * kFrame);
  EXPECT_TRUE(bytes.compare(9 * kFrame, kFrame, Rgb(Filled(9), Distinct())) == 0);
  EXPECT_EQ(Names(out_), std::vector<std::string>{"kept.webm"});
  unsetenv("FAIL_ON");
}

// A sink destroyed unclosed is a run that failed elsewhere (a frame log that differs, a full
// disk): the video already under the name stays as it was, and nothing else is left. After
// the interrupt it is a signal's end instead, which keeps what was finished.
TEST_F(VideoSinkTest, AnUnclosedSinkLeavesTheVideoThereAsItWasUnlessInterrupted) {
  StandIn(kSegmenting);
  setenv("FAIL_ON", "nothing", 1);
  const struct {
    int lanes;
    bool interrupted;
  } cases[] = {{1, false}, {3, false}, {1, true}, {3, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.lanes) + (c.interrupted ? " lanes, interrupted" : " lanes"));
    VideoSettings settings = Settings("old.mp4");
    settings.Lanes = c.lanes;
    settings.SegmentFrames = 4;
    std::ofstream(settings.Path) << "old";
    {
      VideoSink sink(settings);
      Feed(sink, 10);
      WaitUntilSent(sink);
      if (c.interrupted) RaiseInterrupt();
    }
    EXPECT_EQ(Names(out_), std::vector<std::string>{"old.mp4"});
    if (c.interrupted) {
      EXPECT_EQ(Slurp(settings.Path).size(), 10 * kFrame);
      char drain;
      ASSERT_EQ(read(interrupt_[0], &drain, 1), 1);
    } else {
      EXPECT_TRUE(Slurp(settings.Path) == "old") << "the old video was replaced";
    }
    fs::remove(settings.Path);
  }
  unsetenv("FAIL_ON");
}

// The processes that are this one's children, ended ones not yet reaped too.
int Children() {
  int children = 0;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    if (!std::getline(stat, line) || line.rfind(')') == std::string::npos) continue;
    std::istringstream fields(line.substr(line.rfind(')') + 2));
    std::string state;
    pid_t parent = 0;
    if (fields >> state >> parent && parent == getpid()) ++children;
  }
  return children;
}

int OpenDescriptors() {
  const auto all = fs::directory_iterator("/proc/self/fd");
  return static_cast<int>(std::distance(fs::begin(all), fs::end(all)));
}

// A kiosk may record for days: each segment's ffmpeg goes, descriptors and all, soon after
// it ends, not at the end of the recording.
TEST_F(VideoSinkTest, EachSegmentsFfmpegIsReapedSoonAfterItEnds) {
  StandIn(kSegmenting);
  setenv("FAIL_ON", "nothing", 1);
  VideoSettings settings = Settings("long.mkv");
  settings.Lanes = 2;
  settings.SegmentFrames = 1;
  constexpr std::uint64_t kFrames = 60;
  const int children = Children();
  const int descriptors = OpenDescriptors();
  int mostChildren = 0, mostDescriptors = 0;
  {
    VideoSink sink(settings);
    for (std::uint64_t n = 0; n < kFrames; ++n) {
      sink.Refresh(n, 0, Filled(static_cast<std::uint8_t>(n)), Distinct());
      if (n % 10 == 9) {
        mostChildren = std::max(mostChildren, Children() - children);
        mostDescriptors = std::max(mostDescriptors, OpenDescriptors() - descriptors);
      }
    }
    sink.Close();
  }
  // A lane has its segment and at most two ending. Each ending one keeps its messages; the
  // one it starts has them, its frames' pipe and the pipe that reports its start, and the
  // sink has a pipe of its own.
  EXPECT_LE(mostChildren, 2 * 3);
  EXPECT_LE(mostDescriptors, 2 + 2 * (2 + 5));
  EXPECT_EQ(Children(), children);
  EXPECT_EQ(OpenDescriptors(), descriptors);
  EXPECT_EQ(Slurp(settings.Path).size(), kFrames * kFrame);
  unsetenv("FAIL_ON");
}

// A stand-in that encodes by copying and joins slowly ($JOIN_TAKES seconds, having made the
// file $JOINING), as a long recording's join is on a busy machine. Cut short by SIGTERM, it
// ends the video with the first segment and exits 255, as ffmpeg ends its file with what it
// copied.
constexpr const char* kSlowJoin =
    "case \"$*\" in\n"
    "*'-f concat'*) for a in \"$@\"; do [ \"$prev\" = -i ] && list=${a#file:}; prev=$a; done\n"
    "  d=$(dirname \"$list\"); first=$(sed -n \"1s/^file '\\(.*\\)'$/\\1/p\" \"$list\")\n"
    "  trap '(cd \"$d\" && cat \"$first\") > \"$out\"; exit 255' TERM\n"
    "  : > \"$JOINING\"; sleep \"$JOIN_TAKES\" & wait\n"
    "  sed -n \"s/^file '\\(.*\\)'$/\\1/p\" \"$list\" | while read -r f; do (cd \"$d\" && "
    "cat \"$f\"); done > \"$out\" ;;\n"
    "*) cat > \"$out\" ;;\n"
    "esac";

TEST_F(VideoSinkTest, AfterTheInterruptTheJoinMayFinishUnlessTheInterruptComesAgain) {
  StandIn(kSlowJoin);
  const fs::path joining = dir_ / "joining";
  setenv("JOINING", joining.c_str(), 1);
  const struct {
    const char* takes;
    bool again;
    std::uint64_t frames;  // kept
  } cases[] = {
      // Longer than a hurried grace, well within the join's bound on any machine.
      {"1", false, 10},
      // Cut short: the segments copied so far.
      {"30", true, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.again ? "cut" : "finished");
    setenv("JOIN_TAKES", c.takes, 1);
    VideoSettings settings = Settings("kept.mp4");
    settings.Lanes = 3;
    settings.SegmentFrames = 4;
    VideoSink sink(settings);
    Feed(sink, 10);
    WaitUntilSent(sink);
    RaiseInterrupt();
    std::thread again;
    if (c.again) {
      again = std::thread([&] {
        for (int i = 0; i < 60000 && !fs::exists(joining); ++i) {
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        RaiseInterruptAgain();
      });
    }
    const auto start = std::chrono::steady_clock::now();
    EXPECT_NO_THROW(sink.Close());
    if (again.joinable()) again.join();
    if (c.again) {
      EXPECT_LT(ElapsedMs(start), 5000) << "the second interrupt cut it";
    }
    const std::string bytes = Slurp(settings.Path);
    ASSERT_EQ(bytes.size(), c.frames * kFrame);
    EXPECT_TRUE(bytes.compare((c.frames - 1) * kFrame, kFrame,
                              Rgb(Filled(static_cast<std::uint8_t>(c.frames - 1)), Distinct())) ==
                0);
    EXPECT_EQ(Names(out_), std::vector<std::string>{"kept.mp4"});
    fs::remove(settings.Path);
    fs::remove(joining);
    char drain;
    ASSERT_EQ(read(interrupt_[0], &drain, 1), 1);
    if (c.again) {
      ASSERT_EQ(read(again_[0], &drain, 1), 1);
    }
  }
  unsetenv("JOINING");
  unsetenv("JOIN_TAKES");
}

#ifndef __SANITIZE_ADDRESS__
// Threads that cannot start (here, no address space left for their stacks) are one line
// and nothing left behind, not an abort.
TEST_F(VideoSinkTest, AThreadThatCannotStartIsOneErrorAndLeavesNothing) {
#ifdef FRANT_EMULATOR_RUN
  // qemu-user maps a thread's stack inside the guest space it reserved at start, which the
  // limit on the emulator's own address space never reaches.
  GTEST_SKIP() << "an address-space limit does not reach an emulated program's threads";
#endif
  VideoSettings settings = Settings("v.mp4");
  settings.Lanes = 64;
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    long pages = 0;
    std::ifstream("/proc/self/statm") >> pages;
    const rlim_t room = 64u << 20;
    const rlimit limit{static_cast<rlim_t>(pages) * sysconf(_SC_PAGESIZE) + room, RLIM_INFINITY};
    setrlimit(RLIMIT_AS, &limit);
    int code = 3;
    try {
      VideoSink sink(settings);
      code = 2;
    } catch (const std::runtime_error& e) {
      const std::string message = e.what();
      code = message.find("cannot start a thread for video " + settings.Path) == 0 &&
                     message.find('\n') == std::string::npos
                 ? 0
                 : 4;
    }
    _exit(code);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status)) << "killed by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0) << "2: it started; 4: another message";
  EXPECT_TRUE(Names(out_).empty());
}
#endif

// Someone else who can write in the video's directory, doing what another user there could:
// acting on the names in it, never inside a directory of the sink's own. Each new file it
// swaps for a link to the victim, each new directory for a link to the victim's directory:
// at once, or (Between) only once ffmpeg is about to write, the moment the stand-in below
// says so, which is the widest gap there is between making a name and writing through it.
class Neighbour {
 public:
  enum Kind { Swaps, Between };

  Neighbour(Kind kind, fs::path dir, std::string keep, fs::path victim, fs::path victimDir,
            fs::path opening, fs::path swapped)
      : kind_(kind),
        dir_(std::move(dir)),
        keep_(std::move(keep)),
        victim_(std::move(victim)),
        victimDir_(std::move(victimDir)),
        opening_(std::move(opening)),
        swapped_(std::move(swapped)),
        acting_(kind == Swaps),
        watch_(dir_, 2, [this](const std::vector<NewName>& names) { Seen(names); }) {}

  int Acted() const { return acted_; }

 private:
  void Seen(const std::vector<NewName>& names) {
    for (const NewName& name : names) {
      if (name.Name == keep_ || name.Name.rfind("neighbour-", 0) == 0) continue;
      seen_.push_back(name.Name);
    }
    if (!acting_ && fs::exists(opening_)) acting_ = true;
    if (!acting_) return;
    for (const std::string& name : seen_) Swap(name);
    seen_.clear();
    std::ofstream(swapped_) << "";
  }

  void Swap(const std::string& name) {
    struct stat st {};
    if (lstat((dir_ / name).c_str(), &st) != 0 || S_ISLNK(st.st_mode)) return;
    const fs::path away = dir_ / ("neighbour-moved-" + std::to_string(acted_));
    if (rename((dir_ / name).c_str(), away.c_str()) != 0) return;
    const fs::path& to = S_ISDIR(st.st_mode) ? victimDir_ : victim_;
    acted_ += symlink(to.c_str(), (dir_ / name).c_str()) == 0;
  }

  Kind kind_;
  fs::path dir_;
  std::string keep_;
  fs::path victim_, victimDir_, opening_, swapped_;
  std::atomic<int> acted_{0};
  std::vector<std::string> seen_;  // the watch's own: new names not yet swapped
  bool acting_;
  NewNames watch_;  // last: it stops before the rest goes
};

TEST_F(VideoSinkTest, ANeighbourInTheVideosDirectoryCanRedirectNothing) {
  // Each ffmpeg says it is about to write, and waits until the neighbour has acted.
  StandIn(std::string(": > \"$OPENING\"; n=0; while [ ! -e \"$SWAPPED\" ] && [ $n -lt 6000 ]; "
                      "do sleep 0.01; n=$((n+1)); done\n") +
          kSegmenting);
  setenv("FAIL_ON", "nothing", 1);
  const fs::path victim = dir_ / "victim", victimDir = dir_ / "victim.d";
  const fs::path opening = dir_ / "opening", swapped = dir_ / "swapped";
  setenv("OPENING", opening.c_str(), 1);
  setenv("SWAPPED", swapped.c_str(), 1);
  fs::create_directory(victimDir);
  std::ofstream(victim) << "the victim's own";
  const struct {
    const char* name;
    Neighbour::Kind kind;
    int lanes;
    bool live;
  } cases[] = {
      {"one ffmpeg, swapped as it writes", Neighbour::Between, 1, false},
      {"segments, swapped as they are written", Neighbour::Between, 3, false},
      {"live, spilling, swapped as it writes", Neighbour::Between, 1, true},
      {"one ffmpeg, swapped at once", Neighbour::Swaps, 1, false},
      {"segments, swapped at once", Neighbour::Swaps, 3, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    VideoSettings settings = Settings("v.mkv");
    settings.Lanes = c.lanes;
    settings.SegmentFrames = 2;
    settings.Live = c.live;
    if (c.live) settings.QueueLimit = 2;
    constexpr std::uint64_t kFrames = 9;
    std::string failure;
    int acted = 0;
    {
      Neighbour neighbour(c.kind, out_, "v.mkv", victim, victimDir, opening, swapped);
      try {
        VideoSink sink(settings);
        Feed(sink, kFrames);
        sink.Close();
      } catch (const std::runtime_error& e) {
        failure = e.what();
      }
      acted = neighbour.Acted();
    }
    EXPECT_GT(acted, 0) << "the neighbour did nothing";
    EXPECT_TRUE(Slurp(victim) == "the victim's own") << "the victim's file was written";
    EXPECT_TRUE(fs::is_empty(victimDir)) << "something was written in the victim's directory";
    if (c.kind == Neighbour::Between || failure.empty()) {
      // The video is the sink's own file, whole.
      EXPECT_EQ(failure, "");
      EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(settings.Path)));
      EXPECT_EQ(Slurp(settings.Path).size(), kFrames * kFrame);
    } else {
      // Too quick for the sink to make its folder its own: it says so, and writes nothing.
      EXPECT_NE(failure.find("cannot write video " + settings.Path), std::string::npos) << failure;
    }
    fs::remove_all(out_);
    fs::create_directory(out_);
    fs::remove(opening);
    fs::remove(swapped);
  }
  for (const char* name : {"FAIL_ON", "OPENING", "SWAPPED"}) unsetenv(name);
}

}  // namespace
