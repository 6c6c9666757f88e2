// The sofa: a tear sewn with a needle from hole to hole in a drawn order;
// each stitch closes it a little, and it mends in three steps at the end.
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
#include "rooms/livingroom/game_livingroom.h"

namespace duster {

const int kThreadColors[3][3] = {{232, 101, 0}, {197, 153, 119}, {25, 193, 231}};

namespace {

// Hole numbers count from 1. The last order comes back to some holes, so an order can be longer
// than the number of holes.
const std::vector<std::vector<int>> kStitchOrders = {
    {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16},
    {1, 2, 4, 3, 5, 6, 8, 7, 9, 10, 12, 11, 13, 14, 16, 15},
    {1, 4, 5, 8, 9, 12, 13, 16, 15, 14, 11, 10, 7, 6, 3, 2},
    {2, 1, 4, 3, 6, 5, 8, 7, 10, 9, 12, 11, 14, 13, 16, 15},
    {2, 3, 1, 4, 5, 3, 6, 7, 5, 8, 9, 7, 10, 11, 9, 12, 13, 11, 14, 15, 13, 16},
};

// The size is in the tear group's own units, before build scales the group.
struct TearType {
  const char* name;  // "a", "b"
  double w, h;
  const char* dots;  // the geometry's shape
};
const TearType kTears[2] = {{"a", 287, 115, "tear_a_dots"}, {"b", 156, 29, "tear_b_dots"}};

void play(App& app, const std::string& name) {
  if (app.sounds) app.sounds->play_sound(name);
}

pf::Color tint(int c) {
  return {kThreadColors[c - 1][0] / 255.0f, kThreadColors[c - 1][1] / 255.0f, kThreadColors[c - 1][2] / 255.0f, 1};
}

}  // namespace

// Takes order k and leaves out the holes this tear doesn't have, keeping the sequence. Order 3
// with 6 holes gives 1, 4, 5, 6, 3, 2. A k outside the table gives an empty list, which build
// copes with.
std::vector<int> stitch_order(int k, int holes) {
  std::vector<int> out;
  if (k < 1 || k > static_cast<int>(kStitchOrders.size())) return out;
  for (int h : kStitchOrders[static_cast<size_t>(k - 1)])
    if (h <= holes) out.push_back(h);
  return out;
}

// Gives the shift that would bring the point to the centre, limited so that the picture still
// covers the screen. With centre 240, span 712.5 and visible 480 the margin is 116.25: a point at
// 300 is shifted by -60, one at 450 by -116.25 instead of -210.
double couch_shift(double at, double centre, double span, double visible) {
  // On a screen wider (or taller) than the picture's span the margin would
  // go below 0 and turn the shift the wrong way: it stays at 0 there.
  const double margin = std::max(0.0, (span - visible) / 2);
  return at > centre ? std::max(centre - at, -margin) : std::min(centre - at, margin);
}

CouchMinigame::CouchMinigame(App& app, std::weak_ptr<LivingRoom> room, std::optional<int> fixed_tear,
                             std::optional<int> fixed_order)
    : MinigameScene(app), room_(std::move(room)) {
  auto& rnd = app.rt.random();
  color = static_cast<int>(rnd.range(1, 3));
  // A fixed tear must be 1 or 2, as it indexes kTears unchecked; an order out of range merely
  // yields no holes.
  tear_type = fixed_tear ? *fixed_tear : static_cast<int>(rnd.range(1, 2));
  order = fixed_order ? *fixed_order : static_cast<int>(rnd.range(1, 5));
}

std::weak_ptr<CouchMinigame> CouchMinigame::weak_self() {
  return std::static_pointer_cast<CouchMinigame>(shared_from_this());
}

// Converted from the needle's own coordinates, so the point follows its tilt and scale. Turning
// the needle in stretch_thread therefore moves this point too.
pf::Point CouchMinigame::thread_point() const { return needle->localToContent(32, -5); }

// k is the place in the sewing sequence, counted from 1, not the hole's number in the geometry.
// The result must be asked for afresh each time, since the tear shrinks as the stitches close and
// its holes move on the screen.
pf::Point CouchMinigame::dot_screen(int k) const {
  const auto& d = dots[static_cast<size_t>(k - 1)];
  return tear->localToContent(d->x, d->y);
}

void CouchMinigame::build() {
  auto room = room_.lock();
  const auto& e = room->m.screen;
  const std::string& folder = room->couch_folder;
  auto& d = app.rt.display();
  auto& rnd = app.rt.random();
  const auto& type = kTears[tear_type - 1];
  auto back = add_layer("back");
  auto front = add_layer("front");

  auto bg = d.new_image(back.get(), folder + "couch_bg.png", 880, 450);
  bg->x = e.cx, bg->y = e.cy;
  items[key("bg")] = bg;
  auto pillow = d.new_image(back.get(), folder + (rnd.range(1, 2) == 1 ? "pillow_blue.png" : "pillow_pink.png"), 177.5,
                            137.5);
  pillow->x = e.cx - 91.25, pillow->y = e.cy - 71.25;
  items[key("pillow")] = pillow;

  const int x0 = static_cast<int>(rnd.range(340, 360));
  // The lower limit rises with x0, by whole-number division: from 65 at x0 = 340 to 71 at x0 =
  // 360. Further right, the tear can't sit as high.
  const int y0 = static_cast<int>(rnd.range(65 + (x0 - 340) / 3, 80));
  const double turn = static_cast<double>(rnd.range(12, 18));
  // The wide tear is reduced, so its scale runs from 1.12 to 1.2, against 1.4 to 1.5 for the small
  // one.
  const double k = tear_type == 1 ? 0.8 : 1.0;
  const double sx = static_cast<double>(rnd.range(140, 150)) / 100 * k;
  const double sy = static_cast<double>(rnd.range(140, 150)) / 100 * k;
  tear = add_group("tear", back.get());
  tear->x = e.cx + (x0 - e.cx) * 1.25, tear->y = e.cy + (y0 - e.cy) * 1.25;
  tear->rotation = turn;
  tear->xScale = sx, tear->yScale = sy;
  start_scale_y = sy;
  phases.resize(4);
  // Made from the last phase to the first, so that phase 1, the one visible at the start, ends up
  // in front of the others.
  for (int p = 4; p >= 1; --p) {
    auto img = d.new_image(tear.get(), folder + "tear_" + type.name + "_phase_" + std::to_string(p) + ".png", type.w,
                           type.h);
    if (p > 1) img->alpha = 0;
    phases[static_cast<size_t>(p - 1)] = img;
  }

  // Moves the whole back layer to bring the tear nearer the middle. This has to come before the
  // needle is placed: dot_screen includes this shift, while the needle sits in the front layer,
  // which isn't shifted.
  back->x = couch_shift(tear->x, e.cx, 712.5, e.width);
  back->y = couch_shift(tear->y, e.cy, 450, e.height);

  const auto& places = room->geometry.points(type.dots);
  holes = stitch_order(order, static_cast<int>(places.size()));
  std::vector<bool> seen(places.size() + 1, false);
  for (int h : holes) {
    auto mark = d.new_image(tear.get(), folder + "stich_shadow_a.png", 8, 6);
    mark->x = places[static_cast<size_t>(h - 1)].x, mark->y = places[static_cast<size_t>(h - 1)].y;
    // A hole visited again still gets its own entry in dots, so that positions there match the
    // sewing sequence; the repeat is hidden to keep its shadow from being drawn twice.
    if (seen[static_cast<size_t>(h)]) mark->isVisible = false;
    seen[static_cast<size_t>(h)] = true;
    dots.push_back(mark);
  }
  // Entry i of stitches and of hints joins dots i and i + 1, so n dots give n - 1 of each. Writing
  // the test as i + 1 keeps an empty list from wrapping below zero.
  for (size_t i = 0; i + 1 < dots.size(); ++i) {
    const pf::Point a{dots[i]->x, dots[i]->y}, b{dots[i + 1]->x, dots[i + 1]->y};
    const double len = lengthOf(a, b), angle = angleBetweenPoints(a, b) + 90;
    auto stitch = d.new_image(tear.get(), folder + "stich_thread_rgb.png", 5, len);
    stitch->x = (a.x + b.x) / 2, stitch->y = (a.y + b.y) / 2, stitch->rotation = angle;
    stitch->fill = tint(color);
    stitch->alpha = 0;
    stitches.push_back(stitch);
    auto hint = d.new_rect(tear.get(), 2, len);
    hint->x = stitch->x, hint->y = stitch->y, hint->rotation = angle;
    auto& fill = pf::set_image_fill(*hint, d.texture(folder + "hint.png"), folder + "hint.png");
    // The hint's pattern is repeated about once per 16 units, forced to an odd count plus a half.
    // A length of 60 rounds to 4, becomes 5, then 5.5 repeats; a length of 40 gives 3.5.
    double n = std::round(len / 16);
    if (static_cast<int>(n) % 2 == 0) n += 1;
    n += 0.5;
    fill.repeat = true;
    fill.scaleY = 1 / n;
    fill.y = 0.25;
    hint->alpha = 0;
    hints.push_back(hint);
  }

  auto img = d.new_image(front.get(), folder + "sewing_needle.png", 90, 20);
  img->anchorX = 0, img->anchorY = 1;
  img->xScale = img->yScale = 0.6;
  img->rotation = -80;
  needle = img;
  items[key("needle")] = img;
  if (!dots.empty()) {
    const auto first = dot_screen(1);
    needle->x = first.x, needle->y = first.y + 50;
  }
  needle->add_touch_listener([weak = weak_self()](pf::TouchEvent& ev) {
    auto s = weak.lock();
    return s && !s->destroyed() && s->touch_needle(ev);
  });
}

// Lays the loose thread from the last hole reached, next - 1, to the given point and turns the
// needle away from that hole. Before the first hole there is no thread and nothing happens. The
// small minimum keeps the height above zero when the point lies on the hole itself.
void CouchMinigame::stretch_thread(double x, double y) {
  if (!line || next < 2) return;
  const auto q = dot_screen(next - 1);
  needle->rotation = angleBetweenPoints(q, pf::Point{needle->x, needle->y}) - 170;
  line->rotation = angleBetweenPoints(q, pf::Point{x, y}) - 90;
  line->set_property("height", std::max(0.01, lengthOf(q, pf::Point{x, y})));
}

// The needle can be let go and picked up again at will: a release drops the focus but leaves the
// thread and the next hole as they are. Once the last hole is reached, touches are refused.
bool CouchMinigame::touch_needle(pf::TouchEvent& e) {
  auto room = room_.lock();
  if (!room) return true;
  if (needle_done) return false;
  auto& input = app.rt.input();
  const Key under{static_cast<const pf::Node*>(needle.get())};
  if (e.phase == "began") {
    input.set_focus(needle);
    room->set_active_tool(needle);
    cancel_transition(under);
    dx = needle->x - e.x, dy = needle->y - e.y;
    last_x = e.x, last_y = e.y;
    const double ox = dx, oy = dy;
    // The needle slides under the finger in small steps instead of jumping. A grab offset of 30 by
    // 45 gives 5 + 2 = 7 steps, each taking off a seventh, so no step is longer than 10 on either
    // axis.
    const int steps = static_cast<int>(std::ceil(std::max(std::abs(ox), std::abs(oy)) / 10)) + 2;
    // A timer left from an earlier press would go on subtracting its own share from the new
    // offset.
    cancel_timer(under);
    timers[under] = app.rt.timers().every(5, steps, [weak = weak_self(), ox, oy, steps](int) {
      auto s = weak.lock();
      if (!s || s->destroyed()) return;
      s->dx -= ox / steps, s->dy -= oy / steps;
      // Uses the last finger position, so the needle goes on closing in even when the finger rests
      // and no move events come.
      s->needle->x = s->last_x + s->dx, s->needle->y = s->last_y + s->dy;
      const auto p = s->thread_point();
      s->stretch_thread(p.x, p.y);
    });
  } else if (e.phase == "moved" && input.focus() == needle) {
    needle->x = e.x + dx, needle->y = e.y + dy;
    last_x = e.x, last_y = e.y;
    const auto p = thread_point();
    // Just the next hole in the sequence is tested, so passing over the others does nothing.
    if (next <= static_cast<int>(dots.size()) && lengthOf(p, dot_screen(next)) < 5)
      reach_hole();
    else if (line)
      stretch_thread(p.x, p.y);
  } else if ((e.phase == "ended" || e.phase == "cancelled") && input.focus() == needle) {
    input.release_focus(needle.get());
    room->clear_active_tool();
  }
  return true;
}

// The first hole has no thread leading to it, so it merely starts one. Each later hole first
// closes the stitch that ends there, then starts the next thread; the last hole goes to finish
// instead.
void CouchMinigame::reach_hole() {
  auto room = room_.lock();
  auto& d = app.rt.display();
  const auto here = dot_screen(next);
  const int n = static_cast<int>(dots.size());
  if (line) {
    const auto p = thread_point();
    stretch_thread(p.x, p.y);
    // The old thread is taken out of line before it fades, so stretch_thread can't move it any
    // more; it removes itself from the display once invisible.
    auto old = line;
    line.reset();
    pf::TweenParams fade{.time = 250};
    fade.onComplete = [weak = std::weak_ptr<pf::Node>(old)] {
      if (auto l = weak.lock()) l->removeSelf();
    };
    start_transition(Key{"line_" + std::to_string(next - 1)}, old, {{"alpha", 0}}, fade);
    // next counts from 1 and the pairs from 0: on reaching hole 2, pair 0 is closed, and below
    // pair 1 is hinted.
    const size_t pair = static_cast<size_t>(next - 2);  // the pair that ends here
    start_transition(Key{"hint_" + std::to_string(pair)}, hints[pair], {{"alpha", 0}}, {.time = 250});
    start_transition(Key{"stitch_" + std::to_string(pair)}, stitches[pair], {{"alpha", 1}}, {.time = 250});
    // The tear narrows by up to a quarter: at hole 5 of 10 it stands at 0.875 of its starting
    // height, at the last hole at 0.75.
    const double p_done = static_cast<double>(next) / n;
    start_transition(key("tear_scale"), tear, {{"yScale", start_scale_y * (1 - 0.25 * p_done)}}, {.time = 150});
  }
  if (next < n) {
    play(app, "lvr_sew");
    const size_t pair = static_cast<size_t>(next - 1);
    start_transition(Key{"hint_" + std::to_string(pair)}, hints[pair], {{"alpha", 1}}, {.time = 500});
    auto thread = d.new_rect(layers["front"].get(), 1, 5);
    // Anchored at its top end on the hole, so changing the height in stretch_thread makes the
    // thread grow from there.
    thread->anchorX = 0.5, thread->anchorY = 0;
    thread->fill = tint(color);
    thread->x = here.x, thread->y = here.y;
    layers["front"]->toBack(thread.get());
    line = thread;
    // Raised last, as the hint and thread above still belong to the hole just reached. At the
    // final hole it isn't raised, so it never passes the number of dots.
    ++next;
  } else {
    finish();
  }
}

void CouchMinigame::finish() {
  auto room = room_.lock();
  // needle_done makes this run once, and touch_needle checks it too, so the needle can't be taken
  // again while the tear mends.
  if (!room || needle_done) return;
  room->interface->disable_touch();
  play(app, "lvr_sew_finish");
  needle_done = true;
  app.rt.input().release_focus(needle.get());
  room->clear_active_tool();
  start_transition(key("needle"), needle, {{"alpha", 0}}, {.time = 250});
  mend(1);
}

// Calls itself through each fade-in's completion, so k runs 1, 2, 3, 4 at 200 ms a step. The old
// phase takes 300 ms to flatten and fade, longer than the new one needs to appear, so the tear
// never blinks out in between.
void CouchMinigame::mend(int k) {
  // Phase k gives way to phase k + 1; the last one in ends the mini-game.
  if (k == 4) {
    if (auto r = room_.lock(); r && !r->destroyed()) r->end_minigame(id);
    return;
  }
  auto out = phases[static_cast<size_t>(k - 1)], in = phases[static_cast<size_t>(k)];
  tear->toFront(in.get());
  start_transition(Key{"phase_out_" + std::to_string(k)}, out, {{"yScale", k == 1 ? 0.25 : 0.5}, {"alpha", 0}},
                   {.time = 300});
  pf::TweenParams appear{.time = 200};
  appear.onComplete = [weak = weak_self(), k] {
    if (auto s = weak.lock(); s && !s->destroyed()) s->mend(k + 1);
  };
  start_transition(Key{"phase_in_" + std::to_string(k + 1)}, in, {{"alpha", 1}}, appear);
}

}  // namespace duster
