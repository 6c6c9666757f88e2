#pragma once
// Bezier curves of any degree over a list of control points. With three
// points the curve starts at the first, leaves toward the second and ends at
// the third; with four it is the usual cubic.
#include <functional>
#include <vector>

#include "platform/display/node.h"

namespace pf {

class BezierCurve {
 public:
  // Control points given as their x values and their y values; when the two
  // lists differ in length the extra values are ignored. No points: every
  // evaluation answers (0, 0).
  BezierCurve(std::vector<double> xs, std::vector<double> ys);
  explicit BezierCurve(std::vector<Point> points) : points_(std::move(points)) {}

  // The point at t (0..1; values outside are clamped).
  Point at(double t) const;
  // n points at t = 0, 1/(n-1), ..., 1 (n < 2 gives the start point only).
  std::vector<Point> sample(int n) const;
  const std::vector<Point>& points() const { return points_; }

 private:
  std::vector<Point> points_;
};

// The curve as a function of t, the shape that callers pass around.
std::function<Point(double t)> bezier(std::vector<double> xs, std::vector<double> ys);

}  // namespace pf
