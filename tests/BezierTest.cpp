/*
 * Checks how line segments and Bezier curves are stored in an edge table, which holds one y per
 * screen column. Segment tests fill a table with a marker, draw, and then look at single columns
 * or at the list of changed ones. Curve tests compare the pen position of each step with worked
 * values, and drawing tests check that those pens reach the table. Two pseudo-random tests run the
 * working routines beside plain versions and demand equal results. The generators have fixed
 * seeds, so a failure repeats with the same input.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "geometry/Bezier.h"
#include "geometry/PlainRules.h"

namespace {

// Marks a column as not written. A segment that really stores 222 would look untouched to Columns,
// so tests that use Columns must keep their rows off this value.
constexpr std::uint8_t kUntouched = 222;

EdgeTable FilledTable() {
  EdgeTable table;
  table.fill(kUntouched);
  return table;
}

// Points beyond the list stay zero. The list must not be longer than ControlPoints, since the copy
// has no bound of its own.
ControlPoints Points(std::initializer_list<Point2> points) {
  ControlPoints result{};
  std::copy(points.begin(), points.end(), result.begin());
  return result;
}

std::vector<int> Columns(const EdgeTable& table) {
  std::vector<int> changed;
  for (int x = 0; x < 320; ++x) {
    if (table[x] != kUntouched) changed.push_back(x);
  }
  return changed;
}

TEST(EdgeLine, SteepSegmentKeepsTheLargestYOfEachColumn) {
  EdgeTable table = FilledTable();
  EdgeLine(10, 0, 11, 3, table);
  // Rows 0 to 3 cross at x 10, 10.33, 10.67 and 11, which round to columns 10, 10, 11 and 11. Each
  // column is thus hit twice and ends with the larger row.
  EXPECT_EQ(table[10], 1);
  EXPECT_EQ(table[11], 3);
  EXPECT_EQ(Columns(table), (std::vector<int>{10, 11}));
}

TEST(EdgeLine, HalfOffsetsRoundToEven) {
  // Shallow from (0, 0) to (2, 1): the middle column's offset is exactly 0.5.
  EdgeTable table = FilledTable();
  EdgeLine(0, 0, 2, 1, table);
  EXPECT_EQ(table[0], 0);
  EXPECT_EQ(table[1], 0);
  EXPECT_EQ(table[2], 1);
  EdgeLine(0, 1, 2, 0, table);  // offset -0.5 rounds to 0 as well
  // The offset is rounded before the start is added: 1 + round(-0.5) = 1. Rounding the sum 0.5 to
  // even would give 0.
  EXPECT_EQ(table[1], 1);
}

TEST(EdgeLine, EitherOrderOfEndsWritesTheSame) {
  struct Segment {
    std::int16_t x1, y1, x2, y2;
  };
  // In the third segment row 50 is 1.5 columns from either end, so rounding from x 50 or from x 47
  // can choose column 48 or 49. The last segment is a single point.
  for (Segment s : {Segment{10, 0, 11, 3}, Segment{3, 7, 40, 19}, Segment{50, 90, 47, 10},
                    Segment{0, 0, 319, 255}, Segment{100, 100, 100, 100}}) {
    EdgeTable forward = FilledTable();
    EdgeTable backward = FilledTable();
    EdgeLine(s.x1, s.y1, s.x2, s.y2, forward);
    EdgeLine(s.x2, s.y2, s.x1, s.y1, backward);
    EXPECT_EQ(forward, backward) << s.x1 << "," << s.y1 << " " << s.x2 << "," << s.y2;
  }
}

TEST(EdgeLine, IntegerStepsAgreeWithTheStoredRealQuotientOverManySegments) {
  std::uint32_t s = 777;
  auto next = [&s](int n) {
    s = s * 1103515245u + 12345u;
    // The low bits of such a generator repeat with short periods, so they are shifted out before
    // the remainder is taken.
    return static_cast<int>((s >> 8) % static_cast<std::uint32_t>(n));
  };
  // Neither table is refilled between segments, so what earlier segments stored is compared again
  // each time.
  EdgeTable fast{}, plain{};
  for (int k = 0; k < 20000; ++k) {
    int c[4];
    // Every 500th segment spans the whole 16-bit range, where differences of coordinates no longer
    // fit 16 bits. The others lie in -200 to 499, on and around the table.
    for (int& v : c) v = k % 500 == 0 ? next(65536) - 32768 : next(700) - 200;
    const auto x1 = static_cast<std::int16_t>(c[0]), y1 = static_cast<std::int16_t>(c[1]);
    const auto x2 = static_cast<std::int16_t>(c[2]), y2 = static_cast<std::int16_t>(c[3]);
    EdgeLine(x1, y1, x2, y2, fast);
    EdgeLinePlain(x1, y1, x2, y2, plain);
    ASSERT_EQ(fast, plain) << c[0] << " " << c[1] << " " << c[2] << " " << c[3];
  }
}

TEST(EdgeLine, PointsOffTheTableStoreNothing) {
  EdgeTable table = FilledTable();
  EdgeLine(315, 50, 324, 50, table);  // the text scene's curves run to column 324
  EXPECT_EQ(Columns(table), (std::vector<int>{315, 316, 317, 318, 319}));

  table = FilledTable();
  EdgeLine(-5, 10, 100, 20, table);  // negative start of the stepped axis: nothing at all
  EXPECT_EQ(Columns(table), std::vector<int>{});

  table = FilledTable();
  // Row 20 is given first, yet the lower end, row -100, decides that nothing is stored.
  EdgeLine(0, 20, 3, -100, table);  // steep, runs from row -100: nothing at all
  EXPECT_EQ(Columns(table), std::vector<int>{});

  table = FilledTable();
  EdgeLine(0, -1, 4, 1, table);  // shallow: only the columns whose y is on the table
  EXPECT_EQ(table[0], kUntouched);
  // The rounded offsets 0, 0, 1, 2, 2 from y -1 give -1, -1, 0, 1, 1, so columns 0 and 1 are
  // skipped one by one.
  EXPECT_EQ(table[2], 0);
  EXPECT_EQ(table[4], 1);

  table = FilledTable();
  EdgeLine(2, 0, -2, 20, table);  // steep, leaves column 0 to the left
  EXPECT_EQ(Columns(table), (std::vector<int>{0, 1, 2}));
}

TEST(EdgeLine, YKeepsItsLowEightBits) {
  EdgeTable table = FilledTable();
  EdgeLine(7, 300, 8, 300, table);
  EXPECT_EQ(table[7], 300 - 256);
}

TEST(LerpPoint, ResultMayBeOneOfTheEnds) {
  Point2 a{10, 20};
  const Point2 b{40, -10};
  // The result overwrites an input: x is 10 + 0.25 * 30 and y is 20 - 0.25 * 30. The second case
  // overwrites the far end instead, so each coordinate must be read before it is stored.
  LerpPoint(a, b, 0.25_x87, a);
  EXPECT_EQ(Ext(a.x), 17.5_x87);
  EXPECT_EQ(Ext(a.y), 12.5_x87);

  Point2 c{0, 0};
  Point2 d{60, 30};
  LerpPoint(c, d, 0.5_x87, d);
  EXPECT_EQ(Ext(d.x), 30);
  EXPECT_EQ(Ext(d.y), 15);
}

TEST(TraceBezier, TwoPointsFollowTheIterationNotTheLine) {
  const BezierTrace pens = TraceBezier(Points({{0, 0}, {60, 0}}), 2);
  // Each step moves the first point by i/60 of the distance still left, starting from where the
  // step before put it. From 0 that gives 1, then 1 + 59 * 2/60 = 2.97, then 5.82, rounded to 1, 3
  // and 6. A straight line would be only at 8 by step 8.
  const int expected[] = {0, 1, 3, 6, 9, 14, 18, 23, 28};
  for (int i = 0; i <= 8; ++i) EXPECT_EQ(pens[i].x, expected[i]) << "step " << i;
  EXPECT_LT(pens[21].x, 60);
  // By step 22 less than half a column is left, so rounding already gives the end point.
  for (int i = 22; i <= 60; ++i) EXPECT_EQ(pens[i].x, 60) << "step " << i;
}

TEST(TraceBezier, ThreePointsRiseAboveTheQuadraticCurve) {
  const BezierTrace pens = TraceBezier(Points({{0, 0}, {60, 60}, {120, 0}}), 3);
  // Step 1 moves the first two points to (1, 1) and (61, 59), then the first towards the second to
  // (2, 1.97), which rounds to (2, 2). Step 2 goes on from these moved points.
  const Pen expected[] = {{0, 0}, {2, 2}, {6, 6}, {11, 11}, {18, 16}, {27, 22}, {36, 26}};
  for (int i = 0; i <= 6; ++i) {
    EXPECT_EQ(pens[i].x, expected[i].x) << "step " << i;
    EXPECT_EQ(pens[i].y, expected[i].y) << "step " << i;
  }
  int highest = 0;
  for (const Pen& pen : pens) highest = std::max<int>(highest, pen.y);
  // The true quadratic curve of these points peaks at half the middle height, 30.
  EXPECT_EQ(highest, 32);
  EXPECT_EQ(pens[8].y, 32);
  EXPECT_EQ(pens[9].y, 32);
  EXPECT_EQ(pens[60].x, 120);
  EXPECT_EQ(pens[60].y, 0);
}

// Curves that keep their columns while their rows move, as the scenes' do, and curves
// that change both, with every count.
TEST(TraceBezier, CoordinatesApartAgreeWithStepsTogether) {
  std::uint32_t s = 31337;
  auto next = [&s](int n) {
    s = s * 1103515245u + 12345u;
    return static_cast<int>((s >> 8) % static_cast<std::uint32_t>(n));
  };
  ControlPoints points{};
  for (int round = 0; round < 400; ++round) {
    const bool newColumns = round % 5 == 0;
    for (Point2& p : points) {
      // Round 0 sets the columns, and the four rounds after each new set reuse them with new rows.
      // Dividing by 64 and 128 keeps the fractions exact in binary.
      if (newColumns) p.x = Ext(next(80000) - 20000) / 64;
      p.y = Ext(next(60000) - 30000) / 128;
    }
    // The first 40 rounds take each count from 0 to 39, so counts above the limit of 32 are
    // compared too.
    const auto count = static_cast<std::uint8_t>(round < 40 ? round : next(34));
    const BezierTrace fast = TraceBezier(points, count), plain = TraceBezierPlain(points, count);
    for (int i = 0; i <= kBezierSteps; ++i) {
      ASSERT_EQ(fast[i].x, plain[i].x) << round << " step " << i;
      ASSERT_EQ(fast[i].y, plain[i].y) << round << " step " << i;
    }
  }
}

TEST(TraceBezier, CountAboveThirtyTwoActsAsThirtyTwo) {
  ControlPoints points{};
  for (int k = 0; k < kMaxBezierPoints; ++k) points[k] = {10 * k, (k * 37) % 200};
  const BezierTrace full = TraceBezier(points, 32);
  const BezierTrace over = TraceBezier(points, 255);
  for (int i = 0; i <= kBezierSteps; ++i) {
    EXPECT_EQ(over[i].x, full[i].x);
    EXPECT_EQ(over[i].y, full[i].y);
  }
}

TEST(DrawBezier, OnePointWritesOnlyItsColumn) {
  EdgeTable table = FilledTable();
  DrawBezier(Points({{100.4_x87, 50.6_x87}}), 1, table);
  EXPECT_EQ(Columns(table), std::vector<int>{100});
  EXPECT_EQ(table[100], 51);
}

TEST(DrawBezier, WritesTheTraceAndLeavesOtherColumns) {
  EdgeTable table = FilledTable();
  DrawBezier(Points({{0, 0}, {60, 60}, {120, 0}}), 3, table);
  std::vector<int> span;
  for (int x = 0; x <= 120; ++x) span.push_back(x);
  EXPECT_EQ(Columns(table), span);
  EXPECT_EQ(table[18], 16);
  EXPECT_EQ(table[36], 26);
  // The search stops after column 120 because the marker 222 in the untouched columns would be the
  // maximum.
  EXPECT_EQ(*std::max_element(table.begin(), table.begin() + 121), 32);
}

TEST(DrawBezier, ZeroCountWritesNothing) {
  EdgeTable table = FilledTable();
  DrawBezier(Points({{10, 10}, {200, 100}}), 0, table);
  EXPECT_EQ(Columns(table), std::vector<int>{});
}

TEST(DrawBezier, LeavesTheControlPointsAlone) {
  const ControlPoints points = Points({{0, 100}, {32, 40}, {64, 180}, {319, 100}});
  // The copy is not const, so a DrawBezier that stepped the caller's points in place would be
  // caught here.
  ControlPoints copy = points;
  EdgeTable table{};
  DrawBezier(copy, 4, table);
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(Ext(copy[k].x), Ext(points[k].x));
    EXPECT_EQ(Ext(copy[k].y), Ext(points[k].y));
  }
}

}  // namespace
