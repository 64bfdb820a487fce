/*
 * Checks the scaler pixel by pixel against a floating-point model of linear smoothing, exact
 * copies at whole multiples, and packed colour words known in advance. Seeded noise supplies the
 * picture and its packed colours. MakeScaler takes the output size and enlargement factors, which
 * come from Prescale or from the test itself, and ScalePicture then fills a buffer. The letterbox
 * test uses ScalePicture's own result as its expected picture, so it checks placement and leaves
 * the smoothing to the earlier tests.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "output/Scaler.h"

namespace {

// Byte 0 is the lowest eight bits; the cast drops everything above the wanted byte, so byte 1 of
// 0xFFFF0482 is 0x04. The byte must stay within 0 to 3, as a shift of 32 or more is undefined.
std::uint8_t Channel(std::uint32_t pixel, int byte) {
  return static_cast<std::uint8_t>(pixel >> (8 * byte));
}

// A picture and palette where neighbouring pixels almost never share a colour.
struct Noise {
  Surface Screen;
  Dac Palette;
  PackedColours Colours{};

  explicit Noise(PixelPacking packing = {}) {
    // The fixed seed gives the same picture on every run, so a failure at a given pixel can be
    // repeated.
    std::mt19937 random(7);
    for (auto& p : Screen.Pixels) p = static_cast<std::uint8_t>(random());
    for (auto& c : Palette.Rgb) c = static_cast<std::uint8_t>(random() & 63);
    // Packing has to follow the palette fill; a later change to Palette would not reach Colours.
    Colours = PackColours(Palette, packing);
  }
};

// What a GPU shows: the picture enlarged by whole pixels, then sampled linearly at each
// output pixel's centre with the edges clamped, worked out in floating point.
double Reference(const Noise& noise, PixelSize size, PixelSize prescale, int x, int y, int byte) {
  // Finds the two source pixels around an output centre and returns the weight of the second. With
  // 320 source pixels, factor 1 and 640 out, position 0 gives u = -0.25: both neighbours clamp to
  // pixel 0, so the weight 0.75 has no effect.
  auto axis = [](int out, int source, int factor, int at, int& a, int& b) {
    const int prescaled = source * factor;
    double u = (at + 0.5) * prescaled / out - 0.5;
    double p = std::floor(u);
    // Clamping happens in enlarged pixels, before the division back to source pixels. At factor 3,
    // enlarged pixels 4 and 5 both come from source 1, which keeps blocks flat inside; 5 and 6
    // blend sources 1 and 2.
    a = std::clamp(static_cast<int>(p), 0, prescaled - 1) / factor;
    b = std::clamp(static_cast<int>(p) + 1, 0, prescaled - 1) / factor;
    return u - p;
  };
  int x0, x1, y0, y1;
  double fx = axis(size.W, kScreenWidth, prescale.W, x, x0, x1);
  double fy = axis(size.H, kScreenHeight, prescale.H, y, y0, y1);
  auto at = [&](int px, int py) {
    return Channel(noise.Colours[noise.Screen.Pixels[py * kScreenWidth + px]], byte);
  };
  double top = at(x0, y0) * (1 - fx) + at(x1, y0) * fx;
  double bottom = at(x0, y1) * (1 - fx) + at(x1, y1) * fx;
  return top * (1 - fy) + bottom * fy;
}

TEST(Scaler, MatchesLinearSmoothingOfTheWholePixelEnlargement) {
  const PixelSize sizes[] = {{960, 720},  {1280, 960}, {640, 400}, {320, 200}, {1440, 1080},
                             {1000, 750}, {333, 250},  {200, 150}, {67, 50},   {3, 2}};
  const Noise noise;
  for (PixelSize size : sizes) {
    SCOPED_TRACE(testing::Message() << size.W << "x" << size.H);
    // The scaler and the reference must share these factors, since the width of the blend between
    // pixels depends on them.
    const PixelSize prescale = Prescale(size.W, size.H, 0, 0);
    Scaler scaler = MakeScaler(size, prescale);
    std::vector<std::uint32_t> out(static_cast<std::size_t>(size.W) * size.H);
    ScalePicture(noise.Screen, noise.Colours, scaler, out.data(), size.W);
    for (int y = 0; y < size.H; ++y) {
      for (int x = 0; x < size.W; ++x) {
        for (int byte = 0; byte < 4; ++byte) {
          // Rounding once across and once down may differ from one rounding by a step.
          // Weights in 256ths and a rounding after each axis leave it within two steps.
          ASSERT_NEAR(Channel(out[y * size.W + x], byte),
                      Reference(noise, size, prescale, x, y, byte), 2.0)
              << "at " << x << "," << y << " byte " << byte;
        }
      }
    }
  }
}

TEST(Scaler, WholeMultiplesCopyEveryPixelExactly) {
  const PixelSize sizes[] = {{960, 800}, {640, 400}, {320, 200}, {1600, 1000}, {320, 1200}};
  const Noise noise;
  for (PixelSize size : sizes) {
    // Each size must divide exactly: 960x800 gives factors 3 and 4, and x = 959 then reads source
    // column 319.
    const PixelSize k{size.W / kScreenWidth, size.H / kScreenHeight};
    Scaler scaler = MakeScaler(size, k);
    std::vector<std::uint32_t> out(static_cast<std::size_t>(size.W) * size.H);
    ScalePicture(noise.Screen, noise.Colours, scaler, out.data(), size.W);
    for (int y = 0; y < size.H; ++y) {
      for (int x = 0; x < size.W; ++x) {
        const std::uint8_t index = noise.Screen.Pixels[y / k.H * kScreenWidth + x / k.W];
        ASSERT_EQ(out[y * size.W + x], noise.Colours[index])
            << size.W << "x" << size.H << " at " << x << "," << y;
      }
    }
  }
}

TEST(Scaler, ColoursPackIntoTheWindowsChannelOrder) {
  Dac dac;
  const std::uint8_t colour[] = {63, 0x41, 32};  // the DAC keeps six bits: 0x41 is 1
  std::copy(std::begin(colour), std::end(colour), &dac.Rgb[3 * 5]);
  struct Case {
    PixelPacking Packing;
    std::uint32_t Want;
  };
  // Six-bit levels must widen to the full byte range: 63 becomes 0xFF, 1 becomes 0x04 and 32
  // becomes 0x82, where multiplying by four would stop at 0xFC and 0x80.
  const Case cases[] = {
      {{16, 8, 0, 0xFF000000}, 0xFFFF0482},  // ARGB
      {{0, 8, 16, 0xFF000000}, 0xFF8204FF},  // ABGR
      {{16, 8, 0, 0}, 0x00FF0482},           // XRGB
      {{24, 16, 8, 0xFF}, 0xFF0482FF},       // RGBA
  };
  for (const Case& c : cases) {
    PackedColours packed = PackColours(dac, c.Packing);
    EXPECT_EQ(packed[5], c.Want);
    EXPECT_EQ(packed[6], c.Packing.Opaque);  // black
  }
}

TEST(Scaler, LetterboxBarsAreBlackAndNothingPastTheWindowIsTouched) {
  const Noise noise({16, 8, 0, 0xFF000000});
  const std::uint32_t black = 0xFF000000;
  const std::uint32_t untouched = 0x12345678;
  struct Case {
    PixelSize Window;
    PixelRect Dest;
  };
  const Case cases[] = {
      {{1000, 720}, {20, 0, 960, 720}},  // bars left and right
      {{640, 600}, {0, 60, 640, 480}},   // above and below
      {{50, 40}, {0, 0, 0, 0}},          // no picture: all black
  };
  for (const Case& c : cases) {
    // Three spare pixels end each row, so a write past the window's right edge shows up as a
    // changed filler value.
    const std::ptrdiff_t pitch = c.Window.W + 3;
    std::vector<std::uint32_t> out(static_cast<std::size_t>(pitch) * c.Window.H, untouched);
    Scaler scaler = MakeScaler({c.Dest.W, c.Dest.H}, Prescale(c.Dest.W, c.Dest.H, 0, 0));
    DrawLetterboxed(noise.Screen, noise.Colours, scaler, c.Dest, black, c.Window, out.data(),
                    pitch);
    std::vector<std::uint32_t> picture(static_cast<std::size_t>(c.Dest.W) * c.Dest.H);
    // The 0x0 case still goes through Prescale, MakeScaler and DrawLetterboxed; only the
    // comparison picture is skipped.
    if (!picture.empty()) {
      ScalePicture(noise.Screen, noise.Colours, scaler, picture.data(), c.Dest.W);
    }
    for (int y = 0; y < c.Window.H; ++y) {
      for (int x = 0; x < pitch; ++x) {
        const bool inside =
            x >= c.Dest.X && x < c.Dest.X + c.Dest.W && y >= c.Dest.Y && y < c.Dest.Y + c.Dest.H;
        const std::uint32_t want = x >= c.Window.W ? untouched
                                   : inside ? picture[(y - c.Dest.Y) * c.Dest.W + x - c.Dest.X]
                                            : black;
        ASSERT_EQ(out[y * pitch + x], want)
            << c.Window.W << "x" << c.Window.H << " at " << x << "," << y;
      }
    }
  }
}

}  // namespace
