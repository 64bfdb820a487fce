/*
 * Turns a picture and its palette into a PNG in memory, then publishes it under a name made from
 * the local time. Scaling, unpacking to RGB bytes and encoding all finish before the disk is
 * touched, so a failure in them leaves no file behind. The finished bytes go into a draft in a
 * private directory, and moving that draft out is what claims the final name.
 */
#include "output/Screenshot.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "output/PrivateDir.h"
#include "output/Scaler.h"

std::vector<std::uint8_t> ScaledRgb(const Surface& screen, const Dac& dac, PixelSize size,
                                    PixelSize prescale) {
  const PackedColours colours = PackColours(dac, {.RShift = 16, .GShift = 8, .BShift = 0});
  Scaler scaler = MakeScaler(size, prescale);
  std::vector<std::uint32_t> packed(static_cast<std::size_t>(size.W) * size.H);
  ScalePicture(screen, colours, scaler, packed.data(), size.W);
  std::vector<std::uint8_t> rgb(packed.size() * 3);
  std::uint8_t* out = rgb.data();
  // The shifts mirror the packing asked for above: 0xFF123456 gives the bytes 12 34 56, and the
  // casts drop the alpha.
  for (std::uint32_t p : packed) {
    *out++ = static_cast<std::uint8_t>(p >> 16);
    *out++ = static_cast<std::uint8_t>(p >> 8);
    *out++ = static_cast<std::uint8_t>(p);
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
  // Checked before the sizes are cast to unsigned, where a negative one would turn huge.
  if (size.W <= 0 || size.H <= 0) throw std::runtime_error("the window shows no picture");
  const std::vector<std::uint8_t> rgb = ScaledRgb(screen, dac, size, prescale);
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(size.W);
  image.height = static_cast<png_uint_32>(size.H);
  image.format = PNG_FORMAT_RGB;
  png_alloc_size_t bytes = 0;
  std::vector<std::uint8_t> png;
  // With no buffer libpng only reports the size needed; the second call encodes into it. A row
  // stride of 0 means rows without padding.
  bool ok = png_image_write_to_memory(&image, nullptr, &bytes, 0, rgb.data(), 0, nullptr) != 0;
  if (ok) {
    png.resize(bytes);
    ok = png_image_write_to_memory(&image, png.data(), &bytes, 0, rgb.data(), 0, nullptr) != 0;
  }
  if (!ok)
    throw std::runtime_error(std::string("cannot make a screenshot: libpng: ") + image.message);
  // Written whole in a private directory, then given the first name of the local time that
  // is still free, without replacing anything: two pictures in one second never overwrite
  // each other, nor anything someone else put at the name.
  const PrivateDir beside(".");
  const std::string draft = "screenshot.png";
  const int fd = beside.Create(draft);
  const int written = fd < 0 ? errno : WriteAllAndClose(fd, png.data(), bytes);
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  std::string name = ScreenshotName(local, 0);
  if (written != 0)
    throw std::runtime_error("cannot write " + name + ": " + std::strerror(written));
  for (int attempt = 0;; ++attempt) {
    name = ScreenshotName(local, attempt);
    const int error = beside.MoveOut(draft, name, false);
    if (error == 0) return name;
    // Only a taken name moves on to the next number; 999 is the last tried, so the loop ends.
    if (error != EEXIST || attempt == 999) {
      throw std::runtime_error("cannot create " + name + ": " + std::strerror(error));
    }
  }
}
