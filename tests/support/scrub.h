#pragma once
// A child's scrub: one finger rubbing back and forth over an area without
// lifting, as the tests and the game binary's scripts play it.
//
//   auto stroke = pf::test::scrub_stroke(grip, {100, 80, 300, 200}, 12000);
//   h.drag(stroke.points, stroke.ms);                 // in-process
//   h.drag_until(stroke.points, stroke.ms, [&] { return tool.progress >= 1; });
//   out << pf::test::path_line(5000, stroke);         // "5000 path ... 12000"
//
// The finger takes hold at `from` and goes over to the area; the stroke is
// not aimed at anything a game computes: it swings across the area from
// side to side, wobbling up and down and overshooting its ends by a little,
// drifting down the area and back up until its time is used.
#include <string>
#include <vector>

#include "platform/display/node.h"

namespace pf::test {

struct Stroke {
  std::vector<Point> points;
  double ms = 0;
};

// A scrub from `from` over `area` lasting `ms` at `speed` points a second,
// the swings `spacing` points apart. Deterministic.
Stroke scrub_stroke(Point from, const Bounds& area, double ms, double speed = 500, double spacing = 14);
// The script line of the game binary that strokes it at `at_ms`.
std::string path_line(double at_ms, const Stroke& stroke);

}  // namespace pf::test
