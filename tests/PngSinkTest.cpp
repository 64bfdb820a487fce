#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "TempFiles.h"
#include "TestSupport.h"
#include "output/PngSink.h"

namespace fs = std::filesystem;

namespace {

std::vector<unsigned char> Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

std::set<std::string> Names(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename());
  return names;
}

class PngSinkTest : public testing::Test {
 protected:
  TempDir temp_{"frant_png"};
  const fs::path dir_ = temp_.Path();
};

TEST(ExpandDacComponent, RepeatsTheTopBitsIntoTheBottom) {
  const int cases[][2] = {{0, 0}, {1, 4}, {15, 60}, {16, 65}, {32, 130}, {62, 251}, {63, 255}};
  for (const auto& c : cases) EXPECT_EQ(ExpandDacComponent(c[0]), c[1]) << c[0];
}

TEST_F(PngSinkTest, IndicesAndPaletteSurviveExactly) {
  const std::string path = dir_ / "frame.png";
  const Surface screen = AllIndices();
  const Dac dac = Distinct();
  WritePalettedPng(path, screen, dac);

  const PalettedPng back = ReadPalettedPng(path);
  EXPECT_EQ(back.Indices.Pixels, screen.Pixels);
  for (int i = 0; i < 768; ++i) {
    ASSERT_EQ(back.Palette[i], ExpandDacComponent(dac.Rgb[i])) << "palette byte " << i;
  }
  EXPECT_EQ(Names(dir_), std::set<std::string>{"frame.png"});
}

TEST_F(PngSinkTest, HeaderSaysEightBitPaletteWithAFullPlte) {
  const std::string path = dir_ / "frame.png";
  WritePalettedPng(path, AllIndices(), Distinct());
  const auto b = Bytes(path);
  ASSERT_GT(b.size(), 45u);
  auto be32 = [&](std::size_t at) {
    return (b[at] << 24) | (b[at + 1] << 16) | (b[at + 2] << 8) | b[at + 3];
  };
  EXPECT_EQ(std::string(b.begin() + 12, b.begin() + 16), "IHDR");
  EXPECT_EQ(be32(16), 320);
  EXPECT_EQ(be32(20), 200);
  EXPECT_EQ(b[24], 8);  // bit depth
  EXPECT_EQ(b[25], 3);  // colour type: palette
  EXPECT_EQ(std::string(b.begin() + 37, b.begin() + 41), "PLTE");
  EXPECT_EQ(be32(33), 768);
}

// A picture that differs from frame to frame.
Surface Numbered(std::uint64_t n) {
  Surface s = AllIndices();
  for (std::size_t i = 0; i < 8; ++i) s.Pixels[i * 1000] = static_cast<std::uint8_t>(n >> (8 * i));
  s.Pixels[63999] = static_cast<std::uint8_t>(n * 7);
  return s;
}

// Counts every ExpectError-like failure of a sequence of calls: the sink reports a failure
// of its workers at a later call, once.
template <typename F>
int Failures(F f, std::string* message = nullptr) {
  try {
    f();
  } catch (const std::runtime_error& e) {
    if (message != nullptr) *message = e.what();
    return 1;
  }
  return 0;
}

TEST_F(PngSinkTest, CreatesItsDirectoryAndNamesFramesByRefreshIndex) {
  for (const std::string dir : {"frames", "slashed/"}) {
    PngSink sink((dir_ / dir).string());
    // The first refresh a sink sees may be any.
    for (std::uint64_t index : {999998, 999999, 1000000}) {
      sink.Refresh(index, 0, AllIndices(), Distinct());
    }
    sink.Close();
    const std::set<std::string> expected{"999998.png", "999999.png", "1000000.png"};
    EXPECT_EQ(Names(dir_ / dir), expected) << dir;
  }
  // A directory that is already there is used as it is.
  PngSink again((dir_ / "frames").string());
  again.Refresh(1, 0, Surface{}, Dac{});
  again.Close();
  EXPECT_EQ(ReadPalettedPng((dir_ / "frames" / "000001.png").string()).Indices.Pixels,
            Surface{}.Pixels);
}

TEST_F(PngSinkTest, AnyNumberOfWorkersWritesTheSameFilesAsOneFrameAtATime) {
  const Dac dac = Distinct();
  constexpr std::uint64_t kFrames = 60;
  for (int jobs : {1, 3, 16}) {
    SCOPED_TRACE(jobs);
    const fs::path dir = dir_ / ("jobs" + std::to_string(jobs));
    {
      PngSink sink(dir.string(), jobs);
      for (std::uint64_t n = 0; n < kFrames; ++n) sink.Refresh(n, 0, Numbered(n), dac);
      // Destroyed without Close: the frames queued still reach the disk.
    }
    ASSERT_EQ(Names(dir).size(), kFrames);
    for (std::uint64_t n = 0; n < kFrames; ++n) {
      char name[16];
      std::snprintf(name, sizeof name, "%06llu.png", static_cast<unsigned long long>(n));
      const std::vector<std::uint8_t> alone = EncodePalettedPng(Numbered(n), dac);
      const auto onDisk = Bytes((dir / name).string());
      ASSERT_TRUE(std::equal(alone.begin(), alone.end(), onDisk.begin(), onDisk.end())) << name;
    }
  }
}

TEST_F(PngSinkTest, DroppedRefreshesAreTheFrameBeforeThem) {
  PngSink sink(dir_.string(), 4);
  // The window dropped 4 and 5, and 7..8.
  for (std::uint64_t n : {2, 3, 6, 9}) sink.Refresh(n, 0, Numbered(n), Distinct());
  sink.Close();
  const std::uint64_t expected[][2] = {{2, 2}, {3, 3}, {4, 3}, {5, 3},
                                       {6, 6}, {7, 6}, {8, 6}, {9, 9}};
  EXPECT_EQ(Names(dir_).size(), std::size(expected));
  for (const auto& e : expected) {
    EXPECT_EQ(ReadPalettedPng(sink.FramePath(e[0])).Indices.Pixels, Numbered(e[1]).Pixels)
        << "refresh " << e[0];
  }
}

TEST_F(PngSinkTest, DirectoryThatCannotBeMadeIsAClearError) {
  const std::string file = dir_ / "taken";
  std::ofstream(file) << "x";
  ExpectError([&] { PngSink sink(file); }, {file, "Not a directory"});
  const std::string deep = dir_ / "no" / "such";
  ExpectError([&] { PngSink sink(deep); }, {deep, "No such file or directory"});
  // One that nothing can be written in fails before any frame.
  ExpectError([&] { PngSink sink("/proc"); }, {"/proc"});
}

// The process may write files up to `bytes` long for the life of this: a disk that fills
// up, for every frame alike.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    std::signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &old_);
    rlimit small = old_;
    small.rlim_cur = bytes;
    EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  }
  ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &old_); }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit old_{};
};

TEST_F(PngSinkTest, ADiskThatRefusesEveryFrameFailsOnceWithTheFirst) {
  std::string message;
  int failures = 0;
  {
    PngSink sink(dir_.string());
    const FileSizeLimit full(100);
    for (std::uint64_t n = 3; n < 40; ++n) {
      failures += Failures([&] { sink.Refresh(n, 0, AllIndices(), Distinct()); }, &message);
    }
    failures += Failures([&] { sink.Close(); }, &message);
  }
  EXPECT_EQ(failures, 1);
  EXPECT_EQ(message, "cannot write PNG " + (dir_ / "000003.png").string() + ": File too large");
  EXPECT_TRUE(Names(dir_).empty()) << "nothing half written, no private directory";
}

TEST_F(PngSinkTest, AFailedFrameLeavesTheFramesBeforeItAndNothingAfter) {
  // Frame 25 cannot take its name while the workers write the frames around it.
  fs::create_directory(dir_ / "000025.png");
  PngSink sink(dir_.string(), 8);
  std::string message;
  int failures = 0;
  for (std::uint64_t n = 0; n < 200; ++n) {
    failures += Failures([&] { sink.Refresh(n, 0, Numbered(n), Distinct()); }, &message);
  }
  failures += Failures([&] { sink.Close(); }, &message);
  EXPECT_EQ(failures, 1);
  EXPECT_NE(message.find(sink.FramePath(25)), std::string::npos) << message;
  EXPECT_NE(message.find("Is a directory"), std::string::npos) << message;
  std::set<std::string> expected;
  for (std::uint64_t n = 0; n <= 25; ++n) expected.insert(fs::path(sink.FramePath(n)).filename());
  EXPECT_EQ(Names(dir_), expected) << "the frames before it, and the directory in its way";
}

TEST_F(PngSinkTest, FailedWriteLeavesNoFileAndSaysWhy) {
  const std::string path = (dir_ / "000005.png").string();
  {
    const FileSizeLimit full(100);
    ExpectError([&] { WritePalettedPng(path, AllIndices(), Distinct()); },
                {path, "File too large"});
  }
  EXPECT_TRUE(Names(dir_).empty());
}

TEST_F(PngSinkTest, ReaderRefusesWhatIsNotAFrame) {
  const std::string text = dir_ / "text.png";
  std::ofstream(text) << "not a png at all";
  ExpectError([&] { ReadPalettedPng(text); }, {text, "libpng"});
  const std::string missing = dir_ / "missing.png";
  ExpectError([&] { ReadPalettedPng(missing); }, {missing, "No such file or directory"});
}

}  // namespace
