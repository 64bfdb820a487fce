#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "machine/Surface.h"
#include "scenes/DemoState.h"

// The production credit, the settling digits, the title word, the stretched texts and
// the dedication.
void PlayProduction(DemoState& state);

// The soft glow around the centre: indices 33 at the middle falling to 0, and a few
// indices 250..255 (black here) in the far corners.
void DrawBackdrop(Surface& page);
// Eight unlit 8s, a lighter copy offset by one pixel under the dark main one. At level 63
// it erases whatever the display showed.
void DrawUnlitDisplay(std::uint8_t level, Surface& page);

// One pass of the settling digits: every position not yet locked draws a digit other than
// 8, or settles on 8 (1 in 30) once the counter has reached 100.
std::string RollDigits(std::array<bool, 8>& locked, std::uint8_t counter);
// Random digits over Page1 until all show 8 or a key waits, then a key flush. Returns
// the number of passes.
int PlayRandomDigits(DemoState& state);

// Two dark bands closing in from the top and the bottom of Page1's picture.
void PlayClosingBars(DemoState& state);

// The shading level of a stretched-text pixel of brightness v in frame i (0..63).
std::uint8_t StretchedTextLevel(int v, int i);
// Frame i of text grown out of the middle and glowing over Page1's picture, into Page2.
void ComposeStretchedText(std::string_view text, int i, DemoState& state);
// The three title texts, 64 frames each; a waiting key is taken every frame.
void PlayStretchedTexts(DemoState& state);
