#include <gtest/gtest.h>

#include <algorithm>

#include "ExtMath.h"
#include "SceneRun.h"
#include "scenes/PlainRules.h"
#include "scenes/Tubes.h"

namespace {

class TubesTest : public ::testing::Test {
 protected:
  void SetUp() override { BuildTrigTables(); }
};

// Every tube but those placed by a test lies far off the surface.
TubeCentres OffSurface() {
  TubeCentres centres{};
  for (Point3& p : centres) p = {5, 5, 0.15_x87};
  return centres;
}

bool OnBorder(int x, int y, int left, int top, int right, int bottom) {
  const bool inside = x >= left && x <= right && y >= top && y <= bottom;
  return inside && (x == left || x == right || y == top || y == bottom);
}

TEST_F(TubesTest, ATubeAtTheCentreIsASquareOfFifteenPixelsWithItsEdgesInside) {
  TubeCentres centres = OffSurface();
  centres[0] = {0, 0, 0.15_x87};
  Surface s;
  DrawTubes(centres, s);
  // Inside, the long edges run from the corners toward the centre, darker with depth; the
  // nearest segments lie under the square and the next ones.
  constexpr int kDiagonal[6] = {63, 40, 40, 30, 20, 5};
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      const int dx = std::min(x - 153, 167 - x), dy = std::min(y - 93, 107 - y);
      int want = 0;
      if (OnBorder(x, y, 153, 93, 167, 107)) want = 63;
      if (dx == dy && dx >= 1 && dx <= 5) want = kDiagonal[dx];
      ASSERT_EQ(GetPixel(x, y, s), want) << x << "," << y;
    }
  }
}

TEST_F(TubesTest, NearSquaresAreDrawnOverEveryTubesLongEdges) {
  // The second tube's long edges run across the first one's right side.
  TubeCentres centres = OffSurface();
  centres[0] = {0, 0, 0.15_x87};
  centres[1] = {0.02_x87, 0.02_x87, 0.15_x87};
  Surface both, alone;
  DrawTubes(centres, both);
  DrawTubeEdges(centres[1], alone);
  int crossed = 0;
  for (int y = 93; y <= 107; ++y) crossed += GetPixel(167, y, alone) != 0;
  EXPECT_GT(crossed, 0);
  for (int y = 93; y <= 107; ++y) {
    for (int x = 153; x <= 167; ++x) {
      if (OnBorder(x, y, 153, 93, 167, 107)) {
        EXPECT_EQ(GetPixel(x, y, both), 63) << x << "," << y;
      }
    }
  }
}

TEST_F(TubesTest, TubesFallWrapAtTheBottomThenBrakeAndRise) {
  struct Case {
    std::int32_t n;
    Ext y, want;
  };
  const Case cases[] = {
      {1, 0.1_x87, 0.105_x87},
      {1, 0.598_x87, -0.6_x87},  // wrapped in the frame it passes the bottom,
                                 // before the drawing
      {201, 0.1_x87, 0.1045_x87},
      {210, 0.1_x87, 0.1_x87},
      {220, 0.1_x87, 0.095_x87},
      {220, -0.598_x87, -0.603_x87},  // a rising tube is never brought back at the bottom
  };
  for (const Case& c : cases) {
    TubeCentres centres = OffSurface();
    centres[0].y = c.y;
    centres[kTubes - 1].y = c.y;
    centres[kTubes].y = c.y;  // not a tube
    MoveTubes(c.n, centres);
    EXPECT_NEAR(D(Ext(centres[0].y)), D(c.want), D(1e-12_x87))
        << "frame " << c.n << " from " << double(c.y);
    EXPECT_EQ(Ext(centres[kTubes - 1].y), Ext(centres[0].y));
    EXPECT_EQ(Ext(centres[kTubes].y), Ext(Real(c.y)));
  }
}

TEST_F(TubesTest, NoiseTakesTenFromEvenRowsAndOneRandomDrawFromEveryPixel) {
  Surface s;
  for (int p = 0; p < kSurfaceBytes; ++p) s.Pixels[p] = static_cast<std::uint8_t>(p % 7 * 11);
  const Surface before = s;
  RandSeed = 77;
  AddNoise(s);
  const std::uint32_t after = RandSeed;
  RandSeed = 77;
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      const int r = static_cast<int>(Random(20));
      const int want = std::clamp(GetPixel(x, y, before) - 10 + (y % 2 == 1 ? r : 0), 0, 63);
      ASSERT_EQ(GetPixel(x, y, s), want) << x << "," << y;
    }
  }
  EXPECT_EQ(RandSeed, after);
}

// Tubes scattered over and past the surface, at the scene's depth and nearer and farther,
// drawn over one another.
TEST(TubeEdges, SharedEndsAgreeWithProjectingEverySegment) {
  std::uint32_t s = 5;
  auto next = [&s](int n) {
    s = s * 1103515245u + 12345u;
    return static_cast<int>((s >> 8) % static_cast<std::uint32_t>(n));
  };
  Surface fast, plain;
  for (int k = 0; k < 3000; ++k) {
    const Point3 centre{Ext(next(3000) - 1500) / 1000, Ext(next(3000) - 1500) / 1000,
                        k % 3 == 0 ? 0.15_x87 : Ext(next(1000) - 300) / 1000};
    DrawTubeEdges(centre, fast);
    DrawTubeEdgesPlain(centre, plain);
    if (k % 100 == 0) {
      ASSERT_EQ(fast.Pixels, plain.Pixels) << k;
    }
  }
  EXPECT_EQ(fast.Pixels, plain.Pixels);
}

TEST(TubesNoise, RowsAtOnceAgreeWithThePlainDrawsForEveryByteAndSeed) {
  Surface fast;
  for (int p = 0; p < kSurfaceBytes; ++p) fast.Pixels[p] = static_cast<std::uint8_t>(p * 7);
  Surface plain = fast;
  for (std::uint32_t seed : {0u, 1u, 77u, 0xfffffff0u}) {
    RandSeed = seed;
    AddNoise(fast);
    const std::uint32_t after = RandSeed;
    RandSeed = seed;
    AddNoisePlain(plain);
    ASSERT_EQ(fast.Pixels, plain.Pixels) << seed;
    EXPECT_EQ(after, RandSeed);
  }
}

TEST_F(TubesTest, TopAndBottomFadeToBlackOverSixtyFourRows) {
  Surface s;
  s.Pixels.fill(63);
  FadeTopAndBottom(s);
  for (int y = 0; y < 200; ++y) {
    const int want = y <= 63 ? y : y >= 136 ? 199 - y : 63;
    EXPECT_EQ(GetPixel(0, y, s), want) << y;
    EXPECT_EQ(GetPixel(319, y, s), want) << y;
  }
}

TEST_F(TubesTest, PlaysTwoHundredTwentyFramesUnderAGreyRampThatBuildsUpBy2) {
  SceneRun run;
  PlayTubes(run.state);
  ASSERT_EQ(run.Frames(), 220u);
  EXPECT_EQ(Entry(run.Refresh(1).Palette, 1), (Rgb{1, 1, 1}));
  EXPECT_EQ(Entry(run.Refresh(1).Palette, 63), (Rgb{2, 2, 2}));
  EXPECT_EQ(Entry(run.Refresh(31).Palette, 63), (Rgb{62, 62, 62}));
  for (int i = 0; i <= 63; ++i) EXPECT_EQ(Entry(DacRegisters(), i), (Rgb{i, i, i}));
  EXPECT_EQ(Entry(run.Refresh(32).Palette, 63), (Rgb{63, 63, 63}));
  // The first draws scatter the tubes, x before y.
  EXPECT_EQ(Ext(run.state.FieldPoints[0].x), Ext(Real(0.031_x87 - 0.5_x87)));
  // Every picture: black top and bottom rows, even rows at most 53, something drawn.
  for (std::size_t k = 2; k <= 221; ++k) {
    const Surface& s = k <= 220 ? run.Refresh(k).Screen : Screen;
    int brightest = 0;
    for (int x = 0; x < 320; ++x) {
      ASSERT_EQ(GetPixel(x, 0, s), 0) << "frame " << k - 1;
      ASSERT_EQ(GetPixel(x, 199, s), 0) << "frame " << k - 1;
      for (int y = 0; y < 200; y += 2) {
        ASSERT_LE(GetPixel(x, y, s), 53) << x << "," << y << " in frame " << k - 1;
      }
      for (int y = 64; y <= 135; ++y) brightest = std::max<int>(brightest, GetPixel(x, y, s));
    }
    EXPECT_GT(brightest, 40) << "frame " << k - 1;
  }
}

}  // namespace
