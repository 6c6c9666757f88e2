#pragma once
// Geometry of images and rectangles whose four corners were moved apart
// (see Corners in look.h): the box becomes a grid of cells whose points lie
// bilinearly between the moved corners, so the picture bends smoothly
// instead of breaking along one diagonal.
#include <vector>

#include "platform/display/look.h"

namespace pf {

// Triangles with texture coordinates, in the node's local coordinates.
struct UvMesh {
  std::vector<Point> pos;
  std::vector<Point> uv;
  std::vector<int> indices;  // three per triangle
};

// Where the local point p of `box` goes when the corners move by `c`
// (bilinear between the moved corners).
Point bend(const Bounds& box, const Corners& c, Point p);
// Appends `box` with its corners moved by `c` as cells x cells quads; the
// texture coordinates run from uv0 (top-left) to uv1 (bottom-right).
void corner_mesh(const Bounds& box, const Corners& c, int cells, Point uv0, Point uv1, UvMesh& out);

}  // namespace pf
