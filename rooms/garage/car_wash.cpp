/*
 * Runs a car-cleaning stage in which each of four tools has its own touch handler and its own way
 * of measuring progress. The sponge and the cloth pass their strokes to an eraser and copy its
 * progress, the hose counts blobs taken out of car_foam_grid, and the hammer counts its blows. The
 * sponge fills car_foam_grid and foam_count, and the hose later empties the one and measures
 * itself against the other. Sponge and hose also share loop_channel for their running sounds.
 * Callbacks hold weak pointers and look the game up again, so a late timer or tween does not keep
 * it alive.
 */
#include "rooms/garage/car_wash.h"

#include <algorithm>
#include <cmath>

#include "core/app.h"
#include "core/sounds.h"
#include "game/lib_interface.h"
#include "platform/anim/particles.h"
#include "platform/audio/audio.h"
#include "platform/display/display.h"
#include "platform/display/sprite.h"
#include "platform/input/input.h"
#include "platform/runtime/runtime.h"
#include "platform/tween/easing.h"
#include "rooms/garage/game_garage.h"

namespace duster {

namespace {
constexpr int kFoamTries = 21;
constexpr int kStainTries = 10000;
// Three scratches at three hits each. The swing, the bar and the hammer's need all use this
// product, so it must change together with the limit of 3 per scratch in hammer_tick().
constexpr int kHammerHits = 9;

// A stored channel counts only while it is above 0 and still sounding, so an empty, a failed and a
// finished one all read as silence.
bool playing(App& app, const std::optional<int>& ch) { return ch && *ch > 0 && app.rt.audio().is_playing(*ch); }
// The node's address serves as its key, which keeps the tweens of separate blobs apart without a
// name for each.
Key under(const pf::Node& n) { return Key{&n}; }

struct StainPic {
  const char* name;
  double w, h;
};
const char* const kHammerSounds[] = {"garage_hammer_01", "garage_hammer_02", "garage_hammer_03"};
const char* const kTowelSounds[] = {"kitchen_towel_01", "kitchen_towel_02", "kitchen_towel_03"};
const StainPic kStains[] = {
    {"car_stain_11", 39, 48}, {"car_stain_12", 68, 90}, {"car_stain_13", 73, 63}, {"car_stain_14", 72, 67}};
}  // namespace

// Scratches draw from this list at random, so a picture can come up twice. The rotation here turns
// the picture inside its group and adds to the group's own angle.
const std::vector<ScratchImage>& scratch_images() {
  static const std::vector<ScratchImage> s = {
      {"car_scratch_1.png", 48, 7, 8}, {"car_scratch_2.png", 46, 24, 28}, {"car_scratch_3.png", 55, 14, -10}};
  return s;
}

// The base class hands out a pointer of its own type, so the cast is needed to reach this class's
// members from a callback.
std::weak_ptr<CarWashMinigame> CarWashMinigame::weak_self() {
  return std::static_pointer_cast<CarWashMinigame>(shared_from_this());
}

// Halves go up for negative positions too: x = 49 gives column 2, x = 50 gives 3, and x = -10
// gives 0, where rounding away from zero would give -1.
CarWashMinigame::Cell CarWashMinigame::cell_of(double x, double y) {
  return {static_cast<int>(std::floor(x / 20 + 0.5)), static_cast<int>(std::floor(y / 20 + 0.5))};
}

// A lost room counts as no grid at all, so nothing is placed or rinsed then. With a screen width
// of 480 the last column is 480 / 20 + 10 = 34.
bool CarWashMinigame::in_grid(const Cell& c) const {
  auto r = room.lock();
  if (!r) return false;
  const auto& e = r->module.screen;
  return c.first >= -10 && c.first <= e.width / 20 + 10 && c.second >= -10 && c.second <= e.height / 20 + 10;
}

void CarWashMinigame::set_bar(double p) {
  auto r = room.lock();
  if (r && r->interface && r->interface->bottom_progress_bar) r->interface->bottom_progress_bar->set_progress(p);
}

// A looping sound does not end by itself, so leaving in the middle of a stroke would let it play
// on after the game is gone.
void CarWashMinigame::on_destroy() {
  if (playing(app, loop_channel)) app.rt.audio().stop(*loop_channel);
  loop_channel.reset();
}

// The order matters: the polygons are loaded before the stains, whose places are tested against
// them, and the layers exist before anything is put in. Scratches and stains enter the middle
// layer ahead of the mud, so the mud lies over them.
void CarWashMinigame::create() {
  auto r = room.lock();
  const auto& e = r->module.screen;
  auto& d = app.rt.display();
  const std::string car = r->module.folder + "car/", wash = car + "carwash/";
  tools = {"sponge", "hose", "hammer", "cloth"};
  shift = -20 - e.top;
  y = shift;
  car_centre = {e.cx + 25, 150};
  body = r->geo.polygons("car_body_polygons");
  foam_area = r->geo.polygons("foam_polygons");
  for (const char* l : {"back", "middle", "foam", "front", "touch"}) add_layer(l);
  auto* back = layers["back"].get();
  auto bg = d.new_image(back, car + "car_garage_bg.png", 704, 360);
  bg->x = e.cx, bg->y = e.cy;
  items[key("bg")] = bg;
  auto rgb = d.new_image(back, wash + "car_car_rgb.png", 364, 273);
  r->tint_car(*rgb);
  items[key("car_rgb")] = rgb;
  items[key("car_shadows")] = d.new_image(back, wash + "car_car_shadows.png", 364, 273);
  car_shine = d.new_image(back, wash + "car_car_shine_1.png", 364, 273);
  car_shine->alpha = 0;
  items[key("car_shine")] = car_shine;
  // One centre for all three keeps tint, shadows and shine aligned. The cast gives the braced list
  // a single element type.
  for (pf::Node* n : {static_cast<pf::Node*>(rgb.get()), items[key("car_shadows")].get(), car_shine.get()})
    n->x = car_centre.x, n->y = car_centre.y;
  make_scratches();
  make_stains();
  mud = add_item(key("doodle_1"), r->new_doodle(20), layers["middle"].get());
  mud->progress_needed_factor = 0.75;
  mud->add_image(wash, "car_car_mud", 364, 273, car_centre.x, car_centre.y);
  auto base = d.new_image(back, car + "car_base_2.png", 318, 86);
  base->anchorY = 1;
  base->x = e.cx, base->y = 340;
  items[key("base")] = base;
  make_tools();
  std::weak_ptr<GarageRoom> weak_room = room;
  // The first tool waits for a timer because create() still runs inside new_car_wash_game(), so
  // the caller has not been handed this game yet.
  start_timer(key("begin"), 0, [weak_room] {
    if (auto rm = weak_room.lock(); rm && !rm->destroyed()) rm->next_tool();
  });
  init_hammer_particles();
}

// Puts each scratch near a fixed spot on the car with a jitter of its own: the second may end up
// turned anywhere from -30 to 50 degrees, the third only from 13 to 15. Scratch k is stored at
// index k - 1, and hits uses the same index.
void CarWashMinigame::make_scratches() {
  auto r = room.lock();
  auto& d = app.rt.display();
  auto& rnd = app.rt.random();
  const std::string car = r->module.folder + "car/";
  const auto& images = scratch_images();
  auto rr = [&rnd](int a, int b) { return static_cast<double>(rnd.range(a, b)); };
  for (int k = 1; k <= 3; ++k) {
    const auto& img = images[static_cast<size_t>(rnd.range(1, static_cast<int64_t>(images.size()))) - 1];
    double sx = 0, sy = 0, rot = 0;
    if (k == 1) sx = -74 + rr(-1, 1), sy = 26 + rr(-1, 1), rot = 5 + rr(-1, 1);
    if (k == 2) sx = 35 + rr(-10, 10), sy = 73 + rr(-5, 5), rot = 10 + rr(-40, 40);
    if (k == 3) sx = 120 + rr(-2, 2), sy = 68 + rr(-1, 1), rot = 14 + rr(-1, 1);
    auto g = add_group("scratch_" + std::to_string(k), std::string("middle"));
    g->x = car_centre.x + sx, g->y = car_centre.y + sy;
    g->rotation = rot;
    // Three copies of one picture lie on each other, the first brightening through Add and the
    // other two darkening through Multiply. They share a group, so a blow can shrink and fade them
    // together.
    for (int copy = 0; copy < 3; ++copy) {
      auto n = d.new_image(g.get(), car + img.image, img.width, img.height);
      n->rotation = img.rotation;
      n->blendMode = copy == 0 ? pf::BlendMode::Add : pf::BlendMode::Multiply;
    }
    scratches.push_back(g);
  }
}

void CarWashMinigame::make_stains() {
  auto r = room.lock();
  auto& rnd = app.rt.random();
  const std::string car = r->module.folder + "car/";
  stains = add_item(key("doodle_2"), r->new_doodle(20), layers["middle"].get());
  stains->progress_needed_factor = 0.75;
  // Tests the offset and two more points, 10 percent nearer to the centre and 10 percent farther
  // out, which keeps a stain off the car's outline. For (100, 50) the points (90, 45) and (110,
  // 55) must be inside as well.
  auto on_body = [this](double dx, double dy) {
    for (double f : {1.0, 0.9, 1.1})
      if (!pointInPolygons(body, {dx * f, dy * f})) return false;
    return true;
  };
  for (const auto& s : kStains) {
    double dx = 0, dy = 0;
    bool placed = false;
    // About two draws in five succeed; without the body's polygons none
    // would, so the draws are bounded and the stain goes on the centre.
    for (int t = 0; t < kStainTries && !placed; ++t) {
      dx = static_cast<double>(rnd.range(-160, 160)), dy = static_cast<double>(rnd.range(-130, 130));
      placed = on_body(dx, dy);
    }
    if (!placed) {
      r->module.debug_log(std::string("No place on the car for ") + s.name);
      dx = dy = 0;
    }
    // A whole number from 40 to 50 divided by 100 gives an opacity from 0.40 to 0.50 in steps of
    // 0.01.
    const double a = static_cast<double>(rnd.range(40, 50)) / 100;
    stains->add_image(car, s.name, s.w, s.h, car_centre.x + dx, car_centre.y + dy, a);
  }
  r->set_thumb_mask(*stains, r->module.folder + "car/carwash/car_mask");
}

// Every tool starts 55 points beyond the right edge. The shared lambda ties each one to its
// handler through a member pointer, and the listener holds the game weakly because the game owns
// the tool and the tool owns the listener; a strong pointer would close a cycle and neither would
// be freed.
void CarWashMinigame::make_tools() {
  auto r = room.lock();
  const auto& e = r->module.screen;
  auto& d = app.rt.display();
  const std::string car = r->module.folder + "car/";
  auto* front = layers["front"].get();
  std::weak_ptr<CarWashMinigame> self = weak_self();
  auto make = [&](const std::string& name, double ty, bool (CarWashMinigame::*handler)(pf::TouchEvent&)) {
    auto t = std::make_shared<CarTool>(app);
    t->x = e.right + 55, t->y = ty;
    front->insert(t);
    groups[name] = t;
    t->add_touch_listener([self, handler](pf::TouchEvent& ev) {
      auto s = self.lock();
      return s && !s->destroyed() && ((*s).*handler)(ev);
    });
    return t;
  };
  sponge = make("sponge", e.cy - 50, &CarWashMinigame::touch_sponge);
  auto sh = d.new_image(sponge.get(), car + "car_sponge_blue_shadow.png", 102, 109);
  sh->x = -10, sh->y = 20;
  auto sp = d.new_image(sponge.get(), car + "car_sponge_blue.png", 102, 109);
  // Shadow and sponge share an off-centre anchor, so the tool's position, where foam and eraser
  // work, lies low and to the right in the picture.
  for (auto* n : {sh.get(), sp.get()}) n->anchorX = 0.8, n->anchorY = 0.7;

  hose = make("hose", e.cy - 50, &CarWashMinigame::touch_hose);
  water = hose->add_group("water", hose.get());
  auto [jet, sheet] = add_image({.image = car + "wate_hose_running_water_hose.png",
                                 .sprite_data = "images.garage.car.wate_hose_running_water_hose",
                                 .sequence = "water_hose",
                                 .anchor_x = 0.9,
                                 .anchor_y = 0.95,
                                 .rotation = 30},
                                water.get());
  // The sheet's anchor lies 0.4 of the width and 0.45 of the height away from its middle, so
  // adding those shares puts the middle of the unturned picture at (-62, -84). At 125 by 148, the
  // sizes also used when no sheet comes back, the group lands at (-12, -17.4).
  const double jw = jet ? jet->width() : 125, jh = jet ? jet->height() : 148;
  water->x = -62 + 0.4 * jw, water->y = -84 + 0.45 * jh;
  // Undoes the sheet's own 30 degrees, so the jet looks unturned while scaling the group stretches
  // it along the tilted axes.
  water->rotation = -30;
  water->alpha = 0;
  auto nozzle = d.new_image(hose.get(), car + "car_hose.png", 479, 251);
  nozzle->anchorX = 0.04, nozzle->anchorY = 0.1;

  hammer = make("hammer", e.cy, &CarWashMinigame::touch_hammer);
  hammer->progress_needed = kHammerHits;
  auto hm = d.new_image(hammer.get(), "images/kitchen/fridge/hammer.png", 64, 95);
  hm->anchorX = 0.37, hm->anchorY = 0.9;

  cloth = make("cloth", e.cy - 50, &CarWashMinigame::touch_cloth);
  auto cs = d.new_image(cloth.get(), car + "car_cloth_shadow.png", 99, 82);
  cs->x = -10, cs->y = 20;
  d.new_image(cloth.get(), car + "car_cloth.png", 95, 74);
}

// Without a particle kit there are no sparks and the hammer works on, since its swing tests for
// the kit again. The emitter sits in the hammer's layer, so it can be placed with the hammer's
// coordinates directly.
void CarWashMinigame::init_hammer_particles() {
  if (!app.Particles) return;
  auto& kit = *app.Particles;
  pf::ParticleSettings s;
  s.images = {"images/particles/spark.png"};
  s.imageWidth = 2, s.imageHeight = 6;
  s.velocityStart = 50, s.velocityChange = -1;
  s.faceMotion = true;
  s.alphaStart = 0.75, s.fadeOutSpeed = -1, s.fadeOutDelay = 1;
  s.scaleStart = 0.5, s.scaleVariation = 0.5, s.scaleOutSpeed = -3, s.scaleOutDelay = 1;
  s.weight = 0.1;
  s.lifeTime = 1000;
  s.killOutsideScreen = true;
  s.blendMode = pf::BlendMode::Screen;
  kit.make_particle_type("HammerParticles", s);
  pf::EmitterSettings es;
  es.rotation = 45, es.shape = pf::EmissionShape::Disc, es.radius = 5;
  es.parent = layers["front"];
  if (auto em = kit.make_emitter("HammerEmmiter", es)) items[key("HammerEmmiter")] = em;
  kit.attach("HammerEmmiter", "HammerParticles", 55, 200);
}

// Works on a copy, so the caller's event keeps the finger's own position. With a grab offset of
// (-20, 10), a finger at (300, 200) reaches the eraser as (280, 210).
pf::TouchEvent CarWashMinigame::at_tool(const pf::TouchEvent& e, Tool& tool) const {
  // The finger moved by the grab offset: the tool's own position.
  pf::TouchEvent at = e;
  at.x = e.x + tool.x_start, at.y = e.y + tool.y_start;
  at.target = &tool;
  return at;
}

// --- Sponge ---

void CarWashMinigame::keep_bubbles() {
  if (!playing(app, loop_channel) && app.sounds) {
    const auto ch = app.sounds->play_sound("kitchen_dish_bubbles_loop", std::nullopt, -1);
    if (ch && *ch > 0) loop_channel = ch;
  }
  std::weak_ptr<CarWashMinigame> self = weak_self();
  start_timer(key("stop_loop"), 100, [self] {
    auto s = self.lock();
    if (!s) return;
    if (playing(s->app, s->loop_channel)) s->app.rt.audio().fade_out(*s->loop_channel, 100);
    // Forgotten as soon as the fade begins; otherwise the next blob could find the fading channel
    // still playing and start no new loop.
    s->loop_channel.reset();
  });
}

// Draws up to 21 points, each at most 20 away along either axis, and takes the first one inside
// the foam area whose cell is free. The polygons are measured from the car's centre but the cells
// from the origin, so only the first test shifts the point: (310, 170) is in cell (16, 9) wherever
// the car stands.
bool CarWashMinigame::add_foam(double x, double y) {
  auto& rnd = app.rt.random();
  for (int t = 0; t < kFoamTries; ++t) {
    const double px = x + static_cast<double>(rnd.range(-20, 20)), py = y + static_cast<double>(rnd.range(-20, 20));
    if (!pointInPolygons(foam_area, {px - car_centre.x, py - car_centre.y})) continue;
    const Cell c = cell_of(px, py);
    if (!in_grid(c) || car_foam_grid.count(c)) continue;
    auto blob = app.rt.display().new_image(layers["foam"].get(), "images/particles/bubbles_foam.png", 40.5, 37.5);
    blob->x = px, blob->y = py;
    blob->alpha = 0, blob->xScale = blob->yScale = 0.5;
    blob->rotation = static_cast<double>(rnd.range(1, 360));
    const double a = static_cast<double>(rnd.range(50, 90)) / 100;
    const double sx = static_cast<double>(rnd.range(80, 130)) / 100, sy = static_cast<double>(rnd.range(80, 130)) / 100;
    start_transition(under(*blob), blob, {{"alpha", a}, {"xScale", sx}, {"yScale", sy}},
                     {.time = 500, .easing = pf::easing::inSine});
    // Taking the cell while the blob is still growing is what keeps a second one out. foam_count
    // rises with it and is not lowered by rinsing, so it can serve as the hose's full need.
    car_foam_grid[c] = blob;
    ++foam_count;
    keep_bubbles();
    return true;
  }
  return false;
}

// The grab and the release also go on to the eraser, so it gets the whole stroke and not just the
// moves. On release ended() runs before the eraser sees the event, so progress is then still what
// the previous event left.
bool CarWashMinigame::touch_sponge(pf::TouchEvent& e) {
  auto r = room.lock();
  if (!r || sponge->done) return false;
  if (e.phase == "began") {
    r->began(*sponge, e);
  } else if (e.phase == "moved") {
    if (!sponge->isFocus) return true;
    r->moved(*sponge, e);
    // The mud goes only where foam comes: a move that finds no free foam
    // cell leaves the eraser's stroke where it was.
    if (!add_foam(sponge->x, sponge->y)) return true;
  } else if (e.phase == "ended" || e.phase == "cancelled") {
    if (!sponge->isFocus) return true;
    r->ended(*sponge, e);
    if (sponge->done && mud) mud->remove();
  } else {
    return true;
  }
  if (mud) {
    auto at = at_tool(e, *sponge);
    mud->touch(at);
    sponge->progress = mud->progress;
  }
  return true;
}

// --- Hose ---

double CarWashMinigame::hose_share() const {
  // With no foam on the car there is nothing to rinse: the hose is done.
  return hose->progress_needed > 0 ? hose->progress / hose->progress_needed : 1;
}

// Empties the three by three cells around a point 35 left of and 60 above the hose. A hose at
// (335, 210) aims at (300, 150), which is cell (15, 8), and clears columns 14 to 16 in rows 7 to
// 9.
int CarWashMinigame::wash_at(double x, double y) {
  const Cell c = cell_of(x - 35, y - 60);
  int washed = 0;
  for (int i = c.first - 1; i <= c.first + 1; ++i) {
    for (int j = c.second - 1; j <= c.second + 1; ++j) {
      // A cell outside the grid holds nothing.
      auto it = car_foam_grid.find({i, j});
      if (!in_grid({i, j}) || it == car_foam_grid.end()) continue;
      // Copies the pointer, since erasing the cell destroys the one in the map. Because the cell
      // is emptied before the fade starts, a later move cannot count the blob again.
      auto blob = it->second;
      car_foam_grid.erase(it);
      start_transition(under(*blob), blob,
                       {{"alpha", 0}, {"xScale", 0.5}, {"yScale", 0.5}, {"y", blob->y + 20},
                        {"rotation", blob->rotation + static_cast<double>(app.rt.random().range(-10, 10))}},
                       {.time = 500});
      ++washed;
    }
  }
  return washed;
}

bool CarWashMinigame::touch_hose(pf::TouchEvent& e) {
  auto r = room.lock();
  if (!r || hose->done) return false;
  if (e.phase == "began") {
    r->began(*hose, e);
    // Need and progress both run over the whole game, not over one grip. With 40 blobs placed and
    // 30 rinsed, the second grip starts at 30 of 40 and ends at 40.
    hose->progress_needed = foam_count;
    cancel_transition(key("water"));
    water->xScale = 0.01, water->yScale = 0.5;
    start_transition(key("water"), water, {{"xScale", 1}, {"yScale", 1}, {"alpha", 1}}, {.time = 350});
    if (!playing(app, loop_channel) && app.sounds) {
      const auto ch = app.sounds->play_sound("garage_water", std::nullopt, -1);
      if (ch && *ch > 0) {
        loop_channel = ch;
        app.rt.audio().set_volume(*ch, 0);
        app.rt.audio().fade_to(*ch, 1, 500);
      }
    }
    return true;
  }
  if (!hose->isFocus) return true;
  if (e.phase == "moved") {
    r->moved(*hose, e);
    // The picture reaches 0.96 * 479, about 460 points, to the right of the tool's position, so
    // this limit keeps the hose's end from coming in past the right edge.
    hose->x = std::max(hose->x, r->module.screen.right - 460);
    hose->progress += wash_at(hose->x, hose->y);
    set_bar(hose_share());
    return true;
  }
  if (e.phase != "ended" && e.phase != "cancelled") return true;
  r->ended(*hose, e);
  start_transition(key("water"), water, {{"xScale", 0.75}, {"yScale", 0.5}, {"alpha", 0}}, {.time = 250});
  // Also true at 0 of 0, so a hose with nothing to rinse leaves on its first release.
  if (hose->progress >= hose->progress_needed) {
    // The hose leaves the way it came, not with the sequence's slide.
    cancel_transition(Key{std::string("hose_out")});
    start_transition(key("shower_out"), hose, {{"x", r->module.screen.right + 70}}, {.time = 500});
  }
  if (playing(app, loop_channel)) app.rt.audio().fade_out(*loop_channel, 250);
  loop_channel.reset();
  return true;
}

// --- Hammer ---

void CarWashMinigame::hammer_tick() {
  if (hammer->mid_swing || hammer->progress >= kHammerHits) return;
  const pf::Point head{hammer->x - 55, hammer->y - 60 + shift};
  int target = 0;
  for (int k = 1; k <= 3; ++k) {
    if (hits[static_cast<size_t>(k) - 1] >= 3) continue;
    const auto& g = *scratches[static_cast<size_t>(k) - 1];
    // Turning the offset back by the scratch's angle lets a plain box of 60 by 20 follow a tilted
    // scratch: at 14 degrees an offset of (19.4, 4.8) becomes about (20, 0) and counts. The loop
    // does not stop at a match, so where boxes overlap the higher number wins.
    const auto local = rotateTo({head.x - g.x, head.y - g.y}, -g.rotation);
    if (std::abs(local.x) < 30 && std::abs(local.y) < 10) target = k;
  }
  if (target == 0) return;
  hammer->mid_swing = true;
  swing_target = target;
  std::weak_ptr<CarWashMinigame> self = weak_self();
  pf::TweenParams down{.time = 300, .easing = pf::easing::inSine};
  down.onComplete = [self] {
    auto s = self.lock();
    auto r = s ? s->room.lock() : nullptr;
    if (!s || !r) return;
    auto& rnd = s->app.rt.random();
    if (s->app.sounds) s->app.sounds->play_sound(kHammerSounds[rnd.range(1, 3) - 1]);
    const int k = s->swing_target;
    int& h = s->hits[static_cast<size_t>(k) - 1];
    ++h;
    auto g = s->scratches[static_cast<size_t>(k) - 1];
    if (h >= 3) {
      s->start_transition(Key{"scratch_" + std::to_string(k)}, g, {{"alpha", 0}}, {.time = 250});
    } else {
      // The first hit leaves 0.9 and the second 0.8 of size and opacity; the third takes the other
      // branch and fades the scratch out.
      const double v = 1 - 0.1 * h;
      s->start_transition(Key{"scratch_" + std::to_string(k)}, g, {{"alpha", v}, {"xScale", v}, {"yScale", v}},
                          {.time = 250});
    }
    s->hammer->progress += 1;
    s->set_bar(s->hammer->progress / kHammerHits);
    if (s->app.Particles) {
      if (auto em = s->app.Particles->emitter("HammerEmmiter")) em->x = s->hammer->x - 50, em->y = s->hammer->y - 60;
      s->app.Particles->start_emitter("HammerEmmiter");
    }
    pf::TweenParams up{.time = 300, .easing = pf::easing::outSine};
    up.onComplete = [self] {
      if (auto s2 = self.lock()) s2->hammer->mid_swing = false;
    };
    s->start_transition(under(*s->hammer), s->hammer, {{"rotation", -10}}, up);
  };
  start_transition(under(*hammer), hammer, {{"rotation", -25}}, down);
}

bool CarWashMinigame::touch_hammer(pf::TouchEvent& e) {
  auto r = room.lock();
  if (!r || hammer->done) return false;
  if (e.phase == "began") {
    r->began(*hammer, e, {.offset = true});
    cancel_timer(key("hammer_timer"));
    std::weak_ptr<CarWashMinigame> self = weak_self();
    // Ticks come by time and not by movement, so a hammer held still over a scratch goes on
    // striking. Any earlier timer is cancelled first, because the key can hold just one and a
    // second would keep running unreachable.
    timers[key("hammer_timer")] = app.rt.timers().every(30, 0, [self](int) {
      if (auto s = self.lock(); s && !s->destroyed()) s->hammer_tick();
    });
    return true;
  }
  if (!hammer->isFocus) return true;
  if (e.phase == "moved") {
    r->moved(*hammer, e);
  } else if (e.phase == "ended" || e.phase == "cancelled") {
    cancel_timer(key("hammer_timer"));
    // Below nine hits the glide home also cancels a swing under way.
    r->ended(*hammer, e);
    // Apart from this line, only the end of the upswing clears the flag. A swing cut short does
    // not get there, and the hammer would then ignore every later tick.
    hammer->mid_swing = false;
  }
  return true;
}

// --- Cloth ---

bool CarWashMinigame::touch_cloth(pf::TouchEvent& e) {
  auto r = room.lock();
  if (!r || cloth->done) return false;
  if (e.phase == "began") {
    r->began(*cloth, e);
  } else if (e.phase == "moved") {
    if (!cloth->isFocus) return true;
    r->moved(*cloth, e);
  } else if (e.phase == "ended" || e.phase == "cancelled") {
    if (!cloth->isFocus) return true;
    r->ended(*cloth, e);
    if (cloth->done && stains) stains->remove();
  } else {
    return true;
  }
  if (!stains) return true;
  auto at = at_tool(e, *cloth);
  // The eraser's touch has to stay first in this condition: behind the sound test it would be
  // skipped while a towel sound plays, and the stain would not be wiped. A new sound needs a touch
  // answered with true and the last sound finished.
  if (stains->touch(at) && !(cloth->sound > 0 && app.rt.audio().is_playing(cloth->sound)) && app.sounds)
    cloth->sound = app.sounds->play_sound(kTowelSounds[app.rt.random().range(1, 3) - 1]).value_or(0);
  cloth->progress = stains->progress;
  // Later events can report full progress again, so the flag lets the shine start only once.
  if (cloth->progress >= 1 && !shine_started) {
    shine_started = true;
    start_transition(key("shine_in"), car_shine, {{"alpha", 0.5}}, {.time = 1000});
  }
  return true;
}

// create() runs on the finished shared object and not in the constructor, because the listeners it
// sets up take weak pointers from that owner.
MinigameScenePtr new_car_wash_game(const std::shared_ptr<GarageRoom>& room) {
  auto game = std::make_shared<CarWashMinigame>(room->app, room);
  game->create();
  return game;
}

}  // namespace duster
