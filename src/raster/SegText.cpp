/*
 * Renders text as seven-segment glyphs. Each character is looked up as a string of '0' and '1'
 * flags, and every lit flag becomes one bar built from five shaded lines. The centred entry point
 * works out a start position and passes the text on to the left-aligned one, which places glyph
 * after glyph. Unlit segments draw nothing, so whatever the surface already holds stays visible
 * there.
 */
#include "raster/SegText.h"

#include <array>
#include <cstdlib>
#include <utility>

#include "core/Int16.h"
#include "raster/Line.h"

namespace {

using std::string_view_literals::operator""sv;

// Upper and lower case are distinct keys.
constexpr std::array<std::pair<char, std::string_view>, 32> kSegTab{{
    {'1', "0010010"sv}, {'2', "1011101"sv}, {'3', "1011011"sv}, {'4', "0111010"sv},
    {'5', "1101011"sv}, {'6', "1101111"sv}, {'7', "1010010"sv}, {'8', "1111111"sv},
    {'9', "1111011"sv}, {'0', "1110111"sv}, {' ', "0000000"sv}, {'E', "1101101"sv},
    {'I', "0100100"sv}, {'G', "1100111"sv}, {'H', "0111110"sv}, {'T', "1010010"sv},
    {'t', "1100100"sv}, {'S', "1101011"sv}, {'A', "1111110"sv}, {'B', "0101111"sv},
    {'N', "1110110"sv}, {'F', "1101100"sv}, {'O', "1110111"sv}, {'R', "1111110"sv},
    {'K', "0111110"sv}, {'o', "0001111"sv}, {'r', "0001100"sv}, {'u', "0000111"sv},
    {'d', "0011111"sv}, {'i', "0000100"sv}, {'c', "0001101"sv}, {'h', "0101110"sv},
}};

// A lone middle bar, which texts also use as a dash.
constexpr std::string_view kDefaultPattern = "0001000";

// Segments count from 1, so segment 7 reads index 6. A pattern too short to reach a segment leaves
// it unlit.
bool Lit(std::string_view pattern, int segment) {
  return static_cast<std::size_t>(segment) <= pattern.size() && pattern[segment - 1] == '1';
}

}  // namespace

// The returned view points at a string literal, so it stays valid after the call. Characters
// missing from the table, such as 'e', get the middle bar.
std::string_view SegPattern(char c) {
  for (const auto& [key, pattern] : kSegTab) {
    if (key == c) return pattern;
  }
  return kDefaultPattern;
}

void DrawSegGlyph(std::string_view pattern, std::int16_t x, std::int16_t y, std::uint8_t colour,
                  std::uint8_t level, Surface& surface) {
  // The holder of a pattern keeps at most seven characters.
  pattern = pattern.substr(0, 7);
  auto bar = [&](int x1, int y1, int x2, int y2) {
    DrawLineShaded(Wrap16(x + x1), Wrap16(y + y1), Wrap16(x + x2), Wrap16(y + y2), colour, level,
                   surface);
  };
  // Strokes of 10, 12, 14, 12, 10 pixels give each bar its pointed ends.
  for (int i = 0; i <= 4; ++i) {
    // l runs 2, 1, 0, 1, 2: the top bar's first row spans x 5 to 14, its middle row 3 to 16.
    // Neighbouring bars share no pixel, so a partial level is not applied twice where they meet.
    const int l = std::abs(i - 2);
    if (Lit(pattern, 1)) bar(3 + l, i, 16 - l, i);
    if (Lit(pattern, 2)) bar(i, 3 + l, i, 16 - l);
    if (Lit(pattern, 3)) bar(15 + i, 3 + l, 15 + i, 16 - l);
    if (Lit(pattern, 4)) bar(3 + l, 15 + i, 16 - l, 15 + i);
    if (Lit(pattern, 5)) bar(i, 18 + l, i, 31 - l);
    if (Lit(pattern, 6)) bar(15 + i, 18 + l, 15 + i, 31 - l);
    if (Lit(pattern, 7)) bar(3 + l, 30 + i, 16 - l, 30 + i);
  }
}

void DrawSegText(std::string_view text, std::int16_t x, std::int16_t y, std::uint8_t colour,
                 std::uint8_t level, Surface& surface, char hiChar, std::uint8_t hiColour,
                 std::uint8_t hiLevel) {
  const int n = static_cast<int>(text.size());
  for (int i = 1; i <= n; ++i) {
    const char c = text[i - 1];
    // Glyphs are 20 wide, which leaves a gap of 5 columns.
    const std::int16_t gx = Wrap16(x + 25 * (i - 1));
    if (c == hiChar) {
      DrawSegGlyph(SegPattern(c), gx, y, hiColour, hiLevel, surface);
    } else {
      DrawSegGlyph(SegPattern(c), gx, y, colour, level, surface);
    }
  }
}

void DrawSegTextCentred(std::string_view text, std::int16_t x1, std::int16_t y1, std::int16_t x2,
                        std::int16_t y2, std::uint8_t colour, std::uint8_t level, Surface& surface,
                        char hiChar, std::uint8_t hiColour, std::uint8_t hiLevel) {
  const int n = static_cast<int>(text.size());
  // 25 * n counts the gap after the last glyph too, and the 3 makes up for half of it. Three
  // characters in 0..319 start at 3 + 159 - 37 = 125 and end at column 194.
  const std::int16_t x = Wrap16(x1 + 3 + Wrap16(x2 - x1) / 2 - (25 * n) / 2);
  const std::int16_t y = Wrap16(y1 + Wrap16(y2 - y1) / 2 - 17);
  DrawSegText(text, x, y, colour, level, surface, hiChar, hiColour, hiLevel);
}
