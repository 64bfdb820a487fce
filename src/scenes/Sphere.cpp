/*
 * Draws nine rings of twenty points on a turning, pulsing sphere over a page that is darkened
 * first, so that earlier frames fade behind the new one. The frame number decides both the
 * direction of the palette fade and whether a ring becomes dots or lines.
 */
#include "scenes/Sphere.h"

#include "geometry/Point3.h"
#include "raster/Line3D.h"
#include "scenes/RampFade.h"
#include "video/Fades.h"
#include "video/Video.h"

namespace {

constexpr std::int32_t kFrames = 420;
constexpr std::int32_t kWireFrom = 208;

// The dots fade in and out, then the wire frame does.
// The stretches keep the order they have in the scene, though two pairs do the same.
void StepPalette(std::int32_t n, PaletteTable& pal) {
  // NOLINTBEGIN(bugprone-branch-clone)
  if (n <= 63) {
    StepRampUp(pal);
  } else if (n >= 144 && n <= 208) {
    // A component needs at most 63 steps down, so the ramp is black by frame 206, which hides the
    // change from dots to lines at 208.
    StepRampDown(pal);
  } else if (n >= 209 && n <= 272) {
    StepRampUp(pal);
  } else if (n >= 358) {
    StepRampDown(pal);
  }
  // NOLINTEND(bugprone-branch-clone)
}

void DrawRingDots(std::int16_t lat, std::int16_t spinZ, std::int16_t spinX, std::uint8_t size,
                  Surface& page) {
  for (std::int16_t lon = 0; lon <= 19; ++lon) {
    Point3 p;
    SpherePoint(p, lon, lat, spinZ, spinX, size);
    // Nearer points are whiter.
    const auto colour = static_cast<std::uint8_t>(63 - Round(p.z * 100));
    PutPixel(ProjectX(p), ProjectY(p), colour, page);
  }
}

void DrawRingLines(std::int16_t lat, std::int16_t spinZ, std::int16_t spinX, std::uint8_t size,
                   Surface& page) {
  Point3 previous;
  // Starting from the last point makes the first line run from 19 to 0, which closes the ring.
  SpherePoint(previous, 19, lat, spinZ, spinX, size);
  for (std::int16_t lon = 0; lon <= 19; ++lon) {
    Point3 p;
    SpherePoint(p, lon, lat, spinZ, spinX, size);
    DrawLine3D(p, previous, 63, page);
    previous = p;
  }
}

}  // namespace

// The peak is left in the call that reaches it: 39 rises to 40, turns and comes back as 39, so
// callers see 0..39. At 0 Rising is set at once, which keeps the unsigned Pulse from wrapping on
// the next call.
void StepPulse(SpherePulse& pulse) {
  if (pulse.Rising) ++pulse.Pulse;
  if (pulse.Pulse >= 40) {
    pulse.Rising = false;
    pulse.Pulse = 40;
  }
  if (!pulse.Rising) --pulse.Pulse;
  if (pulse.Pulse == 0) pulse.Rising = true;
}

void DrawSphere(std::int32_t n, std::int16_t spinA, std::int16_t spinB, std::uint8_t pulse,
                Surface& page) {
  const auto spinZ = static_cast<std::int16_t>(2 * spinA);
  for (std::int16_t lat = 1; lat <= 9; ++lat) {
    if (n < kWireFrom) {
      DrawRingDots(lat, spinZ, spinB, pulse, page);
    } else {
      DrawRingLines(lat, spinZ, spinB, pulse, page);
    }
  }
}

void PlaySphere(DemoState& state) {
  Surface& page1 = *state.Page1;
  FillPage(0, Screen);
  FillPage(0, page1);
  // This blackens the DAC only. The fade goals in the palette table stay as the scene found them,
  // and StepPalette climbs toward those.
  for (int i = 0; i <= 255; ++i) SetDacColor(i, 0, 0, 0);
  std::int32_t n = 0;
  std::int16_t spinA = 0;
  std::int16_t spinB = 0;
  SpherePulse pulse;
  do {
    ++n;
    spinA = static_cast<std::int16_t>((spinA + 1) % 180);
    spinB = static_cast<std::int16_t>((spinB + 1) % 360);
    StepPulse(pulse);
    StepPalette(n, state);
    DarkenPage(5, page1);
    DrawSphere(n, spinA, spinB, pulse.Pulse, page1);
    WaitRetrace();
    CopyPage(page1, Screen);
  } while (!KeyPressed() && n != kFrames);
}
