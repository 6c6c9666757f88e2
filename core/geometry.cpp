/*
 * Computes distances, angles, hit tests and intersections on plain points, and builds rectangle
 * fills for polygons. The helpers keep no state and lean on one another, above all on lengthOf,
 * clamp and the degree conversions. Equal points and empty lists are met by early returns where a
 * division would follow. Only polygonFill uses the app, for its display and random source, and it
 * may change the polygon it is given.
 */
#include "core/geometry.h"

#include <algorithm>

#include "core/app.h"
#include "platform/display/display.h"
#include "platform/runtime/runtime.h"

namespace duster {

double lengthOf(Point a, Point b) { return std::hypot(b.x - a.x, b.y - a.y); }

double angleOfPoint(Point p) {
  double a = convertRadiansToDegrees(std::atan2(p.y, p.x));
  if (a < 0) a += 360.0;
  // A tiny negative angle plus 360 can round to exactly 360, which has to come back as 0 to stay
  // in range.
  return a >= 360.0 ? a - 360.0 : a;
}

double angleBetweenPoints(Point a, Point b) { return angleOfPoint({b.x - a.x, b.y - a.y}); }

double angleOf(Point a, Point b) { return convertRadiansToDegrees(std::atan2(b.y - a.y, b.x - a.x)); }

bool pointInCircle(Point p, Point c, double r) { return r > 0 && lengthOf(p, c) < r; }

bool pointInPolygon(const Polygon& poly, Point p) {
  bool inside = false;
  if (poly.empty()) return false;
  size_t j = poly.size() - 1;
  for (size_t i = 0; i < poly.size(); j = i++) {
    const Point& vi = poly[i];
    const Point& vj = poly[j];
    // Half-open in y, so a vertex at the ray's height is not counted twice where the outline
    // passes through it. A horizontal edge never straddles, which keeps the division below away
    // from zero.
    const bool straddles = (vi.y < p.y && p.y <= vj.y) || (vj.y < p.y && p.y <= vi.y);
    if (straddles && (vi.x <= p.x || vj.x <= p.x) &&
        vi.x + (p.y - vi.y) / (vj.y - vi.y) * (vj.x - vi.x) < p.x)
      inside = !inside;
  }
  return inside;
}

bool pointInPolygons(const std::vector<Polygon>& polygons, Point p) {
  for (const auto& poly : polygons)
    if (pointInPolygon(poly, p)) return true;
  return false;
}

double clamp(double v, double lo, double hi) {
  if (v < lo) return lo;
  if (v > hi) return hi;
  return v;
}

Point rotateTo(Point p, double degrees) {
  const double t = convertDegreesToRadians(degrees);
  return {p.x * std::cos(t) - p.y * std::sin(t), p.x * std::sin(t) + p.y * std::cos(t)};
}

Point rotateAboutPoint(Point p, Point c, double degrees, bool round) {
  Point r = rotateTo({p.x - c.x, p.y - c.y}, degrees);
  r = {r.x + c.x, r.y + c.y};
  if (round) r = {std::round(r.x), std::round(r.y)};
  return r;
}

Point extrudeToLen(Point a, Point b, double min, double max) {
  const double len = lengthOf(a, b);
  if (max > 0 && len >= min && len <= max) return b;
  const double target = (max > 0 && len > max) ? max : min;
  // Without a direction to follow, a is returned. Otherwise b - a is scaled: from the origin
  // through (3, 4), a min of 10 without a max gives (6, 8).
  if (len == 0) return a;
  return {a.x + (b.x - a.x) / len * target, a.y + (b.y - a.y) / len * target};
}

// Corrects by one turn only, so the result lies in -180..180 as long as a and b differ by at most
// 540: 350 and 10 give 340 - 360 = -20.
double smallestAngleDiff(double a, double b) {
  double d = a - b;
  if (d > 180) d -= 360;
  else if (d < -180) d += 360;
  return d;
}

double angleAt(Point a, Point b, Point c) {
  const double ab = lengthOf(a, b), ac = lengthOf(a, c), bc = lengthOf(b, c);
  if (ab == 0 || ac == 0) return 0;  // no triangle: no angle rather than NaN
  // Rounding can push the cosine just past 1 for points in line, where acos would give NaN.
  const double cosv = clamp((ab * ab + ac * ac - bc * bc) / (2 * ab * ac), -1.0, 1.0);
  return convertRadiansToDegrees(std::acos(cosv));
}

// The angles from p to both arms add up to the opening when p lies inside and exceed it outside:
// for 90 degrees, 30 + 60 passes and 10 + 100 does not. Rounding to whole degrees absorbs small
// errors and lets in points barely outside.
bool isPointInAngle(Point a, Point b, Point c, Point p) {
  return std::round(angleAt(a, b, c)) >= std::round(angleAt(a, b, p) + angleAt(a, c, p));
}

Point midPoint(const std::vector<Point>& points) {
  if (points.empty()) return {};
  Point s;
  for (const auto& p : points) s = {s.x + p.x, s.y + p.y};
  return {s.x / points.size(), s.y / points.size()};
}

Point midPoint(const pf::Group& group) {
  std::vector<Point> pts;
  for (const auto& c : group.children()) pts.push_back({c->x, c->y});
  return midPoint(pts);
}

Point midPointOfRect(Point a, Point b) { return {(a.x + b.x) / 2, (a.y + b.y) / 2}; }

Point midPointOfShape(const std::vector<double>& flat) {
  std::vector<Point> pts;
  for (size_t i = 0; i + 1 < flat.size(); i += 2) pts.push_back({flat[i], flat[i + 1]});
  return midPoint(pts);
}

std::pair<bool, double> isOnRight(Point a, Point b, Point c) {
  const double cross = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
  return {cross > 0, cross};
}

Point reflect(Point p1, Point p2, Point p) {
  const double dx = p2.x - p1.x, dy = p2.y - p1.y;
  const double len2 = dx * dx + dy * dy;
  if (len2 == 0) return {2 * p1.x - p.x, 2 * p1.y - p.y};  // a point: mirror through it
  // t is not clamped, so the mirror line runs on beyond p1 and p2, unlike the segment in
  // GetClosestPoint.
  const double t = ((p.x - p1.x) * dx + (p.y - p1.y) * dy) / len2;
  const Point foot{p1.x + t * dx, p1.y + t * dy};
  return {2 * foot.x - p.x, 2 * foot.y - p.y};
}

std::pair<bool, Point> doLinesIntersect(Point a, Point b, Point c, Point d) {
  const double den = (d.y - c.y) * (b.x - a.x) - (d.x - c.x) * (b.y - a.y);
  if (den == 0) return {false, {}};
  const double ua = ((d.x - c.x) * (a.y - c.y) - (d.y - c.y) * (a.x - c.x)) / den;
  const double ub = ((b.x - a.x) * (a.y - c.y) - (b.y - a.y) * (a.x - c.x)) / den;
  if (ua < 0 || ua > 1 || ub < 0 || ub > 1) return {false, {}};
  return {true, {a.x + ua * (b.x - a.x), a.y + ua * (b.y - a.y)}};
}

Point GetClosestPoint(Point a, Point b, Point p) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double len2 = dx * dx + dy * dy;
  if (len2 == 0) return a;
  const double t = clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / len2, 0.0, 1.0);
  return {a.x + t * dx, a.y + t * dy};
}

bool isPolyClockwise(const Polygon& poly) {
  if (poly.size() < 3) return false;
  double area2 = 0;
  const Point& o = poly[0];
  for (size_t i = 1; i + 1 < poly.size(); ++i) {
    const Point& p = poly[i];
    const Point& q = poly[i + 1];
    area2 += (p.x - o.x) * (q.y - o.y) - (q.x - o.x) * (p.y - o.y);
  }
  // With y growing downward a positive cross-product sum runs clockwise on screen.
  return area2 > 0;
}

// The negated angle makes 90 degrees point up the screen: m = 10 gives (0, -10).
Point forcesByAngle(double m, double degrees) {
  const double t = convertDegreesToRadians(degrees);
  return {m * std::cos(-t), m * std::sin(-t)};
}

std::shared_ptr<pf::Group> polygonFill(App& app, Polygon& poly, const PolygonFillOptions& o) {
  auto& d = app.rt.display();
  auto& rnd = app.rt.random();
  auto group = std::make_shared<pf::Group>();
  if (poly.empty() || o.step <= 0) return group;
  if (o.frame) {
    size_t nearest = 0;
    for (size_t i = 1; i < poly.size(); ++i)
      if (lengthOf(poly[i], Point{}) < lengthOf(poly[nearest], Point{})) nearest = i;
    const double w = d.contentWidth(), h = d.contentHeight();
    // The path runs from the nearest vertex round the screen and back, so the bridge to the corner
    // is crossed twice at the same x and leaves the filled area unchanged. The caller's polygon
    // stays six vertices longer.
    const Polygon border{poly[nearest], {0, 0}, {w, 0}, {w, h}, {0, h}, {0, 0}};
    poly.insert(poly.begin() + long(nearest), border.begin(), border.end());
  }
  double ymin = poly[0].y, ymax = poly[0].y;
  for (const auto& p : poly) ymin = std::min(ymin, p.y), ymax = std::max(ymax, p.y);
  auto colour = [&] {
    if (o.colour) return *o.colour;
    auto c = [&] { return float(rnd.range(100, 255) / 255.0); };
    return pf::Color{c(), c(), c(), 1};
  };
  auto add = [&](double x0, double x1, double y) {
    if (x1 <= x0) return;
    auto r = d.new_rect(group.get(), x1 - x0, o.step);
    r->anchorX = r->anchorY = 0;
    r->x = x0;
    r->y = y;
    r->fill = colour();
  };
  for (double y = ymin; y <= ymax; y += o.step) {
    std::vector<double> xs;
    for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
      const Point& a = poly[j];
      const Point& b = poly[i];
      // The half-open test gives an even number of crossings, so the sorted values pair up into
      // runs. For the triangle (0, 0), (10, 0), (0, 10) at y = 4 they are 0 and 6.
      if ((a.y <= y && b.y > y) || (b.y <= y && a.y > y)) xs.push_back(a.x + (y - a.y) / (b.y - a.y) * (b.x - a.x));
    }
    std::sort(xs.begin(), xs.end());
    for (size_t k = 0; k + 1 < xs.size(); k += 2) {
      if (!o.tiles || o.tile_width <= 0) {
        add(xs[k], xs[k + 1], y);
        continue;
      }
      // The last tile is cut at the run's end: a run from 0 to 25 with width 10 gives 10, 10 and
      // 5.
      for (double x = xs[k]; x < xs[k + 1]; x += o.tile_width) add(x, std::min(x + o.tile_width, xs[k + 1]), y);
    }
  }
  return group;
}

}  // namespace duster
