#pragma once
// Text in the display's 8 x 16 character font, every lit pixel shaded toward a colour.

#include <cstdint>
#include <string_view>

#include "machine/Surface.h"

void DrawRomText(std::string_view text, std::int16_t x, std::int16_t y, std::uint8_t colour,
                 std::uint8_t level, Surface& surface);
void DrawRomTextCentred(std::string_view text, std::int16_t x1, std::int16_t y1, std::int16_t x2,
                        std::int16_t y2, std::uint8_t colour, std::uint8_t level, Surface& surface);
