/*
 * Runs a search game in two parts: one of eight keys opens a chest, then a spot of light is
 * steered onto a wanted toy inside. build() lays out both parts, and its order matters:
 * place_toys() fills the places and variants that the front toys, choose_wanted() and the sign
 * read. touch_key() leads through chained tweens to open_chest(), whose last link enables the
 * touch rectangle. From then on touch() sets only the light's goal, while step() moves the mask
 * each frame and starts the wait that ends in found_toy(). Delayed callbacks hold weak pointers,
 * since the game may end before they run.
 */
#include <algorithm>
#include <cmath>

#include "core/app.h"
#include "core/geometry.h"
#include "core/sounds.h"
#include "game/lib_interface.h"
#include "platform/display/display.h"
#include "platform/display/look.h"
#include "platform/input/input.h"
#include "platform/runtime/runtime.h"
#include "rooms/attic/attic.h"

namespace duster {

namespace {

void play(App& app, const std::string& name) {
  if (app.sounds) app.sounds->play_sound(name);
}

// How many wanted-toy draws are made before the farthest qualifying toy is
// taken instead.
constexpr int kWantedDraws = 200;

// The variant goes between prefix and id: the first toy with variant "a" gives "9_object_a14.png".
std::string toy_file(const ToyDef& t, const std::string& variant) {
  return t.prefix + variant + std::to_string(t.image_id) + ".png";
}

}  // namespace

// Rows count from 1, so row r is toys()[r - 1]; toy_places and toy_variants follow the same order.
// A row is not an image_id: row 1 shows image 14. Reordering the table changes which toy a fixed
// wanted row means.
const std::vector<ToyDef>& toys() {
  static const std::vector<ToyDef> kToys = {
      {"9_object_", 14, 152, 145}, {"1_object_", 5, 134, 94}, {"2_object_", 7, 109, 107}, {"4_object_", 3, 85, 112},
      {"3_object_", 11, 112, 73},  {"3_object_", 13, 112, 73}, {"3_object_", 15, 112, 73}, {"5_object_", 2, 54, 127},
      {"6_object_", 1, 84, 70},    {"6_object_", 10, 84, 70},  {"6_object_", 12, 84, 70},  {"6_object_", 6, 84, 70},
      {"7_object_", 4, 55, 89},    {"8_object_", 8, 51, 52},   {"8_object_", 9, 51, 52},
  };
  return kToys;
}

// A wanted of 0 means not chosen yet, as rows begin at 1; choose_wanted() then draws one.
Chest::Chest(App& app, std::weak_ptr<Room> room, RoomModule m, const RoomGeometry& geometry, std::optional<int> wanted)
    : MinigameScene(app), wanted(wanted.value_or(0)), room_(std::move(room)), m_(std::move(m)), geometry_(geometry) {}

void Chest::on_destroy() {
  // Id 0 stands for no listener, so clearing it lets this run twice. found_wait comes straight
  // from the runtime's timers, not from start_timer(), and is stopped here by hand.
  if (frame_listener_) app.rt.remove_frame_listener(frame_listener_);
  frame_listener_ = 0;
  found_wait.cancel();
}

void Chest::build() {
  const auto& e = m_.screen;
  const std::string folder = m_.folder + "chest/";
  auto& d = app.rt.display();
  auto& rnd = app.rt.random();
  for (const char* l : {"back", "middle", "inside"}) add_layer(l);
  auto* back = layers["back"].get();
  inside = layers["inside"];

  auto bg = d.new_image(back, folder + "chest_back.png", 704, 360);
  bg->x = e.cx, bg->y = e.cy;
  items[key("bg")] = bg;
  auto open = d.new_image(back, folder + "chest_open.png", 395, 46);
  open->anchorY = 1;
  open->x = e.cx - 6, open->y = e.cy - 134;
  // The open lid starts almost flat on its lower edge, where anchorY 1 holds it, and open_chest()
  // stretches it upwards to full height.
  open->yScale = 0.001;
  corners_of(*open).x1 = -30;
  corners_of(*open).x4 = 30;
  items[key("chest_open")] = open;

  // The toys inside, then seen from the front behind the front panel.
  auto inside_bg = d.new_image(inside.get(), folder + "chest_inside.png", 704, 360);
  inside_bg->x = e.cx, inside_bg->y = e.cy;
  items[key("chest_inside")] = inside_bg;
  place_toys();
  std::vector<int> order(toys().size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
  // Toys with a smaller y are inserted first, so those lying lower in the chest are drawn over
  // them. The item keys still carry the table row, not the drawing order.
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return toy_places[a].y < toy_places[b].y; });
  for (int i : order) {
    const auto& t = toys()[i];
    auto img = d.new_image(back, folder + toy_file(t, toy_variants[i]), t.width, t.height);
    const auto p = toy_places[i];
    // Squeezes the inside view into a shallow front view. With cy = 160, a toy at (300, 200) lands
    // at x = 250 + 30 - 4 = 276 and y = 50 + 60 = 110.
    img->x = p.x / 1.2 + 30 + (e.cy - p.y) / 10;
    img->y = p.y / 4 + 60;
    items[Key{"front_toy_" + std::to_string(i + 1)}] = img;
  }

  auto front = d.new_image(back, folder + "chest_front.png", 429, 100);
  front->x = e.cx - 6, front->y = e.cy + 38;
  items[key("chest_front")] = front;
  key_id = static_cast<int>(rnd.range(1, 8));
  auto keyhole = add_group("keyhole", back);
  keyhole->x = e.cx - 6, keyhole->y = e.cy + 32;
  d.new_image(keyhole.get(), folder + "keyhole_" + std::to_string(key_id) + ".png", 60, 49);
  d.new_image(keyhole.get(), folder + "keyhole_hole.png", 60, 49);
  auto closed = d.new_image(back, folder + "chest_closed.png", 450, 154);
  closed->anchorY = 0;
  closed->x = e.cx - 5.5, closed->y = e.cy - 154;
  items[key("chest_closed")] = closed;
  auto band = d.new_rect(back, 450, 40);
  band->anchorY = 0;
  band->x = e.cx - 5.5, band->y = e.cy - 40;
  auto& fill = pf::set_image_fill(*band, d.texture(folder + "chest_closed.png"), folder + "chest_closed.png");
  // The band lies over the lowest 40 points of the closed picture, which is 154 high: 154 / 40 =
  // 3.85 keeps the texture at its true size. The two centres are 57 points apart, and 57 / 154 is
  // the 0.37 below.
  fill.scaleY = 3.85;
  fill.y = 0.37;
  items[key("chest_closed_front")] = band;

  // Keys: each differs from the one before by more than 33 and less than
  // 80 degrees.
  std::weak_ptr<Chest> weak = std::static_pointer_cast<Chest>(shared_from_this());
  for (int i = 1; i <= 8; ++i) {
    double r = static_cast<double>(rnd.range(1, 360)) - 180;
    // The plain difference counts, with no wrap at 180: after a key at 170 the next falls in
    // 91..136. Any previous angle leaves some angle that fits, so the redrawing can end.
    if (i > 1) {
      const double prev = key_rotations.back();
      while (!(std::abs(r - prev) > 33 && std::abs(r - prev) < 80)) r = static_cast<double>(rnd.range(1, 360)) - 180;
    }
    key_rotations.push_back(r);
    auto k = new_object(app);
    auto lit = d.new_image(k.get(), folder + "key_activ_" + std::to_string(i) + ".png", 36, 83);
    lit->alpha = 0;
    k->items[key("lit")] = lit;
    k->items[key("plain")] = d.new_image(k.get(), folder + "key_" + std::to_string(i) + ".png", 36, 83);
    // Steps of a ninth of the width put the eight keys at even distances, with the same gap left
    // at both sides.
    k->x = e.left + i * e.width / 9, k->y = e.cy + 130;
    k->rotation = r;
    fields(*k).params["id"] = i;
    if (auto room = room_.lock()) room->set_thumb_mask(*k, folder + "key_mask");
    // A touch arriving after the game is gone counts as taken, so it does not fall through to what
    // lies below.
    k->add_touch_listener([weak](pf::TouchEvent& ev) {
      auto c = weak.lock();
      return !c || c->destroyed() || c->touch_key(ev);
    });
    add_item(Key{"key_" + std::to_string(i)}, k, back);
  }

  auto black = d.new_rect(layers["middle"].get(), 2 * e.width, 2 * e.height);
  black->fill = {0, 0, 0, 1};
  black->x = e.cx, black->y = e.cy;
  black->alpha = 0;
  items[key("black")] = black;

  inside->alpha = 0;
  if (auto room = room_.lock()) room->set_thumb_mask(*inside, folder + "mask_chest");
  if (inside->look) {
    inside->set_property("maskX", e.cx);
    inside->set_property("maskY", e.cy);
  }
  move_to = {e.cx, e.cy};

  auto touch_rect = d.new_rect(this, 2 * e.width, 2 * e.height);
  touch_rect->x = e.cx, touch_rect->y = e.cy;
  // Until open_chest() makes it hit-testable, the rectangle lets touches through to the keys; it
  // stays invisible even then.
  touch_rect->isVisible = false;
  touch_rect->isHitTestable = false;
  touch_rect->add_touch_listener([weak](pf::TouchEvent& ev) {
    auto c = weak.lock();
    return !c || c->destroyed() || c->touch(ev);
  });
  items[key("touch")] = touch_rect;

  // This must come before the sign, which shows the picture of the chosen row in the variant that
  // was placed.
  choose_wanted();
  auto sign = add_group("sign", this);
  sign->x = e.right - 60, sign->y = e.top + 40;
  sign->alpha = 0;
  d.new_image(sign.get(), folder + "bubble_bulbble_1.png", 104, 74);
  const auto& t = toys()[wanted - 1];
  auto pic = d.new_image(sign.get(), folder + toy_file(t, toy_variants[wanted - 1]), t.width, t.height);
  pic->x = 5;
  // Fits the picture into 65 x 55 without enlarging it. The first toy, 152 x 145, gets min(1,
  // 0.379, 0.428) = 0.379.
  pic->xScale = pic->yScale = std::min({1.0, 55 / t.height, 65 / t.width});

  // Frames arrive from now on, well before the search. Until touch() sets another goal, goal and
  // spot are both the screen centre, so the light stays at rest.
  frame_listener_ = app.rt.add_frame_listener([weak](double) {
    if (auto c = weak.lock(); c && !c->destroyed()) c->step(c->app.rt.clock().now_ms());
  });
}

void Chest::place_toys() {
  const auto& e = m_.screen;
  auto& d = app.rt.display();
  auto& rnd = app.rt.random();
  const std::string folder = m_.folder + "chest/";
  for (const auto& t : toys()) {
    const std::string variant = rnd.range(0, 1) ? "a" : "";
    toy_variants.push_back(variant);
    // 0.625 is half of the 1.25 scale set below, so the whole toy stays within a box of 460 x 340.
    // A toy 152 wide may have its centre only within 95 points less than 230, that is 135, of cx.
    const double x0 = e.cx - 230 + 0.625 * t.width, x1 = e.cx + 230 - 0.625 * t.width;
    const double y0 = e.cy - 170 + 0.625 * t.height, y1 = e.cy + 170 - 0.625 * t.height;
    pf::Point best{};
    double best_d = -1;
    // Of 100 candidates the one farthest from its nearest placed neighbour wins, which spreads the
    // toys out. For the first toy all candidates tie at 1e18, and the strict comparison keeps the
    // first.
    for (int k = 0; k < 100; ++k) {
      pf::Point c{};
      // The number of draws is bounded; if none falls inside the box, the last point drawn serves
      // as the candidate.
      for (int draws = 0; draws < 51; ++draws) {
        c = {e.cx + static_cast<double>(rnd.range(-200, 200)), e.cy + static_cast<double>(rnd.range(-150, 150))};
        if (c.x > x0 && c.x < x1 && c.y > y0 && c.y < y1) break;
      }
      double nearest_d = 1e18;
      for (const auto& p : toy_places) nearest_d = std::min(nearest_d, lengthOf(c, p));
      if (nearest_d > best_d) best_d = nearest_d, best = c;
    }
    toy_places.push_back(best);
    auto g = new_object(app);
    auto shadow = d.new_image(g.get(), folder + toy_file(t, variant), t.width, t.height);
    shadow->fill = {0, 0, 0, 0.2f};
    shadow->x = shadow->y = 3;
    d.new_image(g.get(), folder + toy_file(t, variant), t.width, t.height);
    // choose_wanted() repeats this factor for the outlines, and the limits above use half of it;
    // the three must change together.
    g->set_scale(1.25);
    g->x = best.x, g->y = best.y;
    add_item(Key{"toy_" + std::to_string(toy_places.size())}, g, inside.get());
  }
}

int choose_wanted_toy(const std::vector<pf::Point>& places, const ScreenEdges& e, pf::Random& random, int draws) {
  const pf::Point centre{e.cx, e.cy};
  auto qualifies = [&](int row) {
    const auto p = places[row - 1];
    // The second part rules out the corner where the sign hangs: a toy at (right - 50, top + 50)
    // fails, while one at (right - 50, top + 70) passes.
    return lengthOf(p, centre) > 100 && (p.x < e.right - 90 || p.y > e.top + 60);
  };
  const int count = static_cast<int>(places.size());
  for (int i = 0; i < draws; ++i) {
    const int row = static_cast<int>(random.range(1, count));
    if (qualifies(row)) return row;
  }
  int best_row = 0;
  double best = -1;
  // The first pass looks at qualifying rows only; the second runs if it found none and then
  // accepts any row. Equal distances keep the lower row.
  for (int pass = 0; pass < 2 && !best_row; ++pass)
    for (int row = 1; row <= count; ++row) {
      const double dist = lengthOf(places[row - 1], centre);
      if ((pass == 1 || qualifies(row)) && dist > best) best = dist, best_row = row;
    }
  return best_row;
}

void Chest::choose_wanted() {
  if (!wanted) wanted = choose_wanted_toy(toy_places, m_.screen, app.rt.random(), kWantedDraws);
  const auto& t = toys()[wanted - 1];
  const auto place = toy_places[wanted - 1];
  // Outlines are looked up by image_id, while the placed items are named by row: row 1 uses the
  // outline "toy_14" but is the item "toy_1".
  for (const auto& poly : geometry_.polygons("toy_" + std::to_string(t.image_id))) {
    Polygon placed;
    // Outline points are relative to the toy's centre, so they are scaled like the toy and moved
    // to its place. step() tests them against spot(), which uses the same coordinates.
    for (const auto& p : poly) placed.push_back({place.x + p.x * 1.25, place.y + p.y * 1.25});
    polygons.push_back(placed);
  }
  if (polygons.empty()) {
    // Without the toy's outline its picture's box stands in for it.
    m_.debug_log("No outline for toy " + std::to_string(t.image_id) + ": its box instead");
    const double hw = t.width * 0.625, hh = t.height * 0.625;
    polygons.push_back({{place.x - hw, place.y - hh}, {place.x + hw, place.y - hh}, {place.x + hw, place.y + hh},
                        {place.x - hw, place.y + hh}});
  }
}

bool Chest::touch_key(pf::TouchEvent& e) {
  // busy is set once the right key meets the hole and is not cleared here, so the rest of that
  // touch and touches on other keys are taken without effect.
  if (busy || !e.target) return true;
  auto room = room_.lock();
  if (!room) return true;
  auto k = std::static_pointer_cast<Object>(e.target->shared_from_this());
  auto& st = room->drag_state(*k);
  auto& input = app.rt.input();
  const Key under{static_cast<const pf::Node*>(k.get())};
  if (e.phase == "began") {
    // A key may be caught while still flying home; that tween runs under the key's own node and
    // would pull against the finger.
    cancel_transition(under);
    room->began(*k, e, {.offset_x = OffsetAxis::by(0), .offset_y = OffsetAxis::by(30), .dont_rotate = true});
    // The key turns upright at 3 ms per degree, so one lying at 90 degrees takes 270 ms.
    start_transition(key("key_turn"), k, {{"rotation", 0}}, {.time = std::abs(k->rotation) * 3});
    return true;
  }
  if (input.focus() != k) return true;
  if (e.phase == "moved") {
    room->moved(*k, e);
    const int id = fields(*k).params.value("id", 0);
    if (id != key_id) return true;
    // The tip is 30 points above the key's centre. Tip and hole are both converted to content
    // coordinates before they are compared, and a gap of up to about 25 points counts as a hit.
    const auto tip = k->localToContent(0, -30);
    auto hole = groups["keyhole"];
    const auto at = hole->parent()->localToContent(hole->x, hole->y);
    if (!pointInCircle(tip, at, 25)) return true;
    busy = true;
    // The tweens still steering this key must stop, or they would fight the glide into the hole.
    cancel_timer(under);
    cancel_transition(under);
    cancel_transition(key("key_turn"));
    k->items[key("lit")]->alpha = 1;
    start_transition(key("key_plain"), k->items[key("plain")], {{"alpha", 0}}, {.time = 250, .delay = 125});
    std::weak_ptr<Chest> weak = std::static_pointer_cast<Chest>(shared_from_this());
    std::weak_ptr<Object> wk = k;
    pf::TweenParams glide{.time = 500};
    glide.onComplete = [weak, wk] {
      auto c = weak.lock();
      auto key_node = wk.lock();
      if (!c || !key_node || c->destroyed()) return;
      play(c->app, "key_unlock");
      pf::TweenParams narrow{.time = 150};
      narrow.onComplete = [weak, wk] {
        auto c2 = weak.lock();
        auto k2 = wk.lock();
        if (!c2 || !k2 || c2->destroyed()) return;
        // Going from 0.5 to -0.5 keeps the width and mirrors the picture, so narrowing and then
        // widening to -1 looks like the key turning over in the lock.
        k2->xScale = -0.5;
        pf::TweenParams widen{.time = 150};
        widen.onComplete = [weak] {
          auto c3 = weak.lock();
          if (!c3 || c3->destroyed()) return;
          c3->start_timer(key("open"), 100, [weak] {
            if (auto c4 = weak.lock(); c4 && !c4->destroyed()) c4->open_chest();
          });
        };
        c2->start_transition(key("key_lock"), k2, {{"xScale", -1}}, widen);
      };
      c->start_transition(key("key_lock"), key_node, {{"xScale", 0.5}}, narrow);
    };
    // Key and keyhole were both put into the back layer, so the hole's own x and y serve as the
    // target. The chain from here is glide, narrow, widen, a 100 ms pause, then open_chest().
    start_transition(under, k, {{"x", hole->x}, {"y", hole->y + 12}, {"rotation", 0}}, glide);
    return true;
  }
  if (e.phase == "ended" || e.phase == "cancelled") {
    input.release_focus(k.get());
    st.isFocus = false;
    room->clear_active_tool();
    cancel_timer(under);
    cancel_transition(under);
    cancel_transition(key("key_turn"));
    // A key let go anywhere but at its hole returns to its recorded place and angle; a value that
    // was not recorded falls back to the present position or to angle 0.
    start_transition(under, k,
                     {{"x", st.original_x.value_or(k->x)}, {"y", st.original_y.value_or(k->y)},
                      {"rotation", st.original_rotation.value_or(0)}},
                     {.time = 500});
  }
  return true;
}

// Several tweens overlap here, but only the chain begun by the lid leads on to the search: 445 ms
// delay, then 114, 250, 500 and 500, about 1.8 seconds in all.
void Chest::open_chest() {
  const auto& e = m_.screen;
  std::weak_ptr<Chest> weak = std::static_pointer_cast<Chest>(shared_from_this());
  auto band = items[key("chest_closed_front")];
  start_transition(key("band_up"), band, {{"y", band->y - 190}}, {.time = 625});
  pf::TweenParams bend{.time = 250};
  bend.onComplete = [weak] {
    auto c = weak.lock();
    if (!c || c->destroyed()) return;
    c->start_transition(key("band_corners"), c->items[key("chest_closed_front")],
                        {{"x2", -20}, {"y2", -20}, {"x3", 20}, {"y3", -20}}, {.time = 400});
  };
  start_transition(key("band_corners"), band, {{"x2", -7}, {"y2", 20}, {"x3", 7}, {"y3", 20}}, bend);
  pf::TweenParams shrink{.time = 375};
  shrink.onComplete = [weak] {
    if (auto c = weak.lock(); c && !c->destroyed()) c->items[key("chest_closed")]->isVisible = false;
  };
  start_transition(key("closed"), items[key("chest_closed")], {{"yScale", 0.001}}, shrink);
  pf::TweenParams lid{.time = 114, .delay = 445};
  // e is captured as a copy, so the nested callbacks can use the screen edges without reaching
  // through a chest that may be gone.
  lid.onComplete = [weak, e] {
    auto c = weak.lock();
    if (!c || c->destroyed()) return;
    pf::TweenParams settle{.time = 250};
    settle.onComplete = [weak, e] {
      auto c2 = weak.lock();
      if (!c2 || c2->destroyed()) return;
      pf::TweenParams zoom{.time = 500};
      zoom.onComplete = [weak] {
        auto c3 = weak.lock();
        if (!c3 || c3->destroyed()) return;
        pf::TweenParams in{.time = 500};
        in.onComplete = [weak] {
          auto c4 = weak.lock();
          if (!c4 || c4->destroyed()) return;
          c4->start_transition(key("back_out"), c4->layers["back"], {{"alpha", 0}}, {.time = 500});
          c4->start_transition(key("sign"), c4->groups["sign"], {{"alpha", 1}}, {.time = 500});
          // The matched key's touch was never ended in touch_key(), so any focus it still holds is
          // dropped before the rectangle starts to take touches.
          c4->app.rt.input().release_all_focus();
          auto t = c4->items[key("touch")];
          t->isHitTestable = true;
          c4->toFront(t.get());
          c4->searching = true;
        };
        c3->start_transition(key("inside_in"), c3->inside, {{"alpha", 1}}, in);
      };
      // Scaling works from the layer's origin, so x is shifted to make up for it: on a screen 480
      // wide with its centre at 240, 1.2 * 240 - 48 is again 240.
      c2->start_transition(key("zoom"), c2->layers["back"],
                           {{"xScale", 1.2}, {"yScale", 1.3}, {"y", 0}, {"x", -e.width / 10}}, zoom);
      c2->start_transition(key("black"), c2->items[key("black")], {{"alpha", 0.95}}, {.time = 500});
    };
    c->start_transition(key("open_corners"), c->items[key("chest_open")], {{"x1", 0}, {"y1", -10}, {"x4", 0}, {"y4", -10}},
                        settle);
  };
  start_transition(key("open"), items[key("chest_open")], {{"yScale", 1}}, lid);
}

bool Chest::touch(pf::TouchEvent& e) {
  auto room = room_.lock();
  auto rect = items[key("touch")];
  if (!room || !rect) return true;
  auto& input = app.rt.input();
  // move_to and the mask are in the mini-game's coordinates, while the event carries content
  // coordinates.
  const auto p = contentToLocal(e.x, e.y);
  if (e.phase == "began") {
    input.set_focus(rect);
    room->set_active_tool(rect);
    go_to(p);
  } else if (input.focus() == rect) {
    if (e.phase == "moved") {
      go_to(p);
    } else if (e.phase == "ended" || e.phase == "cancelled") {
      input.release_focus(rect.get());
      room->clear_active_tool();
      // Without a point the goal becomes the light's present place, so it halts when the finger
      // lifts instead of travelling on to the last goal.
      go_to(std::nullopt);
    }
  }
  return true;
}

void Chest::go_to(std::optional<pf::Point> p) { move_to = p ? *p : spot(); }

pf::Point Chest::spot() const {
  double x = 0, y = 0;
  // Without a mask to read, the goal itself stands in for the spot.
  if (!inside || !inside->get_property("maskX", x) || !inside->get_property("maskY", y)) return move_to;
  return {x, y};
}

void Chest::step(double now) {
  // f is 1 for a frame of 1/30 second and 0.5 at 60 frames per second. The first frame has no
  // predecessor and counts as 1; the cap of 3 keeps a long pause from making the light leap.
  const double f = prev_frame ? std::min(3.0, (now - *prev_frame) / (1000.0 / 30)) : 1.0;
  prev_frame = now;
  if (!inside || !inside->look) return;
  const auto s = spot();
  const double d = lengthOf(s, move_to);
  const bool waiting = found_wait.alive();
  // Once the wait has run out, the light only moves.
  const bool on_toy = !found && (d < 10 || waiting) && pointInPolygons(polygons, s);
  if (d < 10) {
    // The wait starts only when the light has all but reached its goal on the toy, and while it is
    // alive no second one is started.
    if (on_toy && !waiting) {
      std::weak_ptr<Chest> weak = std::static_pointer_cast<Chest>(shared_from_this());
      found_wait = app.rt.timers().after(500, [weak] {
        if (auto c = weak.lock(); c && !c->destroyed()) c->found_toy();
      });
    }
    return;
  }
  // Once started, the wait survives a move that stays within the outline; a moving light found
  // outside it ends the wait.
  if (!on_toy && waiting) found_wait.cancel();
  // Far goals are approached faster: at d = 100 and f = 1 the step is 5 points. It cannot
  // overshoot, since even at d = 10 and f = 3 it is 9.6.
  const double v = (3 + d / 50) * f;
  inside->set_property("maskX", s.x + (move_to.x - s.x) / d * v);
  inside->set_property("maskY", s.y + (move_to.y - s.y) / d * v);
}

void Chest::found_toy() {
  // found also makes on_toy false in step(), so no further wait begins while the ending plays.
  if (found) return;
  found = true;
  auto room = room_.lock();
  if (!room) return;
  room->interface->disable_touch();
  play(app, "box_find_toy");
  start_transition(key("sign"), groups["sign"], {{"alpha", 0}}, {.time = 1000});
  double sx = 1, sy = 1;
  inside->get_property("maskScaleX", sx);
  inside->get_property("maskScaleY", sy);
  pf::TweenParams p{.time = 1000};
  p.onComplete = [weak = room_] {
    if (auto r = weak.lock(); r && !r->destroyed()) r->end_minigame();
  };
  // Enlarging the mask 15 times floods the picture with light, and the room closes the mini-game
  // when this tween completes. The sign fades over the same 1000 ms.
  start_transition(key("flood"), inside, {{"maskScaleX", sx * 15}, {"maskScaleY", sy * 15}}, p);
}

}  // namespace duster
