// The dog house: the broom sweeps the two cobwebs off the house, then the
// can pours food into the bowl until the heap is full, while the dog idles
// sadly, is praised after the webs and celebrates the full bowl.
#include <algorithm>
#include <cmath>

#include "core/app.h"
#include "core/sounds.h"
#include "game/lib_interface.h"
#include "platform/anim/particles.h"
#include "platform/audio/audio.h"
#include "platform/display/display.h"
#include "platform/input/input.h"
#include "platform/runtime/runtime.h"
#include "rooms/garden/garden.h"

namespace duster {
// Whole sound names, so that the resource check can find each.
namespace {
// Runs a two-step chore in which each tool feeds its own progress and a dog reacts to it. Broom
// moves go through touch_brum() to sweep(), which fades the webs; can moves go through touch_can()
// to pour(), which switches a particle emitter. Crumbs that end over the bowl come back through
// food_particle_end(), which raises the progress and lets a timer grow the heap. Both steps finish
// in dog_done(), whose busy and done flags steer the idle loop of the dog.
constexpr const char* kDusterClean[3] = {"duster_clean_01", "duster_clean_02", "duster_clean_03"};
}  // namespace

namespace {
constexpr const char* kFoodType = "FoodParticles";
constexpr const char* kFoodEmitter = "FoodEmitter";
constexpr double kWebSwept = 0.2;  // a cobweb at or below this alpha is swept
}  // namespace

std::weak_ptr<DogHouseMinigame> DogHouseMinigame::weak_self() {
  return std::static_pointer_cast<DogHouseMinigame>(shared_from_this());
}

// Builds the picture from back to front, then the tools, the timers and the particles. The
// particles come after the can and the layers, as the emitter hangs on the can and draws into
// "middle".
void DogHouseMinigame::create() {
  auto r = room.lock();
  const auto& e = r->module.screen;
  auto& d = app.rt.display();
  const std::string folder = r->module.folder + "doghouse/";
  tools = {"brum", "can"};
  // Centres a 360 high scene: 0 on a screen of that height, 20 on one 400 high.
  y = (e.height - 360) / 2;
  auto* back = add_layer("back").get();
  auto* middle = add_layer("middle").get();
  auto* front = add_layer("front").get();
  auto image = [&](pf::Group* parent, const std::string& file, double w, double h, double x, double y) {
    auto img = d.new_image(parent, folder + file, w, h);
    img->x = x, img->y = y;
    return img;
  };
  image(back, "bg.png", 704, 360, e.cx, e.cy);
  image(back, "lawn.png", 704, 105, e.cx, 340 - 105.0 / 2);
  // Keeps the picture's right edge on the screen's edge, but not left of 525.
  image(back, "bushes.png", 415, 156, std::max(525.0, e.right) - 415.0 / 2, e.cy + 17);
  image(back, "fence.png", 450, 72, e.cx + 63, e.cy + 63);
  image(back, "tree.png", 342, 298, std::max(525.0, e.right) - 342.0 / 2, -20 + 298.0 / 2);
  // Gives the picture's left edge: e.left itself once that is -45 or less, otherwise a point
  // farther left, such as -22.5 for an e.left of 0.
  image(back, "house_bg.png", 192, 276, std::min((e.left - 45) / 2, e.left) + 192.0 / 2, e.cy - 42);
  image(back, "bush_2.png", 179, 109, std::min(e.cx - 195, e.left + 89.5), e.cy + 56);

  auto house = add_group("house", middle);
  house->x = e.cx + 11, house->y = e.cy + 84;
  image(house.get(), "doghouse_back.png", 297, 126, 0, 0);
  image(house.get(), "doghouse_front.png", 297, 277, 0, -75.5);
  web_1 = image(middle, "web_1.png", 89, 90, house->x - 31, house->y + 2);
  web_2 = image(middle, "web_2.png", 89, 43, house->x - 32, house->y - 92);
  items[key("web_1")] = web_1;
  items[key("web_2")] = web_2;
  dish_group = add_group("dish", middle);
  dish_group->x = house->x - 142, dish_group->y = house->y + 48;
  items[key("dish")] = image(dish_group.get(), "dish.png", 82, 36, 0, 0);
  food = image(dish_group.get(), "food.png", 35, 15, 0, -11.5);
  // Anchored at its lower edge, so the heap grows upward out of the bowl. It starts with almost no
  // size and food_particle_end() adds to its scale.
  food->anchorY = 1;
  food->xScale = food->yScale = 0.0001;
  items[key("food")] = food;
  auto trash = add_group("trash", middle);
  trash->x = house->x + 155, trash->y = house->y + 12;
  image(trash.get(), "waste_bin_shadow.png", 108, 24, 17, 39);
  image(trash.get(), "waste_bin_back.png", 101, 13, 0, -44);
  image(trash.get(), "waste_bin_front.png", 103, 99, 0, 0);
  image(middle, "shadows.png", 704, 360, e.cx, e.cy);

  std::weak_ptr<DogHouseMinigame> self = weak_self();
  brum = std::make_shared<DogTool>(app);
  brum->x = e.right + 75, brum->y = e.cy - 90;
  // One point for each web, while the can's 1 is a full bowl counted in fractions.
  brum->progress_needed = 2;
  // The group's origin is the grip, 75 % across and 15 % down the pictures.
  for (const char* file : {"brum_shadow.png", "brum_f.png"}) {
    auto img = d.new_image(brum.get(), "images/bedroom/" + std::string(file), 92, 148);
    // Shifts the picture by -23 and 51.8, which brings the grip onto the origin.
    img->x = 92 * (0.5 - 0.75), img->y = 148 * (0.5 - 0.15);
  }
  front->insert(brum);
  groups["brum"] = brum;
  brum->add_touch_listener([self](pf::TouchEvent& ev) {
    auto s = self.lock();
    return s ? s->touch_brum(ev) : false;
  });

  dog = new_character(app, "dog", 1, true);
  dog->x = e.cx + 35, dog->y = e.cy + 170;
  add_item(key("dog"), dog, front);

  can = std::make_shared<DogTool>(app);
  can->x = e.right + 75, can->y = e.cy - 90;
  can->progress_needed = 1;
  d.new_image(can.get(), folder + "can.png", 57, 63);
  front->insert(can);
  groups["can"] = can;
  can->add_touch_listener([self](pf::TouchEvent& ev) {
    auto s = self.lock();
    return s ? s->touch_can(ev) : false;
  });

  start_timer(key("dog_animation"), 0, [self] {
    if (auto s = self.lock()) s->idle_tick();
  });
  // Asked for by a timer, because create() still runs before new_dog_minigame() has returned the
  // scene.
  start_timer(key("begin"), 0, [weak = room] {
    if (auto rm = weak.lock()) rm->next_tool();
  });
  init_food_particles();
  if (app.sounds) {
    auto ch = app.sounds->play_sound("dog_shit_flies", std::nullopt, -1);
    if (ch && *ch > 0) r->dog_loop = ch;
  }
}

// Picks the dog's next animation and arms itself again in 2 to 3 seconds. After dog_done() one
// tick is skipped through busy, so that the reaction is not replaced at once.
void DogHouseMinigame::idle_tick() {
  auto& rnd = app.rt.random();
  if (!busy && dog) {
    if (!done)
      dog->setAnimation(dog_idle_animations[static_cast<size_t>(rnd.range(0, 3))]);
    else
      dog->setAnimation("happy_" + std::to_string(rnd.range(1, 2)));
  }
  busy = false;
  std::weak_ptr<DogHouseMinigame> self = weak_self();
  start_timer(key("dog_animation"), static_cast<double>(rnd.range(2000, 3000)), [self] {
    if (auto s = self.lock()) s->idle_tick();
  });
}

// Sets the reaction and queues a calmer animation behind it. With final set, done also switches
// the idle loop to the happy animations.
void DogHouseMinigame::dog_done(bool final) {
  auto& rnd = app.rt.random();
  if (final) {
    done = true;
    dog->setAnimation("winning");
    dog->addAnimation("happy_" + std::to_string(rnd.range(1, 2)));
  } else {
    dog->setAnimation("well_done_" + std::to_string(rnd.range(1, 3)));
    dog->addAnimation(dog_idle_animations[static_cast<size_t>(rnd.range(0, 3))]);
  }
  busy = true;
}

// --- The broom ---

double DogHouseMinigame::sweep_share() const {
  // Each web has 0.8 of alpha to lose above kWebSwept, 1.6 for both. With one swept and the other
  // at 0.6 the share is 1 - 0.4 / 1.6 = 0.75. The clamp keeps the last fade to 0 from counting as
  // more.
  return 1 - (std::max(0.0, web_1->alpha - kWebSwept) + std::max(0.0, web_2->alpha - kWebSwept)) / 1.6;
}

bool DogHouseMinigame::touch_brum(pf::TouchEvent& e) {
  auto r = room.lock();
  if (!r || brum->done) return false;
  if (e.phase == "began") {
    r->began(*brum, e, {.offset = true});
    return true;
  }
  if (!brum->isFocus) return true;
  if (e.phase == "moved") {
    r->moved(*brum, e);
    sweep();
    return true;
  }
  r->ended(*brum, e);
  return true;
}

void DogHouseMinigame::sweep() {
  auto r = room.lock();
  // The sweeping point lies 45 left of and 90 below the grip, which is the tool's position.
  const Point at{brum->x - 45, brum->y + 90};
  int n = 0;
  for (const auto& web : {web_1, web_2}) {
    ++n;
    // Passes over swept webs, so a web still fading out is not counted again. The tiny margin
    // absorbs rounding from the repeated subtraction.
    if (web->alpha <= kWebSwept + 1e-9 || lengthOf(Point{web->x, web->y}, at) >= 45) continue;
    // Lost on every move event in reach: from alpha 1, the eleventh takes the web to 0.175 and
    // past the limit.
    web->alpha -= 0.075;
    // Waits for the last sound to end, as moves arrive much faster than it plays.
    if (!channel_playing(app, brum->sound) && app.sounds)
      brum->sound = app.sounds->play_sound(kDusterClean[app.rt.random().range(1, 3) - 1]);
    if (web->alpha <= kWebSwept + 1e-9) {
      brum->progress += 1;
      start_transition(Key{"web_" + std::to_string(n)}, web, {{"alpha", 0}}, {.time = 500});
      if (brum->progress >= 2) dog_done();
    }
  }
  r->set_bar(sweep_share());
}

// --- The can ---

bool DogHouseMinigame::touch_can(pf::TouchEvent& e) {
  auto r = room.lock();
  if (!r || can->done) return false;
  if (e.phase == "began") {
    r->began(*can, e, {.offset_x = OffsetAxis::by(40), .offset_y = OffsetAxis::by(-20)});
    return true;
  }
  if (!can->isFocus) return true;
  if (e.phase == "moved") {
    r->moved(*can, e);
    const double bx = dish_group->x, by = dish_group->y;
    const double dy = std::abs(by - can->y);
    // Pours while the can is between 10 left and 70 right of the bowl's centre and 60 to 160 away
    // in height.
    const bool zone = std::abs(bx - can->x + 30) < 40 && dy > 60 && dy < 160;
    // pour() is called on entering or leaving the zone; calling it on each move would restart the
    // turn every time.
    if (zone && !can->dish) pour(true);
    if (!zone && can->dish) pour(false);
    // The higher the can, the longer the crumbs stay visible: 100 above the bowl gives 50 + 70 *
    // 4.5 = 365 ms. The result is held within 200 to 1000.
    const double delay = std::min(1000.0, std::max(200.0, 50 + (by - can->y - 30) * 4.5));
    if (app.Particles) app.Particles->change_particle_type(kFoodType, [delay](pf::ParticleSettings& s) { s.fadeOutDelay = delay; });
    return true;
  }
  r->ended(*can, e);
  // Called whether or not the can was pouring, so a released can turns upright and falls silent.
  pour(false);
  return true;
}

// Switches the crumbs at once and turns the can at 5 ms per degree, so a turn from upright takes
// 550 ms and one begun halfway takes less. The sound waits for the full tilt.
void DogHouseMinigame::pour(bool on) {
  can->dish = on;
  cancel_transition(key("rotate_can"));
  std::weak_ptr<DogHouseMinigame> self = weak_self();
  if (on) {
    pf::TweenParams turn{.time = (can->rotation + 110) * 5};
    turn.onComplete = [self] {
      auto s = self.lock();
      if (s && !s->can->sound && s->app.sounds) s->can->sound = s->app.sounds->play_sound("dog_food");
    };
    start_transition(key("rotate_can"), can, {{"rotation", -110}}, turn);
    if (app.Particles) app.Particles->start_emitter(kFoodEmitter);
    return;
  }
  if (app.Particles) app.Particles->stop_emitter(kFoodEmitter);
  start_transition(key("rotate_can"), can, {{"rotation", 0}}, {.time = std::abs(can->rotation) * 5});
  if (channel_playing(app, can->sound)) app.rt.audio().stop(*can->sound);
  // Cleared so that the next pour may start the sound again.
  can->sound.reset();
}

// Does nothing without a particle system. The type and the emitter must both exist before attach()
// joins them by name.
void DogHouseMinigame::init_food_particles() {
  if (!app.Particles) return;
  auto& kit = *app.Particles;
  auto r = room.lock();
  pf::ParticleSettings s;
  for (int i = 1; i <= 4; ++i)
    s.images.push_back(r->module.folder + "doghouse/food_particle_" + std::to_string(i) + ".png");
  s.imageWidth = 9, s.imageHeight = 10;
  s.weight = 0.3;
  s.velocityStart = 40, s.velocityVariation = 20;
  s.directionVariation = 30;
  s.rotationVariation = 360, s.rotationChange = 180;
  s.scaleStart = 0.25, s.scaleVariation = 0.15, s.scaleInSpeed = 1, s.scaleMax = 1;
  s.alphaStart = 1, s.fadeOutSpeed = -5, s.fadeOutDelay = 750;
  s.lifeTime = 1250;
  s.killOutsideScreen = false;
  s.drawGroup = layers["middle"];
  kit.make_particle_type(kFoodType, s);
  pf::EmitterSettings es;
  es.x = -15, es.y = -30, es.rotation = 230;
  es.shape = pf::EmissionShape::Disc, es.radius = 8;
  es.looping = true;
  es.parent = can;
  kit.make_emitter(kFoodEmitter, es);
  kit.attach(kFoodEmitter, kFoodType, 15, 0);
  std::weak_ptr<DogHouseMinigame> self = weak_self();
  kit.set_emitter_listener(kFoodEmitter, [self](const pf::ParticleEnd& end) {
    auto s = self.lock();
    if (s && !s->destroyed() && end.emitter == kFoodEmitter) s->food_particle_end(end.x, end.y);
  });
}

// Counts a crumb if it ends within 25 of a point just above the bowl; once the bowl is full,
// further crumbs are ignored. The progress jumps with each crumb while the timer lets the heap
// follow smoothly.
void DogHouseMinigame::food_particle_end(double x, double y) {
  const double bx = dish_group->x, by = dish_group->y;
  if (food_progress >= 1 || !pointInCircle(Point{x, y}, Point{bx - 3, by - 30}, 25)) return;
  food->xScale = food->yScale = std::min(1.0, food->xScale + 0.005);
  // Keeps a single growth timer running, however many crumbs land.
  if (!timers.count(key("food")) || !timers[key("food")].alive()) {
    if (food->xScale < 1) {
      std::weak_ptr<DogHouseMinigame> self = weak_self();
      timers[key("food")] = app.rt.timers().every(25, 0, [self](int) {
        auto s = self.lock();
        if (!s) return;
        auto& f = *s->food;
        // Closes a 25th of the distance to food_progress each tick. The added 0.001 makes the heap
        // reach 1 in the end, which the shrinking steps alone would not: from 0.5 with full
        // progress, the first step is 0.021.
        f.xScale = f.yScale = std::min(1.0, f.xScale + 0.001 + (s->food_progress - f.xScale) / 25);
        if (f.xScale >= 1) {
          s->cancel_timer(key("food"));
          // The dog celebrates when the heap looks full, which can be later than the progress
          // reaching 1.
          s->dog_done(true);
        }
      });
    }
  }
  // Forty crumbs fill the bowl. The next line snaps a sum just short of 1, so that the tests
  // against 1 hold.
  food_progress = std::min(1.0, food_progress + 0.025);
  if (food_progress > 1 - 1e-9) food_progress = 1;
  can->progress = food_progress;
  if (auto r = room.lock()) r->set_bar(food_progress);
  // A can still in the hand is dealt with when touch_can() sees its release. One already let go
  // gets no further touch, so the room is asked to end it through the same handler.
  if (food_progress >= 1 && !can->isFocus) {
    // The bowl filled from crumbs still falling.
    if (auto r = room.lock()) r->end_as_released(*can, [this](pf::TouchEvent& t) { return touch_can(t); });
  }
}

MinigameScenePtr GardenRoom::new_dog_minigame() {
  module.debug_log("new_dog_minigame()");
  auto game = std::make_shared<DogHouseMinigame>(app, std::static_pointer_cast<GardenRoom>(shared_from_this()));
  game->create();
  return game;
}

}  // namespace duster
