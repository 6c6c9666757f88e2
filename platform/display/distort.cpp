/*
 * Maps points of a box onto the shape its moved corners span, and builds a textured grid by
 * sending each grid point through that same mapping.
 */
#include "platform/display/distort.h"

#include <algorithm>

namespace pf {

Point bend(const Bounds& box, const Corners& c, Point p) {
  // A box without width or height counts as fraction 0 on that side instead of dividing by zero.
  double s = box.width() ? (p.x - box.xMin) / box.width() : 0, t = box.height() ? (p.y - box.yMin) / box.height() : 0;
  Point tl = c.corner(box, 1), bl = c.corner(box, 2), br = c.corner(box, 3), tr = c.corner(box, 4);
  Point top{tl.x + (tr.x - tl.x) * s, tl.y + (tr.y - tl.y) * s};
  Point bottom{bl.x + (br.x - bl.x) * s, bl.y + (br.y - bl.y) * s};
  return {top.x + (bottom.x - top.x) * t, top.y + (bottom.y - top.y) * t};
}

void corner_mesh(const Bounds& box, const Corners& c, int cells, Point uv0, Point uv1, UvMesh& out) {
  cells = std::max(cells, 1);
  // Taken before the first push: the mesh may already hold points, and the new indices must start
  // after them.
  int base = static_cast<int>(out.pos.size());
  for (int j = 0; j <= cells; ++j)
    for (int i = 0; i <= cells; ++i) {
      double s = static_cast<double>(i) / cells, t = static_cast<double>(j) / cells;
      out.pos.push_back(bend(box, c, {box.xMin + s * box.width(), box.yMin + t * box.height()}));
      out.uv.push_back({uv0.x + (uv1.x - uv0.x) * s, uv0.y + (uv1.y - uv0.y) * t});
    }
  for (int j = 0; j < cells; ++j)
    for (int i = 0; i < cells; ++i) {
      // With base 0 and 2 cells a row holds 3 points, so the first quad is a 0, b 1, d 3, e 4.
      int a = base + j * (cells + 1) + i, b = a + 1, d = a + cells + 1, e = d + 1;
      out.indices.insert(out.indices.end(), {a, b, d, b, e, d});
    }
}

}  // namespace pf
