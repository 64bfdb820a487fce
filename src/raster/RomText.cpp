/*
 * Paints text from a bitmap font of 8 x 16 pixel cells, shading the set bits and leaving the rest
 * of the surface as it was.
 */
#include "raster/RomText.h"

#include "raster/Shade.h"
#include "video/Video.h"

void DrawRomText(std::string_view text, std::int16_t x, std::int16_t y, std::uint8_t colour,
                 std::uint8_t level, Surface& surface) {
  const RomFontData& font = RomFont();
  // A text is at most 255 characters long.
  if (text.size() > 255) text = text.substr(0, 255);
  for (char ch : text) {
    // The unsigned cast keeps codes from 128 up from indexing backwards; 'A', 65, starts at byte
    // 1040.
    const std::uint8_t* glyph = &font[16 * static_cast<std::uint8_t>(ch)];
    for (int r = 0; r <= 15; ++r) {
      std::uint8_t b = glyph[r];
      for (int k = 0; k <= 7; ++k) {
        if (b & 0x80)
          PutShaded(static_cast<std::int16_t>(x + k), static_cast<std::int16_t>(y + r), colour,
                    level, surface);
        b = static_cast<std::uint8_t>(b << 1);
      }
    }
    x = static_cast<std::int16_t>(x + 8);
  }
}

void DrawRomTextCentred(std::string_view text, std::int16_t x1, std::int16_t y1, std::int16_t x2,
                        std::int16_t y2, std::uint8_t colour, std::uint8_t level,
                        Surface& surface) {
  if (text.size() > 255) text = text.substr(0, 255);
  const int n = static_cast<int>(text.size());
  // Ten characters between 0 and 319 start at 0 + 159 - 40 = 119. The text is cut first so that n
  // matches what is drawn.
  auto x = static_cast<std::int16_t>(x1 + static_cast<std::int16_t>(x2 - x1) / 2 - (8 * n) / 2);
  auto y = static_cast<std::int16_t>(y1 + static_cast<std::int16_t>(y2 - y1) / 2 - 7);
  DrawRomText(text, x, y, colour, level, surface);
}
