// The members of `utils` that nothing in the game calls: developer aids
// (grids, outlines, memory figures, screenshots, polygon and skeleton
// tools) and small helpers that later modules may reach for.
#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <set>
#include <unistd.h>

#include "core/app.h"
#include "core/debug_tools.h"
#include "core/languages.h"
#include "core/loading.h"
#include "core/text.h"
#include "core/utils.h"
#include "platform/data/json.h"
#include "platform/display/display.h"
#include "platform/display/texture.h"
#include "platform/input/input.h"
#include "platform/render/renderer.h"
#include "platform/runtime/runtime.h"
#include "platform/time/timers.h"

namespace duster {

using pf::Json;

namespace {
constexpr const char* kTag = "UTILS";
constexpr const char* kGameAnalytics = "plugin.gameanalytics";

// The text is the number in fixed notation with the given count of decimals: 12.3456 with 1 digit
// gives "12.3". snprintf never writes past the buffer, so a longer result would be cut to 63
// characters.
std::string fixed_decimals(double v, int digits) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", digits, v);
  return buf;
}

// Resident memory of the process in megabytes (0 where it cannot be read).
double resident_mb() {
  std::ifstream statm("/proc/self/statm");
  // The first two fields of statm are the total and the resident size, both counted in pages. The
  // total is read only to step past it. With pages of 4096 bytes, 25600 resident pages give 100
  // MB.
  long pages = 0, resident = 0;
  if (!(statm >> pages >> resident)) return 0;
  return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

}  // namespace

std::string Utils::get_text(const Json& key, const std::string& section) const {
  // The service returns the text as the first part of its answer; the rest is dropped here. Before
  // link_languages is called, or after it is given null, the result is an empty string for every
  // key.
  return languages_ ? languages_->get_text(key, section).first : std::string();
}

bool Utils::init_gameanalytics(const std::string& scene_library) {
  const std::string game_key = app_.tovira_settings.value("gameanalytics_game_key", "");
  const std::string secret = app_.tovira_settings.value("gameanalytics_secret_key", "");
  // Both keys are checked before the extension is loaded, so a build without them never loads it.
  if (game_key.empty() || secret.empty()) return false;
  auto ext = app_.rt.extensions().load(kGameAnalytics);
  if (!ext) return false;
  // The options travel as one record, the only argument of the call. The vendor identifier is
  // asked for only when the device reports iOS and its setting is on; on other platforms the
  // setting has no effect.
  ext->call("init", {{{"game_key", game_key},
                      {"secret_key", secret},
                      {"debug", app_.debug()},
                      {"run_in_simulator", true},
                      {"scene_library", scene_library},
                      {"submit_system_info", true},
                      {"submit_unhandled_errors", true},
                      {"use_vendor_identifier",
                       app_.rt.native().device().platform == "iOS" &&
                           app_.setting("ios_use_vendor_identifier_for_gameanalytics")},
                      {"build", app_.tovira_settings.value("app_version", "")}}});
  // Kept only once init has been called, because log() takes a non-null pointer to mean that the
  // service runs.
  game_analytics_ = ext;
  return true;
}

bool Utils::log(const Json& event, const std::string& category) {
  if (!game_analytics_ || !event.is_object() || !event.contains("event_id")) return false;
  game_analytics_->call("newEvent", {category, event});
  return true;
}

double Utils::calcY(double y) const {
  double out = y + app_.rt.display().screenOriginY();
  // The banner's height is added only while ads are on. With an origin of -20 and no ads_offset, y
  // = 10 gives 40 with ads and -10 without.
  if (app_.setting("showAds")) out += pf::to_number(app_.tovira_settings.value("ads_offset", Json())).value_or(50);
  return out;
}

// Subtracting the origin moves y down by as much as the screen starts above content 0: with an
// origin of -20, 300 becomes 320. The banner's offset plays no part here.
double Utils::calcYBottom(double y) const { return y - app_.rt.display().screenOriginY(); }

pf::NodePtr Utils::simulateAds(std::function<bool(pf::TouchEvent&)> listener, bool plain) {
  if (!app_.setting("simulateAds") || !app_.setting("showAds")) return nullptr;
  // simulated_banner_ holds a single node, so the previous banner has to leave the stage before
  // the pointer is replaced; otherwise nothing could remove it any more.
  removeSimulateAds();
  auto& d = app_.rt.display();
  pf::NodePtr banner;
  if (plain) {
    auto r = d.new_rect(nullptr, d.actualContentWidth(), 50);
    r->fill = {0, 0, 0, 1};
    banner = r;
  } else {
    banner = d.new_image(nullptr, "tovira_banner-vertical.png", 360, 50);
  }
  // Anchored at its top edge, the banner hangs down from the screen origin instead of being
  // centred on it.
  banner->anchorY = 0;
  banner->x = d.contentWidth() / 2;
  banner->y = d.screenOriginY();
  if (listener) banner->add_touch_listener(std::move(listener));
  simulated_banner_ = banner;
  return banner;
}

void Utils::removeSimulateAds() {
  if (simulated_banner_) simulated_banner_->removeSelf();
  simulated_banner_.reset();
}

pf::GroupPtr Utils::grid(double step_x, double step_y) {
  auto& d = app_.rt.display();
  auto g = d.new_group(nullptr);
  const double x0 = d.screenOriginX(), y0 = d.screenOriginY();
  const double x1 = x0 + d.actualContentWidth(), y1 = y0 + d.actualContentHeight();
  const pf::Color red{1, 0, 0, 1}, grey{0.5f, 0.5f, 0.5f, 0.6f};
  // Positions come from floating-point multiplication, so they are matched within a tiny
  // tolerance; an exact comparison could miss the centre or the edge and leave that line grey.
  auto special = [&](double v, double centre, double edge) {
    return std::abs(v) < 1e-9 || std::abs(v - centre) < 1e-9 || std::abs(v - edge) < 1e-9;
  };
  auto line = [&](double ax, double ay, double bx, double by, bool is_red) {
    auto l = d.new_line(g.get(), ax, ay, bx, by);
    l->stroke.color = is_red ? red : grey;
  };
  // A step of zero or less leaves out this direction, which also keeps the division below from
  // having a zero divisor.
  if (step_x > 0)
    for (int i = 0; i < 100; ++i) {
      // The first line is the first multiple of the step at or right of the screen's left edge: x0
      // = -44 with a step of 20 starts at -40, then -20, then 0. Each position is worked out from
      // i, so rounding errors do not add up.
      const double x = std::ceil(x0 / step_x) * step_x + i * step_x;
      if (x > x1) break;
      line(x, y0, x, y1, special(x, d.contentWidth() / 2, d.contentWidth()));
      auto t = d.new_text(g.get(), pf::number_text(x), "", 6);
      t->x = x, t->y = y0 + 6;
    }
  if (step_y > 0)
    for (int i = 0; i < 100; ++i) {
      const double y = std::ceil(y0 / step_y) * step_y + i * step_y;
      if (y > y1) break;
      line(x0, y, x1, y, special(y, d.contentHeight() / 2, d.contentHeight()));
      auto t = d.new_text(g.get(), pf::number_text(y), "", 6);
      t->x = x0 + 10, t->y = y;
    }
  return g;
}

pf::NodePtr Utils::safe_frame() {
  auto& d = app_.rt.display();
  auto r = d.new_rect(nullptr, 480, 320);
  r->x = d.contentWidth() / 2, r->y = d.contentHeight() / 2;
  r->fill = {0, 0, 0, 0};
  r->stroke = pf::Stroke{{0, 0, 1, 1}, 1};
  return r;
}

std::string Utils::memUsage(const std::string& prefix) {
  // The two highs are members shared with displayMemUsage and are not reset by either method. They
  // are the largest values sampled so far, so a peak between two samples does not show.
  const double mem = resident_mb(), tex = texture_memory_mb(*app_.rt.display().stage());
  mem_high_ = std::max(mem_high_, mem);
  tex_high_ = std::max(tex_high_, tex);
  const std::string line = prefix + "MEM: " + fixed_decimals(mem, 8) + " - high: " + fixed_decimals(mem_high_, 8) +
                           "  TEX: " + fixed_decimals(tex, 6) + " - high: " + fixed_decimals(tex_high_, 6);
  app_.rt.log().always(line);
  return line;
}

void Utils::monitorMem(bool stop) {
  // The old listener goes first, so repeated calls leave a single one running. It uses this object
  // every frame and so must not outlive it.
  if (mem_monitor_) app_.rt.remove_frame_listener(mem_monitor_);
  mem_monitor_ = 0;
  if (!stop) mem_monitor_ = app_.rt.add_frame_listener([this](double) { memUsage(); });
}

void Utils::displayMemUsage(bool stop) {
  // Listener and panel are both taken down before anything is built, so one path serves stopping
  // and restarting, and a second call does not stack panels.
  if (mem_panel_listener_) app_.rt.remove_frame_listener(mem_panel_listener_);
  mem_panel_listener_ = 0;
  if (mem_panel_) mem_panel_->removeSelf();
  mem_panel_.reset();
  mem_running = !stop;
  if (stop) return;
  auto& d = app_.rt.display();
  mem_panel_ = d.new_group(nullptr);
  auto back = d.new_rect(mem_panel_.get(), 220, 14);
  back->fill = {0, 0, 0, 0.6f};
  back->x = d.contentWidth() / 2, back->y = d.screenOriginY() + 7;
  auto text = d.new_text(mem_panel_.get(), "", "", 8);
  text->x = back->x, text->y = back->y;
  // The frame listener holds the text weakly, so it does not keep it alive once the panel is gone.
  // Without the text it still updates the highs.
  std::weak_ptr<pf::TextNode> weak = text;
  mem_panel_listener_ = app_.rt.add_frame_listener([this, weak](double) {
    const double mem = resident_mb(), tex = texture_memory_mb(*app_.rt.display().stage());
    mem_high_ = std::max(mem_high_, mem);
    tex_high_ = std::max(tex_high_, tex);
    if (auto t = weak.lock())
      t->set_text("MEM: " + fixed_decimals(mem, 1) + " high: " + fixed_decimals(mem_high_, 1) +
                  "  TEX: " + fixed_decimals(tex, 1) + " high: " + fixed_decimals(tex_high_, 1));
  });
  PerformanceOutput::get(app_);
}

void Utils::show_loading(bool show) {
  // A text already shown is removed first, so showing twice leaves one on the stage. Clearing the
  // pointer matters too, since others read it to learn whether loading is on screen.
  if (loading_img) loading_img->removeSelf();
  loading_img.reset();
  if (!show) return;
  auto& d = app_.rt.display();
  auto t = d.new_text(nullptr, "Loading...", "FredokaOne-Regular", 22);
  t->x = d.contentWidth() / 2, t->y = d.contentHeight() / 2;
  loading_img = t;
}

std::string Utils::formatTime(double seconds) {
  // Fractions are cut and negative times count as 0. 3725.9 becomes 3725 and prints "1:02:05";
  // hours do not wrap at a day, so 90000 prints "25:00:00".
  const long total = std::max(0L, long(std::floor(seconds)));
  char buf[32];
  std::snprintf(buf, sizeof buf, "%ld:%02ld:%02ld", total / 3600, total / 60 % 60, total % 60);
  return buf;
}

int Utils::get_timezone() const { return app_.rt.clock().utc_offset_seconds(); }

pf::NodePtr Utils::screenshotButton(int mode) {
  auto& d = app_.rt.display();
  auto strip = d.new_rect(nullptr, d.actualContentWidth(), 50);
  strip->anchorY = 0;
  strip->x = d.contentWidth() / 2, strip->y = d.screenOriginY();
  strip->fill = {0, 0, 0, 0.01f};
  // The count is shared so that copies of the listener advance the same number. Each strip has its
  // own, and its first file is number 1.
  auto count = std::make_shared<int>(0);
  strip->add_touch_listener([this, count, mode](pf::TouchEvent& e) {
    if (e.phase != "ended") return true;
    auto pixels = app_.rt.renderer().capture();
    const std::string name = "shots_android_" + std::to_string(++*count) + ".jpg";
    auto path = app_.rt.storage().path(name);
    // The tests run in this order so that neither a missing capture nor a missing path is
    // dereferenced. The number is used up even when the save fails, and mode only appears in the
    // message.
    if (!pixels || !path || IMG_SaveJPG(pixels->surface, path->c_str(), 90) != 0)
      app_.log(kTag, "no screenshot " + name + " (mode " + std::to_string(mode) + ")");
    return true;
  });
  return strip;
}

void Utils::show_coords(const pf::NodePtr& node, double x_offset, double y_offset) {
  if (!app_.debug() || !node) return;
  auto& d = app_.rt.display();
  auto label = d.new_text(nullptr, "", "", 8);
  label->fill = {1, 0, 0, 1};
  // The node holds the touch listener made below, so a strong pointer to the node inside it would
  // form a cycle and the node would never be freed.
  std::weak_ptr<pf::Node> wn = node;
  std::weak_ptr<pf::TextNode> wl = label;
  auto refresh = [wn, wl, x_offset, y_offset] {
    auto n = wn.lock();
    auto l = wl.lock();
    if (!n || !l) return;
    l->set_text("id: " + n->name + "  x: " + pf::number_text(n->x) + "  y: " + pf::number_text(n->y));
    // The label lives on the stage and needs content coordinates, which differ from the node's own
    // x and y when its parent is moved. The text above shows the node's own values.
    const auto at = n->localToContent(0, 0);
    l->x = at.x + x_offset, l->y = at.y + y_offset - 12;
  };
  refresh();
  // Holds the distance from the finger to the node's position, so the node does not jump to the
  // finger. A node at x = 100 touched at 90 keeps 10; moving the finger to 150 puts it at 160.
  auto grab = std::make_shared<pf::Point>();
  node->add_touch_listener([this, wn, grab, refresh](pf::TouchEvent& e) {
    auto n = wn.lock();
    if (!n) return false;
    auto& input = app_.rt.input();
    if (e.phase == "began") {
      input.set_focus(n);
      *grab = {n->x - e.x, n->y - e.y};
    } else if (e.phase == "moved") {
      n->x = e.x + grab->x, n->y = e.y + grab->y;
    } else {
      // Every phase other than "began" and "moved" lands here, so a cancelled touch gives the
      // focus back as well.
      input.release_focus(n.get());
      app_.rt.log().always("coords: x = " + pf::number_text(n->x) + ", y = " + pf::number_text(n->y));
    }
    refresh();
    return true;
  });
}

std::vector<double> Utils::polygon2outline(const std::vector<pf::Point>& points) {
  std::vector<double> flat;
  for (const auto& p : points) flat.insert(flat.end(), {p.x, p.y});
  return flat;
}

std::vector<pf::Point> Utils::outline2polygon(const std::vector<double>& flat) {
  std::vector<pf::Point> points;
  // A last coordinate without a partner is dropped: 1, 2, 3 gives the single point (1, 2). Adding
  // to i rather than subtracting from the unsigned size keeps an empty list from wrapping around.
  for (size_t i = 0; i + 1 < flat.size(); i += 2) points.push_back({flat[i], flat[i + 1]});
  return points;
}

pf::NodePtr Utils::draw_outline(const std::vector<double>& flat) {
  const auto points = outline2polygon(flat);
  if (points.size() < 2) return nullptr;
  // A line is created from two points, then takes the whole list, which starts with the same two.
  auto line = app_.rt.display().new_line(nullptr, points[0].x, points[0].y, points[1].x, points[1].y);
  line->points = points;
  return line;
}

pf::NodePtr Utils::create_polygon(const PolygonOptions& options) {
  auto& d = app_.rt.display();
  auto area = d.new_rect(nullptr, d.actualContentWidth(), d.actualContentHeight());
  area->x = d.contentWidth() / 2, area->y = d.contentHeight() / 2;
  area->fill = {0, 0, 0, 0};
  area->isHitTestable = true;
  // The outer pointer is shared by copies of the listener, so each sees the line that the last
  // touch put in place.
  auto line = std::make_shared<std::shared_ptr<pf::LineNode>>();
  auto points = std::make_shared<std::vector<pf::Point>>();
  const pf::Color colour{float(options.color.size() > 0 ? options.color[0] : 1),
                         float(options.color.size() > 1 ? options.color[1] : 0),
                         float(options.color.size() > 2 ? options.color[2] : 0), 1};
  area->add_touch_listener([this, options, line, points, colour](pf::TouchEvent& e) {
    if (e.phase != "ended") return true;
    points->push_back({e.x, e.y});
    // The line is replaced rather than extended. After the first touch there is no line yet, but
    // the file already holds that point's two numbers.
    if (*line) (*line)->removeSelf();
    if (points->size() >= 2) {
      auto l = app_.rt.display().new_line(nullptr, (*points)[0].x, (*points)[0].y, (*points)[1].x, (*points)[1].y);
      l->points = *points;
      l->stroke.color = colour;
      *line = l;
    }
    const Json flat = polygon2outline(*points);
    if (options.terminal) app_.rt.log().always(flat.dump());
    saveTable(flat, options.filename + ".json");
    return true;
  });
  return area;
}

bool Utils::export_skeleton_animations(const std::string& skeleton_file, const std::string& output_file,
                                       const std::string& prefix) {
  Json skeleton = loadTable(skeleton_file, pf::Folder::resources);
  // The documents folder is the fallback when the resource folder yields no record under that
  // name.
  if (!skeleton.is_object()) skeleton = loadTable(skeleton_file);
  if (!skeleton.is_object()) {
    app_.log(kTag, "export_skeleton_animations: cannot read " + skeleton_file);
    return false;
  }
  // This is a copy, so it stays whole when the key is erased from the skeleton below. Without
  // animations the loop does nothing and the two lists are written empty.
  const Json animations = skeleton.value("animations", Json::object());
  Json names = Json::array(), events = Json::object();
  for (const auto& [name, anim] : animations.items()) {
    // Animation names come from the file: only safe names become files.
    const std::string file = prefix + name + ".json";
    if (name.find_first_of("/\\") != std::string::npos || !pf::is_safe_name(file)) {
      app_.log(kTag, "export_skeleton_animations: skipped the animation name " + name);
      continue;
    }
    saveTable(anim, file);
    names.push_back(name);
    Json list = Json::array();
    if (anim.is_object())
      for (const auto& ev : anim.value("events", Json::array())) list.push_back(ev.value("name", ""));
    events[name] = list;
  }
  saveTable(names, prefix + "names.json");
  saveTable(events, prefix + "events.json");
  if (!output_file.empty()) {
    skeleton.erase("animations");
    saveTable(skeleton, output_file);
  }
  return true;
}

std::vector<std::string> Utils::list_timers() const {
  return {"timer count: " + std::to_string(app_.rt.timers().live_count())};
}

void Utils::print_timers() const {
  for (const auto& line : list_timers()) app_.rt.log().always(line);
}

void Utils::loading_screen(bool on) {
  // activity_ is held as a plain node, while destroy() belongs to Object, hence the cast. With no
  // dots showing it yields null and nothing happens.
  if (auto o = std::dynamic_pointer_cast<Object>(activity_)) o->destroy();
  activity_.reset();
  if (!on) return;
  auto& d = app_.rt.display();
  auto dots = new_loading_dots(app_);
  d.stage()->insert(dots);
  dots->x = d.contentWidth() / 2, dots->y = d.contentHeight() / 2;
  activity_ = dots;
}

bool Utils::trim_new_text(pf::TextNode& text, const TrimOptions& o) const {
  if (o.width <= 0 || text.width() <= o.width) return false;
  // The edge that stays put.
  const double left = text.x - text.width() * text.anchorX, right = left + text.width();
  // The edges are measured before the text is shortened, because set_text changes the width they
  // depend on.
  const double centre = (left + right) / 2;
  std::string t = text.text();
  bool shortened = false;
  // t holds the text without the suffix, so only the text loses characters: "Hello" with ".."
  // becomes "Hell..", then "Hel..". When t runs empty the suffix alone remains, even if it is
  // wider than the limit.
  for (int i = 0; i < 101 && !t.empty() && text.width() > o.width; ++i) {
    t = drop_last_utf8(t);
    text.set_text(t + o.suffix);
    shortened = true;
  }
  const double w = text.width();
  // The anchor decides where x lies within the text, so x is recomputed from the new width. Take x
  // = 100, anchorX 0.5 and a width cut from 80 to 50: the edges were 60 and 140, so x becomes 85
  // for "left", 115 for "right" and stays 100 for "center".
  if (o.align == "right") text.x = right - w * (1 - text.anchorX);
  else if (o.align == "center") text.x = centre + w * (text.anchorX - 0.5);
  else text.x = left + w * text.anchorX;
  return shortened;
}

bool Utils::in_array(const Json& value, const Json& list) {
  // For a record the values are searched, not the keys; a plain value or null contains nothing.
  // Equality is that of JSON values, so 1 matches 1.0 but not "1".
  if (!list.is_structured()) return false;
  for (const auto& v : list) if (v == value) return true;
  return false;
}

std::string Utils::get_sfx_suffix() const {
  return app_.tovira_settings.value("targetPlatform", "") == "itunes" ? ".caf" : ".ogg";
}

double Utils::get_left_safe_offset() const { return std::max(0.0, app_.rt.native().device().safe_area.left); }
double Utils::get_right_safe_offset() const { return std::max(0.0, app_.rt.native().device().safe_area.right); }
// The default orientation makes get_safe_offset take the larger side inset: an origin of -20 with
// insets of 44 and 0 gives 24.
double Utils::get_safe_origin() const { return app_.rt.display().screenOriginX() + get_safe_offset(); }

}  // namespace duster
