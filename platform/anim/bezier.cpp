/*
 * Evaluates Bezier curves by folding a copy of the control points down to a single one; sample()
 * and the function returned by bezier() both go through at().
 */
#include "platform/anim/bezier.h"

#include <algorithm>

namespace pf {

BezierCurve::BezierCurve(std::vector<double> xs, std::vector<double> ys) {
  size_t n = std::min(xs.size(), ys.size());
  points_.reserve(n);
  for (size_t i = 0; i < n; ++i) points_.push_back({xs[i], ys[i]});
}

Point BezierCurve::at(double t) const {
  if (points_.empty()) return {};
  t = std::clamp(t, 0.0, 1.0);
  // De Casteljau: repeated linear interpolation, stable for any degree.
  std::vector<Point> p = points_;
  // Each level leaves one point fewer: x values 0, 10, 20 at t = 0.5 become 5, 15 and then 10.
  for (size_t level = p.size() - 1; level > 0; --level)
    for (size_t i = 0; i < level; ++i)
      p[i] = {p[i].x + (p[i + 1].x - p[i].x) * t, p[i].y + (p[i + 1].y - p[i].y) * t};
  return p[0];
}

std::vector<Point> BezierCurve::sample(int n) const {
  // With n = 1 the division below would be by zero.
  if (n < 2) return {at(0)};
  std::vector<Point> out;
  out.reserve(n);
  for (int i = 0; i < n; ++i) out.push_back(at(double(i) / (n - 1)));
  return out;
}

std::function<Point(double t)> bezier(std::vector<double> xs, std::vector<double> ys) {
  return [curve = BezierCurve(std::move(xs), std::move(ys))](double t) { return curve.at(t); };
}

}  // namespace pf
