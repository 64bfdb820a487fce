/*
 * Checks the path from a palette picture to a PNG on disk, one stage at a time. The fixture
 * supplies a two-colour picture and a small palette, and its tests read single pixels out of the
 * scaled RGB buffer. The naming test feeds in fixed calendar times, so it doesn't depend on the
 * clock. The saving test does use the real clock and works in a temporary current directory, which
 * it must leave before deleting it.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>

#include "TempFiles.h"
#include "output/Screenshot.h"

namespace {

using Rgb = std::array<int, 3>;

class ScaledRgbTest : public ::testing::Test {
 protected:
  // Colour 1 (red) left or above, colour 2 (blue) right or below the picture's middle.
  Surface Halves(bool across) {
    Surface screen;
    for (int y = 0; y < kScreenHeight; ++y) {
      for (int x = 0; x < kScreenWidth; ++x) {
        bool first = across ? x < kScreenWidth / 2 : y < kScreenHeight / 2;
        screen.Pixels[y * kScreenWidth + x] = first ? 1 : 2;
      }
    }
    return screen;
  }
  // The copy starts at byte 3, so the nine values fill entries 1 to 3 and leave entry 0 alone.
  void SetUp() override {
    const std::uint8_t colours[] = {63, 0, 0, 1, 32, 62, 0xFF, 0xFF, 0xFF};
    std::memcpy(&dac.Rgb[3], colours, sizeof colours);
  }
  Dac dac;
  const Rgb red{255, 0, 0};
  // Each 6-bit component v widens to (v << 2) | (v >> 4): 1 gives 4, 32 gives 128 + 2 = 130, and
  // 62 gives 248 + 3 = 251.
  const Rgb blue{4, 130, 251};
};

// Relies on rows being packed with three bytes a pixel and no padding; x and y must lie inside
// size.
Rgb PixelOf(const std::vector<std::uint8_t>& rgb, PixelSize size, int x, int y) {
  const std::uint8_t* p = &rgb[(static_cast<std::size_t>(y) * size.W + x) * 3];
  return {p[0], p[1], p[2]};
}

TEST_F(ScaledRgbTest, EdgesStaySharpAtAnySize) {
  struct Case {
    PixelSize Size;
    bool Across;
    // For width 333 the middle falls at 166.5, so pixel 166 may be a blend and 167 is the first
    // that must be pure blue.
    int Edge;  // the first output pixel wholly of the second half
  };
  // Whole multiples are exact; in between, at most one pixel of the edge is a blend.
  const Case cases[] = {{{960, 720}, true, 480},  {{960, 720}, false, 360},
                        {{1000, 750}, true, 500}, {{1000, 750}, false, 375},
                        {{333, 250}, true, 167},  {{200, 150}, false, 75}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Size.W << "x" << c.Size.H << (c.Across ? " across" : ""));
    auto rgb = ScaledRgb(Halves(c.Across), dac, c.Size, Prescale(c.Size.W, c.Size.H, 0, 0));
    ASSERT_EQ(rgb.size(), static_cast<std::size_t>(c.Size.W) * c.Size.H * 3);
    int length = c.Across ? c.Size.W : c.Size.H;
    auto at = [&](int i) {
      return c.Across ? PixelOf(rgb, c.Size, i, c.Size.H / 2) : PixelOf(rgb, c.Size, 7, i);
    };
    // Stops before pixel Edge - 1, the one that may be a blend, so that pixel goes unchecked.
    for (int i = 0; i < c.Edge - 1; ++i) ASSERT_EQ(at(i), red) << i;
    for (int i = c.Edge; i < length; ++i) ASSERT_EQ(at(i), blue) << i;
  }
}

TEST_F(ScaledRgbTest, ColoursAreTheDacWidenedToEightBits) {
  Surface screen;
  screen.Pixels.fill(3);  // its components are written as 0xFF: the DAC keeps six bits
  auto rgb = ScaledRgb(screen, dac, {320, 200}, {1, 1});
  EXPECT_EQ(PixelOf(rgb, {320, 200}, 0, 0), (Rgb{255, 255, 255}));
  EXPECT_EQ(PixelOf(rgb, {320, 200}, 319, 199), (Rgb{255, 255, 255}));
}

TEST(ScreenshotName, IsTheLocalTimeThenACounter) {
  std::tm t{};
  // std::tm counts years from 1900 and months from 0, so 11 below is December. The seconds stay 0
  // from the initialiser and must still appear as two digits.
  t.tm_year = 2026 - 1900;
  t.tm_mon = 11;
  t.tm_mday = 22;
  t.tm_hour = 3;
  t.tm_min = 15;
  EXPECT_EQ(ScreenshotName(t, 0), "frant-20261222-031500.png");
  EXPECT_EQ(ScreenshotName(t, 1), "frant-20261222-031500-1.png");
  t.tm_mon = 0;
  t.tm_mday = 5;
  t.tm_hour = 23;
  t.tm_min = 59;
  t.tm_sec = 7;
  EXPECT_EQ(ScreenshotName(t, 12), "frant-20260105-235907-12.png");
}

TEST(SaveScreenshot, NeverOverwritesAndRefusesAnEmptyWindow) {
  char name[] = "/tmp/frant-save-XXXXXX";
  const std::filesystem::path dir = mkdtemp(name);
  const std::filesystem::path back = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  // Names taken for this second and the next, in case the clock ticks over meanwhile.
  const std::time_t now = std::time(nullptr);
  std::set<std::string> wanted;
  // A neighbour's link to a victim file at the next name: left as it is, the victim too.
  std::ofstream("victim") << "keep";
  std::set<std::string> links;
  for (std::time_t t : {now, now + 1}) {
    std::tm local{};
    localtime_r(&t, &local);
    // Counter 0 is taken by a file and counter 1 by a link, so the first free name for either
    // second has counter 2.
    std::ofstream(ScreenshotName(local, 0)) << "taken";
    std::filesystem::create_symlink("victim", ScreenshotName(local, 1));
    links.insert(ScreenshotName(local, 1));
    wanted.insert(ScreenshotName(local, 2));
  }
  Surface screen;
  Dac dac;
  std::string saved = SaveScreenshot(screen, dac, {64, 40}, {1, 1});
  EXPECT_EQ(wanted.count(saved), 1u) << saved;
  char magic[4] = {};
  std::ifstream(saved, std::ios::binary).read(magic, 4);
  // A PNG file starts with one non-text byte, then these three letters.
  EXPECT_EQ(std::string(magic + 1, 3), "PNG");
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    const std::string name = entry.path().filename();
    if (links.count(name) != 0) {
      EXPECT_TRUE(entry.is_symlink()) << name;
    } else if (name == "victim") {
      EXPECT_EQ(Slurp(entry.path()), "keep");
    } else if (name != saved) {
      // Five bytes is the length of "taken"; a stray temporary file of another size would fail
      // here too.
      EXPECT_EQ(entry.file_size(), 5u) << name << " untouched, and nothing else left";
    }
  }
  EXPECT_THROW(SaveScreenshot(screen, dac, {0, 0}, {1, 1}), std::runtime_error);
  std::filesystem::current_path(back);
  std::filesystem::remove_all(dir);
}

}  // namespace
