#include "core/geometry.h"

namespace duster {

double lengthOf(Point a, Point b) { return std::hypot(b.x - a.x, b.y - a.y); }

double angleOfPoint(Point p) {
  double a = convertRadiansToDegrees(std::atan2(p.y, p.x));
  if (a < 0) a += 360.0;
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
  if (len == 0) return a;
  return {a.x + (b.x - a.x) / len * target, a.y + (b.y - a.y) / len * target};
}

double smallestAngleDiff(double a, double b) {
  double d = a - b;
  if (d > 180) d -= 360;
  else if (d < -180) d += 360;
  return d;
}

double angleAt(Point a, Point b, Point c) {
  const double ab = lengthOf(a, b), ac = lengthOf(a, c), bc = lengthOf(b, c);
  if (ab == 0 || ac == 0) return 0;  // no triangle: no angle rather than NaN
  const double cosv = clamp((ab * ab + ac * ac - bc * bc) / (2 * ab * ac), -1.0, 1.0);
  return convertRadiansToDegrees(std::acos(cosv));
}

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

Point forcesByAngle(double m, double degrees) {
  const double t = convertDegreesToRadians(degrees);
  return {m * std::cos(-t), m * std::sin(-t)};
}

}  // namespace duster
