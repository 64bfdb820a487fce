/*
 * Draws lines of text from a fixed table onto the visible surface, then holds the program until a
 * key arrives. Table order is drawing order, so each dark copy comes before the lighter one that
 * covers all but its offset edge. DrawTitleScreen does not wait; TitleWait is the separate step
 * that keeps the picture up.
 */
#include "scenes/Title.h"

#include <cstdint>

#include "raster/RomText.h"
#include "video/Video.h"

namespace {

struct TitleLine {
  std::string_view Text;
  std::int16_t X1, Y1, X2, Y2;
  std::uint8_t Colour;
};

// "_FRANTt_" in the seven-segment style, three text rows.
constexpr std::string_view kArt1 = "    _   _   _   _   _   _    ";
constexpr std::string_view kArt2 = "_  |_  |_| |_| | |   | |    _";
constexpr std::string_view kArt3 = "   |   | | | | | |   | |     ";
constexpr std::string_view kSchool = "-----OLD-SCHOOL-GFX-DEMO-----";
constexpr std::string_view kHit = "Hit your keyboard to start...";
constexpr std::string_view kSorry = "It's slow and silent. I'm Sorry.";
constexpr std::string_view kBanner = "";  // stands for the build's banner

constexpr TitleLine kLines[] = {
    // One line of the title a row.
    // clang-format off
    {kArt1, 1, 11, 319, 11, 8},
    {kArt2, 1, 31, 319, 31, 8},
    {kArt3, 1, 51, 319, 51, 8},
    {kSchool, 1, 71, 319, 71, 8},
    {kBanner, 1, 101, 319, 101, 8},
    {kArt1, 0, 10, 319, 10, 15},
    {kArt2, 0, 30, 319, 30, 15},
    {kArt3, 0, 50, 319, 50, 15},
    {kSchool, 0, 70, 319, 70, 15},
    {kBanner, 0, 100, 319, 100, 15},
    {kHit, 11, 141, 319, 141, 8},
    {kHit, 10, 140, 319, 140, 7},
    {kSorry, 1, 181, 319, 180, 8},
    {kSorry, 0, 180, 319, 180, 7},
    // clang-format on
};

}  // namespace

void DrawTitleScreen(std::string_view banner) {
  for (const TitleLine& line : kLines) {
    // A row with no text of its own takes the caller's banner.
    std::string_view text = line.Text.empty() ? banner : line.Text;
    DrawRomTextCentred(text, line.X1, line.Y1, line.X2, line.Y2, line.Colour, 63, Screen);
  }
}

void TitleWait() {
  while (!KeyPressed()) {
  }
  // Escape throws here, or later in FlushKeys if it waits behind another key.
  TakeKey();
  FlushKeys();
}
