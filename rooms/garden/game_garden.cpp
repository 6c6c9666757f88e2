/*
 * Builds the garden scene and runs its two ambient loops. new_game_garden() constructs the room,
 * names it and only then calls create(), which needs a shared owner because it takes
 * shared_from_this(). create() places the pictures, hands the stains and the three mini-game areas
 * to choose_minigames() and registers the bus listener. From then on minigame_event() fades or
 * ends the channels in dog_loop and bee_loop, and on_destroy() removes the listener and stops
 * whatever still plays.
 */
#include <algorithm>

#include "core/app.h"
#include "core/sounds.h"
#include "game/lib_interface.h"
#include "platform/audio/audio.h"
#include "platform/display/display.h"
#include "platform/runtime/runtime.h"
#include "rooms/garden/garden.h"

namespace duster {

namespace {
// Looks an item up without adding an entry, as items[...] would, and gives null when the name is
// not there, so callers can test for optional items.
pf::NodePtr item_of(const Object& o, const std::string& name) {
  auto it = o.items.find(Key{name});
  return it == o.items.end() ? nullptr : it->second;
}
}  // namespace

// Returns one list per mini-game, in the same order as the areas in create(): bees, hedgerow, dog.
// The bees' list stays in place though it is empty, since dropping it would shift the other two.
std::vector<StainList> garden_stains(const pf::GroupPtr& back) {
  StainList bees{{}, nullptr};
  StainList hedgerow{{{.image = "garden_hedges_1_messy.png", .width = 13, .height = 12, .x = -184, .y = -47},
                      {.image = "garden_hedges_2_messy.png", .width = 21, .height = 29, .x = -136, .y = -56},
                      {.image = "garden_hedges_3_messy.png", .width = 23, .height = 28, .x = -60, .y = -49},
                      {.image = "garden_hedges_4_messy.png", .width = 12, .height = 15, .x = -18, .y = -28},
                      {.image = "garden_hedges_5_messy.png", .width = 13, .height = 14, .x = -4, .y = -48},
                      {.image = "garden_hedges_6_messy.png", .width = 19, .height = 20, .x = 32, .y = -59},
                      {.image = "garden_flowers_messy.png",
                       .width = 326,
                       .height = 18,
                       .x = -122,
                       .y = 34,
                       .fixed = FixedLook{.image = "garden_flowers.png", .width = 368, .height = 65, .x = -101, .y = 30}}},
                     back};
  StainList dog{{{.image = "garden_doghouse_dirt_a.png", .width = 68, .height = 40, .x = 28, .y = 144},
                 {.image = "garden_dog_web_1_a.png", .width = 27, .height = 23, .x = 16, .y = 62},
                 {.image = "garden_dog_web_2_a.png", .width = 27, .height = 44, .x = 16, .y = 111}},
                nullptr};
  return {bees, hedgerow, dog};
}

GardenRoom::GardenRoom(App& app, RoomModule m)
    : Room(app), module(std::move(m)), geo(load_room_geometry(app.rt.storage(), app.rt.log(), "garden")) {}

// Does nothing while the room has no interface or the interface has no bar, so mini-games may
// report progress at any time.
void GardenRoom::set_bar(double p) {
  if (interface && interface->bottom_progress_bar) interface->bottom_progress_bar->set_progress(p);
}

// "began" has to come first: a handler such as touch_water() ignores the other phases while its
// tool has no focus. The start point equals the current point, so the touch shows no travel.
void GardenRoom::end_as_released(pf::Node& tool, const std::function<bool(pf::TouchEvent&)>& touch) {
  close_exit_confirmation();
  pf::TouchEvent t;
  const auto at = tool.localToContent(0, 0);
  t.x = t.xStart = at.x, t.y = t.yStart = at.y;
  t.target = &tool;
  t.phase = "began";
  touch(t);
  t.phase = "ended";
  touch(t);
}

void GardenRoom::create() {
  const auto& e = module.screen;
  auto& d = app.rt.display();
  const std::string main = module.folder + "main/";
  // Each picture is also filed in items under its name, and x and y are relative to the given
  // parent. A repeated name would replace the earlier entry.
  auto image = [&](pf::Group* parent, const std::string& name, const std::string& file, double w, double h, double x,
                   double y) {
    auto img = d.new_image(parent, main + file, w, h);
    img->x = x, img->y = y;
    items[Key{name}] = img;
    return img;
  };
  image(layers["back"].get(), "sky", "garden_sky.png", 704, 360, e.cx, e.cy);
  image(layers["back"].get(), "bg", "garden_bg.png", 704, 360, e.cx, e.cy);
  image(layers["middle"].get(), "door", "garden_door.png", 100, 174, e.cx + 117, e.cy + 1);
  auto beehouse = add_group("beehouse", std::string("middle"));
  beehouse->x = e.cx - 192, beehouse->y = e.cy + 48;
  image(beehouse.get(), "beehouse", "garden_beehouse.png", 106, 145, 0, 0);
  image(beehouse.get(), "beehouse_color", "garden_beehouse_color.png", 61, 54, -9, -10);
  auto doghouse = add_group("doghouse", std::string("middle"));
  doghouse->x = e.cx - 19, doghouse->y = e.cy + 80;
  image(doghouse.get(), "doghouse", "garden_doghouse_a.png", 150, 148, 0, 0);
  image(doghouse.get(), "dogfood", "garden_dogfood_a.png", 23, 12, -10, 52);
  // Half the width is added to turn an edge into a centre: with e.left at -45 or more, the centre
  // is -45 + 71.5 = 26.5. A screen reaching further left pulls the plant along with its edge.
  image(layers["front"].get(), "front_l", "garden_l_1_plan.png", 143, 100, std::min(-45.0, e.left) + 143.0 / 2,
        340 - 50);
  image(layers["front"].get(), "front_r", "garden_r_1_plan.png", 75, 100, std::max(525.0, e.right) - 75.0 / 2,
        340 - 50);

  // The bus and the areas keep these closures, so they hold the room weakly; a shared pointer
  // would keep it alive after it is dropped.
  std::weak_ptr<GardenRoom> self = std::static_pointer_cast<GardenRoom>(shared_from_this());
  // Wraps a member function as a scene factory that gives null once the room is gone.
  auto ctor = [self](MinigameScenePtr (GardenRoom::*f)()) {
    return [self, f]() -> MinigameScenePtr {
      auto r = self.lock();
      return r ? ((*r).*f)() : nullptr;
    };
  };
  std::vector<MinigameArea> areas = {
      {.x = -190, .y = 40, .width = 120, .height = 150, .name = "bee_house",
       .scene = ctor(&GardenRoom::new_bees_minigame), .sign_x = -150, .sign_y = 10, .explosion_x = -190,
       .explosion_y = 30},
      {.x = -110, .y = -15, .width = 350, .height = 120, .name = "hedgerow",
       .scene = ctor(&GardenRoom::new_hedgerow_minigame), .sign_x = 10, .sign_y = -35, .explosion_x = -50,
       .explosion_y = -15},
      {.x = -20, .y = 90, .width = 150, .height = 130, .name = "dog_house",
       .scene = ctor(&GardenRoom::new_dog_minigame), .sign_x = 50, .sign_y = 55, .explosion_x = -20,
       .explosion_y = 90},
  };
  // The "touch_1" and "touch_2" items are looked up only after this call and may be absent, hence
  // the null checks. "beehouse_color" needs none, because it was added above.
  choose_minigames(garden_stains(layers["back"]), areas, main);
  // The bee house shows its colour once it is solved.
  if (item_of(*this, "touch_1")) item_of(*this, "beehouse_color")->alpha = 0;
  // The hedgerow's wide rectangle yields to the two houses where they overlap.
  if (auto t = item_of(*this, "touch_2")) layers["front"]->toBack(t.get());
  listener_ = app.rt.bus().add("minigame_event", [self](const pf::Json& ev) {
    auto r = self.lock();
    return r && !r->destroyed() ? r->minigame_event(ev) : false;
  });
}

// Ids follow the areas' order: 1 is the bee house and 3 the dog house; the hedgerow, 2, has no
// loop here. Fields missing from the event fall back to "", 0 and 0.0, and an empty phase matches
// no branch.
bool GardenRoom::minigame_event(const pf::Json& ev) {
  const std::string phase = ev.value("phase", "");
  const int id = ev.value("id", 0);
  const double time = ev.value("time", 0.0);
  auto& audio = app.rt.audio();
  auto fade_to = [&](std::optional<int>& loop, double volume) {
    if (loop) audio.fade_to(*loop, volume, time);
  };
  if (phase == "open") {
    if (id == 3) fade_to(dog_loop, 1);
    if (id == 1) fade_to(bee_loop, 1);
  } else if (phase == "hide") {
    fade_to(dog_loop, 0);
    fade_to(bee_loop, 0);
  } else if (phase == "close") {
    // The channel is forgotten as soon as its fade-out starts, so later events leave it alone.
    for (auto* loop : {&dog_loop, &bee_loop}) {
      if (*loop) audio.fade_out(**loop, time);
      loop->reset();
    }
  }
  return false;
}

// Stops the loops at once instead of fading them. Clearing the listener id and the channels makes
// a second call harmless.
void GardenRoom::on_destroy() {
  module.debug_log("Destroy game garden");
  if (listener_) app.rt.bus().remove(listener_);
  listener_ = 0;
  for (auto* loop : {&dog_loop, &bee_loop}) {
    if (*loop) app.rt.audio().stop(**loop);
    loop->reset();
  }
}

RoomPtr new_game_garden(const RoomModule& module) {
  module.debug_log("new_game_garden()");
  auto room = new_room<GardenRoom>(*module.app, module);
  room->room_name = module.scene_name;
  room->create();
  return room;
}

RoomSceneDef game_garden_def() { return {.room = "garden", .prefix = "GAME garden", .construct = new_game_garden}; }

}  // namespace duster
