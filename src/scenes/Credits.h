#pragma once

#include <cstdint>
#include <string_view>

#include "scenes/DemoState.h"

// The fifteen credit lines in their glow and the closing line; the end of the demo.
void PlayCredits(DemoState& state);

// Draws one credits frame into Page1: the line, darkened late in its time, under a glow
// stretched p pixels wider on each side and p / 2 rows taller. Page2 and Page3 are work
// pages: they are left holding the row-stretched and the fully stretched copy.
void DrawCreditFrame(std::string_view text, std::uint8_t p, DemoState& state);
