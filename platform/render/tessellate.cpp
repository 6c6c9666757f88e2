/*
 * Turns shapes into points and triangles by plain arithmetic, with no state kept between calls.
 * The outline functions return point loops; the fill and stroke functions append to the caller's
 * mesh, offsetting their indices by the points already there, so several shapes can share one mesh
 * until the caller clears it. A bordered rectangle, for instance, can pass two outlines made with
 * equal segment counts to fill_ring.
 */
#include "platform/render/tessellate.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace pf {

namespace {

// Twice the signed area of triangle o, a, b: positive when the turn runs from +x towards +y, zero
// when the points are in line.
double cross(Point o, Point a, Point b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }

// Works for either winding, since only mixed signs mean outside. A point on an edge or corner
// counts as inside.
bool inside_triangle(Point p, Point a, Point b, Point c) {
  double d1 = cross(a, b, p), d2 = cross(b, c, p), d3 = cross(c, a, p);
  bool neg = d1 < 0 || d2 < 0 || d3 < 0, pos = d1 > 0 || d2 > 0 || d3 > 0;
  return !(neg && pos);
}

void add_quad(Mesh& out, Point a, Point b, Point c, Point d) {
  int base = static_cast<int>(out.points.size());
  out.points.insert(out.points.end(), {a, b, c, d});
  out.indices.insert(out.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
}

}  // namespace

int arc_segments(double pixels) {
  if (!(pixels > 0)) return 3;  // also for NaN
  // Grows with the square root of the radius: 64 pixels give 16 segments, below 2.25 stays at 3,
  // above 256 stays at 32.
  return static_cast<int>(std::clamp(std::sqrt(pixels) * 2, 3.0, 32.0));
}

std::vector<Point> rect_outline(const Bounds& box, double radius, double grow, int segments) {
  Bounds b{box.xMin - grow, box.yMin - grow, box.xMax + grow, box.yMax + grow};
  // Held to half the shorter side so that corner arcs never overlap: a 10 by 4 box with radius 5
  // gets r = 2. A shrink larger than the radius gives 0, hence sharp corners.
  double r = std::clamp(radius + grow, 0.0, std::max(0.0, std::min(b.width(), b.height()) / 2));
  // Corners clockwise from the top-left, each a quarter circle of
  // segments + 1 points (all on the sharp corner where r is 0, so that an
  // inner and an outer outline always pair up point by point).
  const Point sharp[4] = {{b.xMin, b.yMin}, {b.xMax, b.yMin}, {b.xMax, b.yMax}, {b.xMin, b.yMax}};
  const Point centres[4] = {{b.xMin + r, b.yMin + r}, {b.xMax - r, b.yMin + r}, {b.xMax - r, b.yMax - r},
                            {b.xMin + r, b.yMax - r}};
  std::vector<Point> out;
  out.reserve(4 * static_cast<size_t>(segments + 1));
  for (int corner = 0; corner < 4; ++corner) {
    // With y pointing down, angle pi is the left end of the top-left arc; each later corner starts
    // a quarter turn further.
    double start = std::numbers::pi * (1 + 0.5 * corner);
    for (int i = 0; i <= segments; ++i) {
      if (segments == 0 || r <= 0) {
        out.push_back(sharp[corner]);
        continue;
      }
      double a = start + 0.5 * std::numbers::pi * i / segments;
      out.push_back({centres[corner].x + r * std::cos(a), centres[corner].y + r * std::sin(a)});
    }
  }
  return out;
}

std::vector<Point> circle_outline(Point c, double radius, int segments) {
  std::vector<Point> out;
  out.reserve(static_cast<size_t>(segments));
  for (int i = 0; i < segments; ++i) {
    double a = 2 * std::numbers::pi * i / segments;
    out.push_back({c.x + radius * std::cos(a), c.y + radius * std::sin(a)});
  }
  return out;
}

// Every triangle shares the first point, which only covers the shape properly when it is convex.
// Under three points add no triangles.
void fill_convex(const std::vector<Point>& outline, Mesh& out) {
  int base = static_cast<int>(out.points.size());
  out.points.insert(out.points.end(), outline.begin(), outline.end());
  for (int i = 1; i + 1 < static_cast<int>(outline.size()); ++i)
    out.indices.insert(out.indices.end(), {base, base + i, base + i + 1});
}

// Cuts off one convex corner at a time until three remain; n corners of a simple outline give n -
// 2 triangles.
void fill_polygon(const std::vector<Point>& outline, Mesh& out) {
  int n = static_cast<int>(outline.size());
  if (n < 3) return;
  int base = static_cast<int>(out.points.size());
  out.points.insert(out.points.end(), outline.begin(), outline.end());
  double area = 0;
  // The shoelace sum, twice the signed area; its sign tells which way the outline runs.
  for (int i = 0; i < n; ++i) area += cross({0, 0}, outline[i], outline[(i + 1) % n]);
  std::vector<int> v(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) v[static_cast<size_t>(i)] = area >= 0 ? i : n - 1 - i;  // positive orientation: convex corners turn positively
  auto P = [&](int i) { return outline[static_cast<size_t>(v[static_cast<size_t>(i)])]; };
  int guard = 2 * n * n;
  while (v.size() > 3 && guard-- > 0) {
    int m = static_cast<int>(v.size());
    bool clipped = false;
    for (int i = 0; i < m && !clipped; ++i) {
      int ia = (i + m - 1) % m, ib = i, ic = (i + 1) % m;
      Point a = P(ia), b = P(ib), c = P(ic);
      // Points in line with their neighbours are passed over too, as their triangle would have no
      // area.
      if (cross(a, b, c) <= 0) continue;  // reflex corner
      bool empty = true;
      for (int j = 0; j < m && empty; ++j)
        if (j != ia && j != ib && j != ic && inside_triangle(P(j), a, b, c)) empty = false;
      if (!empty) continue;
      out.indices.insert(out.indices.end(), {base + v[static_cast<size_t>(ia)], base + v[static_cast<size_t>(ib)],
                                             base + v[static_cast<size_t>(ic)]});
      // Only the index list shrinks; the mesh keeps all points, so earlier triangles stay valid.
      v.erase(v.begin() + ib);
      clipped = true;
    }
    if (!clipped) break;  // not a simple polygon: draw what was found
  }
  if (v.size() == 3) out.indices.insert(out.indices.end(), {base + v[0], base + v[1], base + v[2]});
}

void fill_ring(const std::vector<Point>& outer, const std::vector<Point>& inner, Mesh& out) {
  size_t n = std::min(outer.size(), inner.size());
  for (size_t i = 0; i < n; ++i) {
    size_t j = (i + 1) % n;
    add_quad(out, outer[i], outer[j], inner[j], inner[i]);
  }
}

void stroke_polyline(const std::vector<Point>& pts, double width, bool closed, Mesh& out) {
  size_t n = pts.size();
  if (n < 2 || width <= 0) return;
  size_t segments = closed ? n : n - 1;
  double h = width / 2;
  for (size_t i = 0; i < segments; ++i) {
    Point a = pts[i], b = pts[(i + 1) % n];
    double dx = b.x - a.x, dy = b.y - a.y, len = std::hypot(dx, dy);
    // Repeated points have no direction, and dividing by len would give NaN.
    if (len == 0) continue;
    // The normal scaled to half the width: from (0,0) to (10,0) at width 4 it is (0,2), so the
    // band spans y -2 to 2.
    double nx = -dy / len * h, ny = dx / len * h;
    add_quad(out, {a.x + nx, a.y + ny}, {b.x + nx, b.y + ny}, {b.x - nx, b.y - ny}, {a.x - nx, a.y - ny});
  }
}

}  // namespace pf
