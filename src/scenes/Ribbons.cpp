/*
 * Each frame moves the wave offsets, bends them into three curves, dims what Page1 holds and draws
 * two swinging lines around every curve, so that old positions trail off. RibbonsRun carries the
 * reaches, the swing and the hold counter between frames, while offsets and edge tables live in
 * DemoState. StartRibbons has to run before the first frame, because it sets the Bezier count, the
 * offsets and the colour ramps that the dimming relies on.
 */
#include "scenes/Ribbons.h"

#include <algorithm>

#include "core/Random.h"
#include "geometry/Bezier.h"
#include "raster/Line.h"
#include "scenes/Pages.h"
#include "scenes/PlainRules.h"
#include "scenes/Waves.h"
#include "video/Video.h"

namespace {

constexpr int kRibbonWaves = 30;
constexpr std::int16_t kWaveLimit = 100;
constexpr std::uint8_t kFullReach = 160;
constexpr std::int32_t kHoldFrames = 100;

// Held as the nearest reals: 3.2 lies a little above its decimal, so 8 / 3.2 gives 2.
const Real kBy1_5 = 1.5_x87;
const Real kBy1_8 = 1.8_x87;
const Real kBy2_1 = 2.1_x87;
const Real kBy2_3 = 2.3_x87;
const Real kBy3_2 = 3.2_x87;

std::uint8_t Part(int i, const Real& divisor) {
  return static_cast<std::uint8_t>(Round(Ext(i) / divisor));
}

// The three ramps start at black and end at (35, 63, 42), (63, 35, 27) and (20, 30, 63). The upper
// two bits of an index thus choose the ramp and the lower six the brightness.
void SetRibbonPalette() {
  for (int i = 0; i <= 63; ++i) SetDacColor(i, Part(i, kBy1_8), i, Part(i, kBy1_5));
  for (int i = 0; i <= 63; ++i) SetDacColor(64 + i, i, Part(i, kBy1_8), Part(i, kBy2_3));
  for (int i = 0; i <= 63; ++i) SetDacColor(128 + i, Part(i, kBy3_2), Part(i, kBy2_1), i);
}

// The reaches start in turn: the call that takes Reach1 to 61 also takes Reach2 to 1, and Reach3
// follows Reach2 the same way, so Reach3 is full after 280 calls.
void Grow(RibbonsRun& run) {
  if (run.Reach1 < kFullReach) ++run.Reach1;
  if (run.Reach1 > 60 && run.Reach2 < kFullReach) ++run.Reach2;
  if (run.Reach2 > 60 && run.Reach3 < kFullReach) ++run.Reach3;
}

void Withdraw(RibbonsRun& run) {
  if (run.Reach1 > 0) --run.Reach1;
  if (run.Reach1 < 100 && run.Reach2 > 0) --run.Reach2;
  if (run.Reach2 < 100 && run.Reach3 > 0) --run.Reach3;
}

// From (0, 100) to (319, 100) through eight inner points set by offsets first..first + 7.
void BuildCurve(DemoState& state, int first) {
  state.BezierPoints[0] = {0, 100};
  for (int k = 1; k <= 8; ++k) {
    state.BezierPoints[k] = {32 * k, 100 - state.WaveOffset[first + k - 1]};
  }
  state.BezierPoints[9] = {319, 100};
  DrawBezier(state.BezierPoints, state.BezierCount, state.EdgeTab);
}

// Edge refers to a table in DemoState, not to a copy. ColourPlus belongs to the line at curve +
// swing, ColourMinus to the one at curve - swing.
struct Ribbon {
  const EdgeTable& Edge;
  std::uint8_t Reach;
  std::uint8_t ColourPlus;
  std::uint8_t ColourMinus;
};

void DrawRibbon(const Ribbon& ribbon, std::int16_t x, std::int16_t swing, Surface& page) {
  // Reach 0 skips all columns. At 160 the bounds become x >= 160 and x <= 159, which no column
  // meets, so the ribbon spans the full width.
  if (x >= ribbon.Reach && x <= kMaxX - ribbon.Reach) return;
  const std::int16_t e = ribbon.Edge[x];
  const auto below = static_cast<std::int16_t>(e + swing);
  const auto above = static_cast<std::int16_t>(e - swing);
  DrawLine(x, below, x, static_cast<std::int16_t>(below + 4), ribbon.ColourPlus, page);
  DrawLine(x, above, x, static_cast<std::int16_t>(above + 4), ribbon.ColourMinus, page);
}

void DrawRibbons(const DemoState& state, const RibbonsRun& run, Surface& page) {
  // Swing stays in -30..29 here, so the varying colours keep to 3..62, 67..126 and 131..190,
  // inside their own ramps.
  const std::int16_t swing = run.Swing;
  // The last curve built first, so that the first one built lies on top.
  const Ribbon ribbons[] = {
      {state.EdgeTab, run.Reach1, static_cast<std::uint8_t>(33 + swing), 63},
      {state.EdgeTab2, run.Reach2, 127, static_cast<std::uint8_t>(97 + swing)},
      {state.EdgeTab3, run.Reach3, static_cast<std::uint8_t>(161 + swing), 191},
  };
  for (std::int16_t x = 0; x <= kMaxX; ++x) {
    for (const Ribbon& ribbon : ribbons) DrawRibbon(ribbon, x, swing, page);
  }
}

}  // namespace

// The rule spelled out pixel by pixel: 66 has base 64, so max(61, 64) gives 64 and the colour does
// not slip into the ramp below.
void FadeRibbonTrailsPlain(Surface& page) {
  for (std::int16_t x = 0; x <= kMaxX; ++x) {
    for (std::int16_t y = 0; y <= kMaxY; ++y) {
      const int c = GetPixel(x, y, page);
      const int base = c / 64 * 64;
      if (c > base) PutPixel(x, y, static_cast<std::uint8_t>(std::max(c - 5, base)), page);
    }
  }
}

// Each pixel on its own, straight through memory: 5 down while the ramp allows it, else
// its base, which a pixel already at the base keeps.
void FadeRibbonTrails(Surface& page) {
  for (std::uint8_t& c : page.Pixels) {
    c = (c & 63) >= 5 ? static_cast<std::uint8_t>(c - 5) : static_cast<std::uint8_t>(c & 0xc0);
  }
}

void StartRibbons(DemoState& state, RibbonsRun& run) {
  ClearScreenAndPages(state);
  state.BezierCount = 10;
  for (int i = 0; i < kRibbonWaves; ++i) {
    state.WaveOffset[i] = static_cast<std::int16_t>(static_cast<int>(Random(200)) - 100);
  }
  // A second loop, because drawing offset and direction together would use the random numbers in
  // another order.
  for (int i = 0; i < kRibbonWaves; ++i) state.WaveRising[i] = Random(2) == 1;
  SetRibbonPalette();
  run = RibbonsRun{};
}

void PlayRibbonsFrame(DemoState& state, RibbonsRun& run) {
  Surface& page1 = *state.Page1;
  if (++run.Swing >= 30) run.Swing = -30;
  // The frame that completes Reach3 also counts as the first held one, and withdrawing begins in
  // the frame where the count reaches 100.
  if (run.FrameCount == 0) Grow(run);
  if (run.Reach3 == kFullReach && run.FrameCount < kHoldFrames) ++run.FrameCount;
  if (run.FrameCount == kHoldFrames) Withdraw(run);
  MoveWaves(state, kRibbonWaves, -kWaveLimit, kWaveLimit);
  BuildCurve(state, 1);
  // BuildCurve leaves its result in EdgeTab, so each curve is copied away before the next call
  // overwrites it; the third one stays there.
  state.EdgeTab3 = state.EdgeTab;
  BuildCurve(state, 11);
  state.EdgeTab2 = state.EdgeTab;
  BuildCurve(state, 21);
  FadeRibbonTrails(page1);
  DrawRibbons(state, run, page1);
  WaitRetrace();
  CopyPage(page1, Screen);
}

bool RibbonsDone(const RibbonsRun& run) {
  // Reach3 is also 0 while the first ribbons are still growing; the frame count tells that start
  // from the end.
  return run.Reach3 == 0 && run.FrameCount > 0;
}

void PlayRibbons(DemoState& state) {
  RibbonsRun run;
  StartRibbons(state, run);
  do {
    PlayRibbonsFrame(state, run);
  } while (!KeyPressed() && !RibbonsDone(run));
}
