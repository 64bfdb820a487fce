#include <gtest/gtest.h>

#include <string>

#include "TestSupport.h"
#include "geometry/Trig.h"
#include "scenes/Demo.h"
#include "scenes/Title.h"

namespace {

// The screen that the first refresh of a run showed, with Escape pressed at 0.1 s.
Surface TitleOf(std::string_view banner) {
  HeadlessFixture f({{Ms(100), false, 27}});
  DemoConfig config{.Banner = banner, .Seed = 1};
  EXPECT_EQ(PlayDemo(f.platform, config), 0);
  EXPECT_FALSE(f.shown.empty());
  return f.shown.empty() ? Surface{} : f.shown.front().Screen;
}

// Where a text's glyphs light pixels, drawn the way the font says.
bool GlyphLit(std::string_view text, int left, int top, int x, int y) {
  int i = (x - left) / 8;
  if (x < left || y < top || y >= top + 16 || i >= static_cast<int>(text.size())) return false;
  std::uint8_t row = BuiltinFont()[16 * static_cast<std::uint8_t>(text[i]) + (y - top)];
  return (row & (0x80 >> ((x - left) % 8))) != 0;
}

TEST(TitleScreen, DrawsEachLineOverItsShadow) {
  Surface s = TitleOf(kBannerFrant);
  // The two bottom lines: main text in light grey at (31, 173), its shadow dark grey one
  // pixel right and below, black elsewhere.
  constexpr std::string_view sorry = "It's slow and silent. I'm Sorry.";
  int lit = 0;
  for (int y = 170; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      int want = GlyphLit(sorry, 31, 173, x, y) ? 7 : GlyphLit(sorry, 32, 174, x, y) ? 8 : 0;
      ASSERT_EQ(GetPixel(x, y, s), want) << x << "," << y;
      lit += want != 0;
    }
  }
  EXPECT_GT(lit, 300);
  // The banner in white at (43, 93) over its shadow at (44, 94).
  for (int y = 93; y < 110; ++y) {
    for (int x = 40; x < 280; ++x) {
      int want = GlyphLit(kBannerFrant, 43, 93, x, y)   ? 15
                 : GlyphLit(kBannerFrant, 44, 94, x, y) ? 8
                                                        : 0;
      ASSERT_EQ(GetPixel(x, y, s), want) << x << "," << y;
    }
  }
}

TEST(TitleScreen, TheTwoBuildsDifferOnlyInTheBannersSign) {
  Surface a = TitleOf(kBannerFrant);
  Surface b = TitleOf(kBannerFrant87);
  // "E+" against "E-": character 26 of the banner, columns 43 + 8 * 26 on.
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      bool inSign = y >= 93 && y <= 109 && x >= 43 + 8 * 26 && x <= 43 + 8 * 27;
      if (!inSign) {
        ASSERT_EQ(GetPixel(x, y, a), GetPixel(x, y, b)) << x << "," << y;
      }
    }
  }
  EXPECT_NE(a.Pixels, b.Pixels);
}

}  // namespace
