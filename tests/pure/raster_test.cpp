/*
 * Tests the raster walkers by collecting the points their callbacks receive: WalkLine plots each
 * point of a segment once, WalkLineClipped gives the same points as the full walk restricted to a
 * w x h rectangle, WalkCircle plots an outline, and WalkDiscSpans gives one half-width per row.
 */
#include "imgproc/pure/raster.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <map>
#include <random>
#include <set>
#include <utility>
#include <vector>

namespace {

using Point = std::pair<int, int>;
using Points = std::vector<Point>;

Points Line(int x0, int y0, int x1, int y1) {
  Points p;
  WalkLine(x0, y0, x1, y1, [&](int x, int y) { p.push_back({x, y}); });
  return p;
}

Points Clipped(int x0, int y0, int x1, int y1, int w, int h) {
  Points p;
  WalkLineClipped(x0, y0, x1, y1, w, h, [&](int x, int y) { p.push_back({x, y}); });
  return p;
}

// Reference for the clipped walk: the full walk's points kept only where 0 <= x < w and 0 <= y <
// h.
Points Inside(const Points& all, int w, int h) {
  Points p;
  for (auto& q : all)
    if (q.first >= 0 && q.first < w && q.second >= 0 && q.second < h) p.push_back(q);
  return p;
}

Points Circle(int r) {
  Points p;
  WalkCircle(r, [&](int dx, int dy) { p.push_back({dx, dy}); });
  return p;
}

std::vector<Point> Spans(int r) {
  std::vector<Point> s;
  WalkDiscSpans(r, [&](int dy, int half) { s.push_back({dy, half}); });
  return s;
}

// Sets let walks in either direction be compared point for point.
std::set<Point> AsSet(const Points& p) { return std::set<Point>(p.begin(), p.end()); }

TEST(LineWalk, ExamplePixelSets) {
  struct Case {
    int x0, y0, x1, y1;
    Points expected;
  } cases[] = {
      {4, 7, 4, 7, {{4, 7}}},
      {0, 0, 3, 1, {{0, 0}, {1, 0}, {2, 1}, {3, 1}}},
      {0, 0, 1, 3, {{0, 0}, {0, 1}, {1, 2}, {1, 3}}},
      {0, 0, 3, 3, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
      // The minor step is taken when the error reaches exactly zero.
      {0, 0, 4, -2, {{0, 0}, {1, -1}, {2, -1}, {3, -2}, {4, -2}}},
      {2, 5, 2, 1, {{2, 1}, {2, 2}, {2, 3}, {2, 4}, {2, 5}}},
      {3, 0, -1, 0, {{-1, 0}, {0, 0}, {1, 0}, {2, 0}, {3, 0}}},
  };
  for (auto& c : cases) {
    EXPECT_EQ(AsSet(Line(c.x0, c.y0, c.x1, c.y1)), AsSet(c.expected))
        << c.x0 << "," << c.y0 << " - " << c.x1 << "," << c.y1;
    // Equal sizes as well as equal sets mean no point is plotted twice.
    EXPECT_EQ(Line(c.x0, c.y0, c.x1, c.y1).size(), c.expected.size());
  }
}

TEST(LineWalk, RightToLeftPlotsTheSamePoints) {
  std::mt19937 rng(11);
  std::uniform_int_distribution<int> c(-40, 40);
  for (int i = 0; i < 2000; i++) {
    int x0 = c(rng), y0 = c(rng), x1 = c(rng), y1 = c(rng);
    EXPECT_EQ(AsSet(Line(x0, y0, x1, y1)), AsSet(Line(x1, y1, x0, y0)));
  }
}

TEST(LineWalk, EachPointOnceStepByStepFromEndToEnd) {
  std::mt19937 rng(12);
  std::uniform_int_distribution<int> c(-60, 60);
  for (int i = 0; i < 2000; i++) {
    int x0 = c(rng), y0 = c(rng), x1 = c(rng), y1 = c(rng);
    Points p = Line(x0, y0, x1, y1);
    // The walk takes one point per step along the longer axis, e.g. (0,0)-(3,1) gives 3 + 1 = 4
    // points.
    size_t n = size_t(std::max(std::abs(x1 - x0), std::abs(y1 - y0))) + 1;
    ASSERT_EQ(p.size(), n);
    EXPECT_EQ(AsSet(p).size(), n);
    auto ends = AsSet({p.front(), p.back()});
    EXPECT_EQ(ends, AsSet({{x0, y0}, {x1, y1}}));
    for (size_t k = 1; k < p.size(); k++) {
      EXPECT_LE(std::abs(p[k].first - p[k - 1].first), 1);
      EXPECT_LE(std::abs(p[k].second - p[k - 1].second), 1);
    }
    // Within half a pixel (rounding up at exactly half) of the true line along the minor axis.
    long long dx = x1 - x0, dy = y1 - y0;
    long long major = std::max(std::llabs(dx), std::llabs(dy));
    for (auto& q : p) {
      long long cross = (q.first - x0) * dy - (q.second - y0) * dx;
      // cross / major is the offset along the minor axis; 2|cross| <= major + 1 allows half a
      // pixel. For (0,0)-(4,-2) at (1,-1): cross = 1 * -2 - (-1) * 4 = 2, and 4 <= 5.
      EXPECT_LE(2 * std::llabs(cross), major + 1) << x0 << "," << y0 << " " << x1 << "," << y1;
    }
  }
}

TEST(LineWalk, ClippedWalkMatchesTheFullWalkInsideTheRectangle) {
  std::mt19937 rng(13);
  std::uniform_int_distribution<int> near(-30, 60);
  std::uniform_int_distribution<int> far(-3000, 3000);
  std::uniform_int_distribution<int> size(1, 40);
  for (int i = 0; i < 8000; i++) {
    // Every third case takes far end points, so the walk has to enter the rectangle from well
    // outside it.
    bool wide = i % 3 == 0;
    int x0 = wide ? far(rng) : near(rng), y0 = wide ? far(rng) : near(rng);
    int x1 = near(rng), y1 = wide ? far(rng) : near(rng);
    // Odd cases swap the ends, testing both directions.
    if (i % 2) std::swap(x0, x1), std::swap(y0, y1);
    int w = size(rng), h = size(rng);
    ASSERT_EQ(AsSet(Clipped(x0, y0, x1, y1, w, h)), AsSet(Inside(Line(x0, y0, x1, y1), w, h)))
        << x0 << "," << y0 << " - " << x1 << "," << y1 << " in " << w << "x" << h;
    ASSERT_EQ(Clipped(x0, y0, x1, y1, w, h).size(), Inside(Line(x0, y0, x1, y1), w, h).size());
  }
}

TEST(LineWalk, ClippedWalkWithExtremeEndPoints) {
  // Only the visible part is walked, so these finish at once.
  EXPECT_EQ(Clipped(INT_MIN, 3, INT_MAX, 3, 10, 10).size(), 10u);
  EXPECT_EQ(Clipped(7, INT_MAX, 7, INT_MIN, 10, 10).size(), 10u);
  Points diagonal = Clipped(INT_MIN, INT_MIN, INT_MAX, INT_MAX, 10, 12);
  EXPECT_EQ(AsSet(diagonal), AsSet({{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}, {7, 7},
                                    {8, 8}, {9, 9}}));
  // The anti-diagonal from corner to corner passes at most one pixel of the rectangle.
  EXPECT_TRUE(Clipped(INT_MIN, INT_MAX, INT_MAX, INT_MIN, 10, 10).size() <= 1u);
  // A zero width leaves nothing to plot.
  EXPECT_TRUE(Clipped(5, 5, 6, 6, 0, 10).empty());

  // Lines from anywhere to a point inside: the visible points hug the true line
  // (the tolerance covers long double rounding of products near 2^64).
  std::mt19937 rng(14);
  std::uniform_int_distribution<int> any(INT_MIN, INT_MAX);
  std::uniform_int_distribution<int> inside(0, 99);
  for (int i = 0; i < 3000; i++) {
    int x0 = any(rng), y0 = any(rng), x1 = inside(rng), y1 = inside(rng);
    Points p = Clipped(x0, y0, x1, y1, 100, 100);
    ASSERT_FALSE(p.empty());
    EXPECT_EQ(AsSet(p).size(), p.size());
    long long dx = (long long)x1 - x0, dy = (long long)y1 - y0;
    long double major = (long double)std::max(std::llabs(dx), std::llabs(dy));
    for (auto& q : p) {
      ASSERT_TRUE(q.first >= 0 && q.first < 100 && q.second >= 0 && q.second < 100);
      long double cross = (long double)(q.first - (long long)x0) * dy -
                          (long double)(q.second - (long long)y0) * dx;
      // Sixty-four units of slack over the half-pixel bound absorb long double error in products
      // near 2^64.
      EXPECT_LE(2 * fabsl(cross), major + 64.0L);
    }
    // An end point inside the rectangle is always plotted.
    EXPECT_TRUE(AsSet(p).count({x1, y1}));
  }
}

TEST(CircleWalk, SmallRadiiPixelCountsAndSets) {
  // Radius 0 yields four calls at the centre, not one.
  EXPECT_EQ(Circle(0), Points(4, {0, 0}));
  EXPECT_EQ(AsSet(Circle(1)), AsSet({{1, 0}, {-1, 0}, {0, 1}, {0, -1}}));
  EXPECT_EQ(Circle(1).size(), 4u);
  EXPECT_EQ(AsSet(Circle(2)), AsSet({{0, 2}, {0, -2}, {2, 0}, {-2, 0}, {1, 2}, {-1, 2}, {1, -2},
                                     {-1, -2}, {2, 1}, {2, -1}, {-2, 1}, {-2, -1}}));
  EXPECT_EQ(Circle(2).size(), 12u);
  EXPECT_EQ(Circle(3).size(), 16u);
  EXPECT_EQ(AsSet(Circle(3)).size(), 16u);
  // Negative radii yield nothing, both for outlines and for spans.
  EXPECT_TRUE(Circle(-1).empty());
  EXPECT_TRUE(Spans(-4).empty());
}

TEST(CircleWalk, NoPointTwiceAndEightfoldSymmetric) {
  std::vector<int> radii;
  for (int r = 1; r <= 400; r++) radii.push_back(r);
  for (int r = 401; r <= 6000; r += 37) radii.push_back(r);
  for (int r : {65535, 123457}) radii.push_back(r);
  for (int r : radii) {
    Points s = Circle(r);
    size_t n = s.size();
    std::sort(s.begin(), s.end());
    s.erase(std::unique(s.begin(), s.end()), s.end());
    ASSERT_EQ(s.size(), n) << "r=" << r;
    auto has = [&](Point q) { return std::binary_search(s.begin(), s.end(), q); };
    for (auto& q : s) {
      // Mirroring x and swapping the axes together generate all eight octants, so every point must
      // have both images.
      ASSERT_TRUE(has({-q.first, q.second}) && has({q.second, q.first})) << "r=" << r;
      // Close to the true circle: within one pixel of radius r.
      long long d2 = (long long)q.first * q.first + (long long)q.second * q.second;
      // Every outline point lies between radius r - 1 and r + 1, compared squared to avoid roots.
      ASSERT_LE(d2, ((long long)r + 1) * (r + 1));
      ASSERT_GE(d2, ((long long)r - 1) * (r - 1));
    }
  }
}

TEST(DiscSpans, RadiusThreeRowByRow) {
  std::map<int, int> rows;
  for (auto& s : Spans(3)) rows[s.first] = s.second;
  std::map<int, int> expected = {{-3, 1}, {-2, 2}, {-1, 3}, {0, 3}, {1, 3}, {2, 2}, {3, 1}};
  EXPECT_EQ(rows, expected);
  EXPECT_EQ(Spans(3).size(), 7u);
  // Radius 0 is a single row of half-width 0.
  EXPECT_EQ(Spans(0), std::vector<Point>({{0, 0}}));
}

TEST(DiscSpans, OneSpanPerRowReachingTheOutline) {
  std::vector<int> radii;
  for (int r = 0; r <= 400; r++) radii.push_back(r);
  for (int r = 401; r <= 6000; r += 41) radii.push_back(r);
  for (int r : {30011, 65536}) radii.push_back(r);
  for (int r : radii) {
    // Leftmost and rightmost outline point of each row.
    std::vector<std::pair<int, int>> extent(size_t(2 * r + 1), {INT_MAX, INT_MIN});
    for (auto& q : Circle(r)) {
      auto& e = extent[size_t(q.second + r)];
      e = {std::min(e.first, q.first), std::max(e.second, q.first)};
    }
    std::vector<Point> spans = Spans(r);
    // One span for each of the 2r + 1 rows from -r to r.
    ASSERT_EQ(spans.size(), size_t(2 * r + 1)) << "r=" << r;
    std::vector<bool> seen(size_t(2 * r + 1));
    for (auto& s : spans) {
      ASSERT_TRUE(s.first >= -r && s.first <= r);
      ASSERT_FALSE(seen[size_t(s.first + r)]) << "row twice, r=" << r;
      seen[size_t(s.first + r)] = true;
      // Each span runs from -half to half, exactly the row's leftmost and rightmost outline
      // points.
      ASSERT_EQ(extent[size_t(s.first + r)], std::make_pair(-s.second, s.second))
          << "r=" << r << " row " << s.first;
    }
  }
}

}  // namespace
