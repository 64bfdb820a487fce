/*
 * Saves the picture on screen as a PNG file, scaled to the size asked for. SaveScreenshot has
 * ScaledRgb compute the pixels, creates a file under a name from ScreenshotName, and writes it
 * through libpng. ScaledRgb works out the sampling positions once per axis with AxisTaps and then
 * blends four source pixels for each output pixel. Failures are thrown as std::runtime_error.
 */
#include "platform/Screenshot.h"

#include <png.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "platform/PngSink.h"

namespace {

// One output pixel along an axis: the two source pixels it lies between and the weight of
// the second, in 256ths.
struct Tap {
  // A and B are the same where both texels fall in one source pixel or are clamped at an edge; F
  // then has no effect.
  int A = 0;
  int B = 0;
  int F = 0;
};

// Linear filtering of the prescaled picture, sampled at output pixel centres with the edges
// clamped, as a renderer does. Prescaled pixel p shows source pixel p / factor.
std::vector<Tap> AxisTaps(int out, int source, int factor) {
  const std::int64_t prescaled = static_cast<std::int64_t>(source) * factor;
  std::vector<Tap> taps(static_cast<std::size_t>(out));
  for (int x = 0; x < out; ++x) {
    // The centre of output pixel x, less half a texel. With source 320, factor 3 and out 800, x =
    // 2 gives 768 - 128 = 640: texel 2, weight 128, so halfway between source pixels 0 and 1.
    std::int64_t u = (2 * x + 1) * prescaled * 128 / out - 128;  // in 256ths of a texel
    // When enlarging, u can fall to -128 at the first pixels. Plain division would round that to 0
    // and make f negative, so -1 is given outright.
    std::int64_t p = u >= 0 ? u / 256 : -1;
    int f = static_cast<int>(u - p * 256);
    std::int64_t p0 = std::max<std::int64_t>(p, 0);
    std::int64_t p1 = std::min(p + 1, prescaled - 1);
    taps[x] = {static_cast<int>(p0 / factor), static_cast<int>(p1 / factor), f};
  }
  return taps;
}

using Rgb8 = std::array<int, 3>;

std::array<Rgb8, 256> Colours(const Dac& dac) {
  std::array<Rgb8, 256> colours{};
  for (std::size_t i = 0; i < colours.size(); ++i) {
    for (std::size_t c = 0; c < 3; ++c) colours[i][c] = ExpandDacComponent(dac.Rgb[3 * i + c] & 63);
  }
  return colours;
}

}  // namespace

std::vector<std::uint8_t> ScaledRgb(const Surface& screen, const Dac& dac, PixelSize size,
                                    PixelSize prescale) {
  const std::vector<Tap> xs = AxisTaps(size.W, kScreenWidth, prescale.W);
  const std::vector<Tap> ys = AxisTaps(size.H, kScreenHeight, prescale.H);
  const std::array<Rgb8, 256> colours = Colours(dac);
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(size.W) * size.H * 3);
  std::uint8_t* out = rgb.data();
  for (const Tap& y : ys) {
    const std::uint8_t* top = &screen.Pixels[static_cast<std::size_t>(y.A) * kScreenWidth];
    const std::uint8_t* bottom = &screen.Pixels[static_cast<std::size_t>(y.B) * kScreenWidth];
    for (const Tap& x : xs) {
      // The four weights add up to 65536, hence the shift by 16 below.
      const int w00 = (256 - x.F) * (256 - y.F), w01 = x.F * (256 - y.F);
      const int w10 = (256 - x.F) * y.F, w11 = x.F * y.F;
      for (std::size_t c = 0; c < 3; ++c) {
        // Adding 32768 rounds to nearest: an even blend of 0 and 255 is 127.5 and becomes 128.
        int v = w00 * colours[top[x.A]][c] + w01 * colours[top[x.B]][c] +
                w10 * colours[bottom[x.A]][c] + w11 * colours[bottom[x.B]][c];
        *out++ = static_cast<std::uint8_t>((v + 32768) >> 16);
      }
    }
  }
  return rgb;
}

std::string ScreenshotName(const std::tm& local, int attempt) {
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  char name[64];
  if (attempt == 0) {
    std::snprintf(name, sizeof name, "frant-%s.png", stamp);
  } else {
    std::snprintf(name, sizeof name, "frant-%s-%d.png", stamp, attempt);
  }
  return name;
}

std::string SaveScreenshot(const Surface& screen, const Dac& dac, PixelSize size,
                           PixelSize prescale) {
  // Must come before ScaledRgb, which casts the sizes to unsigned to allocate its buffer.
  if (size.W <= 0 || size.H <= 0) throw std::runtime_error("the window shows no picture");
  const std::vector<std::uint8_t> rgb = ScaledRgb(screen, dac, size, prescale);
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // Exclusive creation, so that two pictures in one second never overwrite each other.
  std::string name;
  std::FILE* file = nullptr;
  for (int attempt = 0; file == nullptr; ++attempt) {
    name = ScreenshotName(local, attempt);
    file = std::fopen(name.c_str(), "wbx");
    // Only a name already taken leads to another try, up to the suffix -999; any other error, such
    // as a directory that cannot be written, ends at once.
    if (file == nullptr && (errno != EEXIST || attempt == 999)) {
      throw std::runtime_error("cannot create " + name + ": " + std::strerror(errno));
    }
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(size.W);
  image.height = static_cast<png_uint_32>(size.H);
  image.format = PNG_FORMAT_RGB;
  // A row stride of 0 tells libpng that the rows are packed without padding, as ScaledRgb lays
  // them out.
  bool ok = png_image_write_to_stdio(&image, file, 0, rgb.data(), 0, nullptr) != 0;
  std::string reason = ok ? "" : std::string("libpng: ") + image.message;
  // Closing flushes the last buffered bytes, so a full disk may show only here. An earlier libpng
  // error keeps its own reason.
  if (std::fclose(file) != 0 && ok) {
    reason = std::strerror(errno);
    ok = false;
  }
  if (!ok) {
    std::remove(name.c_str());
    throw std::runtime_error("cannot write " + name + ": " + reason);
  }
  return name;
}
