/*
 * Plays a cloud of points that by turns holds a shape and blends into the next, over stars flying
 * towards the viewer. MorphClock drives it: a stage lasts 130 frames, even stages hold and odd
 * ones blend. Page1 is darkened each frame instead of cleared, so stars and cloud leave trails.
 * Stage 25 also steps the palette down, and a key or reaching stage 26 ends the scene.
 */
#include "scenes/Morph.h"

#include <cstdint>

#include "core/Random.h"
#include "raster/Shade.h"
#include "scenes/Pages.h"
#include "scenes/RampFade.h"
#include "video/Fades.h"
#include "video/Video.h"

namespace {

// Held as stored reals, like the coordinates they are compared with, so that a star drawn
// exactly on an edge is refused.
const Real kBoxLeft = -0.4_x87;
const Real kBoxTop = -0.2_x87;
const Real kBoxBottom = 0.2_x87;

constexpr std::uint8_t kPhases = 130;
constexpr std::uint32_t kFadeStage = 25;
constexpr std::uint32_t kLastStage = 26;
constexpr std::uint8_t kCloudColour = 63;

struct MorphClock {
  std::uint32_t Stage = 0;  // completed phases
  std::uint8_t Phase = 0;
  int SpinA = 0;  // the cloud turns by twice this about x and y
  int SpinB = 0;
};

void SetUp(DemoState& state) {
  ClearScreenAndPages(state);
  // Dark blue up to white.
  for (int i = 0; i <= 31; ++i) SetDacColor(i, i, i, 2 * i);
  for (int i = 32; i <= 63; ++i) SetDacColor(i, i, i, 63);
  for (Point3& star : state.FieldPoints) {
    PlaceStar(star, kSetUpBoxRight);
    // Depths from 2.7 to 22.69 spread the arrivals: at 0.02 a frame the nearest star takes about
    // 135 frames.
    star.z = Ext(Random(2000)) / 100 + 2.7_x87;
  }
  // Stage 0 blends nothing and draws ShapeNow as it is, so the first shape goes straight there.
  MakeShape(0, 0, state.Shapes);
}

void Advance(MorphClock& clock) {
  // Wraps at 180 because DrawCloud doubles it, which makes one full turn.
  clock.SpinA = (clock.SpinA + 1) % 180;
  clock.SpinB = (clock.SpinB + 1) % 360;
  if (++clock.Phase == kPhases) {
    clock.Phase = 0;
    ++clock.Stage;
  }
}

void FlyStars(std::array<Point3, kFieldPoints>& stars) {
  for (Point3& star : stars) {
    star.z = star.z - 0.02_x87;
    if (Ext(star.z) <= 0) {
      PlaceStar(star, kLoopBoxRight);
      // One fixed depth for every star placed anew, about 235 frames away.
      star.z = 4.7_x87;
    }
  }
}

void DrawStars(const std::array<Point3, kFieldPoints>& stars, Surface& page) {
  for (const Point3& star : stars) {
    const std::int16_t px = ProjectX(star);
    const std::int16_t py = ProjectY(star);
    // Where every star too near to project lands; nothing is drawn there.
    if (px == 160 && py == 100) continue;
    // Nearer is brighter: a depth of 2.5 becomes 250, scales to 10 and gives colour 10.
    const auto depth = static_cast<std::int16_t>(Round(Ext(star.z) * 100));
    PutPixel(px, py, static_cast<std::uint8_t>(20 - ScaleLevel(depth, 500, 20)), page);
  }
}

void Blend(ShapeSet& shapes, std::uint8_t phase) {
  // Phase 65 gives 0.5. The last phase, 129, leaves ShapeNow 1/130 short of ShapeTo, and the even
  // stage after it holds that.
  const Ext t = Ext(phase) / kPhases;
  for (int p = 0; p < kShapePoints; ++p) {
    const Point3& from = shapes.ShapeFrom[p];
    const Point3& to = shapes.ShapeTo[p];
    Point3& now = shapes.ShapeNow[p];
    now.x = from.x * (1 - t) + to.x * t;
    now.y = from.y * (1 - t) + to.y * t;
    now.z = from.z * (1 - t) + to.z * t;
  }
}

void DrawCloud(const Shape& cloud, const MorphClock& clock, Surface& page) {
  const auto tumble = static_cast<std::int16_t>(2 * clock.SpinA);
  const auto spin = static_cast<std::int16_t>(clock.SpinB);
  for (const Point3& point : cloud) {
    // Turns a copy, so ShapeNow stays unrotated and the angles do not add up from frame to frame.
    Point3 q = point;
    RotateX(q, tumble);
    RotateY(q, tumble);
    RotateX(q, spin);
    PutPixel(ProjectX(q), ProjectY(q), kCloudColour, page);
  }
}

// One frame; true when the scene ends after it.
bool Frame(DemoState& state, MorphClock& clock) {
  Surface& page1 = *state.Page1;
  Advance(clock);
  const bool blending = clock.Stage % 2 == 1;
  if (clock.Phase == 0 && blending) {
    // Stage 3 blends shape 1 into shape 2, so a blend starts from the shape the one before headed
    // for. Both must be made before Blend runs in this frame.
    MakeShape(static_cast<std::int16_t>((clock.Stage - 1) / 2), 1, state.Shapes);
    MakeShape(static_cast<std::int16_t>((clock.Stage + 1) / 2), 2, state.Shapes);
  }
  FlyStars(state.FieldPoints);
  if (clock.Stage == kFadeStage) StepRampDown(state);
  DarkenPage(6, page1);
  DrawStars(state.FieldPoints, page1);
  if (blending) Blend(state.Shapes, clock.Phase);
  DrawCloud(state.Shapes.ShapeNow, clock, page1);
  WaitRetrace();
  CopyPage(page1, Screen);
  return KeyPressed() || clock.Stage == kLastStage;
}

}  // namespace

bool ClearOfCloud(Real x, Real y, Real right) {
  return x > right || x < kBoxLeft || y > kBoxBottom || y < kBoxTop;
}

void PlaceStar(Point3& star, Real right) {
  do {
    // x falls in -0.8 to 0.79 and y in -0.4 to 0.39. A refused pair costs two more Random draws,
    // so the number a star uses varies.
    star.x = Ext(Random(160)) / 100 - 0.8_x87;
    star.y = Ext(Random(80)) / 100 - 0.4_x87;
  } while (!ClearOfCloud(star.x, star.y, right));
}

void PlayMorph(DemoState& state) {
  SetUp(state);
  MorphClock clock;
  bool done = false;
  while (!done) done = Frame(state, clock);
}
