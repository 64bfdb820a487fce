#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "core/Real.h"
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

Ext FromParts(std::uint64_t significand, std::uint16_t signExponent) {
#if FRANT_EXT_IS_SOFT
  return SoftExt::FromBits(significand, signExponent);
#else
  Ext v = 0;
  std::memcpy(&v, &significand, 8);
  std::memcpy(reinterpret_cast<char*>(&v) + 8, &signExponent, 2);
  return v;
#endif
}

// The value k extended units from v, within its binade.
Ext UnitsFrom(Ext v, int k) {
  const ExtParts p = PartsOf(v);
  return FromParts(p.Significand + static_cast<std::uint64_t>(k), p.SignExponent);
}

// The turned coordinate against the rule: for the rotation's own products at every angle
// and offset the scene's window gives, and for differences put on the midpoint between two
// stored reals and a few extended units either side of it, where the double-precision one
// must give way to the rule; both signs, and centres that make the sum cancel.
TEST_F(RotoZoomTest, TurnedCoordinateIsTheRuleOnAndBesideTheMidpoints) {
  auto rule = [](Ext a, Ext b, int c) {
    const Real first = a - b;
    return Real(first + Ext(c)).Stored();
  };
  auto check = [&](Ext a, Ext b, int c) {
    ASSERT_EQ(std::bit_cast<std::uint64_t>(TurnStored(a, b, c)),
              std::bit_cast<std::uint64_t>(rule(a, b, c)))
        << static_cast<double>(a) << " - " << static_cast<double>(b) << " + " << c;
  };
  const Ext step = 0.3125_x87;  // 100 pixels over 320, as the scene's window
  for (int angle = 0; angle < 360 && !HasFatalFailure(); ++angle) {
    const Ext cosine = CosTab[angle], sine = SinTab[angle];
    for (int k = 0; k <= 106; k += 3) {
      const Real dx = 22 + step * k * 3 - Ext(72);
      const Real dy = 22 + step * (k % 67) * 3 - Ext(72);
      check(dx * cosine, dy * sine, 72);
      check(dx * sine, -(dy * cosine), 72);
    }
  }
  std::uint32_t s = 5;
  auto next = [&s](int n) {
    s = s * 1103515245u + 12345u;
    return static_cast<int>((s >> 8) % static_cast<std::uint32_t>(n));
  };
  for (int i = 0; i < 20000 && !HasFatalFailure(); ++i) {
    // Some so small that the centre added takes more than a double's 53 bits.
    const Real r = Ext(next(1 << 20) - (1 << 19)) / (1 + next(1000)) / (1 << (i % 3 * 12));
    if (r.Stored() == 0) continue;
    // Halfway between r and the next stored real up in magnitude.
    const double midpoint =
        std::bit_cast<double>(std::bit_cast<std::uint64_t>(r.Stored()) | 0x1000);
    const Ext b = Ext(next(1 << 20) - (1 << 19)) / (1 + next(997));
    const Ext a = Ext(midpoint) + b;
    const int c = i % 4 == 0 ? -static_cast<int>(std::lround(midpoint)) : next(801) - 400;
    for (int k = -3; k <= 3; ++k) check(UnitsFrom(a, k), b, c);
  }
  // A centre plus a small stored value just off the midpoint after it: the exact sum rounds
  // one way, the sum rounded to a double's 53 bits lands on the midpoint.
  for (int c = -400; c <= 400 && !HasFatalFailure(); ++c) {
    if (c == 0) continue;
    const int e = std::ilogb(c);
    for (const double off : {-0x1p-18, 0x1p-18}) {
      const double small = std::ldexp(1 + off, e - 40);
      check(Ext(small), 0, c);
      check(Ext(-small), 0, c);
    }
  }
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
