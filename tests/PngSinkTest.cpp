#include <gtest/gtest.h>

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

TEST_F(PngSinkTest, CreatesItsDirectoryAndNamesFramesByRefreshIndex) {
  for (const std::string dir : {"frames", "slashed/"}) {
    PngSink sink((dir_ / dir).string());
    for (std::uint64_t index : {0, 7, 123456, 1234567}) {
      sink.Refresh(index, 0, AllIndices(), Distinct());
    }
    sink.Close();
    const std::set<std::string> expected{"000000.png", "000007.png", "123456.png", "1234567.png"};
    EXPECT_EQ(Names(dir_ / dir), expected) << dir;
  }
  // A directory that is already there is used as it is.
  PngSink again((dir_ / "frames").string());
  again.Refresh(1, 0, Surface{}, Dac{});
  EXPECT_EQ(ReadPalettedPng((dir_ / "frames" / "000001.png").string()).Indices.Pixels,
            Surface{}.Pixels);
}

TEST_F(PngSinkTest, DirectoryThatCannotBeMadeIsAClearError) {
  const std::string file = dir_ / "taken";
  std::ofstream(file) << "x";
  ExpectError([&] { PngSink sink(file); }, {file, "Not a directory"});
  const std::string deep = dir_ / "no" / "such";
  ExpectError([&] { PngSink sink(deep); }, {deep, "No such file or directory"});
}

TEST_F(PngSinkTest, UnwritableDirectoryFailsAtTheFirstFrame) {
  PngSink sink("/proc");
  ExpectError([&] { sink.Refresh(3, 0, AllIndices(), Distinct()); }, {"/proc/000003.png"});
}

TEST_F(PngSinkTest, FailedWriteLeavesNoFileAndSaysWhy) {
  // The file being written lands on a full disk.
  fs::create_symlink("/dev/full", dir_ / "000005.png.tmp");
  PngSink sink(dir_.string());
  const std::string path = sink.FramePath(5);
  ExpectError([&] { sink.Refresh(5, 0, AllIndices(), Distinct()); },
              {path, "No space left on device"});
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
