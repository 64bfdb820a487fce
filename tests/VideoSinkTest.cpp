#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "TempFiles.h"
#include "TestSupport.h"
#include "output/PngSink.h"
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

std::vector<std::string> Lines(const fs::path& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

bool Contains(const std::vector<std::string>& args, const std::string& arg) {
  return std::find(args.begin(), args.end(), arg) != args.end();
}

// The value after option, or "" if the option is missing.
std::string After(const std::vector<std::string>& args, const std::string& option) {
  auto it = std::find(args.begin(), args.end(), option);
  return it == args.end() || it + 1 == args.end() ? "" : *(it + 1);
}

// Puts a stand-in ffmpeg first on PATH: it writes its arguments one per line to args and
// everything it reads to input.
class VideoSinkTest : public testing::Test {
 protected:
  void SetUp() override {
    bin_ = dir_ / "bin";
    fs::create_directory(bin_);
    const char* path = std::getenv("PATH");
    oldPath_ = path != nullptr ? path : "/bin:/usr/bin";
    setenv("PATH", (bin_.string() + ":" + oldPath_).c_str(), 1);
    StandIn("cat > '" + (dir_ / "input").string() + "'");
  }
  void TearDown() override { setenv("PATH", oldPath_.c_str(), 1); }

  // A stand-in that records its arguments, then runs body.
  void StandIn(const std::string& body) {
    const fs::path script = bin_ / "ffmpeg";
    std::ofstream(script) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '"
                          << (dir_ / "args").string() << "'\n"
                          << body << "\n";
    fs::permissions(script, fs::perms::owner_all);
  }
  std::string Input() { return Slurp(dir_ / "input"); }
  std::vector<std::string> Args() { return Lines(dir_ / "args"); }

  TempDir temp_{"frant_video"};
  const fs::path dir_ = temp_.Path();
  fs::path bin_;
  std::string oldPath_;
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
  const Surface screen = AllIndices();
  const Dac dac = Distinct();
  {
    VideoSink sink((dir_ / "v.mp4").string(), 960, 720);
    sink.Refresh(0, 0, screen, dac);
    sink.Close();
  }
  const std::string bytes = Input();
  ASSERT_EQ(bytes.size(), kFrame);
  for (int p = 0; p < kSurfaceBytes; ++p) {
    for (int c = 0; c < 3; ++c) {
      const auto want = ExpandDacComponent(dac.Rgb[3 * screen.Pixels[p] + c]);
      ASSERT_EQ(static_cast<std::uint8_t>(bytes[3 * p + c]), want) << "pixel " << p << " c " << c;
    }
  }
}

TEST_F(VideoSinkTest, SkippedRefreshesRepeatTheFrameBefore) {
  const Dac dac = Distinct();
  VideoSink sink((dir_ / "v.mp4").string(), 960, 720);
  // The window dropped 3 and 4, and 7..9.
  const std::uint64_t shown[] = {2, 3, 6, 10};
  for (std::uint64_t n : shown) sink.Refresh(n, 0, Filled(static_cast<std::uint8_t>(n)), dac);
  sink.Close();
  const std::string bytes = Input();
  ASSERT_EQ(bytes.size(), 9 * kFrame);
  const int expected[] = {2, 3, 3, 3, 6, 6, 6, 6, 10};
  for (int f = 0; f < 9; ++f) {
    std::string want;
    for (int p = 0; p < kSurfaceBytes; ++p) {
      for (int c = 0; c < 3; ++c)
        want += static_cast<char>(ExpandDacComponent(dac.Rgb[3 * expected[f] + c]));
    }
    EXPECT_TRUE(bytes.compare(f * kFrame, kFrame, want) == 0) << "frame " << f;
  }
}

TEST_F(VideoSinkTest, ArgumentsArriveWholeWithTheCodecOfTheExtension) {
  const struct {
    const char* name;
    const char* codec;  // "" for none
    const char* pixels;
  } cases[] = {
      {"my demo.mp4", "libx264", "yuv420p"},
      {"my demo.MKV", "libx264", "yuv444p"},
      {"my demo.webm", "libvpx-vp9", "yuv420p"},
      {"-my: demo.gif", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path dir = dir_ / "x y";
    fs::create_directories(dir);
    const std::string path = (dir / c.name).string();
    const PixelSize size = WindowSizeFor(2, false);
    VideoSink(path, size.W, size.H).Close();
    const std::vector<std::string> args = Args();
    ASSERT_FALSE(args.empty());
    EXPECT_EQ(args.back(), "file:" + path);
    EXPECT_EQ(After(args, "-f"), "rawvideo");
    EXPECT_EQ(After(args, "-pixel_format"), "rgb24");
    EXPECT_EQ(After(args, "-video_size"), "320x200");
    EXPECT_EQ(After(args, "-framerate"), "70");
    EXPECT_EQ(After(args, "-i"), "-");
    EXPECT_TRUE(Contains(args, "-y"));
    const std::string filter = After(args, "-vf");
    EXPECT_NE(filter.find("scale=640:400:flags=neighbor"), std::string::npos) << filter;
    EXPECT_EQ(After(args, "-c:v"), c.codec);
    EXPECT_EQ(After(args, "-pix_fmt"), c.pixels);
    const bool gif = std::string(c.codec).empty();
    EXPECT_EQ(filter.find("palettegen") != std::string::npos, gif) << filter;
    EXPECT_EQ(filter.find("paletteuse") != std::string::npos, gif) << filter;
  }
}

TEST_F(VideoSinkTest, AnFfmpegThatQuitsIsOneErrorNotASignal) {
  // A frame is larger than a pipe holds, so the write must meet the closed end.
  StandIn("exit 0");
  const std::string path = (dir_ / "quits.mp4").string();
  int errors = 0;
  {
    VideoSink sink(path, 960, 720);
    auto count = [&](auto f) {
      try {
        f();
      } catch (const std::runtime_error& e) {
        ++errors;
        const std::string message = e.what();
        EXPECT_NE(message.find("ffmpeg stopped while recording " + path), std::string::npos)
            << message;
      }
    };
    for (std::uint64_t n = 0; n < 3; ++n) {
      count([&] { sink.Refresh(n, 0, AllIndices(), Distinct()); });
    }
    count([&] { sink.Close(); });
  }
  EXPECT_EQ(errors, 1);
  // The sink leaves SIGPIPE ignored: a dead reader is reported through the write.
  struct sigaction current {};
  sigaction(SIGPIPE, nullptr, &current);
  EXPECT_EQ(current.sa_handler, SIG_IGN);
}

TEST_F(VideoSinkTest, AFailingFfmpegFailsTheClose) {
  StandIn("cat > /dev/null; exit 3");
  VideoSink sink((dir_ / "v.webm").string(), 960, 720);
  sink.Refresh(0, 0, AllIndices(), Distinct());
  ExpectError([&] { sink.Close(); }, {"ffmpeg", "v.webm", "status 3"});
  // Said once.
  EXPECT_NO_THROW(sink.Close());
}

TEST_F(VideoSinkTest, FfmpegThatCannotBeStartedIsAnErrorAtOnce) {
  const std::string missing = (dir_ / "nowhere" / "ffmpeg").string();
  ExpectError([&] { VideoSink((dir_ / "v.mp4").string(), 960, 720, missing); },
              {"cannot start", missing, "No such file"});
  ExpectError([&] { VideoSink((dir_ / "v.png").string(), 960, 720); }, {"v.png"});
}

TEST_F(VideoSinkTest, TheDestructorWaitsForTheWholeFile) {
  {
    VideoSink sink((dir_ / "v.mkv").string(), 960, 720);
    for (std::uint64_t n = 0; n < 3; ++n) sink.Refresh(n, 0, AllIndices(), Distinct());
  }
  EXPECT_EQ(Input().size(), 3 * kFrame);
}

TEST_F(VideoSinkTest, NoFramesAfterClose) {
  VideoSink sink((dir_ / "v.mp4").string(), 960, 720);
  sink.Close();
  ExpectError([&] { sink.Refresh(0, 0, Surface{}, Dac{}); }, {"v.mp4", "closed"});
  EXPECT_EQ(Input().size(), 0u);
}

}  // namespace
