#include "platform/anim/bezier.h"

#include <gtest/gtest.h>

namespace pf {
namespace {

TEST(Bezier, EndPointsMidpointAndSamples) {
  // Three points: starts at the first, leaves toward the second, ends at the third.
  auto curve = bezier({0, 100, 200}, {0, 200, 0});
  EXPECT_DOUBLE_EQ(curve(0).x, 0);
  EXPECT_DOUBLE_EQ(curve(0).y, 0);
  EXPECT_DOUBLE_EQ(curve(1).x, 200);
  EXPECT_DOUBLE_EQ(curve(1).y, 0);
  EXPECT_DOUBLE_EQ(curve(0.5).x, 100);
  EXPECT_DOUBLE_EQ(curve(0.5).y, 100);  // a quadratic reaches half its control height
  EXPECT_DOUBLE_EQ(curve(2).x, 200);    // clamped
  Point early = curve(0.01);
  EXPECT_GT(early.y / early.x, 1.9);  // heading toward (100, 200)

  // A cubic of four points; sampling gives n points from start to end.
  BezierCurve cubic({0, 0, 100, 100}, {0, 100, 100, 0});
  auto pts = cubic.sample(5);
  ASSERT_EQ(pts.size(), 5u);
  EXPECT_DOUBLE_EQ(pts[2].x, 50);
  EXPECT_DOUBLE_EQ(pts[2].y, 75);
  EXPECT_DOUBLE_EQ(pts[4].x, 100);

  // Uneven lists use the common part; no points answer the origin.
  EXPECT_EQ(BezierCurve({1, 2, 3}, {4, 5}).points().size(), 2u);
  EXPECT_DOUBLE_EQ(bezier({}, {})(0.5).x, 0);
}

}  // namespace
}  // namespace pf
