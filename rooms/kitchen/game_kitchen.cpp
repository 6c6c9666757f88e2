/*
 * Sets up the kitchen room and manages its insect sound. The constructor loads the geometry, then
 * create() places the scenery, picks a table colour, hands three minigame areas with their stains
 * to choose_minigames() and subscribes to "minigame_event". Those events fade the channel held in
 * insect_channel, and on_destroy() drops both the subscription and the channel. create() calls
 * shared_from_this(), so a shared pointer must already own the room, which is why
 * new_game_kitchen() runs it as a separate step after construction.
 */
#include <algorithm>
#include <cmath>

#include "core/app.h"
#include "core/sounds.h"
#include "core/utils.h"
#include "game/lib_interface.h"
#include "platform/audio/audio.h"
#include "platform/display/display.h"
#include "platform/runtime/runtime.h"
#include "rooms/kitchen/kitchen.h"

namespace duster {

const std::vector<std::string>& table_colors() {
  // Each name becomes part of an image file name, so a new colour also needs its own
  // table_<name>.png.
  static const std::vector<std::string> c = {"blue", "green", "orange"};
  return c;
}

const std::array<PlateTint, 5>& plate_colors() {
  static const std::array<PlateTint, 5> c = {
      PlateTint{235, 125, 255}, PlateTint{255, 205, 50}, PlateTint{125, 185, 255}, PlateTint{105, 255, 160}, PlateTint{255, 145, 185}};
  return c;
}

int draw(App& app, int lo, int hi) { return static_cast<int>(app.rt.random().range(lo, hi)); }

// The lists come in the same order as the areas in create(): fridge, dish, table. Positions are
// offsets from the screen centre: fridge_frozen.png at (-131, 40) has the size and place of the
// clean fridge image, so it covers it exactly.
std::vector<StainList> kitchen_stains() {
  StainList fridge{{{.image = "stain_4.png", .width = 72, .height = 67, .x = -88, .y = 105},
                    {.image = "stain_2.png", .width = 47, .height = 49, .x = -109, .y = 28, .alpha = 0.2},
                    {.image = "sweb_1.png", .width = 81, .height = 78, .x = -115, .y = 54},
                    {.image = "sweb_2.png", .width = 64, .height = 51, .x = -120, .y = -10},
                    {.image = "fridge_frozen.png", .width = 113, .height = 180, .x = -131, .y = 40, .always = true}},
                   nullptr};
  StainList dish{{{.image = "sweb_3.png", .width = 25, .height = 31, .x = -39, .y = 45},
                  {.image = "sweb_4.png", .width = 32, .height = 25, .x = 5, .y = 46},
                  {.image = "sink_dish.png", .width = 47, .height = 15, .x = -16, .y = 52},
                  {.image = "stain_dish.png", .width = 119, .height = 58, .x = 23, .y = 32, .alpha = 0.6}},
                 nullptr};
  StainList table{{{.image = "stain_3.png", .width = 68, .height = 90, .x = 135, .y = 120, .alpha = 0.4},
                   {.image = "stain_table.png", .width = 200, .height = 80, .x = 185, .y = 78, .alpha = 0.4}},
                  nullptr};
  return {fridge, dish, table};
}

// The folder initialiser reads the member module, because m has already been moved from. Members
// initialise in declaration order, so module must stay declared before folder.
KitchenRoom::KitchenRoom(App& app, RoomModule m)
    : Room(app),
      module(std::move(m)),
      geo(load_room_geometry(app.rt.storage(), app.rt.log(), "kitchen")),
      folder(module.folder) {}

void KitchenRoom::set_bar(double p) {
  if (interface && interface->bottom_progress_bar) interface->bottom_progress_bar->set_progress(p);
}

bool KitchenRoom::insect_playing() const { return channel_playing(app, insect_channel); }

void KitchenRoom::stop_insect() {
  // A channel of zero or below counts as no sound. The reset happens either way, so a second call
  // does nothing.
  if (insect_channel && *insect_channel > 0) app.rt.audio().stop(*insect_channel);
  insect_channel.reset();
}

void KitchenRoom::on_destroy() {
  module.debug_log("Destroy game kitchen");
  if (bus_listener_) app.rt.bus().remove(bus_listener_);
  // Zero means not subscribed, so clearing it keeps a repeated destroy from removing the listener
  // twice.
  bus_listener_ = 0;
  stop_insect();
}

void KitchenRoom::create() {
  const auto& e = module.screen;
  auto& d = app.rt.display();
  const std::string main = folder + "main_kitchen/";
  auto image = [&](const std::string& layer, const std::string& name, const std::string& file, double w, double h,
                   double x, double y) {
    auto img = d.new_image(layers[layer].get(), main + file, w, h);
    img->x = x, img->y = y;
    items[Key{name}] = img;
    return img;
  };
  image("back", "sky", "window_sky.png", 135, 127, e.cx + 110, e.cy - 25);
  image("back", "bg", "kitchen_bg.png", 704, 360, e.cx, e.cy);

  table = add_group("table", std::string("middle"));
  // 104.5 is half the table's width, so on wide screens its right edge meets the screen's. If
  // e.right is 300 past e.cx, the table sits at 195.5 from the centre instead of the minimum 181.
  table->x = std::max(e.cx + 181, e.right - 104.5), table->y = e.cy + 81;
  d.new_image(table.get(), main + "table.png", 209, 199);
  const auto& colours = table_colors();
  // The draw starts at 1 and the index at 0, hence the subtraction: 1 gives blue, 3 gives orange.
  table_color = colours[static_cast<size_t>(draw(app, 1, static_cast<int>(colours.size())) - 1)];
  auto over = d.new_image(table.get(), main + "table_" + table_color + ".png", 209, 199);
  items[key("table_over")] = over;

  auto lamp = image("front", "lamp", "lamp_lamp.png", 141, 99, e.cx + 27, -20);
  // Makes y = -20 the lamp's top edge instead of its middle, so it hangs from above.
  lamp->anchorY = 0;
  image("middle", "fridge", "fridge_clean.png", 113, 180, e.cx - 131, e.cy + 40);

  // The callbacks below hold the room weakly, so they neither keep it alive nor touch it once it
  // is gone.
  std::weak_ptr<KitchenRoom> self = std::static_pointer_cast<KitchenRoom>(shared_from_this());
  // Turns a member function into a scene factory that yields nullptr if the room has been
  // destroyed.
  auto ctor = [self](MinigameScenePtr (KitchenRoom::*f)()) {
    return [self, f]() -> MinigameScenePtr {
      auto r = self.lock();
      return r ? ((*r).*f)() : nullptr;
    };
  };
  // The table's sign follows the table on wide screens; its touch
  // rectangle and its stains keep their places.
  const double t = table->x - e.cx + 15;
  // Only the table's sign and explosion use t: it is 196 with the table at its minimum offset of
  // 181, and 210.5 at 195.5.
  std::vector<MinigameArea> areas = {
      {.x = -125, .y = 30, .width = 140, .height = 200, .name = "fridge",
       .scene = ctor(&KitchenRoom::new_fridge_minigame), .sign_x = -80, .sign_y = -10,
       .explosion_x = -80, .explosion_y = -10},
      {.x = 13, .y = 50, .width = 135, .height = 110, .name = "dish",
       .scene = ctor(&KitchenRoom::new_sink_minigame), .sign_x = 80, .sign_y = 15,
       .explosion_x = 80, .explosion_y = 15},
      {.x = 190, .y = 85, .width = 215, .height = 140, .name = "table",
       .scene = ctor(&KitchenRoom::new_table_minigame), .sign_x = t, .sign_y = 25,
       .explosion_x = t, .explosion_y = 25},
  };
  choose_minigames(kitchen_stains(), areas, main);

  bus_listener_ = app.rt.bus().add("minigame_event", [self](const pf::Json& ev) {
    auto r = self.lock();
    return r ? r->minigame_event(ev) : false;
  });
}

// Returns false on every path, even when the event changed the sound.
bool KitchenRoom::minigame_event(const pf::Json& ev) {
  if (!insect_channel || *insect_channel <= 0) return false;
  const std::string phase = ev.value("phase", std::string());
  const double time = ev.value("time", 0.0);
  const int id = ev.value("id", 0);
  auto& audio = app.rt.audio();
  if (phase == "hide") {
    // Hiding keeps the channel, only silent, so that a later "open" can bring it back to full
    // volume.
    audio.fade_to(*insect_channel, 0, time);
  } else if (phase == "close") {
    audio.fade_out(*insect_channel, time);
    // Forgetting the channel makes later events return early, and stop_insect() will not cut the
    // fade short.
    insect_channel.reset();
  } else if (phase == "open" && id == 1) {
    audio.fade_to(*insect_channel, 1, time);
  }
  return false;
}

RoomPtr new_game_kitchen(const RoomModule& module) {
  module.debug_log("new_game_kitchen()");
  auto room = new_room<KitchenRoom>(*module.app, module);
  room->room_name = module.scene_name;
  room->create();
  return room;
}

RoomSceneDef game_kitchen_def() {
  return {.room = "kitchen", .prefix = "GAME KITCHEN", .construct = new_game_kitchen};
}

}  // namespace duster
