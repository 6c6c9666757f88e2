/*
 * Turns a room's JSON shape text into three maps keyed by shape name, for polygons, point lists
 * and rectangles, and answers lookups in them. load_room_geometry() reads the text and hands it to
 * parse_room_geometry(), which judges each shape on its own, so a bad one does not cost the
 * others. The result carries the file name and the log, which lets a later lookup of an absent
 * name report it before returning an empty value.
 */
#include "core/room_geometry.h"

#include "platform/core/log.h"
#include "platform/data/json.h"
#include "platform/storage/storage.h"

namespace duster {

namespace {
constexpr const char* kTag = "GEOMETRY";

bool read_point(const pf::Json& j, Point& out) {
  if (!j.is_array() || j.size() != 2 || !j[0].is_number() || !j[1].is_number()) return false;
  out = {j[0].get<double>(), j[1].get<double>()};
  return true;
}

// Appends as it reads, so after a false return `out` may hold the points before the bad one; the
// parser then drops that list.
bool read_points(const pf::Json& j, std::vector<Point>& out) {
  if (!j.is_array()) return false;
  for (const auto& p : j) {
    Point pt;
    if (!read_point(p, pt)) return false;
    out.push_back(pt);
  }
  return true;
}

// A zero size passes and a negative one fails: [5, -3, 0, 10] is accepted, [5, 3, -1, 10] is
// refused.
bool read_rect(const pf::Json& j, GeoRect& out) {
  if (!j.is_array() || j.size() != 4) return false;
  for (const auto& v : j)
    if (!v.is_number()) return false;
  out = {j[0].get<double>(), j[1].get<double>(), j[2].get<double>(), j[3].get<double>()};
  return out.width >= 0 && out.height >= 0;
}
}  // namespace

void RoomGeometry::missing(const std::string& name, const char* kind) const {
  if (log_) log_->debug(kTag, what_ + " has no " + kind + " '" + name + "'");
}

const std::vector<Polygon>& RoomGeometry::polygons(const std::string& name) const {
  // Static because callers get a reference to it, which must stay valid after the call.
  static const std::vector<Polygon> none;
  auto it = polygons_.find(name);
  if (it == polygons_.end()) {
    missing(name, "polygons");
    return none;
  }
  return it->second;
}

const Polygon& RoomGeometry::polygon(const std::string& name) const {
  static const Polygon none;
  const auto& all = polygons(name);
  // A shape stored with an empty list also ends here, but without a debug line, since polygons()
  // reports absent names only.
  return all.empty() ? none : all.front();
}

const std::vector<Point>& RoomGeometry::points(const std::string& name) const {
  static const std::vector<Point> none;
  auto it = points_.find(name);
  if (it == points_.end()) {
    missing(name, "points");
    return none;
  }
  return it->second;
}

const std::vector<GeoRect>& RoomGeometry::rects(const std::string& name) const {
  static const std::vector<GeoRect> none;
  auto it = rects_.find(name);
  if (it == rects_.end()) {
    missing(name, "rects");
    return none;
  }
  return it->second;
}

// Logs nothing, so it suits a test for an optional shape.
bool RoomGeometry::has(const std::string& name) const {
  return polygons_.count(name) || points_.count(name) || rects_.count(name);
}

RoomGeometry parse_room_geometry(const std::string& text, pf::Log& log, const std::string& what) {
  RoomGeometry g;
  g.what_ = what;
  // Kept as a pointer: the log must outlive this geometry and its copies.
  g.log_ = &log;
  std::string why = "not an object of shapes";
  const auto j = pf::parse_json(text, &why);
  if (!j || !j->is_object()) {
    log.debug(kTag, what + " is not a geometry file (" + why + ")");
    return g;
  }
  for (const auto& [name, shape] : j->items()) {
    // Exactly one key, so a shape with both "points" and "rects" is refused, not half read.
    bool ok = shape.is_object() && shape.size() == 1;
    if (ok && shape.contains("polygons") && shape["polygons"].is_array()) {
      std::vector<Polygon> polys;
      for (const auto& p : shape["polygons"]) {
        Polygon poly;
        // One bad polygon, or one of fewer than three points, drops the whole shape.
        if (!read_points(p, poly) || poly.size() < 3) {
          ok = false;
          break;
        }
        polys.push_back(std::move(poly));
      }
      if (ok) g.polygons_[name] = std::move(polys);
    } else if (ok && shape.contains("points")) {
      std::vector<Point> pts;
      ok = read_points(shape["points"], pts);
      if (ok) g.points_[name] = std::move(pts);
    } else if (ok && shape.contains("rects") && shape["rects"].is_array()) {
      std::vector<GeoRect> rects;
      for (const auto& r : shape["rects"]) {
        GeoRect rect;
        if (!read_rect(r, rect)) {
          ok = false;
          break;
        }
        rects.push_back(rect);
      }
      if (ok) g.rects_[name] = std::move(rects);
    } else {
      ok = false;
    }
    if (!ok) log.debug(kTag, what + ": shape '" + name + "' is not well formed; left out");
  }
  return g;
}

RoomGeometry load_room_geometry(const pf::Storage& storage, pf::Log& log, const std::string& room) {
  const std::string file = "geometry/" + room + ".json";
  auto text = storage.read(file, pf::Folder::resources);
  if (!text) {
    log.debug(kTag, file + " is missing or unreadable");
    // Parsing an empty object keeps the file name and log in the result, so later lookups still
    // say which file lacks the shape.
    RoomGeometry g = parse_room_geometry("{}", log, file);
    return g;
  }
  return parse_room_geometry(*text, log, file);
}

}  // namespace duster
