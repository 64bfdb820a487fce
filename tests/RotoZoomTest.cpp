#include <gtest/gtest.h>

#include "geometry/Trig.h"
#include "raster/RotoZoom.h"
#include "video/Video.h"

namespace {

class RotoZoomTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { BuildTrigTables(); }

  void FillSource(std::uint8_t colour) { FillPage(colour, source); }
  // Every pixel different from its neighbours, the whole index range used.
  void FillPattern() {
    for (int y = 0; y < 200; ++y) {
      for (int x = 0; x < 320; ++x) PutPixel(x, y, (x * 7 + y * 31 + x * y) % 256, source);
    }
  }
  Surface Turned(int x1, int y1, int x2, int y2, int angle) {
    Surface out;
    RotoZoom(x1, y1, x2, y2, angle, source, out);
    return out;
  }

  Surface source;
};

TEST_F(RotoZoomTest, UnturnedFullRectangleCopiesEachBlocksCorner) {
  FillPattern();
  Surface dest;
  FillPage(77, dest);
  RotoZoom(0, 0, 320, 200, 0, source, dest);
  // Covers the last block column and row too: 318..319 and 198..199 from 318 and 198.
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      ASSERT_EQ(GetPixel(x, y, dest), GetPixel(x - x % 3, y - y % 3, source)) << x << ", " << y;
    }
  }
}

TEST_F(RotoZoomTest, TurnsByTheAngleMagnitudeWhateverItsSign) {
  FillPattern();
  struct Case {
    int A, B;
    bool Same;
  };
  const Case cases[] = {
      {0, 360, true},    {30, -30, true}, {30, 390, true},
      {-30, -390, true}, {0, 30, false},  {-30, 330, false},
  };
  for (const Case& c : cases) {
    const Surface a = Turned(40, 20, 280, 180, c.A);
    const Surface b = Turned(40, 20, 280, 180, c.B);
    EXPECT_EQ(a.Pixels == b.Pixels, c.Same) << c.A << " against " << c.B;
  }
}

// Source left half 100, right half 200. The sample positions turn clockwise by 90 degrees,
// so the source's right half comes up to the top of the picture.
TEST_F(RotoZoomTest, PositiveAngleTurnsThePictureAnticlockwise) {
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) PutPixel(x, y, x < 160 ? 100 : 200, source);
  }
  const Surface dest = Turned(0, 0, 320, 200, 90);
  EXPECT_EQ(GetPixel(160, 10, dest), 200);
  EXPECT_EQ(GetPixel(160, 190, dest), 100);
}

TEST_F(RotoZoomTest, PositionsPastTheRightAndBottomEdgesRepeatThePicture) {
  FillPattern();
  const Surface dest = Turned(0, 0, 640, 400, 0);
  for (int by = 0; by <= 66; ++by) {
    for (int bx = 0; bx <= 106; ++bx) {
      ASSERT_EQ(GetPixel(3 * bx, 3 * by, dest), GetPixel(6 * bx % 320, 6 * by % 200, source))
          << bx << ", " << by;
    }
  }
}

TEST_F(RotoZoomTest, MixesTheLastColumnWithTheFirst) {
  FillSource(50);
  PutPixel(319, 0, 100, source);
  PutPixel(0, 0, 200, source);
  // Half a source column per block: block 79 samples x = 201 + 0.5 * 79 * 3 = 319.5.
  const Surface dest = Turned(201, 0, 361, 200, 0);
  EXPECT_EQ(GetPixel(3 * 79, 0, dest), 150);
}

TEST_F(RotoZoomTest, NegativePositionsReadAsBlackUnlessAWholeWidthLeft) {
  FillSource(100);
  PutPixel(0, 0, 120, source);
  struct Case {
    const char* Name;
    int X1, X2, Bx, Expected;
  };
  const Case cases[] = {
      {"ten left of the edge", -10, 310, 0, 0},
      {"a whole width left", -320, 0, 0, 120},
      {"a width and ten left", -330, -10, 0, 0},
      {"half a pixel left truncates to 0", -2, 158, 1, 120},
  };
  for (const Case& c : cases) {
    const Surface dest = Turned(c.X1, 0, c.X2, 200, 0);
    EXPECT_EQ(GetPixel(3 * c.Bx, 0, dest), c.Expected) << c.Name;
  }
}

// Block (1, 1) of the rectangle (0, 0)-(160, 100) samples (1.5, 1.5): across x first, then y,
// each mix keeping its first operand when either lies outside 10..245.
TEST_F(RotoZoomTest, MixesAcrossXThenYRefusingTheEndsOfTheRange) {
  struct Case {
    const char* Name;
    std::uint8_t C00, C10, C01, C11, Expected;
  };
  const Case cases[] = {
      {"all in range", 100, 200, 50, 150, 125},
      {"top right too dark", 100, 5, 50, 150, 100},
      {"bottom left too bright", 100, 200, 250, 150, 150},
      {"top left too dark", 5, 200, 50, 150, 5},
      {"bounds are in range", 10, 245, 10, 245, 128},
  };
  for (const Case& c : cases) {
    FillSource(100);
    PutPixel(1, 1, c.C00, source);
    PutPixel(2, 1, c.C10, source);
    PutPixel(1, 2, c.C01, source);
    PutPixel(2, 2, c.C11, source);
    const Surface dest = Turned(0, 0, 160, 100, 0);
    for (int y = 3; y <= 5; ++y) {
      for (int x = 3; x <= 5; ++x) EXPECT_EQ(GetPixel(x, y, dest), c.Expected) << c.Name;
    }
  }
}

// Every angle over the scene's window on its own picture-like pattern, then rectangles of
// every shape and place, the 16-bit extremes among them; and a copy drawn in place.
TEST_F(RotoZoomTest, SplitRotationAgreesWithTurningEachSample) {
  FillPattern();
  auto check = [&](int x1, int y1, int x2, int y2, int angle) {
    Surface fast = source, plain = source;  // every pixel is written
    RotoZoom(x1, y1, x2, y2, angle, source, fast);
    RotoZoomPlain(x1, y1, x2, y2, angle, source, plain);
    ASSERT_EQ(fast.Pixels, plain.Pixels)
        << x1 << " " << y1 << " " << x2 << " " << y2 << " @ " << angle;
  };
  for (int angle = -360; angle <= 360; ++angle) check(110, 50, 210, 150, angle);
  std::uint32_t s = 7;
  auto next = [&s](int n) {
    s = s * 1103515245u + 12345u;
    return static_cast<int>((s >> 8) % static_cast<std::uint32_t>(n));
  };
  const int extremes[] = {-32768, -32767, -1, 0, 32767};
  for (int k = 0; k < 600; ++k) {
    int c[4];
    for (int& v : c) v = k % 50 == 0 ? extremes[next(5)] : next(900) - 300;
    check(c[0], c[1], c[2], c[3], next(1000) - 500);
  }
  Surface inPlace = source, plain = source;
  RotoZoom(30, 20, 130, 120, 77, inPlace, inPlace);
  RotoZoomPlain(30, 20, 130, 120, 77, plain, plain);
  EXPECT_EQ(inPlace.Pixels, plain.Pixels);
}

TEST(LerpSample, MixesOnlyIndicesInsideTenTo245) {
  struct Case {
    std::uint8_t A, B;
    Ext F;
    int Expected;
  };
  const Case cases[] = {
      {250, 100, 0.0_x87, 250}, {250, 100, 0.5_x87, 250},  {250, 100, 1.0_x87, 250},
      {100, 5, 0.0_x87, 100},   {100, 5, 0.5_x87, 100},    {100, 5, 1.0_x87, 100},
      {9, 100, 0.5_x87, 9},     {100, 246, 0.5_x87, 100},  {100, 200, 0.5_x87, 150},
      {100, 200, 1.7_x87, 200}, {100, 200, -0.3_x87, 100}, {100, 101, 0.5_x87, 100},
      {101, 102, 0.5_x87, 102}, {10, 245, 0.5_x87, 128},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LerpSample(c.A, c.B, c.F), c.Expected)
        << int(c.A) << ", " << int(c.B) << ", " << double(c.F);
  }
}

}  // namespace
