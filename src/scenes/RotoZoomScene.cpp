#include "scenes/RotoZoomScene.h"

#include <array>

#include "core/Random.h"
#include "raster/RotoZoom.h"
#include "scenes/PlainRules.h"
#include "video/Video.h"

namespace {

constexpr std::uint32_t kLastFrame = 151;
constexpr std::uint16_t kLastFadePhase = 63;

void SetTarget(PaletteTable& pal, int i, int red, int green, int blue) {
  pal.PalRed[i] = static_cast<std::uint8_t>(red);
  pal.PalGreen[i] = static_cast<std::uint8_t>(green);
  pal.PalBlue[i] = static_cast<std::uint8_t>(blue);
}

// Four bands whose ends meet, so that the palette closes into a cycle.
void SetCycleTargets(PaletteTable& pal) {
  for (int i = 0; i <= 63; ++i) {
    SetTarget(pal, i, 63, 63 - i / 2, 0);
    SetTarget(pal, 64 + i, 63 - i, 32, i);
    SetTarget(pal, 128 + i, i, 32 - i / 2, 63 - i);
    SetTarget(pal, 192 + i, 63, i, 0);
  }
}

void StepUp(std::uint8_t& component, std::uint8_t goal) {
  if (component < goal) ++component;
}

// The rotation moves every colour up 4 entries a frame; aiming entry i at the target of
// (i - 4t) mod 256 keeps each colour climbing toward the same target while it travels.
void FadeStep(DemoState& state, std::uint16_t t) {
  for (int i = 0; i <= 255; ++i) {
    GetDacColor(i, state.DacRed, state.DacGreen, state.DacBlue);
    const std::uint8_t k = static_cast<std::uint8_t>(i - 4 * t);
    StepUp(state.DacRed, state.PalRed[k]);
    StepUp(state.DacGreen, state.PalGreen[k]);
    StepUp(state.DacBlue, state.PalBlue[k]);
    SetDacColor(i, state.DacRed, state.DacGreen, state.DacBlue);
  }
}

void RotatePalette(DemoState& state) {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  GetDacColor(255, red, green, blue);
  for (int i = 254; i >= 0; --i) {
    GetDacColor(i, state.DacRed, state.DacGreen, state.DacBlue);
    SetDacColor(i + 1, state.DacRed, state.DacGreen, state.DacBlue);
  }
  SetDacColor(0, red, green, blue);
}

void Bounce(std::int16_t& coordinate, std::int16_t edge, std::uint8_t& d, std::uint8_t turn) {
  coordinate = edge;
  d = turn;
}

}  // namespace

void DrawWavePicturePlain(Surface& page) {
  for (std::int16_t y = 0; y <= kMaxY; ++y) {
    const Ext bend = Cos(Ext(y) / 200);
    for (std::int16_t x = 0; x <= kMaxX; ++x) {
      const Ext v = Cos(Ext(x) / 40) * Sin(Ext(x) / bend / 20) * 320;
      // Negative values wrap to 256 + v.
      PutPixel(x, y, static_cast<std::uint8_t>(Round(v)), page);
    }
  }
}

namespace {

// Along a row the sine's argument grows by the same step, so the sine can be turned from
// one column to the next instead of computed, in double precision from double-precision
// factors. Over a row the turned sine drifts from the true one by under 1e-12, v by under
// 1e-9 (5e-12 measured). Only a v this close to a half could round the other way; those
// are computed as the rule says. The factors come from PortableCos and PortableSin, not the
// C library's, whose last bits differ between libraries: so every processor turns the
// same sines and trusts the same pixels, and the test of every pixel here holds for all.
constexpr double kTrusted = 0.5 - 1e-7;
// Added and taken away again, it leaves the nearest integer.
constexpr double kRounder = 0x1.8p52;
// Rows turned side by side, so that their chains of products overlap.
constexpr int kRowsAtOnce = 4;

std::uint8_t WaveIndexPlain(int x, int y) {
  return static_cast<std::uint8_t>(
      Round(Cos(Ext(x) / 40) * Sin(Ext(x) / Cos(Ext(y) / 200) / 20) * 320));
}

void DrawWaveRows(int top, const std::array<double, kScreenWidth>& across, Surface& page) {
  double turnCos[kRowsAtOnce], turnSin[kRowsAtOnce], sine[kRowsAtOnce], cosine[kRowsAtOnce];
  for (int r = 0; r < kRowsAtOnce; ++r) {
    const double step = 1 / PortableCos((top + r) / 200.0) / 20;
    turnCos[r] = PortableCos(step);
    turnSin[r] = PortableSin(step);
    sine[r] = 0;
    cosine[r] = 1;
  }
  for (int x = 0; x <= kMaxX; ++x) {
    for (int r = 0; r < kRowsAtOnce; ++r) {
      const double near = across[x] * sine[r] * 320;
      const double rounded = (near + kRounder) - kRounder;
      const double off = near - rounded;
      const bool trusted = off <= kTrusted && off >= -kTrusted;
      page.Pixels[kScreenWidth * (top + r) + x] =
          trusted ? static_cast<std::uint8_t>(static_cast<std::int64_t>(rounded))
                  : WaveIndexPlain(x, top + r);
      const double nextSine = sine[r] * turnCos[r] + cosine[r] * turnSin[r];
      cosine[r] = cosine[r] * turnCos[r] - sine[r] * turnSin[r];
      sine[r] = nextSine;
    }
  }
}

}  // namespace

void DrawWavePicture(Surface& page) {
  std::array<double, kScreenWidth> across;  // the first factor depends on the column only
  for (int x = 0; x <= kMaxX; ++x) across[x] = PortableCos(x / 40.0);
  for (int top = 0; top <= kMaxY; top += kRowsAtOnce) DrawWaveRows(top, across, page);
}

void MoveWindow(RotoWindow& window) {
  std::int16_t& x = window.X;
  std::int16_t& y = window.Y;
  std::uint8_t& d = window.D;
  // The second test of each pair decides the direction when both fire.
  switch (d) {
    case 1:
      ++x;
      ++y;
      if (x > 198) Bounce(x, 198, d, 4);
      if (y > 78) Bounce(y, 78, d, 2);
      break;
    case 2:
      ++x;
      --y;
      if (x > 198) Bounce(x, 198, d, 3);
      if (y < 22) Bounce(y, 22, d, 1);
      break;
    case 3:
      --x;
      --y;
      if (x < 22) Bounce(x, 22, d, 2);
      if (y < 22) Bounce(y, 22, d, 4);
      break;
    case 4:
      --x;
      ++y;
      if (x < 22) Bounce(x, 22, d, 1);
      if (y > 78) Bounce(y, 78, d, 3);
      break;
  }
}

void PlayRotoZoom(DemoState& state) {
  Surface& page1 = *state.Page1;
  Surface& page2 = *state.Page2;
  FillPage(0, Screen);
  FillPage(0, page1);
  FillPage(0, page2);
  DrawWavePicture(page1);
  SetCycleTargets(state);
  for (int i = 0; i <= 255; ++i) SetDacColor(i, 0, 0, 0);
  CopyPage(page1, Screen);

  RotoWindow window{110, 50, static_cast<std::uint8_t>(Random(4) + 1)};
  bool faded = false;
  std::uint16_t t = 0;
  std::uint32_t frame = 0;
  for (;;) {
    ++frame;
    if (!faded) {
      FadeStep(state, t);
      if (t == kLastFadePhase) faded = true;
    }
    if (++t == 180) t = 0;
    for (int r = 0; r < 4; ++r) RotatePalette(state);
    MoveWindow(window);
    const std::int16_t angle = static_cast<std::int16_t>(2 * t);
    RotoZoom(window.X, window.Y, window.X + 100, window.Y + 100, angle, page1, page2);
    WaitRetrace();
    CopyPage(page2, Screen);
    // The key stays waiting for the flush after the transition.
    if (KeyPressed() || frame >= kLastFrame) break;
  }
}
