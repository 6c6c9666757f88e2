// The sink: six dishes (one of them the pan) scrubbed clean one after
// another with the sponge; the foam pops when the tap runs.
#include <algorithm>
#include <cmath>

#include "core/app.h"
#include "core/geometry.h"
#include "core/lib_object.h"
#include "core/sounds.h"
#include "game/lib_interface.h"
#include "platform/audio/audio.h"
#include "platform/display/display.h"
#include "platform/display/sprite.h"
#include "platform/input/input.h"
#include "platform/runtime/runtime.h"
#include "platform/tween/easing.h"
#include "rooms/kitchen/kitchen.h"

namespace duster {

namespace {

// Takes six dishes one by one through arriving, being scrubbed, being rinsed and leaving. Sponge
// moves fade the dirt of the current dish, lay foam on it and push the bar; once the dirt is faint
// enough the tap runs, the foam bursts and a timer brings the next dish or ends the game.
// `dish_count` is both the number of the current dish and its key in `items`, so it must change
// together with the item. `sponge->progress` counts the clean dishes, and `sponge->done` blocks
// scrubbing from one dish's rinse until the next dish is in place.
constexpr double kPi = 3.14159265358979323846;
constexpr int kDishes = 6;

struct Dirt {
  const char* image;
  double w, h;
};
// The sizes also limit where the dirt may land in `new_item`, so a larger picture stays nearer to
// the middle of the dish.
constexpr Dirt kDirts[4] = {{"dirt_1.png", 109, 92}, {"dirt_2.png", 99, 85}, {"dirt_3.png", 76, 57}, {"dirt_plate.png", 90, 68}};

// Slot 0 is an empty filler, so `colour` must be 1..5. Colours 3, 4 and 5 each leave out one of
// the four patterns. The lists are static, so the returned reference stays valid.
const std::vector<int>& patterns_for(int colour) {
  static const std::vector<int> p[6] = {{}, {1, 2, 3, 4}, {1, 2, 3, 4}, {2, 3, 4}, {1, 2, 4}, {1, 3, 4}};
  return p[colour];
}

}  // namespace

// Listeners, timers and transitions capture this weak pointer and lock it when they run, so a
// stored callback neither keeps the mini-game alive nor runs on a dead one.
std::weak_ptr<SinkMinigame> SinkMinigame::weak_self() {
  return std::static_pointer_cast<SinkMinigame>(shared_from_this());
}

void SinkMinigame::set_bar(double p) {
  if (auto r = room.lock()) r->set_bar(p);
}

void SinkMinigame::create() {
  auto r = room.lock();
  const auto& e = r->module.screen;
  auto& d = app.rt.display();
  dir = r->folder + "sink/";
  y = -20 - e.top;
  add_layer("back");
  add_layer("sink");
  add_layer("front");
  auto* sink = layers["sink"].get();
  auto* front = layers["front"].get();
  // Gives 0..5, later compared with the number of clean dishes: 0 makes the very first dish the
  // pan, 3 makes it the fourth.
  pan_place = draw(app, 1, kDishes) - 1;

  auto bg = d.new_image(layers["back"].get(), dir + "sink.png", 704, 360);
  bg->x = e.cx, bg->y = e.cy;
  items[key("bg")] = bg;

  auto stream = make_sprite(app, dir + "water_flow_water.png", "images.kitchen.sink.water_flow_water", "flow", front);
  if (stream) {
    // The anchor at the top edge holds the upper end under the tap while `open_water` scales the
    // stream up, so it grows downwards.
    stream->x = e.cx - 4, stream->y = e.cy - 92, stream->anchorY = 0;
    stream->xScale = stream->yScale = 0.01, stream->alpha = 0;
    stream->play();
    items[key("water")] = stream;
    water = stream;
  }
  auto image = [&](pf::Group* layer, const std::string& name, const std::string& file, double w, double h, double x,
                   double yy) {
    auto img = d.new_image(layer, dir + file, w, h);
    img->x = x, img->y = yy;
    items[Key{name}] = img;
    return img;
  };
  image(sink, "tap", "tap_tap.png", 176, 117, e.cx, e.cy - 121.5);
  image(front, "tap_front", "tap_front.png", 176, 117, e.cx, e.cy - 121.5);
  image(sink, "water_1", "water_1.png", 92, 84, e.cx - 100, e.cy + 10);
  image(sink, "water_2", "water_1.png", 64, 71, e.cx + 60, e.cy + 60);

  // The sponge must be in the sink layer before the first `come_in`, which raises it through its
  // parent.
  sponge = new_tool(app);
  sponge->x = e.cx + 220, sponge->y = e.cy - 50;
  sponge->progress_needed = kDishes;
  sink->insert(sponge);
  groups["sponge"] = sponge;
  sponge_shadow = d.new_image(sponge.get(), dir + "sponge_shadow.png", 102, 109);
  sponge_shadow->x = -10, sponge_shadow->y = 20;
  sponge_shadow->anchorX = 0.8, sponge_shadow->anchorY = 0.7;
  sponge->items[key("sponge_shadow")] = sponge_shadow;
  // The anchor puts the middle of the picture about 31 left of and 22 above the sponge's own
  // position: (0.5 - 0.8) * 102 and (0.5 - 0.7) * 109. `touch_sponge` allows for this with its own
  // offset.
  auto body = d.new_image(sponge.get(), dir + "sponge_sponge.png", 102, 109);
  body->anchorX = 0.8, body->anchorY = 0.7;
  sponge->items[key("sponge")] = body;
  std::weak_ptr<SinkMinigame> self = weak_self();
  sponge->add_touch_listener([self](pf::TouchEvent& ev) {
    auto s = self.lock();
    return s ? s->touch_sponge(ev) : false;
  });

  auto first = new_item(pan_place == 0 ? "pan" : "plate");
  add_item(Key{int64_t{1}}, first, sink);
  dish_count = 1;
  come_in(first);
}

// The bubble sound is started as an endless loop, so leaving in the middle of a scrub has to stop
// it here.
void SinkMinigame::on_destroy() {
  if (bubbles_channel && *bubbles_channel > 0) app.rt.audio().stop(*bubbles_channel);
  bubbles_channel.reset();
}

// Gives null when no item has the current number or when that item is not a dish; callers check
// for it.
DishPtr SinkMinigame::current_dish() const {
  auto it = items.find(Key{int64_t{dish_count}});
  return it == items.end() ? nullptr : std::dynamic_pointer_cast<Dish>(it->second);
}

// Builds the dish without placing it: the caller adds it to the layer and calls `come_in`. Any
// kind other than "plate" gets the pan pictures. The pictures are stacked in the order they are
// created, shadow first and foam last.
DishPtr SinkMinigame::new_item(const std::string& kind) {
  auto r = room.lock();
  auto& d = app.rt.display();
  auto dish = std::make_shared<Dish>(app);
  dish->kind_name = kind;
  dish_kinds.push_back(kind);
  const std::string pdir = dir + "plate/";
  if (kind == "plate") {
    // One draw picks both the pattern list (1..5) and the tint (0..4 after taking off one), which
    // keeps a pattern to the colours that list it.
    const int c = draw(app, 1, 5);
    const auto& pats = patterns_for(c);
    const int pattern = pats[static_cast<size_t>(draw(app, 1, static_cast<int>(pats.size())) - 1)];
    dish->items[key("plate_shadow")] = d.new_image(dish.get(), pdir + "botom_shadow.png", 196, 134);
    auto fill = d.new_image(dish.get(), pdir + "plate_shape.png", 182, 179);
    const auto& col = plate_colors()[static_cast<size_t>(c - 1)];
    fill->fill = {static_cast<float>(col.r / 255), static_cast<float>(col.g / 255), static_cast<float>(col.b / 255), 1};
    dish->items[key("plate_fill")] = fill;
    auto pat = d.new_image(dish.get(), pdir + "plate_pattern_" + std::to_string(pattern) + ".png", 182, 179);
    pat->rotation = draw(app, 1, 360);
    dish->items[key("plate_patern")] = pat;
    dish->items[key("plate_top_shadow")] = d.new_image(dish.get(), pdir + "plate_top_shadow.png", 182, 179);
    auto light = d.new_image(dish.get(), pdir + "plate_light.png", 182, 179);
    light->alpha = 0.5;
    dish->items[key("plate_light")] = light;
  } else {
    dish->items[key("pan_shadow")] = d.new_image(dish.get(), pdir + "pan_shadow.png", 263, 217);
    dish->items[key("pan")] = d.new_image(dish.get(), pdir + "pan.png", 242, 197);
  }
  const auto& dirt = kDirts[draw(app, 1, 4) - 1];
  auto stain = d.new_image(dish.get(), dir + dirt.image, dirt.w, dirt.h);
  stain->rotation = draw(app, 1, 360);
  // Keeps the longer half of the dirt within 90 of the dish's middle: the 109 wide picture may sit
  // less than 90 - 54.5 = 35.5 away, the 76 wide one less than 52.
  const double reach = 90 - std::max(dirt.w, dirt.h) / 2;
  // Draws from a square and rejects points outside the circle. The smallest reach is 35.5, so
  // there are points that pass.
  do {
    stain->x = draw(app, 1, 180) - 90;
    stain->y = draw(app, 1, 180) - 90;
  } while (lengthOf(Point{stain->x, stain->y}, Point{0, 0}) >= reach);
  r->set_thumb_mask(*stain, pdir + "sink_plate_mask");
  // The mask is the dish's well: centred on the dish, not on the dirt, in
  // the dirt's turned frame.
  const double a = -stain->rotation * kPi / 180;
  // Turns the vector from dirt to dish centre back by the dirt's rotation. With the dirt at (10,
  // 0) turned by 90 degrees, the mask offset comes out as (0, 10).
  stain->set_property("maskX", -(stain->x * std::cos(a) - stain->y * std::sin(a)));
  stain->set_property("maskY", -(stain->x * std::sin(a) + stain->y * std::cos(a)));
  if (kind == "pan") {
    // Enlarges the mask for the pan by 7 percent over the scale noted on the stain, or over 1 when
    // none is noted.
    const double base = fields(*stain).params.value("original_scale", 1.0);
    stain->set_property("maskScaleX", base * 1.07);
    stain->set_property("maskScaleY", base * 1.07);
  }
  dish->items[key("stain")] = stain;
  dish->stain = stain;
  dish->foam_layer = dish->add_layer("foam");
  return dish;
}

// The slide takes 1000 ms and the two scale steps 400 + 600 ms, so both finish together. The sound
// is timed from the end of the first step and comes at about 800 ms, just before the dish settles.
void SinkMinigame::come_in(const DishPtr& dish) {
  auto r = room.lock();
  const auto& e = r->module.screen;
  // The resting sponge stays on top: a dish slides in under it, not over it.
  if (auto* p = sponge->parent()) p->toFront(sponge.get());
  // 150 past the edge hides even the widest picture: half of the 263 wide pan shadow at scale 1.1
  // is about 145.
  dish->x = e.right + 150, dish->y = e.cy + 30;
  dish->set_scale(1.1);
  dish->start_transition(key("move_x"), dish, {{"x", e.cx}}, {.time = 1000});
  std::weak_ptr<SinkMinigame> self = weak_self();
  std::weak_ptr<Dish> weak = dish;
  dish->start_transition(
      key("scale"), dish, {{"xScale", 1.2}, {"yScale", 1.2}},
      {.time = 400, .onComplete = [self, weak] {
         auto g = self.lock();
         auto dd = weak.lock();
         if (!g || !dd) return;
         dd->start_transition(key("scale"), dd, {{"xScale", 1}, {"yScale", 1}}, {.time = 600});
         dd->start_timer(key("come_in_sound"), 400, [self] {
           auto g2 = self.lock();
           if (!g2) return;
           int n = 0;
           // Redraws until the sound differs from the last one. `last_dish_sound` starts at 0,
           // which no draw gives, so the first dish accepts any of the four.
           do n = draw(g2->app, 1, 4);
           while (n == g2->last_dish_sound);
           g2->last_dish_sound = n;
           static constexpr const char* kDishIn[4] = {"kitchen_dish_in_01", "kitchen_dish_in_02", "kitchen_dish_in_03",
                                                      "kitchen_dish_in_04"};
           if (g2->app.sounds) g2->app.sounds->play_sound(kDishIn[n - 1]);
         });
       }});
}

// Runs the entry the other way, again 400 + 600 ms of scaling beside a 1000 ms slide, so the dish
// is destroyed when it is already off the left side.
void SinkMinigame::go_out(const DishPtr& dish) {
  auto r = room.lock();
  const auto& e = r->module.screen;
  dish->start_transition(key("move_x"), dish, {{"x", e.left - 150}}, {.time = 1000});
  std::weak_ptr<Dish> weak = dish;
  dish->start_transition(key("scale"), dish, {{"xScale", 1.2}, {"yScale", 1.2}},
                         {.time = 400, .onComplete = [weak] {
                            auto dd = weak.lock();
                            if (!dd) return;
                            dd->start_transition(key("scale"), dd, {{"xScale", 1.1}, {"yScale", 1.1}},
                                                 {.time = 600, .onComplete = [weak] {
                                                    if (auto d2 = weak.lock()) d2->destroy();
                                                  }});
                          }});
}

// Called for sponge moves over the dish, whether or not they touch the dirt. It keeps the loop
// sound going and lays a bubble on every fifth call.
void SinkMinigame::foam(const DishPtr& dish, Point at) {
  if (!bubbles_channel && app.sounds) {
    auto ch = app.sounds->play_sound("kitchen_dish_bubbles_loop", std::nullopt, -1);
    if (ch && *ch > 0) bubbles_channel = ch;
  }
  std::weak_ptr<SinkMinigame> self = weak_self();
  start_timer(key("stop_loop"), 100, [self] {
    auto s = self.lock();
    if (!s || !s->bubbles_channel) return;
    s->app.rt.audio().fade_out(*s->bubbles_channel, 100);
    // Forgetting the channel lets the next scrub start a new loop; otherwise the test at the top
    // of `foam` would keep it silent.
    s->bubbles_channel.reset();
  });
  if (++dish->last_foam <= 4) return;
  dish->last_foam = 0;
  auto& layer = *dish->foam_layer;
  Point p = at;
  bool found = false;
  // Looks for a spot within 25 of the sponge each way, inside the dish's radius of 105 and at
  // least 20 from the other bubbles. The limit of 100 tries matters once the dish is crowded; then
  // the bubble goes right under the sponge.
  for (int tries = 1; tries <= 100 && !found; ++tries) {
    p = {at.x + draw(app, -25, 25), at.y + draw(app, -25, 25)};
    if (lengthOf(p, Point{0, 0}) >= 105) continue;
    found = true;
    for (const auto& b : layer.children())
      if (lengthOf(p, Point{b->x, b->y}) < 20) found = false;
  }
  if (!found) p = at;
  auto bubble = app.rt.display().new_image(&layer, "images/particles/bubbles_foam.png", 40.5, 37.5);
  bubble->x = p.x, bubble->y = p.y;
  bubble->alpha = 0, bubble->xScale = bubble->yScale = 0.5, bubble->rotation = draw(app, 1, 360);
  // The bubble's address is the key, so bubbles can grow independently, and `pop_foam` uses the
  // same key for the same bubble.
  dish->start_transition(Key{static_cast<const pf::Node*>(bubble.get())}, bubble,
                         {{"alpha", draw(app, 70, 100) / 100.0},
                          {"xScale", draw(app, 80, 130) / 100.0},
                          {"yScale", draw(app, 80, 130) / 100.0}},
                         {.time = 500, .easing = pf::easing::inSine});
}

void SinkMinigame::pop_foam(const DishPtr& dish) {
  // Works on a copy of the child list, as the callbacks later take bubbles out of the layer.
  const auto bubbles = dish->foam_layer->children();
  for (size_t i = 0; i < bubbles.size(); ++i) {
    const auto& b = bubbles[i];
    std::weak_ptr<pf::Node> weak = b;
    // Bubbles burst in the order they were laid, 20 ms apart: the eleventh waits 250 + 200 = 450
    // ms and is gone at 850 ms.
    dish->start_transition(Key{static_cast<const pf::Node*>(b.get())}, b,
                           {{"alpha", 0}, {"xScale", b->xScale * 1.1}, {"yScale", b->yScale * 1.1}},
                           {.time = 400, .delay = 250 + 20.0 * static_cast<double>(i), .easing = pf::easing::outSine,
                            .onComplete = [weak] {
                              if (auto n = weak.lock(); n && n->parent()) n->removeSelf();
                            }});
  }
}

// Must run while `dish_count` still names the dish just cleaned, since that is the one whose foam
// is popped. Without a stream sprite the sound and the popping still happen.
void SinkMinigame::open_water() {
  if (app.sounds) app.sounds->play_sound("kitchen_water_run");
  if (water) start_transition(key("water"), water, {{"alpha", 1}, {"xScale", 1}, {"yScale", 1}}, {.time = 500});
  if (auto d = current_dish()) pop_foam(d);
}

void SinkMinigame::close_water() {
  if (water) start_transition(key("water"), water, {{"alpha", 0}, {"xScale", 0.01}, {"yScale", 0.01}}, {.time = 500});
}

bool SinkMinigame::touch_sponge(pf::TouchEvent& ev) {
  auto r = room.lock();
  if (!r || sponge->done) return false;
  pf::TouchEvent e = ev;
  // Changes a copy of the event, so the sponge cannot be dragged higher than 70 while the caller's
  // event keeps its position.
  e.y = std::max(e.y, 70.0);
  auto& t = *sponge;
  if (e.phase == "began") {
    r->began(t, e);
    start_transition(key("sponge_shadow"), sponge_shadow, {{"alpha", 0}}, {.time = 250});
    if (auto* p = sponge->parent()) p->toFront(sponge.get());
    return true;
  }
  if (!t.isFocus) return true;
  if (e.phase != "moved") {
    r->ended(t, e);
    start_transition(key("sponge_shadow"), sponge_shadow, {{"alpha", 1}}, {.time = 250, .delay = 250});
    return true;
  }
  r->moved(t, e);
  auto dish = current_dish();
  // A stain at 0.2 or less is already counted as clean and is fading out, so it must not be
  // scrubbed again.
  if (!dish || !dish->stain || dish->stain->alpha <= 0.2) return true;
  const Point local = dish->contentToLocal(t.x - 30, t.y - 40);
  if (lengthOf(local, Point{0, 0}) >= 105) return true;
  foam(dish, local);
  auto& dirt = *dish->stain;
  auto* img = dynamic_cast<pf::ImageNode*>(&dirt);
  const double w = img ? img->width() : 0, h = img ? img->height() : 0;
  // The box is wider than the dirt by 20 and higher by 30 on each side and ignores its rotation:
  // for the 109 x 92 dirt the sponge counts within 74.5 across and 76 down.
  if (std::abs(dirt.x - local.x) < w / 2 + 20 && std::abs(dirt.y - local.y) < h / 2 + 30) {
    dirt.alpha -= 0.001;
    // Opacity 1 down to 0.2 is the share of one dish. With two dishes clean and the dirt at 0.6
    // the bar stands at (2 + 1 - 0.5) / 6, about 0.42.
    set_bar((t.progress + 1 - std::max(0.0, dirt.alpha - 0.2) / 0.8) / kDishes);
    if (dirt.alpha <= 0.2 + 1e-9) dish_clean(dish);
  }
  return true;
}

// Finishes the scrub in the middle of a drag. `touch_sponge` turns down further events once `done`
// is set, so the end of the touch would not be handled there; the focus and the active tool are
// therefore given up here.
void SinkMinigame::dish_clean(const DishPtr& dish) {
  auto r = room.lock();
  auto& t = *sponge;
  t.progress += 1;
  open_water();
  t.done = true;
  const Key under{static_cast<const pf::Node*>(sponge.get())};
  cancel_timer(under);
  start_transition(under, sponge, {{"x", t.original_x.value_or(sponge->x)}, {"y", t.original_y.value_or(sponge->y)}},
                   {.time = 500});
  start_transition(key("sponge_shadow"), sponge_shadow, {{"alpha", 1}}, {.time = 250, .delay = 250});
  app.rt.input().release_focus(sponge.get());
  t.isFocus = false;
  r->clear_active_tool();
  if (t.progress >= kDishes) r->interface->disable_touch();
  std::weak_ptr<SinkMinigame> self = weak_self();
  std::weak_ptr<Dish> weak = dish;
  dish->start_transition(key("stain_fade"), dish->stain, {{"alpha", 0}, {"xScale", 0.5}, {"yScale", 0.5}},
                         {.time = 500, .onComplete = [self, weak] {
                            auto g = self.lock();
                            if (!g) return;
                            // The 500 ms fade and this wait leave the water about two seconds to
                            // run before the dish leaves.
                            g->start_timer(key("next_dish"), 1500, [self, weak] {
                              auto s = self.lock();
                              auto rm = s ? s->room.lock() : nullptr;
                              if (!s || !rm) return;
                              s->close_water();
                              if (auto d = weak.lock()) s->go_out(d);
                              if (s->sponge->progress < kDishes) {
                                const int done_count = static_cast<int>(s->sponge->progress);
                                auto next = s->new_item(done_count == s->pan_place ? "pan" : "plate");
                                // Raised before the item is added, so that the new dish gets the
                                // key `current_dish` will look for.
                                s->dish_count += 1;
                                s->add_item(Key{int64_t{s->dish_count}}, next, s->layers["sink"].get());
                                s->come_in(next);
                                // Comes last, when the next dish is registered; earlier the sponge
                                // could be picked up with the old dish still current.
                                s->sponge->done = false;
                              } else {
                                s->start_transition(key("sponge_shadow"), s->sponge_shadow, {{"alpha", 1}}, {.time = 250});
                                rm->end_minigame();
                              }
                            });
                          }});
  (void)kPi;
}

// `create` runs after the shared pointer exists because it calls `weak_self`, which needs an
// owner.
MinigameScenePtr KitchenRoom::new_sink_minigame() {
  auto game = std::make_shared<SinkMinigame>(app, std::static_pointer_cast<KitchenRoom>(shared_from_this()));
  game->create();
  return game;
}

}  // namespace duster
