#pragma once
// Large text in the look of a seven-segment display, shaded onto the surface stroke by
// stroke so that it can fade in and stand over dim unlit segments.

#include <cstdint>
#include <string_view>

#include "machine/Surface.h"

// Seven characters, "1" where a segment is lit: top, upper-left, upper-right, middle,
// lower-left, lower-right, bottom.
std::string_view SegPattern(char c);

// A 20 x 35 glyph with its top-left corner at (x, y).
void DrawSegGlyph(std::string_view pattern, std::int16_t x, std::int16_t y, std::uint8_t colour,
                  std::uint8_t level, Surface& surface);
// Glyphs 25 pixels apart; every occurrence of hiChar is drawn with hiColour and hiLevel.
void DrawSegText(std::string_view text, std::int16_t x, std::int16_t y, std::uint8_t colour,
                 std::uint8_t level, Surface& surface, char hiChar, std::uint8_t hiColour,
                 std::uint8_t hiLevel);
void DrawSegTextCentred(std::string_view text, std::int16_t x1, std::int16_t y1, std::int16_t x2,
                        std::int16_t y2, std::uint8_t colour, std::uint8_t level, Surface& surface,
                        char hiChar, std::uint8_t hiColour, std::uint8_t hiLevel);
