/*
 * Checks the seven-segment text routines by drawing on blank surfaces and counting or comparing
 * pixels. A character becomes a seven-digit pattern, the pattern a glyph of up to seven bars, and
 * text a row of glyphs in cells. Later tests lean on earlier ones: 58 pixels a bar gives the
 * counts for whole glyphs, and glyphs placed by hand serve as the expected picture for text.
 */
#include <gtest/gtest.h>

#include <string>

#include "raster/SegText.h"
#include "raster/Shade.h"
#include "video/Video.h"

namespace {

int CountOf(const Surface& s, std::uint8_t colour) {
  int n = 0;
  for (std::uint8_t p : s.Pixels) n += p == colour;
  return n;
}

TEST(SegText, GlyphTableKeepsCaseAndDefaultsToTheMiddleBar) {
  const std::pair<char, const char*> cases[] = {
      {'1', "0010010"}, {'8', "1111111"}, {'0', "1110111"}, {' ', "0000000"}, {'T', "1010010"},
      {'t', "1100100"}, {'O', "1110111"}, {'o', "0001111"}, {'R', "1111110"}, {'r', "0001100"},
      {'I', "0100100"}, {'i', "0000100"}, {'H', "0111110"}, {'h', "0101110"}, {'K', "0111110"},
      {'d', "0011111"}, {'e', "0001000"}, {'X', "0001000"}, {'_', "0001000"}, {'\0', "0001000"},
  };
  for (auto [c, pattern] : cases) EXPECT_EQ(SegPattern(c), pattern) << "'" << c << "'";
}

// Each bar alone: 58 pixels inside its own rectangle of the glyph box.
TEST(SegText, EachSegmentIsAPointedBarInItsPlace) {
  struct Bar {
    int Left, Top, Right, Bottom;
  };
  // In pattern order, edges inclusive: top, upper left, upper right, middle, lower left, lower
  // right, bottom. So '1', "0010010", lights the two right bars.
  const Bar bars[] = {{3, 0, 16, 4},  {0, 3, 4, 16},    {15, 3, 19, 16}, {3, 15, 16, 19},
                      {0, 18, 4, 31}, {15, 18, 19, 31}, {3, 30, 16, 34}};
  for (int seg = 0; seg < 7; ++seg) {
    std::string pattern = "0000000";
    pattern[seg] = '1';
    Surface s;
    DrawSegGlyph(pattern, 100, 50, 40, 63, s);
    EXPECT_EQ(CountOf(s, 40), 58) << "segment " << seg + 1;
    const Bar& b = bars[seg];
    for (int y = 0; y < 200; ++y) {
      for (int x = 0; x < 320; ++x) {
        const bool inside =
            x >= 100 + b.Left && x <= 100 + b.Right && y >= 50 + b.Top && y <= 50 + b.Bottom;
        if (!inside) {
          ASSERT_EQ(GetPixel(x, y, s), 0) << "segment " << seg + 1;
        }
      }
    }
  }
}

TEST(SegText, DigitsShadeEachLitPixelOnce) {
  struct Case {
    char C;
    int Pixels;
  };
  // Lit bars times 58: '8' has 7, so 406; 'x' falls back to the middle bar alone.
  const Case cases[] = {{'8', 406}, {'1', 116}, {'7', 174}, {' ', 0}, {'x', 58}};
  for (const Case& c : cases) {
    Surface s;
    DrawSegText(std::string(1, c.C), 10, 20, 63, 32, s, '\0', 0, 0);
    // Half-way shading applied twice would show as a second value.
    EXPECT_EQ(CountOf(s, ShadeColor(0, 63, 32)), c.Pixels) << c.C;
    EXPECT_EQ(CountOf(s, 0), kSurfaceBytes - c.Pixels) << c.C;
  }
  Surface s;
  DrawSegText("8", 10, 20, 40, 63, s, '\0', 0, 0);
  for (int y = 20; y <= 54; ++y) {
    for (int x = 10; x <= 29; ++x) EXPECT_TRUE(GetPixel(x, y, s) == 0 || GetPixel(x, y, s) == 40);
  }
}

TEST(SegText, TextStepsByCellsAndPicksOutEveryHighlightedCharacter) {
  Surface s, expected;
  DrawSegText("", 10, 20, 40, 63, s, '8', 50, 63);
  EXPECT_EQ(s.Pixels, expected.Pixels);

  // Cells are 25 pixels apart: the glyphs start at 10, 60 and 85, and the space at 35 leaves its
  // cell untouched.
  DrawSegText("8 18", 10, 20, 40, 63, s, '8', 50, 20);
  DrawSegGlyph("1111111", 10, 20, 50, 20, expected);
  DrawSegGlyph("0010010", 60, 20, 40, 63, expected);
  DrawSegGlyph("1111111", 85, 20, 50, 20, expected);
  EXPECT_EQ(s.Pixels, expected.Pixels);

  Surface plain, one;
  DrawSegText("8 18", 10, 20, 40, 63, plain, 'Z', 50, 20);
  DrawSegText("8 18", 10, 20, 40, 63, one, '\0', 0, 0);
  EXPECT_EQ(plain.Pixels, one.Pixels);
}

TEST(SegText, DimEightsUnderADigitStandOut) {
  Surface s;
  DrawSegText("8", 50, 50, 20, 16, s, '\0', 0, 0);
  DrawSegText("1", 50, 50, 63, 16, s, '\0', 0, 0);
  // Shading starts from the colour already on the surface, so where the '1' covers the '8' the dim
  // shade is the base, not 0.
  const std::uint8_t dim = ShadeColor(0, 20, 16);
  const std::uint8_t lit = ShadeColor(dim, 63, 16);
  EXPECT_EQ(CountOf(s, lit), 116);
  EXPECT_EQ(CountOf(s, dim), 406 - 116);
}

TEST(SegText, CentringDividesTowardZero) {
  struct Case {
    std::string Text;
    int X1, Y1, X2, Y2, X, Y;
  };
  // The middle is X1 + (X2 - X1) / 2, less half the text's width: for "888", 159 - 34 = 125.
  // Rounding -5 / 2 down to -3 would put the "8" at 88, not 89. Empty text draws nothing, so its
  // position is arbitrary.
  const Case cases[] = {
      {"888", 0, 0, 319, 199, 125, 82},
      {"88", 0, 0, 319, 199, 137, 82},
      {"8", 100, 100, 95, 95, 89, 81},  // -5 div 2 is -2
      {"", 0, 0, 319, 199, 0, 0},
  };
  for (const Case& c : cases) {
    Surface centred, placed;
    DrawSegTextCentred(c.Text, c.X1, c.Y1, c.X2, c.Y2, 40, 63, centred, '1', 9, 9);
    DrawSegText(c.Text, c.X, c.Y, 40, 63, placed, '1', 9, 9);
    EXPECT_EQ(centred.Pixels, placed.Pixels) << c.Text << " " << c.X1 << "," << c.Y1;
  }
}

TEST(SegText, GlyphCrossingTheLeftEdgeLosesWholeStrokes) {
  Surface s;
  DrawSegGlyph("1111111", -4, 50, 40, 63, s);
  // Each horizontal bar's middle stroke starts at column -1 and is dropped; the left bars
  // keep only their stroke in column 0.
  EXPECT_EQ(CountOf(s, 40), 406 - 3 * 14 - 2 * 48);
  // The middle rows of the three horizontal bars, 2, 17 and 32 below the top; no vertical bar
  // reaches them, so they stay empty.
  for (int row : {52, 67, 82}) {
    for (int x = 0; x < 320; ++x) EXPECT_EQ(GetPixel(x, row, s), 0) << x << "," << row;
  }
  for (int row : {50, 51, 53, 54}) EXPECT_EQ(GetPixel(1, row, s), 40) << row;
  EXPECT_EQ(GetPixel(0, 51, s), 40);
  EXPECT_EQ(GetPixel(0, 60, s), 40);
}

}  // namespace
