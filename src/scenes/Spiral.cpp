/*
 * Places 71 dots on each of 161 rings around (160, 100), turned by an angle made from ring, dot,
 * Spin and Twist, and draws them over a darkened page. AdvanceSpiral comes first in a frame, since
 * both the fades and the angle rule read the frame count it sets. Rotated places are kept in a
 * table for the whole scene, so a ring and angle met again cost only a lookup.
 */
#include "scenes/Spiral.h"

#include "geometry/Bezier.h"
#include "geometry/Trig.h"
#include "raster/Shade.h"
#include "scenes/Pages.h"
#include "scenes/PlainRules.h"
#include "scenes/RampFade.h"
#include "video/Fades.h"
#include "video/Video.h"

namespace {

constexpr std::int32_t kFrames = 620;
// The second half starts here: Spin restarts and the arms begin to curl.
constexpr std::int32_t kCurlFrom = 310;

// Black to blue, then blue to white: entry 31 is (0, 0, 62), entry 32 is (0, 0, 63) and entry 63
// is (62, 62, 63).
void SetTargetPalette(PaletteTable& pal) {
  for (int i = 0; i <= 31; ++i) {
    pal.PalRed[i] = 0;
    pal.PalGreen[i] = 0;
    pal.PalBlue[i] = static_cast<std::uint8_t>(2 * i);
  }
  for (int i = 32; i <= 63; ++i) {
    pal.PalRed[i] = static_cast<std::uint8_t>(2 * (i - 32));
    pal.PalGreen[i] = static_cast<std::uint8_t>(2 * (i - 32));
    pal.PalBlue[i] = 63;
  }
}

// Fades in from black, out, in again and out again, 63 steps each.
void StepPalette(std::int32_t frame, PaletteTable& pal) {
  if (frame <= 63) StepRampUp(pal);
  if (frame > 247 && frame <= 310) StepRampDown(pal);
  if (frame > 310 && frame <= 373) StepRampUp(pal);
  if (frame > 557) StepRampDown(pal);
}

// The curl of ring j: its winding over 300.
Ext RingCurl(std::int16_t j, const SpiralMotion& m) {
  const int winding = j * m.Twist;  // the exact product, past 16 bits on the outer rings
  return Ext(winding) / 300;
}

// The angle of dot i, given its ring's curl.
std::int16_t DotAngle(std::int16_t j, std::int16_t i, Ext curl, const SpiralMotion& m) {
  // Dots 18 apart differ by 360, so dots 0..17 already give all the places of a ring.
  if (m.FrameCount <= kCurlFrom) return static_cast<std::int16_t>(20 * i + j - m.Spin);
  // With j = 150 and Twist = 200 the curl is 100; dot 1 at Spin 30 then gets 20 + 100 - 360 - 30 =
  // -270, which normalises to 90.
  return static_cast<std::int16_t>(Round(20 * i + curl - 360 - m.Spin));
}

std::int16_t DotAngle(std::int16_t j, std::int16_t i, const SpiralMotion& m) {
  return DotAngle(j, i, RingCurl(j, m), m);
}

// Ring j's dot turned to a normalised angle.
SpiralDotPlace TurnRingDot(std::int16_t j, int angle) {
  Point2 p{160, 100 - j};
  RotatePoint(p.x, p.y, 160, 100, static_cast<std::int16_t>(angle));
  return {static_cast<std::int16_t>(Round(p.x)), static_cast<std::int16_t>(Round(p.y))};
}

std::uint8_t RingColour(std::int16_t j) {
  return static_cast<std::uint8_t>(ScaleLevel(160 - j, 160, 63));
}

}  // namespace

SpiralDotTable::SpiralDotTable() : places_(kRings * 360, SpiralDotPlace{kUnknown, 0}) {}

SpiralDotPlace SpiralDotTable::At(std::int16_t j, int angle) {
  // The angle has to be in 0..359 already: 360 would land on the first slot of the next ring.
  SpiralDotPlace& place = places_[static_cast<std::size_t>(j) * 360 + angle];
  if (place.X == kUnknown) place = TurnRingDot(j, angle);
  return place;
}

void DrawSpiralDots(const SpiralMotion& m, SpiralDotTable& table, Surface& page) {
  for (std::int16_t j = 0; j <= 160; ++j) {
    const std::uint8_t colour = RingColour(j);
    // The curl is the same for a whole ring, so it is worked out once here instead of for each
    // dot.
    const Ext curl = RingCurl(j, m);
    for (std::int16_t i = 0; i <= 70; ++i) {
      const SpiralDotPlace place = table.At(j, NormaliseAngle(DotAngle(j, i, curl, m)));
      PutPixel(place.X, place.Y, colour, page);
    }
  }
}

void DrawSpiralDotsPlain(const SpiralMotion& m, Surface& page) {
  for (std::int16_t j = 0; j <= 160; ++j) {
    for (std::int16_t i = 0; i <= 70; ++i) {
      const SpiralDot dot = PlaceSpiralDot(j, i, m);
      PutPixel(dot.X, dot.Y, dot.Colour, page);
    }
  }
}

void AdvanceSpiral(SpiralMotion& m) {
  ++m.FrameCount;
  // Frame 310 is also the last step of the first fade-out, so the ramp is black when Spin jumps
  // back.
  if (m.FrameCount == kCurlFrom) m.Spin = 0;
  ++m.Spin;
  if (m.Spin >= 360) m.Spin = 0;
  if (!m.TwistFalling) {
    m.Twist += 4;
    if (m.Twist >= 300) {
      m.Twist = 300;
      m.TwistFalling = true;
    }
  }
  // Not an else: the call that reaches 300 also takes the first step down, so frames see 296 twice
  // and not 300. At the bottom 0 - 4 is clamped, so 0 lasts two frames as well.
  if (m.TwistFalling) {
    m.Twist -= 4;
    if (m.Twist < 0) {
      m.Twist = 0;
      m.TwistFalling = false;
    }
  }
}

SpiralDot PlaceSpiralDot(std::int16_t j, std::int16_t i, const SpiralMotion& m) {
  Point2 p{160, 100 - j};
  RotatePoint(p.x, p.y, 160, 100, DotAngle(j, i, m));
  return {static_cast<std::int16_t>(Round(p.x)), static_cast<std::int16_t>(Round(p.y)),
          RingColour(j)};
}

void PlaySpiral(DemoState& state) {
  Surface& page1 = *state.Page1;
  ClearScreenAndPages(state);
  SetTargetPalette(state);
  for (int i = 0; i <= 255; ++i) SetDacColor(i, 0, 0, 0);
  SpiralMotion motion;
  SpiralDotTable table;
  do {
    AdvanceSpiral(motion);
    StepPalette(motion.FrameCount, state);
    DarkenPage(5, page1);
    DrawSpiralDots(motion, table, page1);
    WaitRetrace();
    CopyPage(page1, Screen);
  } while (!KeyPressed() && motion.FrameCount < kFrames);
}
