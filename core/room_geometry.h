#pragma once
// The shapes a room's code tests against (hit polygons, areas, star points,
// shelves), read from the generated resource "geometry/<room>.json" that the
// resource generator makes from tools/manifest/<room>.geometry.json, the
// same numbers the room's pictures are painted from. Every value is in
// points, in the frame the room's geometry file gives it.
//
//   auto geo = load_room_geometry(app.rt.storage(), app.rt.log(), "bathroom");
//   if (pointInPolygon(geo.polygon("tub_polygon"), p)) ...
//
// A missing or unreadable file, or a missing shape, gives a debug line and
// an empty result, never an exception.
#include <map>
#include <string>
#include <vector>

#include "core/geometry.h"

namespace pf {
class Log;
class Storage;
}  // namespace pf

namespace duster {

struct GeoRect {
  double x = 0, y = 0, width = 0, height = 0;  // top-left corner and size
};

class RoomGeometry {
 public:
  // Every polygon of a shape (a "polygon" shape is a list of one).
  const std::vector<Polygon>& polygons(const std::string& name) const;
  // The first polygon of a shape.
  const Polygon& polygon(const std::string& name) const;
  const std::vector<Point>& points(const std::string& name) const;
  const std::vector<GeoRect>& rects(const std::string& name) const;
  bool has(const std::string& name) const;
  bool empty() const { return polygons_.empty() && points_.empty() && rects_.empty(); }

 private:
  friend RoomGeometry parse_room_geometry(const std::string&, pf::Log&, const std::string&);
  std::string what_;
  pf::Log* log_ = nullptr;
  std::map<std::string, std::vector<Polygon>> polygons_;
  std::map<std::string, std::vector<Point>> points_;
  std::map<std::string, std::vector<GeoRect>> rects_;
  void missing(const std::string& name, const char* kind) const;
};

// The shapes of `text` (the generated file's content); `what` names it in
// debug lines. A shape that is not well formed is left out with a debug line.
RoomGeometry parse_room_geometry(const std::string& text, pf::Log& log, const std::string& what);
// The room's file "geometry/<room>.json" of the resource folder.
RoomGeometry load_room_geometry(const pf::Storage& storage, pf::Log& log, const std::string& room);

}  // namespace duster
