#pragma once
// Geometry helpers on points, angles and polygons, used by the rooms for hit
// tests and drags and by the popups to tell whether a finger is still on a
// button. Coordinates are content points, y grows downward; angles are in
// degrees, 0 along +x and growing clockwise on screen (the sense of a display
// object's rotation). A point is anything with numeric x and y (display
// nodes included).
#include <cmath>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "platform/display/node.h"

namespace duster {

class App;
using pf::Point;
using Polygon = std::vector<Point>;

template <class P>
Point as_point(const P& p) {
  return Point{static_cast<double>(p.x), static_cast<double>(p.y)};
}

double lengthOf(Point a, Point b);
template <class A, class B>
double lengthOf(const A& a, const B& b) {
  return lengthOf(as_point(a), as_point(b));
}

inline double convertDegreesToRadians(double d) { return d * M_PI / 180.0; }
inline double convertRadiansToDegrees(double r) { return r * 180.0 / M_PI; }

// Direction from a to b, 0 <= result < 360; equal points give 0.
double angleBetweenPoints(Point a, Point b);
template <class A, class B>
double angleBetweenPoints(const A& a, const B& b) {
  return angleBetweenPoints(as_point(a), as_point(b));
}
// Direction of the vector p, 0 <= result < 360.
double angleOfPoint(Point p);
// Direction from a to b as atan2 gives it, -180..180.
double angleOf(Point a, Point b);

// Distance below r (the boundary is outside; r <= 0 contains nothing).
bool pointInCircle(Point p, Point c, double r);
template <class A, class B>
bool pointInCircle(const A& p, const B& c, double r) {
  return pointInCircle(as_point(p), as_point(c), r);
}
// Even-odd rule along the ray towards smaller x: points on left and top
// edges are outside, on right and bottom edges inside; empty contains nothing.
bool pointInPolygon(const Polygon& polygon, Point p);
bool pointInPolygons(const std::vector<Polygon>& polygons, Point p);
// v limited to lo..hi, the lower bound tested first.
double clamp(double v, double lo, double hi);

Point rotateTo(Point p, double degrees);
Point rotateAboutPoint(Point p, Point c, double degrees, bool round = false);
// The point on the ray from a through b at distance min; with max > 0: b
// itself when its distance lies within min..max, else the nearer limit.
Point extrudeToLen(Point a, Point b, double min, double max = 0);
double smallestAngleDiff(double a, double b);
// Angle of the triangle at a by the law of cosines, in degrees.
double angleAt(Point a, Point b, Point c);
bool isPointInAngle(Point a, Point b, Point c, Point p);
inline double fractionOf(double whole, double part) { return part / whole; }
inline double percentageOf(double whole, double part) { return part / whole * 100.0; }
// Mean of the points (nothing for an empty list: the origin).
Point midPoint(const std::vector<Point>& points);
// Mean of the positions of a group's children.
Point midPoint(const pf::Group& group);
Point midPointOfRect(Point a, Point b);
Point midPointOfShape(const std::vector<double>& flat);
// Whether c lies right of the way from a to b on screen, and the cross
// product that says so.
std::pair<bool, double> isOnRight(Point a, Point b, Point c);
Point reflect(Point p1, Point p2, Point p);
// Segments ab and cd: whether they cross (ends included) and where.
std::pair<bool, Point> doLinesIntersect(Point a, Point b, Point c, Point d);
Point GetClosestPoint(Point a, Point b, Point p);
// True when the vertices run clockwise on screen; false for no area.
bool isPolyClockwise(const Polygon& polygon);
// (m cos(-d), m sin(-d)): d counts anticlockwise on screen.
Point forcesByAngle(double magnitude, double degrees);

struct PolygonFillOptions {
  bool frame = false;      // fill the screen outside the polygon instead
  bool tiles = false;      // cut each run into rectangles of tile_width
  double tile_width = 10;
  double step = 1;         // scan-line spacing and height
  std::optional<pf::Color> colour;  // absent: random channels 100..255
};
// A group of rectangles filling the polygon along horizontal scan lines,
// each run between two edge crossings one rectangle (or tiles). With
// `frame`, the screen's border is spliced into `polygon` at its vertex
// nearest the origin, so that the screen outside the polygon is filled.
std::shared_ptr<pf::Group> polygonFill(App& app, Polygon& polygon, const PolygonFillOptions& options = {});

}  // namespace duster
