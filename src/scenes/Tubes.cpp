/*
 * Builds each frame in page 1 and copies it to Screen whole: move the tubes, clear the page, draw
 * them, add noise, darken the edges. Noise must come before the darkening, which relies on its
 * 0..63 range to reach black. The tubes' positions carry over between frames, while the picture
 * starts afresh. Placement and noise share one random sequence, so the number and order of draws
 * shape the frames that follow.
 */
#include "scenes/Tubes.h"

#include <algorithm>

#include "core/Random.h"
#include "raster/Line.h"
#include "raster/Line3D.h"
#include "scenes/Pages.h"
#include "scenes/PlainRules.h"
#include "video/Video.h"

namespace {

constexpr std::int32_t kFrames = 220;
constexpr std::int32_t kBrakeAfter = 200;
// Half the side of a tube's square.
constexpr Ext kHalf = 0.01_x87;
// The long edges run along these corners, in this order.
constexpr Ext kCorners[4][2] = {{-kHalf, -kHalf}, {kHalf, -kHalf}, {-kHalf, kHalf}, {kHalf, kHalf}};

void ScatterTubes(TubeCentres& centres) {
  for (int k = 0; k < kTubes; ++k) {
    Point3& p = centres[k];
    // Steps of a thousandth: x runs from -0.5 to 0.499 and y from -0.6 to 0.599.
    p.x = Ext(Random(1000)) / 1000 - 0.5_x87;
    p.y = Ext(Random(1200)) / 1000 - 0.6_x87;
    p.z = 0.15_x87;
  }
}

// The grey ramp builds up by 2 a frame, each entry i held at i.
void StepGreyRamp(PaletteTable& pal) {
  for (int i = 0; i <= 63; ++i) {
    GetDacColor(i, pal.DacRed, pal.DacGreen, pal.DacBlue);
    for (std::uint8_t* c : {&pal.DacRed, &pal.DacGreen, &pal.DacBlue}) {
      // From black, entry 5 goes 2, 4, 6 and is held at 5; entry 63 needs all 32 calls.
      if (*c < i) *c += 2;
      if (*c > i) *c = static_cast<std::uint8_t>(i);
    }
    SetDacColor(i, pal.DacRed, pal.DacGreen, pal.DacBlue);
  }
}

void DarkenRow(std::int16_t y, int amount, Surface& page) {
  for (std::int16_t x = 0; x <= kMaxX; ++x) {
    // Signed arithmetic lets 10 - 63 reach -53 and stop at 0; a byte would wrap.
    int c = GetPixel(x, y, page) - amount;
    if (c < 0) c = 0;
    PutPixel(x, y, static_cast<std::uint8_t>(c), page);
  }
}

}  // namespace

void MoveTubes(std::int32_t n, TubeCentres& centres) {
  for (int k = 0; k < kTubes; ++k) {
    Real& y = centres[k].y;
    y = y + 0.005_x87;
    if (y > 0.6_x87) y = -0.6_x87;
  }
  if (n <= kBrakeAfter) return;
  for (int k = 0; k < kTubes; ++k) {
    Real& y = centres[k].y;
    // Frame 201 takes back 0.0005 of the 0.005 fall, frame 210 all of it, and frame 220 twice as
    // much, so the tubes rise.
    y = y - Ext(n - kBrakeAfter) / 2000;
  }
}

void DrawTubeEdgesPlain(const Point3& centre, Surface& page) {
  for (int j = 1; j <= 9; ++j) {
    for (const auto& corner : kCorners) {
      const Real x = centre.x + corner[0];
      const Real y = centre.y + corner[1];
      const Point3 a{x, y, centre.z + Ext(j - 1) / 20};
      const Point3 b{x, y, centre.z + Ext(j) / 20};
      // Shades go from 45 at the near end to 5 at the far end.
      DrawLine3D(a, b, static_cast<std::uint8_t>(50 - 5 * j), page);
    }
  }
}

// Segment j ends where segment j + 1 starts, the same point from the same expression: each
// of the ten points along a corner is projected once, and the segments drawn in their order.
void DrawTubeEdges(const Point3& centre, Surface& page) {
  std::int16_t px[4][10], py[4][10];
  for (int c = 0; c < 4; ++c) {
    const Real x = centre.x + kCorners[c][0];
    const Real y = centre.y + kCorners[c][1];
    for (int j = 0; j <= 9; ++j) {
      const Point3 p{x, y, centre.z + Ext(j) / 20};
      px[c][j] = ProjectX(p);
      py[c][j] = ProjectY(p);
    }
  }
  // Depth is the outer loop, as in DrawTubeEdgesPlain: where segments cross, the later, darker one
  // stays on top.
  for (int j = 1; j <= 9; ++j) {
    for (int c = 0; c < 4; ++c) {
      DrawLine(px[c][j - 1], py[c][j - 1], px[c][j], py[c][j],
               static_cast<std::uint8_t>(50 - 5 * j), page);
    }
  }
}

void DrawNearSquare(const Point3& centre, Surface& page) {
  const Real left = centre.x - kHalf, right = centre.x + kHalf;
  const Real top = centre.y - kHalf, bottom = centre.y + kHalf;
  const Real z = centre.z;
  DrawLine3D({left, top, z}, {right, top, z}, 63, page);
  DrawLine3D({right, top, z}, {right, bottom, z}, 63, page);
  DrawLine3D({right, bottom, z}, {left, bottom, z}, 63, page);
  DrawLine3D({left, bottom, z}, {left, top, z}, 63, page);
}

void DrawTubes(const TubeCentres& centres, Surface& page) {
  // Two passes, so that no tube's edges cross a square already drawn.
  for (int k = 0; k < kTubes; ++k) DrawTubeEdges(centres[k], page);
  for (int k = 0; k < kTubes; ++k) DrawNearSquare(centres[k], page);
}

void AddNoisePlain(Surface& page) {
  for (std::int16_t y = 0; y <= kMaxY; ++y) {
    for (std::int16_t x = 0; x <= kMaxX; ++x) {
      const int speck = static_cast<int>(Random(20));  // drawn on every row alike
      // Odd rows change by -10 to +9, even rows by -10.
      int c = GetPixel(x, y, page) - 10 + speck * (y % 2);
      if (c < 0) c = 0;
      if (c > 63) c = 63;
      PutPixel(x, y, static_cast<std::uint8_t>(c), page);
    }
  }
}

// Even rows multiply their specks by 0: the draws are skipped in one jump. Odd rows keep
// the generator's state in hand.
void AddNoise(Surface& page) {
  for (int y = 0; y <= kMaxY; ++y) {
    std::uint8_t* row = &page.Pixels[kScreenWidth * y];
    if (y % 2 == 0) {
      // Without the skip the odd rows would get other specks than AddNoisePlain gives them.
      SkipRandom(kScreenWidth);
      for (int x = 0; x <= kMaxX; ++x) {
        row[x] = static_cast<std::uint8_t>(std::clamp(row[x] - 10, 0, 63));
      }
    } else {
      std::uint32_t seed = RandSeed;
      for (int x = 0; x <= kMaxX; ++x) {
        const int c = row[x] - 10 + static_cast<int>(RandomFrom(seed, 20));
        row[x] = static_cast<std::uint8_t>(std::clamp(c, 0, 63));
      }
      // The next even row's skip needs the state this row ended with.
      RandSeed = seed;
    }
  }
}

void FadeTopAndBottom(Surface& page) {
  // Row 0 loses 63, row 62 loses 1 and row 63 nothing.
  for (std::int16_t y = 0; y <= 63; ++y) DarkenRow(y, 63 - y, page);
  for (std::int16_t y = 0; y <= 63; ++y)
    DarkenRow(static_cast<std::int16_t>(kMaxY - y), 63 - y, page);
}

void PlayTubes(DemoState& state) {
  Surface& page1 = *state.Page1;
  ClearScreenAndPages(state);
  for (int i = 0; i <= 63; ++i) SetDacColor(i, 0, 0, 0);
  ScatterTubes(state.FieldPoints);
  std::int32_t n = 0;
  // One frame is shown even if a key already waits; the key stays unread.
  do {
    ++n;
    if (n <= 32) StepGreyRamp(state);
    MoveTubes(n, state.FieldPoints);
    FillPage(0, page1);
    DrawTubes(state.FieldPoints, page1);
    AddNoise(page1);
    FadeTopAndBottom(page1);
    WaitRetrace();
    CopyPage(page1, Screen);
  } while (!KeyPressed() && n < kFrames);
}
