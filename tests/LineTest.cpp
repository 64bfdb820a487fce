#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

#include "core/Real.h"
#include "raster/Line.h"
#include "raster/PlainRules.h"
#include "raster/Shade.h"
#include "video/Video.h"

namespace {

using Pixels = std::vector<std::pair<int, int>>;

// The pixels set to 255 on a black surface, in memory order.
Pixels Lit(const Surface& s) {
  Pixels lit;
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      if (GetPixel(x, y, s) == 255) lit.emplace_back(x, y);
    }
  }
  return lit;
}

Pixels Drawn(int x1, int y1, int x2, int y2) {
  Surface s;
  DrawLine(x1, y1, x2, y2, 255, s);
  return Lit(s);
}

struct Case {
  int X1, Y1, X2, Y2;
  Pixels Expected;
};

TEST(Line, PlacesPixelsByTheRoundedQuotientInBothDirections) {
  const Case cases[] = {
      {7, 9, 7, 9, {{7, 9}}},
      {0, 0, 1, 2, {{0, 0}, {0, 1}, {1, 2}}},  // +0.5 rounds to 0
      {1, 0, 0, 2, {{1, 0}, {1, 1}, {0, 2}}},  // -0.5 rounds to 0
      {0, 0, 2, 1, {{0, 0}, {1, 0}, {2, 1}}},
      // At x = 3 the offsets are +2.5 and -2.5: halves go to the even neighbour.
      {0, 0, 6, 5, {{0, 0}, {1, 1}, {2, 2}, {3, 2}, {4, 3}, {5, 4}, {6, 5}}},
      {0, 5, 6, 0, {{5, 1}, {6, 0}, {4, 2}, {3, 3}, {2, 3}, {1, 4}, {0, 5}}},
      {2, 3, 6, 7, {{2, 3}, {3, 4}, {4, 5}, {5, 6}, {6, 7}}},  // diagonal steps along x
      {10, 5, 10, 9, {{10, 5}, {10, 6}, {10, 7}, {10, 8}, {10, 9}}},
      // Off the right and bottom edges: drawn up to the edge.
      {317, 10, 330, 10, {{317, 10}, {318, 10}, {319, 10}}},
      {4, 197, 4, 260, {{4, 197}, {4, 198}, {4, 199}}},
      // A negative start on the stepped axis: the unsigned counter never runs.
      {-5, 10, 100, 20, {}},
      {-1, 0, 319, 0, {}},
      {10, -5, 20, 100, {}},
      {-30, -2, -4, -1, {}},
      // Negative only on the other axis: the on-surface part is drawn.
      {0, -2, 4, 2, {{2, 0}, {3, 1}, {4, 2}}},
      {-2, 0, 2, 5, {{0, 2}, {0, 3}, {1, 4}, {2, 5}}},
  };
  for (const Case& c : cases) {
    Pixels expected = c.Expected;
    std::sort(expected.begin(), expected.end(), [](auto a, auto b) {
      return std::pair(a.second, a.first) < std::pair(b.second, b.first);
    });
    EXPECT_EQ(Drawn(c.X1, c.Y1, c.X2, c.Y2), expected)
        << c.X1 << "," << c.Y1 << " " << c.X2 << "," << c.Y2;
    EXPECT_EQ(Drawn(c.X2, c.Y2, c.X1, c.Y1), expected) << "reversed";
  }
}

TEST(Line, ShallowLineWithANegativeYDrawsItsVisiblePart) {
  const Pixels lit = Drawn(5, -10, 100, 20);
  ASSERT_FALSE(lit.empty());
  EXPECT_EQ(lit.back(), std::pair(100, 20));
  for (auto [x, y] : lit) EXPECT_EQ(y, Round(Ext(30) / 95 * (x - 5)) - 10);
  EXPECT_TRUE(Drawn(-5, 10, 100, 20).empty());
}

// Exact rational num * j / den, nearest with halves to even.
int RoundRational(long num, long den) {
  if (den < 0) num = -num, den = -den;
  long q = num / den, r = num % den;
  if (r < 0) q -= 1, r += den;
  if (2 * r > den || (2 * r == den && (q & 1) != 0)) ++q;
  return static_cast<int>(q);
}

// The placing rule with whole numbers only, the unsigned counter included.
Surface Reference(int x1, int y1, int x2, int y2) {
  Surface s;
  const bool steep = std::abs(y2 - y1) > std::abs(x2 - x1);
  const int num = steep ? x2 - x1 : y2 - y1, den = steep ? y2 - y1 : x2 - x1;
  if (steep ? y1 > y2 : x1 > x2) std::swap(x1, x2), std::swap(y1, y2);
  const int start = steep ? y1 : x1, end = steep ? y2 : x2;
  if (start < 0) return s;
  for (int t = start; t <= end; ++t) {
    const int off = den == 0 ? 0 : RoundRational(long(num) * (t - start), den);
    if (steep) PutPixel(x1 + off, t, 255, s);
    if (!steep) PutPixel(t, y1 + off, 255, s);
  }
  return s;
}

TEST(Line, MatchesTheExactRationalRuleOverADenseRange) {
  const std::pair<int, int> starts[] = {{0, 0}, {3, 199}, {160, 100}, {318, 2}, {-3, 50}};
  for (auto [sx, sy] : starts) {
    for (int dy = -45; dy <= 45; ++dy) {
      for (int dx = -45; dx <= 45; ++dx) {
        const Surface expected = Reference(sx, sy, sx + dx, sy + dy);
        Surface forward, backward;
        DrawLine(sx, sy, sx + dx, sy + dy, 255, forward);
        DrawLine(sx + dx, sy + dy, sx, sy, 255, backward);
        ASSERT_EQ(forward.Pixels, expected.Pixels) << sx << "," << sy << " +" << dx << "," << dy;
        ASSERT_EQ(backward.Pixels, expected.Pixels) << sx << "," << sy << " -" << dx << "," << dy;
      }
    }
  }
}

TEST(Line, ShadedLineShadesEachPixelOnce) {
  Surface s;
  FillPage(40, s);
  DrawLineShaded(0, 7, 319, 7, 0, 63, s);
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; x += 29)
      ASSERT_EQ(GetPixel(x, y, s), y == 7 ? 0 : 40) << x << "," << y;
  }
  // Half-way shading applied twice would land beyond the first step.
  const std::pair<int, int> ends[] = {{13, 90}, {90, 13}, {-20, 60}, {45, 45}};
  for (auto [ex, ey] : ends) {
    Surface once, line;
    DrawLine(30, 30, ex, ey, 255, line);
    DrawLineShaded(30, 30, ex, ey, 63, 32, once);
    for (int i = 0; i < kSurfaceBytes; ++i) {
      ASSERT_EQ(once.Pixels[i], line.Pixels[i] == 255 ? ShadeColor(0, 63, 32) : 0) << i;
    }
  }
}

// Lines across, along and far past every edge, the 16-bit extremes among them, drawn and
// shaded over the same page.
TEST(Line, IntegerStepsAgreeWithTheStoredRealQuotientOverManyLines) {
  std::uint32_t s = 4242;
  auto next = [&s](int n) {
    s = s * 1103515245u + 12345u;
    return static_cast<int>((s >> 8) % static_cast<std::uint32_t>(n));
  };
  const int extremes[] = {-32768, -32767, -1, 0, 199, 319, 32767};
  Surface fast, plain;
  for (int k = 0; k < 30000; ++k) {
    int c[4];
    for (int& v : c) v = k % 40 == 0 ? extremes[next(7)] : next(1100) - 400;
    const auto x1 = static_cast<std::int16_t>(c[0]), y1 = static_cast<std::int16_t>(c[1]);
    const auto x2 = static_cast<std::int16_t>(c[2]), y2 = static_cast<std::int16_t>(c[3]);
    const auto colour = static_cast<std::uint8_t>(next(256));
    if (k % 2 == 0) {
      DrawLine(x1, y1, x2, y2, colour, fast);
      DrawLinePlain(x1, y1, x2, y2, colour, plain);
    } else {
      DrawLineShaded(x1, y1, x2, y2, colour % 64, colour % 70, fast);
      DrawLineShadedPlain(x1, y1, x2, y2, colour % 64, colour % 70, plain);
    }
    if (k % 300 == 0) {
      ASSERT_EQ(fast.Pixels, plain.Pixels) << k;
    }
  }
  EXPECT_EQ(fast.Pixels, plain.Pixels);
}

}  // namespace
