/*
 * Keeps a layer of dirt pictures that a finger wipes away, and measures how much is gone. Pictures
 * and eraser circles are drawn into a snapshot, while a grid of 5-point cells, filled from mask
 * files by add_image, holds which spots are still dirty. A touch becomes a smoothed row of stamps;
 * each stamp erases pixels, clears cells and passes the new progress to the bar. The pictures and
 * stamps are also recorded, so that the canvas can be painted again when the app resumes. The grid
 * uses content coordinates, but strokes and canvas are relative to the screen's centre, so cx_ and
 * cy_ convert between them.
 */
#include "game/doodle.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/app.h"
#include "core/geometry.h"
#include "game/lib_interface.h"
#include "game/lib_room.h"
#include "platform/data/json.h"
#include "platform/display/display.h"
#include "platform/display/look.h"
#include "platform/display/on_frames.h"
#include "platform/display/snapshot.h"
#include "platform/display/texture.h"
#include "platform/input/input.h"
#include "platform/runtime/runtime.h"
#include "platform/storage/storage.h"

namespace duster {

namespace {
constexpr const char* kTag = "DOODLE";
constexpr const char* kMasks = "images/doodles/";

// The focus flag of a stroke's target: a tool's `isFocus`, else whether the
// target holds the touch focus.
bool& focus_flag(pf::Node& target, bool& scratch, App& app) {
  // For a tool the caller's writes reach its own flag. For other targets they only change the
  // scratch copy, and the real state stays with the input's focus.
  if (auto* tool = dynamic_cast<DragState*>(&target)) return tool->isFocus;
  scratch = app.rt.input().focus().get() == &target;
  return scratch;
}

// The mask rows, or nothing when the file is missing or not a grid.
std::optional<std::vector<std::vector<int>>> read_mask(App& app, const std::string& image) {
  // Takes the name without ".png". One row or value of the wrong type rejects the whole mask, but
  // rows may differ in length.
  auto text = app.rt.storage().read(kMasks + image, pf::Folder::resources);
  if (!text) return std::nullopt;
  std::string why;
  const auto j = pf::parse_json(*text, &why);
  if (!j) {
    app.log(kTag, kMasks + image + " refused: " + why);
    return std::nullopt;
  }
  if (!j->is_array()) return std::nullopt;
  std::vector<std::vector<int>> rows;
  for (const auto& row : *j) {
    if (!row.is_array()) return std::nullopt;
    auto& out = rows.emplace_back();
    for (const auto& v : row) {
      if (!v.is_number()) return std::nullopt;
      // Only the number 1 marks dirt; 0, 2 or 0.5 all read as clean.
      out.push_back(v.get<double>() == 1 ? 1 : 0);
    }
  }
  return rows;
}
}  // namespace

DoodlePtr new_doodle(App& app, double r, std::weak_ptr<BottomProgressBar> bar) {
  auto d = std::make_shared<Doodle>(app, r, std::move(bar));
  // create() uses shared_from_this(), which needs a shared_ptr that already owns the object, so
  // this cannot happen in the constructor.
  d->create();
  return d;
}

Doodle::Doodle(App& app, double radius, std::weak_ptr<BottomProgressBar> bar)
    : Object(app, false, 0, 0), r(radius), bar_(std::move(bar)) {}

void Doodle::create() {
  const auto e = screen_edges(app);
  cx_ = e.cx, cy_ = e.cy;
  // Cell indexes are content coordinates divided by 5 and can be negative: a left edge at -44
  // gives col0_ = -9. Both end cells count, so edges at 0 and 320 give 65 rows.
  row0_ = nearest(nearest(e.top) / 5.0);
  rows_ = nearest(nearest(e.bottom) / 5.0) - row0_ + 1;
  col0_ = nearest(nearest(e.left) / 5.0);
  cols_ = nearest(nearest(e.right) / 5.0) - col0_ + 1;
  grid_.assign(static_cast<size_t>(rows_) * cols_, 0);

  x = cx_, y = cy_;
  snapshot = pf::new_snapshot(app.rt.display(), this, e.width, e.height);
  snapshot->set_canvas_mode("discard");
  pf::update_on_frames(app.rt, snapshot);
  snapshot->invalidate_canvas();

  // This listener draws nothing; strokes come in through touch().
  add_touch_listener([](pf::TouchEvent&) { return true; });
  std::weak_ptr<Doodle> weak = std::static_pointer_cast<Doodle>(shared_from_this());
  system_listener_ = app.rt.add_system_listener([weak](const std::string& type) {
    if (auto d = weak.lock()) d->system(type);
  });
}

void Doodle::on_destroy() {
  if (system_listener_) app.rt.remove_system_listener(system_listener_);
  // remove() calls this before its fade, so the id is zeroed to keep a repeated call from removing
  // the listener again.
  system_listener_ = 0;
  grid_.clear();
  // With no rows or columns cell_ptr returns null for every cell, so the emptied grid is never
  // indexed.
  rows_ = cols_ = 0;
  drawn_images.clear();
  erase_history.clear();
}

void Doodle::remove() {
  // Makes touch() refuse strokes while the layer fades for half a second.
  removing_ = true;
  on_destroy();
  cancel_transition();
  pf::TweenParams t;
  t.time = 500;
  std::weak_ptr<Doodle> weak = std::static_pointer_cast<Doodle>(shared_from_this());
  t.onComplete = [weak] {
    if (auto d = weak.lock()) d->destroy();
  };
  f().transition = app.rt.tweens().to(shared_from_this(), {{"alpha", 0}}, t);
}

void Doodle::system(const std::string& type) {
  if (type == "applicationResume") {
    restore();
  } else if (type == "applicationSuspend") {
    // Drops the stroke under way: a later "moved" finds no points and draws nothing until the next
    // "began".
    stroke_points.clear();
    smoothed_points.clear();
  }
}

uint8_t* Doodle::cell_ptr(int col, int row) {
  // Turns absolute indexes into offsets in a row-major grid; a cell off the screen gives null.
  const int i = row - row0_, j = col - col0_;
  if (i < 0 || j < 0 || i >= rows_ || j >= cols_) return nullptr;
  return &grid_[static_cast<size_t>(i) * cols_ + j];
}

std::optional<int> Doodle::cell(int col, int row) const {
  auto* p = const_cast<Doodle*>(this)->cell_ptr(col, row);
  if (!p) return std::nullopt;
  return *p;
}

// Returns true when this very event cleared at least one dirty cell.
bool Doodle::touch(pf::TouchEvent& e) {
  if (!e.target || destroyed() || removing_) return false;
  const int before = cleared_cells;
  const auto p = contentToLocal(e.x, e.y);
  bool scratch = false;
  bool& focus = focus_flag(*e.target, scratch, app);
  if (e.phase == "began") {
    app.rt.input().set_focus(e.target->shared_from_this());
    focus = true;
    stroke_points = {p};
    smoothed_points.clear();
    draw_line();
  } else if (focus && e.phase == "moved") {
    if (!stroke_points.empty()) {
      const auto last = stroke_points.back();
      // Small moves are skipped but not lost, since the distance is taken from the last point
      // kept. With r = 30 a point is added once the x and y moves sum to 3.
      if (std::abs(p.x - last.x) + std::abs(p.y - last.y) >= r / 10) {
        stroke_points.push_back(p);
        draw_line();
      }
    }
  } else if (focus && (e.phase == "ended" || e.phase == "cancelled")) {
    focus = false;
    app.rt.input().release_focus(e.target);
    stroke_points.clear();
    smoothed_points.clear();
  }
  return cleared_cells > before;
}

void Doodle::draw_line() {
  const auto& P = stroke_points;
  auto& S = smoothed_points;
  if (P.empty()) return;
  const size_t n = P.size(), m = S.size();
  // A lone point serves as both ends, so a tap has d = 0, one step and three stamps on the same
  // spot.
  const pf::Point A = n >= 2 ? P[n - 2] : P[n - 1], B = P[n - 1];
  const double dx = A.x - B.x, dy = A.y - B.y, d = std::abs(dx) + std::abs(dy);
  // Steps are at most r / 4 + 1 long, so the circles overlap without gaps. For r = 30 and d = 60
  // that is 8 steps of 7.5.
  const int steps = std::max(1, static_cast<int>(std::ceil(d / (r / 4 + 1))));
  const double sx = dx / steps, sy = dy / steps;
  // Seeded from the second- and third-to-last smoothed points.
  pf::Point p1 = m >= 2 ? S[m - 2] : A, p2 = m >= 3 ? S[m - 3] : A;
  // Each set of weights sums to 1, so a point at rest stays in place. Long segments lean more on
  // the raw point, which makes the trail lag less.
  const double w_raw = d >= 50 ? 0.2 : 0.1, w1 = d >= 50 ? 0.5 : 0.55, w2 = d >= 50 ? 0.3 : 0.35;
  // The raw points reach B after `steps` stamps and run on beyond it, which carries the lagging
  // smoothed trail forward. 8 steps give 17 stamps.
  const int stamps = 2 * steps + 1 + steps / 10;
  for (int i = 1; i <= stamps; ++i) {
    const pf::Point raw{A.x - i * sx, A.y - i * sy};
    const pf::Point q{w_raw * raw.x + w1 * p1.x + w2 * p2.x, w_raw * raw.y + w1 * p1.y + w2 * p2.y};
    p2 = p1, p1 = q;
    S.push_back(q);
    // Only the stamp is rounded; S keeps the exact point, so rounding does not build up in the
    // smoothing.
    stamp({static_cast<double>(nearest(q.x)), static_cast<double>(nearest(q.y))});
  }
  if (S.size() > 10) {
    const size_t k = S.size();
    // Keeps the list short but leaves the three points that seed the next segment. Of 12 points,
    // numbers 8, 9 and 10 from zero stay, and the next call starts with p1 = 9 and p2 = 8.
    S = {S[k - 4], S[k - 3], S[k - 2]};
  }
  if (snapshot) snapshot->invalidate_canvas();
}

void Doodle::stamp(pf::Point c) {
  if (snapshot) {
    auto circle = app.rt.display().new_circle(snapshot->canvas().get(), r);
    circle->x = c.x, circle->y = c.y;
    pf::set_erase_blend(*circle, true);
  }
  // Recorded relative to the centre, as drawn, so restore() can replay it unchanged.
  erase_history.push_back(c);
  doodle(c.x + cx_, c.y + cy_);
}

void Doodle::doodle(double px, double py) {
  const pf::Point centre{px, py};
  // Samples the circle's square every 5 points, one cell apart, and skips samples outside the
  // radius. For r = 10 that is 5 by 5 samples, whose corners lie 14.1 away and are left out.
  for (double yy = py - r; yy <= py + r; yy += 5)
    for (double xx = px - r; xx <= px + r; xx += 5) {
      auto* c = cell_ptr(nearest(xx / 5), nearest(yy / 5));
      if (c && *c == 1 && lengthOf(centre, pf::Point{xx, yy}) <= r) {
        *c = 0;
        // Counted only on the change from 1 to 0, so wiping a clean spot again adds nothing.
        ++cleared_cells;
      }
    }
  update_progress();
}

// The factor sets the share of dirt that counts as finished. With 200 dirty cells and 0.9, 90
// cleared give 0.5 and 180 give 1; clearing all of them goes past 1.
void Doodle::update_progress() {
  // Without any dirt there is nothing left to wipe.
  progress = dirt_cells > 0 ? cleared_cells / static_cast<double>(dirt_cells) / progress_needed_factor.value_or(0.9)
                            : 1.0;
  if (auto bar = bar_.lock()) bar->set_progress(progress);
}

void Doodle::restore() {
  if (app.tovira_settings.value("targetPlatform", std::string()) == "itunes" || !snapshot) return;
  app.log(kTag, "Restore");
  snapshot->clear();
  snapshot->invalidate();
  std::weak_ptr<Doodle> weak = std::static_pointer_cast<Doodle>(shared_from_this());
  start_timer(key("restore"), 100, [weak] {
    auto d = weak.lock();
    if (!d || d->destroyed() || !d->snapshot) return;
    // Pictures go first, as an eraser only removes what is already on the canvas. They are
    // replayed through draw_image, not add_image, so the grid and the dirt count stay as they
    // were.
    for (const auto& rec : d->drawn_images) d->draw_image(rec);
    auto& disp = d->app.rt.display();
    for (const auto& c : d->erase_history) {
      auto circle = disp.new_circle(d->snapshot->canvas().get(), d->r);
      circle->x = c.x, circle->y = c.y;
      pf::set_erase_blend(*circle, true);
    }
    d->snapshot->invalidate_canvas();
  });
}

void Doodle::draw_image(const DoodleImage& rec) {
  if (!snapshot) return;
  auto img = app.rt.display().new_image(snapshot->canvas().get(), rec.dir + rec.image + ".png", rec.w, rec.h);
  img->anchorX = img->anchorY = 0;
  // rec.x and rec.y are the picture's centre in content coordinates, turned here into its top-left
  // corner relative to the screen's centre.
  img->x = rec.x - rec.w / 2 - cx_;
  img->y = rec.y - rec.h / 2 - cy_;
  img->alpha = rec.alpha;
  if (rec.rotation) img->rotation = *rec.rotation;
  snapshot->invalidate_canvas();
}

void Doodle::add_image(const std::string& dir, std::string image, double w, double h, double px, double py,
                       std::optional<double> alpha, std::optional<double> rotation) {
  if (destroyed()) return;
  // The extension is cut because draw_image adds it again and the mask's name has none.
  if (image.size() >= 4 && image.compare(image.size() - 4, 4, ".png") == 0) image.resize(image.size() - 4);
  drawn_images.push_back({dir, image, w, h, px, py, alpha.value_or(1), rotation});
  draw_image(drawn_images.back());
  // The 1 taken off here is added back in the loop. A picture 100 wide at px = 240 starts at 190,
  // so c0 is 37 and mask column 0 lands on cell 38.
  const int c0 = nearest((px - w / 2) / 5) - 1, r0 = nearest((py - h / 2) / 5) - 1;
  auto mask = read_mask(app, image);
  if (!mask) {
    app.log(kTag, "No usable mask " + std::string(kMasks) + image + ", its image counts no dirt");
  } else {
    for (size_t i = 0; i < mask->size(); ++i)
      for (size_t j = 0; j < (*mask)[i].size(); ++j) {
        auto* c = cell_ptr(c0 + static_cast<int>(j) + 1, r0 + static_cast<int>(i) + 1);
        // Cells off the screen are not counted, since no stroke could clear them, and a cell
        // already dirty from an overlapping picture counts once.
        if (c && *c == 0 && (*mask)[i][j] == 1) {
          *c = 1;
          ++dirt_cells;
        }
      }
  }
  app.log(kTag, "Image: " + image);
  app.log(kTag, "Progress needed " + std::to_string(dirt_cells));
}

std::optional<std::vector<std::vector<int>>> doodle_to_json(App& app, const MaskSource& src) {
  auto& d = app.rt.display();
  std::string image = src.image;
  if (image.size() >= 4 && image.compare(image.size() - 4, 4, ".png") == 0) image.resize(image.size() - 4);
  if (src.width <= 0 || src.height <= 0 || image.empty()) {
    app.log(kTag, "doodle_to_json: " + image + " has no size");
    return std::nullopt;
  }
  const double sw = d.actualContentWidth(), sh = d.actualContentHeight();
  // Shrinks the picture to fit the screen and never enlarges it. A 960 by 200 picture on a 480 by
  // 320 screen gets f = 0.49, so it is drawn 470.4 by 98.
  const double f = std::min({1.0, sw / src.width - 0.01, sh / src.height - 0.01});
  const double w = src.width * f, h = src.height * f;
  // Drawn on the CPU into a white canvas of the screen's size, one pixel a
  // point, the image's top-left corner at the canvas's.
  auto canvas = std::make_shared<pf::Snapshot>(sw, sh, 1);
  // White shows through where the picture is transparent, so those spots read as clean below.
  canvas->clearColor = {1, 1, 1, 1};
  auto img = d.new_image(canvas->group().get(), src.dir + image + ".png", w, h);
  if (img->placeholder()) {
    app.log(kTag, "doodle_to_json: no picture " + src.dir + image + ".png");
    return std::nullopt;
  }
  img->anchorX = img->anchorY = 0;
  img->x = -sw / 2, img->y = -sh / 2;
  // The drawing has to be done before pixels() is read, so the canvas is updated here and not left
  // to a later frame.
  canvas->invalidate();
  canvas->update();
  const pf::Texture& px = canvas->pixels();
  std::vector<std::vector<int>> rows(static_cast<size_t>(std::floor(h / 5)) + 1);
  pf::Json out = pf::Json::array();
  for (size_t i = 0; i < rows.size(); ++i) {
    auto& row = rows[i];
    for (int j = 0; j <= static_cast<int>(std::floor(w / 5)); ++j) {
      // Reads one pixel near the middle of each 5-point cell: 2, 7, 12 and so on. Only pure white
      // is clean; the faintest tint counts as dirt.
      const pf::Rgba c = px.pixel(static_cast<int>(j * 5 + 2.5), static_cast<int>(i * 5 + 2.5));
      row.push_back(c.r == 255 && c.g == 255 && c.b == 255 ? 0 : 1);
    }
    out.push_back(row);
  }
  // A failed save is only logged, and the caller still gets the rows.
  if (!app.rt.storage().write(image, out.dump(), true)) app.log(kTag, "doodle_to_json: could not save " + image);
  return rows;
}

}  // namespace duster
