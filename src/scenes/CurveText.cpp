/*
 * Draws a growing piece of text into Page3, widens its rows into Page2, then stretches every
 * column of that between two Bezier curves into Page1, which goes to the screen. The wave offsets
 * in the state shape both curves and set the ends of the widened rows, so they move before the
 * curves are built. Page1 is darkened, not cleared, which leaves the trails. StartCurveText has to
 * run before the first frame, as it sets the point count, the offsets and the first character.
 */
#include "scenes/CurveText.h"

#include <string_view>

#include "core/Random.h"
#include "geometry/Bezier.h"
#include "raster/RomText.h"
#include "raster/Shade.h"
#include "raster/Stretch.h"
#include "scenes/Pages.h"
#include "scenes/Waves.h"
#include "video/Fades.h"
#include "video/Video.h"

namespace {

constexpr std::string_view kText = "8 * FRANT * 8";
constexpr int kTextWaves = 20;
constexpr std::int16_t kWaveHigh = 90;
constexpr std::int32_t kLastFrame = 251;

void SetTextPalette() {
  for (int i = 0; i <= 31; ++i) SetDacColor(i, 0, i / 2, i);
  // Red 2 x I passes 63; the DAC keeps its low six bits, so red climbs again from 0.
  for (int i = 32; i <= 63; ++i) {
    // Green goes on from the 15 that i / 2 reaches at 31.
    SetDacColor(i, 2 * i, Round(1.5_x87 * (i - 32)) + 15, i);
  }
}

// The text in colour 63, then each glyph row darkened from 0 at its top to 63 at its foot.
void DrawShadedText(std::string_view text, Surface& page) {
  DrawRomTextCentred(text, 0, 0, 319, 199, 63, 63, page);
  for (std::int16_t x = 0; x <= kMaxX; ++x) {
    for (std::int16_t y = 92; y <= 107; ++y) {
      if (GetPixel(x, y, page) == 63) PutPixel(x, y, ScaleLevel(y - 92, 15, 63), page);
    }
  }
}

void GrowText(CurveTextRun& run, const DemoState& state, Surface& page3) {
  // The length shown is the index of the next character; TextDone ends these calls at 13
  // characters, which keeps the index inside kText.
  if (state.WaveOffset[0] % 10 == 0) run.Shown += kText[run.Shown.size()];
  if (run.Shown.size() == kText.size()) run.TextDone = true;
  FillPage(0, page3);
  DrawShadedText(run.Shown, page3);
}

// The top curve ends in EdgeTab2, the bottom one in EdgeTab.
void BuildCurves(DemoState& state) {
  for (int i = 0; i <= 9; ++i) state.BezierPoints[i] = {36 * i, state.WaveOffset[i]};
  DrawBezier(state.BezierPoints, state.BezierCount, state.EdgeTab);
  // BezierPoints and EdgeTab serve both curves, so the first result is copied out before the
  // second is drawn.
  state.EdgeTab2 = state.EdgeTab;
  for (int i = 0; i <= 9; ++i) {
    state.BezierPoints[i] = {36 * i, 199 - state.WaveOffset[i + 10]};
  }
  DrawBezier(state.BezierPoints, state.BezierCount, state.EdgeTab);
}

void StretchText(const DemoState& state, int length, Surface& page3, Surface& page2) {
  // The source span widens by 4 pixels a side per character: 1 gives 152 to 164, all 13 give 104
  // to 212.
  const auto srcLeft = static_cast<std::int16_t>(156 - 4 * length);
  const auto srcRight = static_cast<std::int16_t>(160 + 4 * length);
  // Half of the first and the tenth offset become the margins: 80 at both ends gives 40 to 279.
  const auto dstLeft = static_cast<std::int16_t>(state.WaveOffset[0] / 2);
  const auto dstRight = static_cast<std::int16_t>(319 - state.WaveOffset[9] / 2);
  for (std::int16_t y = 90; y <= 110; ++y) {
    StretchRow(srcLeft, srcRight, y, dstLeft, dstRight, y, page3, page2);
  }
}

void StretchBetweenCurves(const DemoState& state, Surface& page2, Surface& page1) {
  for (std::int16_t x = 0; x <= kMaxX; ++x) {
    const std::uint8_t top = state.EdgeTab2[x];
    const std::uint8_t bottom = state.EdgeTab[x];
    // Where the curves meet the column has no height, and Page1 keeps its darkened pixels.
    if (top != bottom) StretchColumn(x, 90, 110, x, top, bottom, page2, page1);
  }
}

}  // namespace

void StartCurveText(DemoState& state, CurveTextRun& run) {
  ClearScreenAndPages(state);
  state.BezierCount = 10;
  for (int i = 0; i < kTextWaves; ++i)
    state.WaveOffset[i] = static_cast<std::int16_t>(Random(kWaveHigh));
  SetTextPalette();
  run.Shown.assign(1, kText.front());
  DrawShadedText(run.Shown, *state.Page3);
  run.TextDone = false;
  run.FrameCount = 0;
}

void PlayCurveTextFrame(DemoState& state, CurveTextRun& run) {
  Surface& page1 = *state.Page1;
  Surface& page2 = *state.Page2;
  Surface& page3 = *state.Page3;
  ++run.FrameCount;
  MoveWaves(state, kTextWaves, 0, kWaveHigh);
  // Once complete, the text stays in Page3 as it is.
  if (!run.TextDone) GrowText(run, state, page3);
  BuildCurves(state);
  DarkenPage(5, page1);
  FillPage(0, page2);
  StretchText(state, static_cast<int>(run.Shown.size()), page3, page2);
  StretchBetweenCurves(state, page2, page1);
  // This scene copies before it waits.
  CopyPage(page1, Screen);
  WaitRetrace();
}

void PlayCurveText(DemoState& state) {
  CurveTextRun run;
  StartCurveText(state, run);
  // One frame plays even if a key is already waiting.
  do {
    PlayCurveTextFrame(state, run);
  } while (!KeyPressed() && run.FrameCount < kLastFrame);
}
