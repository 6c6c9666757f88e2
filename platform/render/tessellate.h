#pragma once
// Shapes as triangles, in the shape's local coordinates: outlines of
// rectangles (rounded or not) and circles, fills of convex and concave
// outlines, and strokes of a given width centred on an outline or polyline.
#include <vector>

#include "platform/display/node.h"

namespace pf {

struct Mesh {
  std::vector<Point> points;
  std::vector<int> indices;  // three per triangle
  void clear() { points.clear(), indices.clear(); }
};

// Outline of `box` with corners rounded by `radius`, grown outward by
// `grow` (negative shrinks): 4 * (segments + 1) points, `segments` per
// quarter circle; segments 0 gives the four sharp corners.
std::vector<Point> rect_outline(const Bounds& box, double radius, double grow, int segments);
// Outline of a circle with `segments` points.
std::vector<Point> circle_outline(Point centre, double radius, int segments);
// Appends the fill of a convex outline (a fan).
void fill_convex(const std::vector<Point>& outline, Mesh& out);
// Appends the fill of any simple polygon (ear clipping).
void fill_polygon(const std::vector<Point>& outline, Mesh& out);
// Appends the band between two outlines of the same number of points.
void fill_ring(const std::vector<Point>& outer, const std::vector<Point>& inner, Mesh& out);
// Appends a band `width` wide along the polyline (closed: back to the start).
void stroke_polyline(const std::vector<Point>& points, double width, bool closed, Mesh& out);
// Segments per quarter circle for a radius of `pixels` on screen.
int arc_segments(double pixels);

}  // namespace pf
