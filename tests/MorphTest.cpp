/*
 * Plays the whole morph scene and inspects it from a hook that runs at the end of each frame, when
 * the state, the page and the palette can be read together. Expected values are rebuilt
 * separately, from freshly made shapes, repeated rotations or the previous frame's stars, and
 * compared with what the scene holds or drew. The hooks also keep counts and flags, which are
 * checked after PlayMorph returns. The first two tests need no playing: they try the star box and
 * the random placing directly.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <utility>

#include "ExtMath.h"
#include "FrameEnd.h"
#include "TestSupport.h"
#include "raster/Shade.h"
#include "scenes/Morph.h"

namespace {

using Pixel = std::pair<int, int>;

// Compares the stored values exactly, without tolerance, so a shape that is only nearly reached
// counts as different.
bool SamePoint(const Point3& a, const Point3& b) {
  return a.x.Stored() == b.x.Stored() && a.y.Stored() == b.y.Stored() &&
         a.z.Stored() == b.z.Stored();
}

bool SameShape(const Shape& a, const Shape& b) {
  for (int p = 0; p < kShapePoints; ++p) {
    if (!SamePoint(a[p], b[p])) return false;
  }
  return true;
}

// Starts from a fresh ShapeSet each time, so the result owes nothing to the shapes a running scene
// has been through.
Shape MadeShape(int shape) {
  ShapeSet set;
  MakeShape(static_cast<std::int16_t>(shape), 0, set);
  return set.ShapeNow;
}

// The pixels of a page that hold colour c.
std::set<Pixel> PixelsOf(const Surface& page, int c) {
  std::set<Pixel> out;
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      if (GetPixel(x, y, page) == c) out.insert({x, y});
    }
  }
  return out;
}

// Where the cloud's points land in frame f, turned by 2 (f mod 180) about x, then about y,
// then by f mod 360 about x.
std::set<Pixel> CloudPixels(const Shape& cloud, int f) {
  // Points that land on the same pixel count once, as they do when PixelsOf reads the page. In
  // frame 1000 the three turns are 200, 200 and 280, and their order matters because rotations
  // about different axes do not commute.
  std::set<Pixel> out;
  for (const Point3& point : cloud) {
    Point3 q = point;
    RotateX(q, static_cast<std::int16_t>(2 * (f % 180)));
    RotateY(q, static_cast<std::int16_t>(2 * (f % 180)));
    RotateX(q, static_cast<std::int16_t>(f % 360));
    int x = ProjectX(q), y = ProjectY(q);
    if (x >= 0 && x < 320 && y >= 0 && y < 200) out.insert({x, y});
  }
  return out;
}

TEST(MorphStars, TheBoxKeepsItsEdgesAndNarrowsAfterSetUp) {
  // The draws give x = i / 100 - 0.8 and y = j / 100 - 0.4, stored as reals.
  struct Case {
    const Real* right;
    int lastRefusedI;  // x = 0.5 at set-up, 0.4 afterwards
  };
  for (Case c : {Case{&kSetUpBoxRight, 130}, Case{&kLoopBoxRight, 120}}) {
    for (int i = 0; i < 160; ++i) {
      for (int j = 0; j < 80; ++j) {
        Real x = Ext(i) / 100 - 0.8_x87;
        Real y = Ext(j) / 100 - 0.4_x87;
        // The edges themselves belong to the box: i = 40 gives x = -0.4, and j from 20 to 60 gives
        // y from -0.2 to 0.2.
        bool inBox = i >= 40 && i <= c.lastRefusedI && j >= 20 && j <= 60;
        ASSERT_EQ(ClearOfCloud(x, y, *c.right), !inBox) << i << "," << j;
      }
    }
  }
  // A star at (0.45, 0) is refused at set-up and accepted when placed anew.
  EXPECT_FALSE(ClearOfCloud(0.45_x87, 0, kSetUpBoxRight));
  EXPECT_TRUE(ClearOfCloud(0.45_x87, 0, kLoopBoxRight));
}

TEST(MorphStars, ARefusedStarDrawsBothCoordinatesAgain) {
  // A seed whose first draw falls in the box.
  std::uint32_t seed = 1;
  // Searches for a seed whose first pair is refused, since an accepted pair would leave the redraw
  // untested.
  for (;; ++seed) {
    RandSeed = seed;
    std::uint32_t i = Random(160), j = Random(80);
    if (i >= 40 && i <= 130 && j >= 20 && j <= 60) break;
  }
  // Replays the draws by hand from the same seed: the refused pair first, then whole pairs until
  // one is clear of the box.
  RandSeed = seed;
  Random(160);
  Random(80);
  std::uint32_t i = Random(160), j = Random(80);
  while (i >= 40 && i <= 130 && j >= 20 && j <= 60) i = Random(160), j = Random(80);
  const std::uint32_t after = RandSeed;

  RandSeed = seed;
  Point3 star{0, 0, 3};
  PlaceStar(star, kSetUpBoxRight);
  EXPECT_EQ(star.x.Stored(), Real(Ext(i) / 100 - 0.8_x87).Stored());
  EXPECT_EQ(star.y.Stored(), Real(Ext(j) / 100 - 0.4_x87).Stored());
  EXPECT_EQ(star.z.Stored(), 3.0);
  // Equal seeds show that PlaceStar used up just as many draws as the replay, x before y.
  // Redrawing only one coordinate would leave the generator elsewhere.
  EXPECT_EQ(RandSeed, after);
}

TEST(Morph, Runs3380FramesAndItsRampIsBlackFromFrame3312) {
  EndOfFrameRun run;
  // Frames count from 1, so 0 can mean that no black frame has been seen yet.
  int firstBlack = 0;
  bool screenIsPage = true;
  run.platform.OnFrameEnd = [&](int f) {
    bool black = true;
    for (int i = 0; i <= 63; ++i) black = black && DacEntry(DacRegisters(), i) == 0;
    if (black && firstBlack == 0) firstBlack = f;
    if (!black) {
      // A failed ASSERT leaves only this call of the hook; the scene plays on to its end.
      ASSERT_EQ(firstBlack, 0) << "the ramp lit again at frame " << f;
    }
    screenIsPage = screenIsPage && Screen.Pixels == run.pages[0].Pixels;
  };
  PlayMorph(run.state);
  EXPECT_EQ(run.platform.frames, 3380);
  EXPECT_EQ(firstBlack, 3312);
  EXPECT_TRUE(screenIsPage);
  // One retrace wait a frame and nothing else that lets time pass.
  EXPECT_EQ(run.platform.LastRefresh(), 3380);
  // Entries above the ramp are left alone.
  EXPECT_EQ(DacEntry(DacRegisters(), 64), DacEntry(DefaultPalette(), 64));
  const Shape blades = MadeShape(11);
  EXPECT_TRUE(SameShape(run.state.Shapes.ShapeNow, blades));
  EXPECT_TRUE(SameShape(run.state.Shapes.ShapeFrom, blades));
  EXPECT_TRUE(SameShape(run.state.Shapes.ShapeTo, blades));
}

// Stages last 130 frames. Frames 130 to 259 blend shape 0 into shape 1, frames 260 to 389 hold the
// result, and frame 390 starts the next blend.
TEST(Morph, BlendsInOddStagesAndHoldsInEvenOnes) {
  EndOfFrameRun run;
  const ShapeSet& shapes = run.state.Shapes;
  Shape held{};
  run.platform.OnFrameEnd = [&](int f) {
    if (f <= 129) {
      ASSERT_TRUE(SameShape(shapes.ShapeNow, MadeShape(0))) << f;
    }
    if (f == 130) {
      // The blend starts at t = 0 from the new ShapeFrom.
      EXPECT_TRUE(SameShape(shapes.ShapeFrom, MadeShape(0)));
      EXPECT_TRUE(SameShape(shapes.ShapeTo, MadeShape(1)));
      EXPECT_TRUE(SameShape(shapes.ShapeNow, MadeShape(0)));
    }
    if (f == 259) {
      for (int p = 0; p < kShapePoints; ++p) {
        const Point3 &a = shapes.ShapeFrom[p], &b = shapes.ShapeTo[p], &now = shapes.ShapeNow[p];
        // Frame 259 is 129 steps after the blend began, so t stops at 129/130 and the cloud is
        // held just short of shape 1. Only frame 390 shows that shape exactly, as the new starting
        // point.
        const Ext t = 129.0_x87 / 130;
        EXPECT_NEAR(D(now.x), D(a.x + (b.x - a.x) * t), D(1e-12_x87)) << p;
        EXPECT_NEAR(D(now.y), D(a.y + (b.y - a.y) * t), D(1e-12_x87)) << p;
        EXPECT_NEAR(D(now.z), D(a.z + (b.z - a.z) * t), D(1e-12_x87)) << p;
      }
      EXPECT_FALSE(SameShape(shapes.ShapeNow, MadeShape(1)));
      held = shapes.ShapeNow;
    }
    if (f >= 260 && f <= 389) {
      ASSERT_TRUE(SameShape(shapes.ShapeNow, held)) << f;
    }
    if (f == 390) {
      EXPECT_TRUE(SameShape(shapes.ShapeFrom, MadeShape(1)));
      EXPECT_TRUE(SameShape(shapes.ShapeTo, MadeShape(2)));
      EXPECT_TRUE(SameShape(shapes.ShapeNow, MadeShape(1)));
    }
    if (f == 2859) {
      EXPECT_TRUE(SameShape(shapes.ShapeTo, MadeShape(11)));
    }
    // Shapes 12 and 13 write nothing, so the symbol stays.
    if (f >= 2990) {
      ASSERT_TRUE(SameShape(shapes.ShapeNow, MadeShape(11))) << f;
    }
  };
  PlayMorph(run.state);
  EXPECT_EQ(run.platform.frames, 3380);
}

TEST(Morph, DrawsTheCloudTurnedBySpinATwiceThenBySpinB) {
  EndOfFrameRun run;
  int checked = 0;
  run.platform.OnFrameEnd = [&](int f) {
    const Surface& page = run.pages[0];
    // Stars stay at 20 or below and trails fade from 57, so 63 is the cloud's alone.
    if (f <= 129) {
      ASSERT_EQ(PixelsOf(page, 63).size(), 1u) << "one point at frame " << f;
    }
    for (int at : {1, 100, 300, 1000, 2999}) {
      if (f != at) continue;
      EXPECT_EQ(PixelsOf(page, 63), CloudPixels(run.state.Shapes.ShapeNow, f)) << f;
      ++checked;
    }
    if (f == 1000) run.platform.Keys().PushChar(' ');
  };
  PlayMorph(run.state);
  // Five frames are listed but four are expected: the space pushed at frame 1000 has to end the
  // scene before frame 2999.
  EXPECT_EQ(checked, 4);
  EXPECT_EQ(CloudPixels(MadeShape(0), 1).size(), 1u);
}

TEST(Morph, StarsFlyInAndArePlacedAnewClearOfTheNarrowerBox) {
  EndOfFrameRun run;
  // A copy of the field as it was one frame earlier, renewed at the end of the hook, so each star
  // can be compared with its own last position.
  auto before = run.state.FieldPoints;
  int placed = 0, placedWhereSetUpRefuses = 0;
  run.platform.OnFrameEnd = [&](int f) {
    const auto& stars = run.state.FieldPoints;
    for (int k = 0; k < kFieldPoints; ++k) {
      const Point3 &now = stars[k], &was = before[k];
      if (f == 1) {
        // The set-up field, one step nearer.
        ASSERT_TRUE(ClearOfCloud(now.x, now.y, kSetUpBoxRight)) << k;
        ASSERT_GE(Ext(now.z), 2.68_x87 - 1e-12_x87);
        ASSERT_LE(Ext(now.z), 22.67_x87 + 1e-12_x87);
      } else if (Ext(Real(was.z - 0.02_x87)) > 0) {
        ASSERT_TRUE(SamePoint(now, {was.x, was.y, was.z - 0.02_x87})) << f << ": " << k;
      } else {
        ASSERT_EQ(now.z.Stored(), Real(4.7_x87).Stored());
        ASSERT_TRUE(ClearOfCloud(now.x, now.y, kLoopBoxRight)) << f << ": " << k;
        ++placed;
        // Counts stars in the strip that only the wider box refuses, such as x = 0.45, y = 0. At
        // least one must turn up, or the run would not show which box is in use.
        placedWhereSetUpRefuses += !ClearOfCloud(now.x, now.y, kSetUpBoxRight);
      }
    }
    // The stars as drawn, later ones over earlier ones, under the cloud's colour 63.
    if (f == 1 || f == 777 || f == 2500) {
      std::map<Pixel, int> drawn;
      for (const Point3& star : stars) {
        int x = ProjectX(star), y = ProjectY(star);
        if ((x == 160 && y == 100) || x < 0 || x > 319 || y < 0 || y > 199) continue;
        // Assigning by pixel lets a later star replace an earlier one, as drawing does. A star at
        // depth 4.7 passes 470 to ScaleLevel.
        drawn[{x, y}] = 20 - ScaleLevel(static_cast<std::int16_t>(Round(star.z * 100)), 500, 20);
      }
      // Guards against a nearly empty map, with which the loop below would pass while checking
      // almost nothing.
      EXPECT_GT(drawn.size(), 50u);
      for (auto [at, colour] : drawn) {
        int shown = GetPixel(at.first, at.second, run.pages[0]);
        if (shown != 63) {
          EXPECT_EQ(shown, colour) << f << ": " << at.first << "," << at.second;
        }
      }
    }
    before = stars;
  };
  PlayMorph(run.state);
  EXPECT_GT(placed, 2000);
  EXPECT_GT(placedWhereSetUpRefuses, 0);
}

}  // namespace
