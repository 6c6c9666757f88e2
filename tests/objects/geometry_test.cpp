/*
 * Pins down the numeric conventions of the geometry helpers: which way angles turn, which edges
 * belong to a shape, and what degenerate input returns. The first group calls pure functions on
 * literal points and needs no set-up. The second runs polygonFill on a booted app from the core
 * fixture and checks how many children the returned group holds.
 */
#include <gtest/gtest.h>

#include "core/geometry.h"

namespace duster {
namespace {

// Screen y grows downwards, so the point below the origin, (0, 10), lies at 90 and the one above
// it at 270. Coincident points have no direction and must give 0.
TEST(Geometry, AnglesGrowClockwiseOnScreen) {
  struct Case {
    Point to;
    double angle;
  };
  for (auto c : {Case{{0, 10}, 90}, Case{{0, -10}, 270}, Case{{-10, 0}, 180}, Case{{10, 0}, 0}, Case{{0, 0}, 0}})
    EXPECT_DOUBLE_EQ(angleBetweenPoints(Point{0, 0}, c.to), c.angle) << c.to.x << "," << c.to.y;
}

TEST(Geometry, PointInPolygonEdgesAndDegenerateShapes) {
  const Polygon square{{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  struct Case {
    Point p;
    bool inside;
  };
  // On this square the left and top edges count as outside, the right and bottom edges as inside.
  for (auto c : {Case{{5, 5}, true}, Case{{0, 5}, false}, Case{{5, 0}, false}, Case{{10, 5}, true},
                 Case{{5, 10}, true}, Case{{11, 5}, false}})
    EXPECT_EQ(pointInPolygon(square, c.p), c.inside) << c.p.x << "," << c.p.y;
  // Degenerate polygons contain nothing and never divide by zero.
  EXPECT_FALSE(pointInPolygon({}, {0, 0}));
  EXPECT_FALSE(pointInPolygon({{1, 1}}, {1, 1}));
  EXPECT_FALSE(pointInPolygon({{0, 5}, {10, 5}}, {5, 5}));  // a flat line
  EXPECT_FALSE(pointInPolygon({{0, 0}, {0, 0}, {0, 0}}, {0, 0}));
  EXPECT_FALSE(pointInPolygons({}, {5, 5}));
  // One containing polygon is enough: (5, 5) is outside the triangle but inside the square that
  // follows it.
  EXPECT_TRUE(pointInPolygons({{{20, 20}, {30, 20}, {30, 30}}, square}, {5, 5}));
}

TEST(Geometry, CirclesClampAndFriends) {
  EXPECT_FALSE(pointInCircle(Point{3, 4}, Point{0, 0}, 5));  // on the boundary
  EXPECT_TRUE(pointInCircle(Point{3, 3.9}, Point{0, 0}, 5));
  EXPECT_FALSE(pointInCircle(Point{0, 0}, Point{0, 0}, 0));
  EXPECT_EQ(clamp(5, 0, 3), 3);
  EXPECT_EQ(clamp(-1, 0, 3), 0);
  EXPECT_EQ(clamp(2, 0, 3), 2);
  // With reversed bounds the low one wins outright; applying the high one afterwards would give 2.
  EXPECT_EQ(clamp(1, 5, 2), 5);  // lower bound first
  EXPECT_DOUBLE_EQ(lengthOf(Point{0, 0}, Point{3, 4}), 5);
  // Right and then down is clockwise because y points down.
  EXPECT_TRUE(isPolyClockwise({{0, 0}, {10, 0}, {10, 10}}));
  EXPECT_FALSE(isPolyClockwise({{0, 0}, {10, 10}, {10, 0}}));
  EXPECT_FALSE(isPolyClockwise({{0, 0}, {5, 5}, {10, 10}}));  // no area
  auto [hit, at] = doLinesIntersect({0, 0}, {10, 10}, {0, 10}, {10, 0});
  EXPECT_TRUE(hit);
  EXPECT_DOUBLE_EQ(at.x, 5);
  EXPECT_FALSE(doLinesIntersect({0, 0}, {1, 1}, {0, 1}, {1, 2}).first);  // parallel
  // The first argument is the corner being measured; the other two corners of this triangle have
  // 45 degrees.
  EXPECT_DOUBLE_EQ(angleAt({0, 0}, {1, 0}, {0, 1}), 90);
  EXPECT_DOUBLE_EQ(angleAt({0, 0}, {0, 0}, {0, 1}), 0);  // no triangle, no NaN
  const Point r = reflect({0, 0}, {10, 0}, {3, 4});
  EXPECT_DOUBLE_EQ(r.y, -4);
  // 350 - 10 is 340, which wraps to -20, so the sign tells the order of the arguments.
  EXPECT_DOUBLE_EQ(smallestAngleDiff(350, 10), -20);
}

}  // namespace
}  // namespace duster

#include "core/app.h"
#include "tests/core/core_fixture.h"

namespace duster {
namespace {

class PolygonFillTest : public CoreTest {};

TEST_F(PolygonFillTest, RowsCoverTheSquareAndTilesCutThem) {
  boot();
  Polygon square{{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  auto g = polygonFill(*app, square, {.step = 2, .colour = pf::Color{1, 0, 0, 1}});
  // Asserted, not expected, because the next check reads child 0. No row starts at the bottom
  // edge, y 10.
  ASSERT_EQ(g->numChildren(), 5u);  // rows at y 0, 2, 4, 6, 8
  EXPECT_DOUBLE_EQ(g->child(0)->width(), 10);
  auto tiled = polygonFill(*app, square, {.tiles = true, .tile_width = 4, .step = 5});
  EXPECT_EQ(tiled->numChildren(), 2u * 3u);  // two rows of 4 + 4 + 2
  Polygon empty;
  EXPECT_EQ(polygonFill(*app, empty)->numChildren(), 0u);
}

}  // namespace
}  // namespace duster
