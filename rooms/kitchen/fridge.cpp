// The fridge: the ice cracked by the hammer and melted by the fan, the
// puddles wiped, the foods put on the shelves, the door closed and wiped;
// and the fly that buzzes about the whole time.
#include <algorithm>
#include <cmath>

#include "core/app.h"
#include "core/geometry.h"
#include "core/lib_object.h"
#include "core/sounds.h"
#include "game/lib_interface.h"
#include "platform/anim/bezier.h"
#include "platform/anim/particles.h"
#include "platform/audio/audio.h"
#include "platform/display/display.h"
#include "platform/display/sprite.h"
#include "platform/input/input.h"
#include "platform/runtime/runtime.h"
#include "platform/tween/easing.h"
#include "rooms/kitchen/kitchen.h"

namespace duster {

namespace {

// Alpha falls in small steps that binary fractions cannot hold exactly. The margin keeps a value a
// hair above 0.2 from counting as still there.
constexpr double kEps = 1e-9;

// One block of ice: its picture prefix, the number of layers stacked on the same place, their
// common size, and the centre measured from the middle of the screen.
struct IceBlock {
  const char* prefix;
  int layers;
  double w, h, x, y;
};
// Row 0 is a filler, so that blocks can be numbered from 1 as in the item keys. Block b also feeds
// puddle b.
constexpr IceBlock kIce[4] = {{"", 0, 0, 0, 0, 0},
                              {"ice_fridge_", 3, 191, 303, 38, 9},
                              {"ice_door_down_", 3, 166, 221, -122, 45},
                              {"ice_door_up_", 2, 76, 114, -101, -123}};

// The position is measured from the middle of the screen. Width and height also set how far the
// towel reaches, and the height how fast the puddle dries.
struct Puddle {
  const char* image;
  double w, h, x, y;
};
constexpr Puddle kPuddles[4] = {{"", 0, 0, 0, 0},
                                {"water_3.png", 77, 15, 29, 169},
                                {"water_1.png", 83, 19, -104, 164},
                                {"water_2.png", 24, 5, -46, 162}};

struct DoorStain {
  const char* image;
  double w, h, x, y;  // the room's size and position of the row
};
constexpr DoorStain kDoorStains[5] = {{"", 0, 0, 0, 0},
                                      {"stain_4.png", 72, 67, -88, 105},
                                      {"stain_2.png", 47, 49, -109, 28},
                                      {"sweb_1.png", 81, 78, -115, 54},
                                      {"sweb_2.png", 64, 51, -120, -10}};
// Enlarges the room's small stains for the close-up. The first row, 72 by 67 at (-88, 105),
// becomes 136.8 by 127.3 and lands at (92.8, 134.5) after the shifts in make_door_stains.
constexpr double kDoorScale = 1.9;

// Degrees by shelf number, with entry 0 unused. Food turns to this angle so that it lies along its
// shelf.
constexpr double kShelfRotation[8] = {0, 0, 0, 0.5, 1.5, 6, 2.5, -1};

// Pads to two digits as the sound names need: 3 gives "03" and 12 gives "12".
std::string two(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }

// A plain key allows one tween per node. The suffix makes separate keys from the node's address,
// which lets jump_home run x and y of one food side by side.
Key node_key(const pf::Node* n, const char* suffix = nullptr) {
  if (!suffix) return Key{n};
  return Key{"food_" + std::to_string(reinterpret_cast<uintptr_t>(n)) + suffix};
}

// One random sound of a numbered family ("kitchen_towel_", 1, 3).
std::optional<int> play_one(App& app, const std::string& base, int lo, int hi) {
  // Without sound there is no channel to report, and callers store the empty result as it is.
  if (!app.sounds) return std::nullopt;
  return app.sounds->play_sound(base + two(draw(app, lo, hi)));
}

}  // namespace

const std::vector<Food>& basket_foods() {
  // Built on the first call and kept for the whole run, so the returned reference stays valid.
  // make_basket shuffles a copy.
  static const std::vector<Food> f = {
      {"apple.png", 36, 37},     {"bannana.png", 64, 26},   {"beets.png", 50, 23},      {"bottle.png", 27, 44},
      {"cheese.png", 48, 28},    {"chicken.png", 60, 26},   {"cream.png", 32, 32},      {"cucumber.png", 46, 16},
      {"eddplant.png", 72, 30},  {"eggs.png", 60, 39},      {"jar_green.png", 29, 30},  {"jar_purple.png", 33, 30},
      {"juice_can.png", 25, 30}, {"lemon.png", 35, 17},     {"milk.png", 42, 43},       {"muffin.png", 39, 36},
      {"orange.png", 30, 29},    {"paprica.png", 48, 23},   {"pear.png", 27, 35},       {"sosage.png", 67, 18},
      {"tomatto.png", 39, 32}};
  return f;
}

// A number outside 1 to 7 gives 0 and so never reads past the table.
double shelf_rotation(int shelf) { return shelf >= 1 && shelf <= 7 ? kShelfRotation[shelf] : 0; }

std::weak_ptr<FridgeMinigame> FridgeMinigame::weak_self() {
  return std::static_pointer_cast<FridgeMinigame>(shared_from_this());
}

void FridgeMinigame::set_bar(double p) {
  if (auto r = room.lock()) r->set_bar(p);
}

// The part of the big ice block that can be struck: 35 percent of its size to each side of the
// centre, 66.85 across and 106.05 up and down. It follows the live position of the top layer.
pf::Bounds FridgeMinigame::hammer_box() const {
  const auto& ice11 = ice[1][0];
  return {ice11->x - 0.35 * kIce[1].w, ice11->y - 0.35 * kIce[1].h, ice11->x + 0.35 * kIce[1].w,
          ice11->y + 0.35 * kIce[1].h};
}

// The order of the calls matters. Later nodes are drawn over earlier ones in a layer, the stains
// must be counted before the tools are made, and the particles need the fan as a parent.
void FridgeMinigame::create() {
  auto r = room.lock();
  const auto& e = r->module.screen;
  auto& d = app.rt.display();
  dir = r->folder + "fridge/";
  // curr_tool counts from 1 in this list. The basket must stay fourth, since the food, the door
  // and the puddle towel compare with 4.
  tools = {"hammer", "fan", "towel", "basket", "towel2"};
  y = -20 - e.top;
  add_layer("back");
  add_layer("fridge");
  add_layer("front");
  auto* back = layers["back"].get();
  auto* inside = layers["fridge"].get();

  auto bg = d.new_image(back, dir + "fridge_bg.png", 704, 360);
  bg->x = e.cx, bg->y = e.cy;
  items[key("bg")] = bg;

  door_closed = add_group("door_closed", std::string("back"));
  // The closed door exists from the start but is invisible, so it can carry its stains until
  // toggle_fridge_door shows it.
  door_closed->x = e.cx + 39, door_closed->y = e.cy - 12, door_closed->alpha = 0;
  items[key("door_closed")] = d.new_image(door_closed.get(), dir + "fridge_door_closed.png", 211, 336);
  make_door_stains();

  door_opened = add_group("door_opened", std::string("fridge"));
  door_opened->x = e.cx - 42, door_opened->y = e.cy - 3;
  auto open = d.new_image(door_opened.get(), dir + "fridge_door_open.png", 218, 354);
  // The picture's right edge lies at -104 + 109 = 5, close to the group's origin. Narrowing the
  // group therefore draws in its left side, while the right stays almost in place.
  open->x = -104;
  items[key("door_opened")] = open;
  // The door's shelves are a separate picture over the same place, so that food can stand between
  // the door and them.
  auto shelves_img = d.new_image(door_opened.get(), dir + "fridge_door_open_shelves.png", 218, 354);
  shelves_img->x = -104;
  items[key("shelves")] = shelves_img;
  std::weak_ptr<FridgeMinigame> self = weak_self();
  open->add_touch_listener([self](pf::TouchEvent& ev) {
    auto s = self.lock();
    return s ? s->toggle_fridge_door(ev) : true;
  });

  auto front_shelves = d.new_image(inside, dir + "shelves_front.png", 171, 73);
  front_shelves->x = e.cx + 43, front_shelves->y = e.cy - 20;
  items[key("shelves_front")] = front_shelves;

  for (int i = 1; i <= 7; ++i) {
    std::vector<Point> poly;
    // The outlines are stored around the middle of the screen and shifted here into layer
    // coordinates. Shelf 1 ends up at index 0.
    for (const auto& p : r->geo.polygon("fridge_shelf_" + std::to_string(i))) poly.push_back({e.cx + p.x, e.cy + p.y});
    shelves.push_back(poly);
  }

  make_ice_and_water();
  make_basket();
  basket_progress = 0;
  make_fly();
  make_tools();
  // The tools were added to the same layer after the fly, so it has to be raised over them again.
  layers["front"]->toFront(fly.get());
  init_particles();
  // The first tool is started from a timer so that create can finish first.
  start_timer(key("begin"), 0, [self] {
    auto s = self.lock();
    auto rm = s ? s->room.lock() : nullptr;
    if (rm) rm->next_tool();
  });
}

void FridgeMinigame::make_door_stains() {
  auto r = room.lock();
  auto& d = app.rt.display();
  stain_count = 0;
  for (int j = 1; j <= 4; ++j) {
    // Only stains whose key is in the room's items get a picture. The others leave an empty entry
    // in door_stains, which touch_door_towel skips.
    if (!r->items.count(Key{"stain_1_" + std::to_string(j)})) continue;
    const auto& s = kDoorStains[j];
    auto img = d.new_image(door_closed.get(), r->folder + "main_kitchen/" + s.image, s.w * kDoorScale, s.h * kDoorScale);
    img->x = s.x * kDoorScale + 260, img->y = s.y * kDoorScale - 65;
    // This one is made faint through its fill. Its alpha still starts at 1, so wiping works on it
    // as on the rest.
    if (j == 2) img->fill = {1, 1, 1, 0.2f};
    items[Key{"stain_" + std::to_string(j)}] = img;
    door_stains[static_cast<size_t>(j)] = img;
    // Becomes the amount of work for the second towel, and the divisor of its progress bar.
    ++stain_count;
  }
}

void FridgeMinigame::make_ice_and_water() {
  auto r = room.lock();
  const auto& e = r->module.screen;
  auto& d = app.rt.display();
  auto* inside = layers["fridge"].get();
  for (int b = 1; b <= 3; ++b) {
    const auto& blk = kIce[b];
    ice[static_cast<size_t>(b)].assign(static_cast<size_t>(blk.layers), nullptr);
    // Made from the deepest layer up, so that layer 1 ends on top and is the first that melt_ice
    // reaches. The vector is sized beforehand because it is filled from the back.
    for (int k = blk.layers; k >= 1; --k) {
      auto img = d.new_image(inside, dir + blk.prefix + std::to_string(k) + ".png", blk.w, blk.h);
      img->x = e.cx + blk.x, img->y = e.cy + blk.y;
      items[Key{"ice_" + std::to_string(b) + "_" + std::to_string(k)}] = img;
      ice[static_cast<size_t>(b)][static_cast<size_t>(k - 1)] = img;
    }
  }
  // Added after the ice in the same layer, so the cracks are drawn over it.
  cracks = add_group("cracks", std::string("fridge"));
  for (int p = 1; p <= 3; ++p) {
    const auto& pd = kPuddles[p];
    auto img = d.new_image(layers["front"].get(), dir + pd.image, pd.w, pd.h);
    // A puddle starts invisible, and melt_ice raises its alpha as the block with the same number
    // melts.
    img->x = e.cx + pd.x, img->y = e.cy + pd.y, img->alpha = 0;
    items[Key{"water_" + std::to_string(p)}] = img;
    puddles[static_cast<size_t>(p)] = img;
  }
}

void FridgeMinigame::make_basket() {
  auto r = room.lock();
  const auto& e = r->module.screen;
  auto& d = app.rt.display();
  basket = new_object(app);
  layers["front"]->insert(basket);
  items[key("basket")] = basket;
  // The food layer is made before the basket's picture, which so covers the lower part of the
  // food.
  auto food_layer = basket->add_layer("food");
  auto img = d.new_image(basket.get(), dir + "basket.png", 122, 129);
  basket->items[key("basket")] = img;
  // Shuffle from the last position down to the second.
  std::vector<Food> list = basket_foods();
  // Each position swaps with one at or before it. The draw counts from 1, hence the two
  // subtractions.
  for (int i = static_cast<int>(list.size()); i >= 2; --i) std::swap(list[static_cast<size_t>(i - 1)], list[static_cast<size_t>(draw(app, 1, i) - 1)]);
  std::weak_ptr<FridgeMinigame> self = weak_self();
  for (size_t i = 0; i < list.size(); ++i) {
    const auto& f = list[i];
    auto food = d.new_image(food_layer.get(), dir + f.image, f.w, f.h);
    // Keeps the food inside a width of 100 around the basket's middle. At width 36 the draw runs
    // from 1 to 64 less 32, so x lies between -31 and 32 and the edges between -49 and 50.
    food->x = draw(app, 1, static_cast<int>(100 - f.w)) - (50 - f.w / 2);
    // The lower edge of the food comes out between -2 and 7, whatever its height, so tall and flat
    // foods stand about equally deep.
    food->y = -f.h / 2 + draw(app, 1, 10) - 3;
    basket->items[Key{"food_" + std::to_string(i + 1)}] = food;
    foods.push_back(food);
    food->add_touch_listener([self](pf::TouchEvent& ev) {
      auto s = self.lock();
      return s ? s->touch_food(ev) : false;
    });
  }
  // Anchored at the bottom of its bounds, so that it rocks about its base.
  const auto b = basket->local_bounds();
  // The bounds were measured before the anchor changed. Half their height is added to y below,
  // which puts the base there and leaves the basket's middle at 113 below the screen's centre.
  basket->anchorChildren = true;
  basket->anchorX = 0.5, basket->anchorY = 1;
  basket->x = e.right - 30;
  basket->y = e.cy + 113 + b.height() / 2;
}

void FridgeMinigame::make_tools() {
  auto r = room.lock();
  const auto& e = r->module.screen;
  auto& d = app.rt.display();
  auto* front = layers["front"].get();
  std::weak_ptr<FridgeMinigame> self = weak_self();
  // Builds one tool parked beyond the right edge. The listener calls the given member function
  // through a weak pointer, so the tool does not keep its owner alive.
  auto make = [&](const std::string& name, const std::string& image, double w, double h, double ax, double ay,
                  double needed, bool (FridgeMinigame::*handler)(pf::TouchEvent&)) {
    auto t = std::make_shared<FridgeTool>(app);
    t->x = e.right + 55, t->y = e.cy;
    t->progress_needed = needed;
    front->insert(t);
    groups[name] = t;
    auto img = d.new_image(t.get(), image, w, h);
    img->anchorX = ax, img->anchorY = ay;
    t->add_touch_listener([self, handler](pf::TouchEvent& ev) {
      auto s = self.lock();
      return s ? ((*s).*handler)(ev) : false;
    });
    return t;
  };
  // The amounts match what can be finished: 5 strikes, 8 ice layers (3 + 3 + 2), 3 puddles, and as
  // many stains as were found on the door.
  hammer = make("hammer", dir + "hammer.png", 64, 95, 0.37, 0.9, 5, &FridgeMinigame::touch_hammer);
  fan = make("fan", dir + "fan.png", 83, 76, 0.63, 0.9, 8, &FridgeMinigame::touch_fan);
  towel = make("towel", dir + "towel.png", 104, 108, 0.35, 0.4, 3, &FridgeMinigame::touch_fridge_towel);
  towel2 = make("towel2", dir + "towel.png", 104, 108, 0.35, 0.4, stain_count, &FridgeMinigame::touch_door_towel);
}

void FridgeMinigame::init_particles() {
  if (!app.Particles) return;
  auto& kit = *app.Particles;
  const std::string p = "images/particles/";
  {
    const double sizes[5][2] = {{0, 0}, {8, 9}, {5, 5}, {9, 9}, {15, 8}};
    pf::EmitterSettings es;
    es.rotation = 180, es.shape = pf::EmissionShape::Disc, es.radius = 25, es.parent = layers["front"];
    auto em = kit.make_emitter("IceEmitter", es);
    // Four kinds of splinter hang on one emitter, so a single start throws a mixture.
    for (int n = 1; n <= 4; ++n) {
      pf::ParticleSettings s;
      s.images = {p + "ice_particle_" + std::to_string(n) + ".png"};
      s.imageWidth = sizes[n][0], s.imageHeight = sizes[n][1];
      s.lifeTime = 2500;
      // A short burst that spreads as it falls.
      s.velocityStart = 40, s.velocityVariation = 80, s.directionVariation = 120;
      s.alphaStart = 1, s.fadeInSpeed = 1, s.fadeOutSpeed = -5, s.fadeOutDelay = 600;
      s.scaleStart = 0.1, s.scaleVariation = 0.4, s.scaleInSpeed = 0.25;
      s.rotationVariation = 360, s.rotationChange = 300, s.weight = 0.25;
      s.drawGroup = layers["front"];
      const std::string type = "IceParticles" + std::to_string(n);
      kit.make_particle_type(type, s);
      kit.attach("IceEmitter", type, 20, 100);
    }
    if (em) items[key("IceEmitter")] = em;
  }
  {
    pf::EmitterSettings es;
    // The emitter is a child of the fan and moves with it, from a point 55 left of and 50 above
    // the fan's origin. The particles are drawn in the front layer instead.
    es.x = -55, es.y = -50, es.rotation = 270, es.shape = pf::EmissionShape::Disc, es.radius = 10, es.looping = true;
    es.parent = fan;
    auto em = kit.make_emitter("FanEmitter", es);
    pf::ParticleSettings s;
    s.images = {p + "fan_particle.png"};
    s.imageWidth = 15, s.imageHeight = 15;
    s.directionVariation = 60, s.velocityStart = 125, s.velocityVariation = 50, s.lifeTime = 600;
    s.alphaStart = 0.1, s.alphaVariation = 0.4, s.fadeInSpeed = 5, s.fadeOutSpeed = -5, s.fadeOutDelay = 300;
    s.scaleStart = 0.1, s.scaleVariation = 0.4, s.scaleInSpeed = 1;
    s.rotationVariation = 360, s.rotationChange = 20;
    s.blendMode = pf::BlendMode::Add;
    s.drawGroup = layers["front"];
    kit.make_particle_type("FanParticles", s);
    kit.attach("FanEmitter", "FanParticles", 80, 0);
    if (em) fan->items[key("FanEmitter")] = em;
  }
  {
    const double drops[7][3] = {{0, 0, 0}, {16, 7, 80}, {28, 8, 90}, {10, 7, 115}, {10, 6, 60}, {20, 22, 40}, {10, 14, 35}};
    pf::EmitterSettings es;
    es.rotation = 180, es.shape = pf::EmissionShape::Disc, es.radius = 25, es.looping = true;
    // Drops belong to the fridge layer, so they vanish with it when the door closes.
    es.parent = layers["fridge"];
    auto em = kit.make_emitter("WaterEmitter", es);
    for (int n = 1; n <= 6; ++n) {
      pf::ParticleSettings s;
      s.images = {p + "drop_" + std::to_string(n) + ".png"};
      s.imageWidth = drops[n][0], s.imageHeight = drops[n][1], s.rotationStart = drops[n][2];
      s.lifeTime = 3500;
      s.alphaStart = 0.05, s.alphaVariation = 0.4, s.fadeInSpeed = 1, s.fadeOutSpeed = -1, s.fadeOutDelay = 600;
      s.scaleStart = 0.05, s.scaleVariation = 0.4, s.scaleInSpeed = 0.25, s.weight = 0.1;
      s.drawGroup = layers["fridge"];
      const std::string type = "WaterParticles" + std::to_string(n);
      kit.make_particle_type(type, s);
      kit.attach("WaterEmitter", type, 10, 0);
    }
    if (em) items[key("WaterEmitter")] = em;
  }
}

// The emitters live in the app's particle kit and not in this game's layers, so they must be
// removed by name. The fan's loop has to be stopped here too, if the fridge closes while the fan
// is held.
void FridgeMinigame::on_destroy() {
  if (fan && channel_playing(app, fan->sound_channel)) app.rt.audio().stop(*fan->sound_channel);
  // The fly's buzz ends with the fridge: a flight begun during the closing
  // fade must not keep a silent channel until the room is left.
  if (auto r = room.lock()) r->stop_insect();
  if (!app.Particles) return;
  for (const char* name : {"IceEmitter", "FanEmitter", "WaterEmitter"}) {
    if (!app.Particles->has_emitter(name)) continue;
    app.Particles->clear_particles(name);
    app.Particles->delete_emitter(name);
  }
}

// --- Hammer ---

bool FridgeMinigame::touch_hammer(pf::TouchEvent& e) {
  auto r = room.lock();
  if (!r || hammer->done) return false;
  auto& t = *hammer;
  if (e.phase == "began") {
    r->began(t, e, {.offset = true});
    return true;
  }
  if (!t.isFocus) return true;
  if (e.phase == "moved") {
    r->moved(t, e);
    // One swing at a time, since busy is cleared only after the hammer has swung back. Five
    // strikes are enough for the tool, but the player may go on up to fifty.
    if (t.busy || t.progress >= 50) return true;
    // The striking point lies 73 left of and 30 above the hammer's origin. With the hammer at
    // (400, 200) it is (327, 170).
    const Point s{t.x - 73, t.y - 30};
    const auto box = hammer_box();
    if (!(s.x > box.xMin && s.x < box.xMax && s.y > box.yMin && s.y < box.yMax)) return true;
    t.busy = true;
    cancel_transition(key("hammer_swing"));
    std::weak_ptr<FridgeMinigame> self = weak_self();
    // The blow falls after 300 ms, and strike takes another 300 ms to swing back, so strikes are
    // at least 600 ms apart.
    start_transition(key("hammer_swing"), hammer, {{"rotation", -55}},
                     {.time = 300, .easing = pf::easing::inSine, .onComplete = [self] {
                        if (auto g = self.lock()) g->strike();
                      }});
    return true;
  }
  r->ended(t, e);
  t.busy = false;
  // Lifting the finger before the work is done calls off a swing in progress, so its strike does
  // not count. With enough strikes made, the swing is left to run out.
  if (t.progress < t.progress_needed) cancel_transition(key("hammer_swing"));
  return true;
}

void FridgeMinigame::strike() {
  auto& t = *hammer;
  const auto box = hammer_box();
  // The hammer may have been dragged on during the swing, so the point is pulled back to the edge
  // of the box and the crack still lands on the ice.
  const Point s{std::clamp(t.x - 73, box.xMin, box.xMax), std::clamp(t.y - 30, box.yMin, box.yMax)};
  auto crack = app.rt.display().new_image(cracks.get(), dir + "ice_crack_" + std::to_string(draw(app, 1, 3)) + ".png", 53, 53);
  crack->x = s.x, crack->y = s.y, crack->rotation = draw(app, 1, 360);
  play_one(app, "kitchen_hammer_", 1, 7);
  if (app.Particles) {
    if (auto em = app.Particles->emitter("IceEmitter")) {
      em->x = s.x, em->y = s.y;
      app.Particles->start_emitter("IceEmitter");
    }
  }
  t.progress += 1;
  // The bar is full at the fifth strike, and further ones are counted without touching it.
  if (t.progress <= 5) set_bar(t.progress / 5);
  std::weak_ptr<FridgeMinigame> self = weak_self();
  start_transition(key("hammer_swing"), hammer, {{"rotation", -10}},
                   {.time = 300, .easing = pf::easing::outSine, .onComplete = [self] {
                      if (auto g = self.lock()) g->hammer->busy = false;
                    }});
  // A lifted finger has already cleared isFocus, so the drag is not ended twice.
  if (t.progress >= 50 && t.isFocus) {
    // The fiftieth strike ends the drag as a lifted finger would.
    pf::TouchEvent up{.phase = "ended", .x = t.last_x, .y = t.last_y, .target = hammer.get()};
    touch_hammer(up);
  }
}

// --- Fan ---

bool FridgeMinigame::touch_fan(pf::TouchEvent& e) {
  auto r = room.lock();
  if (!r || fan->done) return false;
  auto& t = *fan;
  std::weak_ptr<FridgeMinigame> self = weak_self();
  if (e.phase == "began") {
    r->began(t, e, {.offset = true});
    if (app.Particles) app.Particles->start_emitter("FanEmitter");
    if (app.sounds) app.sounds->play_sound("kitchen_dryer_on");
    // Used when the switch-on sound is not loaded and its length is unknown.
    double on_ms = 600;
    if (app.sounds) {
      if (auto snd = app.sounds->loaded("kitchen_dryer_on")) on_ms = snd->duration_ms();
    }
    // The loop begins 50 ms before the switch-on sound ends, which hides the seam. The lower limit
    // of 0 covers sounds shorter than that.
    start_timer(key("start_fan_loop"), std::max(0.0, on_ms - 50), [self] {
      auto s = self.lock();
      // A channel already held means that the loop is running, and a second one would lose the
      // first.
      if (!s || !s->app.sounds || s->fan->sound_channel) return;
      auto ch = s->app.sounds->play_sound("kitchen_dryer_loop", std::nullopt, -1);
      if (ch && *ch > 0) s->fan->sound_channel = ch;
    });
    // The old timer goes first, as two running together would melt at double speed. Because a
    // timer does the melting, the fan works even while the finger rests.
    cancel_timer(key("melt_ice"));
    timers[key("melt_ice")] = app.rt.timers().every(30, 0, [self](int) {
      if (auto s = self.lock()) s->melt_ice();
    });
    return true;
  }
  if (!t.isFocus) return true;
  if (e.phase == "moved") {
    r->moved(t, e);
    return true;
  }
  // Must come before the rest: after a short touch the loop would otherwise start once the fan has
  // been let go.
  cancel_timer(key("start_fan_loop"));
  if (channel_playing(app, t.sound_channel)) app.rt.audio().stop(*t.sound_channel);
  t.sound_channel.reset();
  if (app.sounds) app.sounds->play_sound("kitchen_dryer_off");
  if (app.Particles) {
    app.Particles->stop_emitter("FanEmitter");
    // melt_ice normally stops the drops, but its timer is about to be cancelled, so it is done
    // here.
    app.Particles->stop_emitter("WaterEmitter");
  }
  cancel_timer(key("melt_ice"));
  r->ended(t, e);
  return true;
}

// One step of blowing, 30 ms long. In each block the topmost layer still standing is thinned if
// the air hits it, then puddles and bar are worked out afresh from what ice remains.
void FridgeMinigame::melt_ice() {
  auto& t = *fan;
  // The air strikes 80 left of and 50 above the fan's origin.
  const Point b{t.x - 80, t.y - 50};
  bool melted = false;
  double shares = 0;
  for (int bi = 1; bi <= 3; ++bi) {
    const auto& blk = kIce[bi];
    for (int k = 1; k <= blk.layers; ++k) {
      auto& layer = ice[static_cast<size_t>(bi)][static_cast<size_t>(k - 1)];
      // At 0.2 a layer counts as melted, and the search moves on to the one beneath. The break
      // further down keeps it to one layer per block and step.
      if (layer->alpha <= 0.2 + kEps) continue;
      if (!(std::abs(b.x - layer->x) < 0.45 * blk.w && std::abs(b.y - layer->y) < 0.45 * blk.h)) continue;
      melted = true;
      // Deeper layers and later blocks melt faster. The first layer of block 1 loses 0.014 a step
      // and needs 58 steps, about 1.7 seconds; the second layer of block 3 loses 0.02 and needs
      // 40, or 1.2 seconds.
      layer->alpha -= 0.01 + k / 500.0 + bi / 500.0;
      const bool gone = layer->alpha <= 0.2 + kEps;
      // The cracks lie on the top layer of the big block, so they fade along with it.
      if (bi == 1 && k == 1) {
        cracks->alpha = std::max(0.0, layer->alpha);
        if (gone) start_transition(key("cracks"), cracks, {{"alpha", 0}}, {.time = 500});
      }
      // Reached once per layer, because the next step already skips it. The tween removes the
      // faint remainder.
      if (gone) {
        t.progress += 1;
        start_transition(Key{"ice_" + std::to_string(bi) + "_" + std::to_string(k)}, layer, {{"alpha", 0}}, {.time = 500});
      }
      break;
    }
    double left = 0;
    // Only the part of alpha above 0.2 counts as ice, so each layer holds 0.8 at the start.
    for (const auto& layer : ice[static_cast<size_t>(bi)]) left += std::max(0.0, layer->alpha - 0.2);
    // The melted share of the block. With the first of three layers gone and the second at 0.6,
    // 0.4 + 0.8 of 2.4 is left. That gives 0.5, so the puddle has alpha 0.5 and scale 0.75.
    const double m = 1 - left / (0.8 * blk.layers);
    auto& pd = puddles[static_cast<size_t>(bi)];
    pd->alpha = m;
    pd->xScale = pd->yScale = 0.5 + 0.5 * m;
    shares += m;
  }
  if (app.Particles) {
    if (melted) {
      if (auto em = app.Particles->emitter("WaterEmitter")) {
        em->x = b.x, em->y = b.y;
        // The position is updated every step, but a running emitter is not started again.
        if (!em->running()) app.Particles->start_emitter("WaterEmitter");
      }
    } else {
      app.Particles->stop_emitter("WaterEmitter");
    }
  }
  // A new drip waits until the last one has ended, or one would start every 30 ms.
  if (melted && !channel_playing(app, t.sound)) t.sound = play_one(app, "kitchen_drips_", 1, 5);
  // The three blocks weigh the same, though one has fewer layers.
  set_bar(shares / 3);
}

// --- Towel on the puddles ---

bool FridgeMinigame::touch_fridge_towel(pf::TouchEvent& e) {
  auto r = room.lock();
  if (!r || towel->done) return false;
  auto& t = *towel;
  if (e.phase == "began") {
    r->began(t, e);
    return true;
  }
  if (!t.isFocus) return true;
  if (e.phase == "moved") {
    r->moved(t, e);
    // The towel wipes under the hand that holds it: held by its lower part
    // it still reaches the puddles at the screen's bottom edge.
    const Point hand{t.x - t.x_start, t.y - t.y_start};
    double left = 0;
    for (int p = 1; p <= 3; ++p) {
      auto& pd = puddles[static_cast<size_t>(p)];
      const auto& puddle = kPuddles[p];
      // The reach goes 20 beyond half the width and 30 beyond half the height, so that even the
      // smallest puddle, 24 by 5, can be hit within 32 and 32.5.
      if (pd->alpha > 0.2 + kEps && std::abs(pd->x - hand.x) < puddle.w / 2 + 20 &&
          std::abs(pd->y - hand.y) < puddle.h / 2 + 30) {
        // Drying goes by move events, so a resting towel does nothing. Flat puddles dry faster: at
        // height 15 a move takes about 0.0058 and 138 moves are needed, at height 5 it takes
        // 0.0125 and 64 are enough.
        pd->alpha -= 0.0025 + 0.0025 * 20 / puddle.h;
        pd->xScale -= 0.0025, pd->yScale -= 0.0025;
        if (!channel_playing(app, t.sound)) t.sound = play_one(app, "kitchen_towel_", 1, 3);
        // Counts the puddle once, since the test above shuts it out from now on.
        if (pd->alpha <= 0.2 + kEps) {
          t.progress += 1;
          start_transition(Key{"water_" + std::to_string(p)}, pd, {{"alpha", 0}, {"xScale", 0.5}, {"yScale", 0.5}},
                           {.time = 500});
        }
      }
      left += std::max(0.0, pd->alpha - 0.2);
    }
    set_bar(1 - left / 0.8 / 3);
    return true;
  }
  r->ended(t, e);
  // The check follows ended, which may have passed the turn on to the basket.
  if (curr_tool && *curr_tool == 4) {
    // The basket rocks more gently than a tool.
    const Key under{static_cast<const pf::Node*>(basket.get())};
    cancel_transition(under);
    // Starts at one end of the swing and goes to the other. touch_food stops the rocking.
    basket->rotation = 1;
    start_transition(under, basket, {{"rotation", -1}},
                     {.time = 1000, .easing = pf::easing::continuousLoop, .iterations = 0});
  }
  return true;
}

// --- Basket and shelves ---

int FridgeMinigame::shelf_for(Point p, double w, double h) const {
  // The centre, corners and edge middles of the food are tried, so it is enough for a part of it
  // to touch a shelf.
  const Point probes[9] = {p,
                           {p.x - w / 2, p.y - h / 2},
                           {p.x, p.y - h / 2},
                           {p.x + w / 2, p.y - h / 2},
                           {p.x + w / 2, p.y},
                           {p.x + w / 2, p.y + h / 2},
                           {p.x, p.y + h / 2},
                           {p.x - w / 2, p.y + h / 2},
                           {p.x - w / 2, p.y}};
  int chosen = 0;
  for (const auto& q : probes) {
    for (int s = 1; s <= static_cast<int>(shelves.size()); ++s) {
      if (pointInPolygon(shelves[static_cast<size_t>(s - 1)], q)) {
        // Within one probe the lowest shelf number wins, but the outer loop goes on and a later
        // probe replaces an earlier result. The middle of the left edge is tried last and has the
        // final word; 0 means no shelf.
        chosen = s;
        break;
      }
    }
  }
  return chosen;
}

Point FridgeMinigame::shelf_target(int s, double x0, double w, double h) const {
  const auto& q = shelves[static_cast<size_t>(s - 1)];
  // The outline must have its first four corners in this order: upper left, upper right, lower
  // right, lower left.
  const Point tl = q[0], tr = q[1], br = q[2], bl = q[3];
  double tx = x0;
  // Pushes the food inwards if it sticks out at the side. With the left corner at 100, a food 36
  // wide dropped at 110 would begin at 92, so it moves to 118.
  if (x0 - w / 2 < tl.x) {
    tx = tl.x + w / 2;
  } else if (x0 + w / 2 > tr.x) {
    tx = tr.x - w / 2;
  }
  // Stands the food on the sloping lower edge. From (100, 200) to (200, 210), a food 30 high at x
  // 150 gets 200 - 15 + 5 = 190. The lower corners must differ in x, or this divides by zero.
  const double ty = bl.y - h / 2 + (x0 - bl.x) / (br.x - bl.x) * (br.y - bl.y);
  return {tx, ty};
}

bool FridgeMinigame::touch_food(pf::TouchEvent& e) {
  auto r = room.lock();
  auto* node = e.target;
  if (!r || !node) return false;
  // A shared pointer keeps the food alive while it changes parents.
  auto food = node->shared_from_this();
  auto& st = r->drag_state(*node);
  if (st.done || !curr_tool || *curr_tool != 4) return false;
  cancel_transition(Key{static_cast<const pf::Node*>(basket.get())});
  if (e.phase == "began") {
    // Must come before began. jump_home takes the drag's starting position to be in front-layer
    // coordinates, and up here the food is also drawn over the basket.
    layers["front"]->reparent_keep(food);
    if (app.sounds) app.sounds->play_sound("button_sound");
    r->began(*node, e, {.offset = true});
    return true;
  }
  if (!st.isFocus) return true;
  if (e.phase == "moved") {
    r->moved(*node, e);
    return true;
  }
  app.rt.input().release_focus(node);
  st.isFocus = false;
  r->clear_active_tool();
  // For anything but an image the size is 0, and all nine probes fall on the same point.
  auto* img = dynamic_cast<pf::ImageNode*>(node);
  const double w = img ? img->width() : 0, h = img ? img->height() : 0;
  // The finger decides, not the middle of the food, which may be some way off because of the drag
  // offset.
  const int s = shelf_for({e.x, e.y}, w, h);
  if (s) {
    place_food(food, s);
  } else {
    jump_home(food);
  }
  return true;
}

void FridgeMinigame::place_food(const pf::NodePtr& food, int s) {
  auto r = room.lock();
  auto& st = r->drag_state(*food);
  auto* img = dynamic_cast<pf::ImageNode*>(food.get());
  const double w = img ? img->width() : 0, h = img ? img->height() : 0;
  r->cancel_timer(Key{static_cast<const pf::Node*>(food.get())});
  cancel_timer(Key{static_cast<const pf::Node*>(food.get())});
  Point target = shelf_target(s, food->x, w, h);
  // Longer ways take longer: 60 units need 100 + 300 = 400 ms.
  const double time = 100 + 5 * lengthOf(Point{food->x, food->y}, target);
  // Shelves 1 to 4 are inside the fridge, the rest in the door. Door food joins the door's group
  // so that it moves with it, and its target is converted because that group has its own origin.
  if (s <= 4) {
    layers["fridge"]->insert(food);
  } else {
    const auto c = layers["front"]->localToContent(target.x, target.y);
    door_opened->reparent_keep(food);
    target = door_opened->contentToLocal(c.x, c.y);
  }
  std::weak_ptr<FridgeMinigame> self = weak_self();
  start_transition(Key{static_cast<const pf::Node*>(food.get())}, food,
                   {{"x", target.x}, {"y", target.y}, {"rotation", shelf_rotation(s)}},
                   {.time = time, .onComplete = [self] {
                      auto g = self.lock();
                      if (!g) return;
                      // Both shelf pictures are raised again after landing, as the food was added
                      // above them and should stand behind their edges.
                      if (auto sh = item(*g, "shelves")) g->door_opened->toFront(sh.get());
                      if (auto sf = item(*g, "shelves_front")) g->layers["fridge"]->toFront(sf.get());
                      play_one(g->app, "kitchen_release_shelf_", 1, 3);
                    }});
  // Set when the flight begins, so food put on a shelf cannot be picked up again.
  st.done = true;
  basket_progress += 1;
  // Ten foods fill the bar although the basket holds more, and later ones leave it full.
  set_bar(std::min(1.0, basket_progress / 10.0));
  // An exact comparison starts the door's pulse a single time, not again with the eleventh food.
  if (basket_progress == 10) {
    start_transition(key("door_opened"), door_opened, {{"xScale", 0.95}},
                     {.time = 1000, .easing = pf::easing::continuousLoop, .iterations = 0});
  }
}

void FridgeMinigame::jump_home(const pf::NodePtr& food) {
  auto r = room.lock();
  auto& st = r->drag_state(*food);
  auto food_layer = basket->layers["food"];
  auto& f = fields(*food);
  // The starting position is brought from the front layer into the basket's food layer. The flag
  // prevents a second conversion, which would read food-layer numbers as front-layer ones and
  // shift the home.
  if (!f.params.value("fixed_original", false)) {
    const auto c = layers["front"]->localToContent(st.original_x.value_or(food->x), st.original_y.value_or(food->y));
    const auto home = food_layer->contentToLocal(c.x, c.y);
    st.original_x = home.x, st.original_y = home.y;
    f.params["fixed_original"] = true;
  }
  food_layer->reparent_keep(food);
  food_layer->toBack(food.get());
  const double hx = *st.original_x, hy = *st.original_y;
  // A way of 200 across and 100 down takes 400 + 60 = 460 ms. The minimum of 400 leaves at least
  // 100 for the rise below.
  const double time = 400 + 0.2 * (std::abs(food->x - hx) + std::abs(food->y - hy));
  // Up is negative. The food jumps to 150 above its home, or to 250 if it was let go higher than
  // that, so that it still rises first. With home at -10, food at 50 peaks at -160 and food at
  // -200 at -260.
  const double apex = food->y > hy - 150 ? hy - 150 : hy - 250;
  if (app.sounds) app.sounds->play_sound("kitchen_object_jump");
  // Blocks touches during the jump. The last callback clears it again after the landing.
  st.done = true;
  std::weak_ptr<FridgeMinigame> self = weak_self();
  std::weak_ptr<pf::Node> weak_food = food;
  // The sideways tween lasts the whole time, while the vertical one is split into a rise and a
  // fall of 300 ms. Both end together.
  start_transition(node_key(food.get(), "x"), food, {{"x", hx}, {"rotation", 0}}, {.time = time});
  start_transition(node_key(food.get(), "y"), food, {{"y", apex}},
                   {.time = std::max(0.0, time - 300), .onComplete = [self, weak_food, hy] {
                      auto g = self.lock();
                      auto fd = weak_food.lock();
                      if (!g || !fd) return;
                      g->basket->layers["food"]->toBack(fd.get());
                      g->start_transition(node_key(fd.get(), "y"), fd, {{"y", hy}},
                                          {.time = 300, .onComplete = [self, weak_food] {
                                             auto g2 = self.lock();
                                             auto fd2 = weak_food.lock();
                                             auto rm = g2 ? g2->room.lock() : nullptr;
                                             if (rm && fd2) rm->drag_state(*fd2).done = false;
                                           }});
                    }});
}

bool FridgeMinigame::toggle_fridge_door(pf::TouchEvent& e) {
  auto r = room.lock();
  if (!r || e.phase != "began" || !door_open) return true;
  // The door can be closed only in the basket's turn and with ten foods on the shelves. Earlier
  // touches are swallowed.
  if (!curr_tool || *curr_tool != 4 || basket_progress < 10) return true;
  door_open = false;
  if (app.sounds) app.sounds->play_sound("kitchen_fridge_close");
  // Ends the endless pulse that place_food began.
  cancel_transition(key("door_opened"));
  // Hides everything inside at once: the shelves, the food on them, the ice layers and the open
  // door all hang in this layer.
  layers["fridge"]->alpha = 0;
  door_closed->alpha = 1;
  r->next_tool();
  return true;
}

// --- Towel on the closed door ---

bool FridgeMinigame::touch_door_towel(pf::TouchEvent& e) {
  auto r = room.lock();
  if (!r || towel2->done) return false;
  auto& t = *towel2;
  if (e.phase == "began") {
    r->began(t, e);
    return true;
  }
  if (!t.isFocus) return true;
  if (e.phase == "moved") {
    r->moved(t, e);
    // The wiping point lies 25 right of and 60 above the towel's origin. It is converted because
    // the stains are placed in the door's group.
    const Point w = door_closed->contentToLocal(t.x + 25, t.y - 60);
    double left = 0;
    for (int j = 1; j <= 4; ++j) {
      auto& s = door_stains[static_cast<size_t>(j)];
      if (!s) continue;
      const auto& stain = kDoorStains[j];
      const double dw = stain.w * kDoorScale, dh = stain.h * kDoorScale;
      // The reach is 40 percent of the enlarged size plus a margin. For the first stain, 136.8
      // wide, that is 54.72 + 20 = 74.72 to each side.
      if (s->alpha > 0.2 + kEps && std::abs(s->x - w.x) < 0.4 * dw + 20 && std::abs(s->y - w.y) < 0.4 * dh + 30) {
        // From 1 down to 0.2 takes 80 moves over the stain, whatever its size.
        s->alpha -= 0.01;
        if (!channel_playing(app, t.sound)) t.sound = play_one(app, "kitchen_towel_", 1, 3);
        if (s->alpha <= 0.2 + kEps) {
          t.progress += 1;
          start_transition(Key{"stain_" + std::to_string(j)}, s, {{"alpha", 0}}, {.time = 500});
        }
      }
      left += std::max(0.0, s->alpha - 0.2);
    }
    // With no stains on the door there would be a division by zero.
    if (stain_count > 0) set_bar(1 - left / 0.8 / stain_count);
    return true;
  }
  r->ended(t, e);
  return true;
}

// --- The fly ---

void FridgeMinigame::make_fly() {
  auto r = room.lock();
  const auto& e = r->module.screen;
  fly = make_sprite(app, dir + "fly.png", "images.kitchen.fridge.fly", "fly", layers["front"].get());
  // Without its picture the fridge works without a fly, and move_fly tests for that as well.
  if (!fly) return;
  items[key("fly")] = fly;
  // Waits 50 outside the left edge until the timer below sends it off after 4 to 7 seconds.
  fly->x = e.left - 50, fly->y = draw(app, static_cast<int>(e.top), static_cast<int>(e.bottom));
  fly->play();
  std::weak_ptr<FridgeMinigame> self = weak_self();
  fly->add_touch_listener([self](pf::TouchEvent& ev) {
    auto s = self.lock();
    return s ? s->touch_fly(ev) : true;
  });
  start_timer(key("fly"), draw(app, 4000, 7000), [self] {
    if (auto s = self.lock()) s->move_fly();
  });
}

// Plans one flight as a curve of three points from where the fly is now. Without via the middle
// and end are random; with it, the end of the previous curve becomes the middle of the new one, so
// the fly carries on towards it.
void FridgeMinigame::move_fly(std::optional<Point> via) {
  auto r = room.lock();
  if (!r || !fly) return;
  const auto& e = r->module.screen;
  // The buzz restarts with each flight while it has no channel, but not once
  // the fridge is finished and closing.
  if (!r->insect_channel && !done && app.sounds) {
    auto ch = app.sounds->play_sound("kitchen_insect_loop", std::nullopt, -1);
    if (ch && *ch > 0) r->insect_channel = ch;
  }
  // Mutes the buzz while the scene is not fully visible.
  if (r->insect_channel && alpha < 1) app.rt.audio().set_volume(*r->insect_channel, 0);
  const int left = static_cast<int>(e.left), right = static_cast<int>(e.right);
  const int top = static_cast<int>(e.top), bottom = static_cast<int>(e.bottom);
  const Point start{fly->x, fly->y};
  Point v, end;
  if (via) {
    v = *via;
    // Looks for an end that is far enough away and does not bend the path too sharply. Each failed
    // try loosens the limits: the first wants more than 99 units, the twentieth more than 80 and
    // an angle between 50 and 310. After a hundred the next draw is taken as it is, so the loop
    // always ends.
    for (int n = 1;; ++n) {
      end = {static_cast<double>(draw(app, left - 25, right + 25)), static_cast<double>(draw(app, top - 25, bottom))};
      if (n > 100) break;
      const double dist = lengthOf(v, end);
      const double a = std::fmod(std::abs(angleBetweenPoints(v, end) - fly->rotation - 90), 360.0);
      if (dist > 100 - n && 60 - n / 2.0 < a && a < 300 + n / 2.0) break;
    }
  } else {
    v = {static_cast<double>(draw(app, left, right)), static_cast<double>(draw(app, top, bottom))};
    end = {static_cast<double>(draw(app, left, right)), static_cast<double>(draw(app, top, bottom))};
  }
  flight = {start, v, end};
  const pf::BezierCurve curve({start, v, end});
  double length = 0;
  Point prev = start;
  // Adds up short chords over the part that is really flown, from 0 to 150 * 0.005 = 0.75.
  for (int i = 0; i <= 150; ++i) {
    const Point p = curve.at(i * 0.005);
    length += lengthOf(prev, p);
    prev = p;
  }
  // Makes the speed about the same on long and short curves. A length of 400 gives a step of 0.01,
  // so some 75 ticks of about 5.3 units each. A curve without length ends at the first tick.
  fly_step = length > 0 ? 4 / length : 1;
  fly_t = fly_step / 2;
  cancel_timer(key("fly"));
  std::weak_ptr<FridgeMinigame> self = weak_self();
  timers[key("fly")] = app.rt.timers().every(30, 0, [self](int) {
    if (auto s = self.lock()) s->fly_tick();
  });
}

void FridgeMinigame::fly_tick() {
  fly_t += fly_step;
  // The curve is left at three quarters, before the fly reaches its end, and the next flight
  // begins from there.
  if (fly_t < 0.75) {
    const pf::BezierCurve curve({flight[0], flight[1], flight[2]});
    const Point p = curve.at(fly_t);
    const Point was{fly->x, fly->y};
    fly->x = p.x, fly->y = p.y;
    // Two equal points have no direction, so the old rotation stays.
    if (lengthOf(was, p) > 0) fly->rotation = angleBetweenPoints(was, p) + 90;
    return;
  }
  cancel_timer(key("fly"));
  // The end point is passed by value, so move_fly may overwrite flight while using it.
  move_fly(flight[2]);
}

bool FridgeMinigame::touch_fly(pf::TouchEvent& e) {
  auto r = room.lock();
  // Further touches are ignored until the fly has come back.
  if (!r || e.phase != "began" || popped) return true;
  popped = true;
  r->stop_insect();
  if (app.sounds) app.sounds->play_sound("kitchen_insect_splat");
  // Otherwise fly_tick would keep moving the fly during the splash.
  cancel_timer(key("fly"));
  fly->setSequence("splash");
  fly->play();
  std::weak_ptr<FridgeMinigame> self = weak_self();
  start_transition(key("fly"), fly, {{"alpha", 0}, {"xScale", 1.2}, {"yScale", 1.2}},
                   {.time = 250, .delay = 100, .onComplete = [self] {
                      auto s = self.lock();
                      if (!s) return;
                      // The next fly comes after 5 to 7 seconds. It is the same sprite, so
                      // position, scale, alpha and sequence are all put back before it sets off.
                      s->start_timer(key("fly"), draw(s->app, 5000, 7000), [self] {
                        auto g = self.lock();
                        auto rm = g ? g->room.lock() : nullptr;
                        if (!g || !rm) return;
                        const auto& sc = rm->module.screen;
                        g->popped = false;
                        g->fly->x = draw(g->app, 1, 2) == 1 ? sc.left - 100 : sc.right + 100;
                        g->fly->y = draw(g->app, static_cast<int>(sc.top), static_cast<int>(sc.bottom));
                        g->fly->xScale = g->fly->yScale = 1;
                        g->fly->alpha = 1;
                        g->fly->setSequence("fly");
                        g->fly->play();
                        g->move_fly();
                      });
                    }});
  return true;
}

MinigameScenePtr KitchenRoom::new_fridge_minigame() {
  auto game = std::make_shared<FridgeMinigame>(app, std::static_pointer_cast<KitchenRoom>(shared_from_this()));
  // create hands out weak pointers to the game, which works only once a shared pointer owns it. It
  // therefore cannot be part of the constructor.
  game->create();
  return game;
}

}  // namespace duster
