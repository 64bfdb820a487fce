/*
 * Plays a sequence of numbers that fade into one another, composing each frame on a page before
 * copying it to the screen.
 */
#include "scenes/Announcement.h"

#include <string_view>

#include "raster/SegText.h"
#include "video/Video.h"

namespace {

void DrawNumber(std::string_view number, int k, Surface& page) {
  // No text here holds the highlight character, so the highlight never applies.
  const auto level = static_cast<std::uint8_t>(k);
  // The "888" goes first: it pulls every segment toward 15, which dims the previous number, and
  // the new digits then brighten their own segments over it.
  DrawSegTextCentred("888", 0, 0, 319, 199, 15, level, page, '9', 0, 0);
  DrawSegTextCentred(number, 0, 0, 319, 199, 63, level, page, '9', 0, 0);
}

void ShowFrame(Surface& page) {
  CopyPage(page, Screen);
  WaitRetrace();
  Delay(10);
}

}  // namespace

void PlayModeAnnouncement(DemoState& state) {
  Surface& page1 = *state.Page1;
  Surface& page2 = *state.Page2;
  FillPage(0, Screen);
  for (int i = 0; i <= 63; ++i) SetDacColor(i, i, i, i);
  Delay(550);
  for (int k = 1; k <= 63; ++k) {
    FillPage(0, page1);
    DrawNumber("320", k, page1);
    ShowFrame(page1);
  }
  Delay(1000);
  for (std::string_view number : {"200", "256", "13H"}) {
    // page2 keeps the finished previous number. Each step restarts from it, so level k is measured
    // from the same base and does not build up.
    CopyPage(page1, page2);
    for (int k = 1; k <= 63; ++k) {
      CopyPage(page2, page1);
      DrawNumber(number, k, page1);
      ShowFrame(page1);
    }
    Delay(1000);
  }
}
