// Draws the program's icon from the demo itself, at build time: a frame of the rotozoom of a
// seeded headless run, a square of it as the display shows it (4:3, so 240 of its 320
// columns by its 200 rows), averaged to each icon size. Writes frant-N.png for the
// desktop's icon theme and a C++ source holding one size for the window; given sizes, only
// those PNGs (the web page's, from the build for Node).
//
//   frant_icon OUTPUT_DIR [SIZE...]

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "IconPng.h"
#include "machine/FrameSink.h"
#include "platform/HeadlessPlatform.h"
#include "scenes/Demo.h"
#include "scenes/Title.h"

namespace {

constexpr std::uint32_t kSeed = 1;
constexpr const char* kScene = "rotozoom";
// A refresh of the scene where its waves are broad enough to read at 16 pixels.
constexpr std::uint64_t kRefreshInScene = 109;
constexpr int kCropLeft = 40;  // the square: columns 40..279, every row
constexpr int kCropWidth = 240;
constexpr int kSizes[] = {16, 32, 48, 64, 128, 256};
constexpr int kWindowSize = 128;

// Keeps the chosen refresh of the first scene shown.
class KeepRefresh : public FrameSink {
 public:
  void Refresh(std::uint64_t index, std::int64_t, const Surface& screen, const Dac& dac) override {
    if (seen_++ != kRefreshInScene) return;
    (void)index;
    screen_ = screen;
    dac_ = dac;
    kept = true;
  }
  bool kept = false;
  Surface screen_;
  Dac dac_;

 private:
  std::uint64_t seen_ = 0;
};

double Linear(std::uint8_t srgb) {
  const double c = srgb / 255.0;
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

std::uint8_t Srgb(double linear) {
  const double c = linear <= 0.0031308 ? linear * 12.92 : 1.055 * std::pow(linear, 1 / 2.4) - 0.055;
  return static_cast<std::uint8_t>(std::lround(std::clamp(c, 0.0, 1.0) * 255));
}

// The square averaged to size x size RGBA, in linear light: each icon pixel is the mean of
// the screen pixels (and parts of them) it covers.
std::vector<std::uint8_t> Shrink(const Surface& screen, const Dac& dac, int size) {
  std::vector<std::uint8_t> rgba;
  const double sx = static_cast<double>(kCropWidth) / size;
  const double sy = static_cast<double>(kScreenHeight) / size;
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      double sum[3] = {0, 0, 0};
      double weight = 0;
      for (int py = static_cast<int>(y * sy); py < std::ceil((y + 1) * sy); ++py) {
        const double wy = std::min<double>(py + 1, (y + 1) * sy) - std::max<double>(py, y * sy);
        for (int px = static_cast<int>(x * sx); px < std::ceil((x + 1) * sx); ++px) {
          const double wx = std::min<double>(px + 1, (x + 1) * sx) - std::max<double>(px, x * sx);
          const std::uint8_t index = screen.Pixels[py * kScreenWidth + kCropLeft + px];
          for (int c = 0; c < 3; ++c) {
            sum[c] += wx * wy * Linear(ExpandDacComponent(dac.Rgb[3 * index + c]));
          }
          weight += wx * wy;
        }
      }
      for (double s : sum) rgba.push_back(Srgb(s / weight));
      rgba.push_back(255);
    }
  }
  return rgba;
}

bool WriteSource(const std::string& path, const std::vector<std::uint8_t>& rgba) {
  std::ofstream out(path);
  out << "// Made by tools/MakeIcon.cpp at build time.\n#include \"app/Icon.h\"\n\n"
      << "const int kIconSize = " << kWindowSize << ";\n"
      << "const std::uint8_t kIconRgba[] = {";
  for (std::size_t i = 0; i < rgba.size(); ++i) {
    out << (i % 16 == 0 ? "\n   " : "") << ' ' << static_cast<int>(rgba[i]) << ',';
  }
  out << "\n};\n";
  return static_cast<bool>(out.flush());
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> sizes(std::begin(kSizes), std::end(kSizes));
  if (argc > 2) sizes.clear();
  for (int i = 2; i < argc; ++i) {
    const int size = std::atoi(argv[i]);
    if (size < 1 || size > 1024) argc = 0;
    sizes.push_back(size);
  }
  if (argc < 2) {
    std::fprintf(stderr, "usage: frant_icon OUTPUT_DIR [SIZE...], each size 1..1024\n");
    return 2;
  }
  const bool forWindow = argc == 2;
  const std::string dir = argv[1];
  HeadlessPlatform platform;
  auto sink = std::make_unique<KeepRefresh>();
  KeepRefresh& kept = *sink;
  platform.AddSink(std::move(sink));
  const DemoConfig config{.Banner = kBannerFrant, .Seed = kSeed, .From = kScene, .To = kScene};
  if (PlayDemo(platform, config) != 0 || !kept.kept) {
    std::fprintf(stderr, "frant_icon: the %s scene did not play\n", kScene);
    return 1;
  }
  for (int size : sizes) {
    const std::vector<std::uint8_t> rgba = Shrink(kept.screen_, kept.dac_, size);
    const std::string png = dir + "/frant-" + std::to_string(size) + ".png";
    if (!WriteIconPng(png, rgba, size) ||
        (forWindow && size == kWindowSize && !WriteSource(dir + "/Icon.cpp", rgba))) {
      std::fprintf(stderr, "frant_icon: cannot write in %s\n", dir.c_str());
      return 1;
    }
  }
  return 0;
}
