#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <vector>

#include "raster/PlainRules.h"
#include "raster/Stretch.h"
#include "video/Video.h"

namespace {

enum class Axis { Column, Row };

// One source line and one destination line, different so that a mix-up of the two shows.
// Span coordinates run along the line: rows for StretchColumn, columns for StretchRow.
class StretchTest : public ::testing::TestWithParam<Axis> {
 protected:
  static constexpr std::int16_t kSrcLine = 7;
  static constexpr std::int16_t kDstLine = 11;

  bool IsColumn() const { return GetParam() == Axis::Column; }
  void SetSource(int i, std::uint8_t c) {
    IsColumn() ? PutPixel(kSrcLine, i, c, source) : PutPixel(i, kSrcLine, c, source);
  }
  void SetDest(int j, std::uint8_t c) {
    IsColumn() ? PutPixel(kDstLine, j, c, dest) : PutPixel(j, kDstLine, c, dest);
  }
  std::uint8_t Dest(int j) const {
    return IsColumn() ? GetPixel(kDstLine, j, dest) : GetPixel(j, kDstLine, dest);
  }
  // Destination pixels dstFrom..dstFrom + count - 1.
  std::vector<int> DestSpan(int dstFrom, int count) const {
    std::vector<int> span;
    for (int j = dstFrom; j < dstFrom + count; ++j) span.push_back(Dest(j));
    return span;
  }
  void Stretch(int srcFrom, int srcTo, int dstFrom, int dstTo) {
    if (IsColumn()) {
      StretchColumn(kSrcLine, srcFrom, srcTo, kDstLine, dstFrom, dstTo, source, dest);
    } else {
      StretchRow(srcFrom, srcTo, kSrcLine, dstFrom, dstTo, kDstLine, source, dest);
    }
  }
  // True when no pixel off the destination line differs from before.
  bool OnlyDestLineChanged(const Surface& before) const {
    for (int y = 0; y < 200; ++y) {
      for (int x = 0; x < 320; ++x) {
        if ((IsColumn() ? x : y) == kDstLine) continue;
        if (GetPixel(x, y, dest) != GetPixel(x, y, before)) return false;
      }
    }
    return true;
  }

  Surface source;
  Surface dest;
};

struct StepCase {
  const char* Name;
  int SrcLength, DstLength, Step;
};

TEST_P(StretchTest, WholeStepsCopySourcePixelsOntoBlack) {
  const StepCase cases[] = {
      {"equal lengths", 39, 39, 1},
      {"halved", 40, 20, 2},
      {"one-pixel source", 0, 40, 0},
  };
  for (const StepCase& c : cases) {
    SCOPED_TRACE(c.Name);
    source = Surface{};
    dest = Surface{};
    // Brightness 0..63 with zeros among it; the pixel past the span is lit too.
    for (int i = 20; i <= 20 + c.SrcLength + 1; ++i) SetSource(i, i % 8 * 9);
    const Surface before = dest;
    Stretch(20, 20 + c.SrcLength, 100, 100 + c.DstLength);
    for (int k = 0; k <= c.DstLength; ++k) {
      EXPECT_EQ(Dest(100 + k), (20 + c.Step * k) % 8 * 9) << "k = " << k;
    }
    EXPECT_EQ(Dest(99), 0);
    EXPECT_EQ(Dest(101 + c.DstLength), 0);
    EXPECT_TRUE(OnlyDestLineChanged(before));
  }
}

struct MixCase {
  const char* Name;
  std::uint8_t C1, C2;
  int DstLength, K;
  std::uint8_t Expected;
};

// Source pixels c1, c2 at 40 and 41, magnified onto 60..60 + DstLength.
TEST_P(StretchTest, MixesNeighboursByTheirDistanceOntoBlack) {
  const MixCase cases[] = {
      {"half way", 0, 40, 2, 1, 20},
      {"a quarter", 0, 40, 4, 1, 10},
      {"three quarters", 0, 40, 4, 3, 30},
      {"falling", 40, 0, 4, 1, 30},
      {"half of 41 rounds to even", 0, 41, 2, 1, 20},
      {"half of 43 rounds to even", 0, 43, 2, 1, 22},
      // 1/6 is inexact; the stored position is exactly 40.5 all the same.
      {"half way through a sixth", 0, 41, 6, 3, 20},
      {"two lit neighbours", 20, 60, 4, 2, 40},
  };
  for (const MixCase& c : cases) {
    SCOPED_TRACE(c.Name);
    source = Surface{};
    dest = Surface{};
    SetSource(40, c.C1);
    SetSource(41, c.C2);
    Stretch(40, 41, 60, 60 + c.DstLength);
    EXPECT_EQ(Dest(60 + c.K), c.Expected);
  }
}

TEST_P(StretchTest, AddsLightOntoALitDestinationUpTo63) {
  SetSource(40, 40);
  SetSource(41, 63);
  SetDest(60, 20);
  SetDest(61, 50);
  Stretch(40, 41, 60, 61);
  EXPECT_EQ(Dest(60), 47);  // 20 + 43 / 63 * 40 = 47.3
  EXPECT_EQ(Dest(61), 63);
}

// Source 0, 0, 1, 0 from 40 over a destination above the ramp: where both neighbours are 0
// the pixel stays; where one is lit the shading runs even at level 0, and reads 200 as 0.
TEST_P(StretchTest, LeavesPixelsOverTwoDarkNeighboursAlone) {
  SetSource(42, 1);
  for (int j = 60; j <= 68; ++j) SetDest(j, 200);
  Stretch(40, 42, 60, 68);
  EXPECT_EQ(DestSpan(60, 9), (std::vector<int>{200, 200, 200, 200, 0, 0, 0, 1, 1}));
}

TEST_P(StretchTest, LastPixelSamplesTheFarEndOfTheSource) {
  for (int srcLength = 0; srcLength <= 60; ++srcLength) {
    for (int dstLength = 1; dstLength <= 180; ++dstLength) {
      for (int j = 5; j <= 5 + dstLength; ++j) SetDest(j, 0);
      for (int i = 10; i <= 11 + srcLength; ++i) SetSource(i, 0);
      SetSource(10, 50);
      SetSource(10 + srcLength, 33);
      SetSource(11 + srcLength, 63);
      Stretch(10, 10 + srcLength, 5, 5 + dstLength);
      ASSERT_EQ(Dest(5), srcLength == 0 ? 33 : 50) << srcLength << " onto " << dstLength;
      ASSERT_EQ(Dest(5 + dstLength), 33) << srcLength << " onto " << dstLength;
    }
  }
}

TEST_P(StretchTest, WalksAReversedSourceSpanTowardLargerCoordinates) {
  for (int i = 20; i <= 40; ++i) SetSource(i, i);
  Stretch(30, 25, 0, 5);
  EXPECT_EQ(DestSpan(0, 6), (std::vector<int>{30, 31, 32, 33, 34, 35}));
}

TEST_P(StretchTest, KeepsTheSamplingOfASpanThatStartsOffTheSurface) {
  for (int i = 20; i <= 40; ++i) SetSource(i, i);
  Stretch(20, 30, -5, 5);
  EXPECT_EQ(DestSpan(0, 7), (std::vector<int>{25, 26, 27, 28, 29, 30, 0}));
}

TEST_P(StretchTest, EmptyOrOnePixelDestinationDrawsNothing) {
  for (int i = 0; i <= 60; ++i) SetSource(i, 40);
  for (int j = 0; j <= 60; ++j) SetDest(j, 5);
  const Surface before = dest;
  Stretch(0, 30, 20, 19);
  Stretch(0, 30, 20, -20);
  Stretch(0, 30, 20, 20);
  Stretch(10, 10, 0, 0);
  EXPECT_EQ(dest.Pixels, before.Pixels);
}

INSTANTIATE_TEST_SUITE_P(Stretch, StretchTest, ::testing::Values(Axis::Column, Axis::Row),
                         [](const auto& info) {
                           return info.param == Axis::Column ? "Column" : "Row";
                         });

TEST(LerpIndex, RoundsTheMixWithFractionHeldToZeroOne) {
  struct Case {
    std::uint8_t A, B;
    Ext F;
    int Expected;
  };
  const Case cases[] = {
      {0, 40, 0.5_x87, 20}, {0, 40, 0.25_x87, 10},    {40, 0, 0.25_x87, 30},
      {0, 41, 0.5_x87, 20}, {0, 43, 0.5_x87, 22},     {0, 40, 1.5_x87, 40},
      {0, 40, -0.5_x87, 0}, {200, 100, 0.5_x87, 150}, {255, 255, 0.3_x87, 255},
      {7, 7, 0.9_x87, 7},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LerpIndex(c.A, c.B, c.F), c.Expected)
        << int(c.A) << ", " << int(c.B) << ", " << double(c.F);
  }
}

// Every pair of indices, with fractions that put the exact mix on a half between them (as
// near as a stored real gets) and one stored unit either side of that, and fractions of
// every size and out of 0..1: the double-precision mix gives the rule's index, ties to
// even included.
TEST(LerpIndex, IsThePlainRuleForEveryPairOnAndBesideTheHalves) {
  auto nextTo = [](Real f, int units) {
    auto bits = std::bit_cast<std::uint64_t>(f.Stored());
    bits += static_cast<std::uint64_t>(units) << 13;  // a stored real keeps 40 of 53 bits
    return Real(std::bit_cast<double>(bits));
  };
  std::uint32_t s = 99;
  for (int a = 0; a < 256; ++a) {
    for (int b = 0; b < 256; ++b) {
      std::vector<Real> fs = {0, 1, Real(0x1p-100), Real(-0.25), Real(1.5), Real(0.999999)};
      // Halves at both ends and a few between: some 1.7 million mixes in all.
      const int lo = std::min(a, b), hi = std::max(a, b);
      for (int k = lo; k < hi; k += std::max(1, (hi - lo) / 5)) {
        const Real f = (k + 0.5 - a) / (b - a);
        for (int u = -1; u <= 1; ++u) fs.push_back(nextTo(f, u));
      }
      for (int i = 0; i < 3; ++i) {
        s = s * 1664525u + 1013904223u;
        fs.push_back(Real(s / 4294967296.0));
      }
      for (Real f : fs) {
        ASSERT_EQ(LerpIndex(static_cast<std::uint8_t>(a), static_cast<std::uint8_t>(b), f),
                  LerpIndexPlain(static_cast<std::uint8_t>(a), static_cast<std::uint8_t>(b), f))
            << a << ", " << b << ", " << f.Stored();
      }
    }
  }
}

// Spans over and past every edge, many sharing a start and lengths so that the kept source
// positions are reused, others taking each other's slots; and the 16-bit extremes.
TEST(StretchPlans, AgreeWithThePlainRuleOverADenseSampleOfSpans) {
  std::uint32_t s = 12345;
  auto next = [&s](int n) {
    s = s * 1103515245u + 12345u;
    return static_cast<int>((s >> 8) % static_cast<std::uint32_t>(n));
  };
  Surface source;
  for (auto& p : source.Pixels) p = static_cast<std::uint8_t>(next(3) == 0 ? next(256) : 0);
  Surface fast, plain;
  for (auto& p : fast.Pixels) p = static_cast<std::uint8_t>(next(80));
  plain = fast;
  auto i16 = [](int v) { return static_cast<std::int16_t>(v); };
  const int extremes[] = {-32768, -32767, -1, 0, 1, 32766, 32767};
  for (int call = 0; call < 40000; ++call) {
    int sf = next(420) - 50, st = next(420) - 50, df = next(420) - 50, dt = next(420) - 50;
    if (call % 3 == 0) {  // one stretch's many lines
      sf = 90, st = 110, df = 90 - call % 64, dt = 110 + call % 64;
    }
    if (call % 97 == 0) {
      for (int* v : {&sf, &st, &df, &dt}) *v = extremes[next(7)];
    }
    const std::int16_t line = i16(next(330) - 5);
    const std::int16_t toLine = i16(next(330) - 5);
    if (call % 2 == 0) {
      StretchColumn(line, i16(sf), i16(st), toLine, i16(df), i16(dt), source, fast);
      StretchColumnPlain(line, i16(sf), i16(st), toLine, i16(df), i16(dt), source, plain);
    } else {
      StretchRow(i16(sf), i16(st), line, i16(df), i16(dt), toLine, source, fast);
      StretchRowPlain(i16(sf), i16(st), line, i16(df), i16(dt), toLine, source, plain);
    }
    if (call % 500 == 0) {
      ASSERT_EQ(fast.Pixels, plain.Pixels) << "call " << call;
    }
  }
  EXPECT_EQ(fast.Pixels, plain.Pixels);
}

// Every column at once over the same spans as one column at a time, onto a page already
// lit, and in place.
TEST(StretchColumns, AgreeWithEveryColumnStretchedByThePlainRule) {
  std::uint32_t s = 2024;
  auto next = [&s](int n) {
    s = s * 1103515245u + 12345u;
    return static_cast<int>((s >> 8) % static_cast<std::uint32_t>(n));
  };
  Surface source;
  for (auto& p : source.Pixels) p = static_cast<std::uint8_t>(next(4) == 0 ? next(256) : 0);
  auto i16 = [](int v) { return static_cast<std::int16_t>(v); };
  const int extremes[] = {-32768, -1, 0, 199, 32767};
  for (int call = 0; call < 300; ++call) {
    int c[4] = {next(300) - 50, next(300) - 50, next(300) - 50, next(300) - 50};
    if (call % 3 == 0) c[0] = 90, c[1] = 110, c[2] = 90 - call % 40, c[3] = 110 + call % 40;
    if (call % 50 == 0) c[2] = extremes[next(5)], c[3] = extremes[next(5)];
    Surface fast;
    for (auto& p : fast.Pixels) p = static_cast<std::uint8_t>(next(70));
    Surface plain = fast;
    StretchColumns(i16(c[0]), i16(c[1]), i16(c[2]), i16(c[3]), source, fast);
    for (std::int16_t x = 0; x <= 319; ++x) {
      StretchColumnPlain(x, i16(c[0]), i16(c[1]), x, i16(c[2]), i16(c[3]), source, plain);
    }
    ASSERT_EQ(fast.Pixels, plain.Pixels) << c[0] << " " << c[1] << " " << c[2] << " " << c[3];
  }
  Surface fast = source, plain = source;
  StretchColumns(40, 160, 20, 180, fast, fast);
  for (std::int16_t x = 0; x <= 319; ++x) StretchColumnPlain(x, 40, 160, x, 20, 180, plain, plain);
  EXPECT_EQ(fast.Pixels, plain.Pixels);
}

}  // namespace
