#include "tests/support/scrub.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace pf::test {

Stroke scrub_stroke(Point from, const Bounds& area, double ms, double speed, double spacing) {
  Stroke s{{}, ms};
  const double budget = ms / 1000 * speed;  // the length the finger travels
  const double w = std::max(1.0, area.width()), h = area.height();
  const int rows = std::max(1, static_cast<int>(std::ceil(h / spacing)));
  double length = 0;
  Point at = from;
  s.points.push_back(at);
  // Swing k goes across from one side to the other, `wobbles` times up and
  // down on its way; the row it follows zigzags down the area and back up,
  // shifted by a third of a row on every lap so that laps differ.
  for (int k = 0; length < budget; ++k) {
    const int lap = k / rows, in_lap = k % rows;
    const int row = lap % 2 == 0 ? in_lap : rows - 1 - in_lap;
    const double y = std::min(area.yMax, area.yMin + (row + (lap % 3) / 3.0) * spacing);
    const bool rightwards = k % 2 == 0;
    const double over = 6 + 5 * std::sin(k * 1.7);  // past the edge, as hands do
    const double x_from = at.x, x_to = rightwards ? area.xMax + over : area.xMin - over;
    const int wobbles = std::max(2, static_cast<int>(w / 40));
    for (int i = 1; i <= wobbles; ++i) {
      const double f = static_cast<double>(i) / wobbles;
      const Point p{x_from + (x_to - x_from) * f, y + (i == wobbles ? 0 : spacing * 0.45 * std::sin(i * 2.3 + k))};
      length += std::hypot(p.x - at.x, p.y - at.y);
      s.points.push_back(p);
      at = p;
    }
  }
  return s;
}

std::string path_line(double at_ms, const Stroke& stroke) {
  std::string line = std::to_string(static_cast<long long>(std::lround(at_ms))) + " path";
  char buf[64];
  for (const auto& p : stroke.points) {
    std::snprintf(buf, sizeof buf, " %.1f %.1f", p.x, p.y);
    line += buf;
  }
  std::snprintf(buf, sizeof buf, " %.0f", stroke.ms);
  return line + buf;
}

}  // namespace pf::test
