/*
 * Builds the garage room and makes its three mini-games on demand. new_game_garage constructs the
 * room, which loads the geometry and draws the car's colour, then calls create() to put up the
 * scenery and pass the stains and touch areas of the three rows to choose_minigames. Each area
 * carries a callable that builds its game, taking along a preset level or layout where one is
 * waiting. The light layer ties the room to the cabinet: create() fades it out when that row is in
 * play, and lights_on() restores it.
 */
#include "rooms/garage/game_garage.h"

#include <algorithm>

#include "core/app.h"
#include "platform/display/display.h"
#include "platform/runtime/runtime.h"
#include "rooms/garage/car_wash.h"
#include "rooms/garage/electric.h"
#include "rooms/garage/tires.h"

namespace duster {

namespace {
// Looks the name up with find, so an absent item gives null and leaves the map unchanged.
pf::NodePtr item_of(const Object& o, const std::string& name) {
  auto it = o.items.find(Key{name});
  return it == o.items.end() ? nullptr : it->second;
}
}  // namespace

const std::vector<Rgb>& car_colors() {
  static const std::vector<Rgb> c = {{255, 15, 30},  {255, 220, 25}, {0, 210, 255}, {29, 233, 182},
                                     {255, 64, 129}, {97, 0, 234},   {170, 0, 255}, {255, 108, 0}};
  return c;
}

GarageRoom::GarageRoom(App& app, RoomModule m)
    : Room(app), module(std::move(m)), geo(load_room_geometry(app.rt.storage(), app.rt.log(), "garage")) {
  const auto& colors = car_colors();
  // The draw runs from 1 to the table's size, hence the minus one. It happens before create(),
  // because make_scenery tints the car with it.
  car_color = colors[static_cast<size_t>(app.rt.random().range(1, static_cast<int64_t>(colors.size()))) - 1];
}

void GarageRoom::on_destroy() { module.debug_log("Destroy game garage"); }

void GarageRoom::tint_car(pf::Node& image) const {
  // Scales 0..255 to 0..1: {255, 108, 0} becomes about 1, 0.42, 0.
  image.fill = {static_cast<float>(car_color[0] / 255.0), static_cast<float>(car_color[1] / 255.0),
                static_cast<float>(car_color[2] / 255.0), 1};
}

void GarageRoom::make_scenery() {
  const auto& e = module.screen;
  auto& d = app.rt.display();
  const std::string main = module.folder + "main/", wash = module.folder + "car/carwash/";
  // The light lies between the car and the stains.
  auto light = add_layer("light");
  insert(static_cast<size_t>(index_of(layers["stains"].get())), light);

  // Places a picture in a layer or group and files it under its key in items, where item_of can
  // find it.
  auto image = [&](pf::Group* parent, const std::string& key_name, const std::string& path, double w, double h,
                   double x, double y) {
    auto img = d.new_image(parent, path, w, h);
    img->x = x, img->y = y;
    items[Key{key_name}] = img;
    return img;
  };
  image(layers["back"].get(), "bg", main + "garage_bg.png", 704, 360, e.cx, e.cy);

  // The car's pieces share the group's origin and scale, so each 364 x 273 picture shows at about
  // 237 x 188. Only car_rgb takes the tint; the shadows and the shine, hidden at alpha 0, lie over
  // it.
  car = add_group("car", std::string("middle"));
  car->x = e.cx + 88, car->y = e.cy - 43;
  car->xScale = 0.65, car->yScale = 0.69;
  tint_car(*image(car.get(), "car_rgb", wash + "car_car_rgb.png", 364, 273, 0, 0));
  image(car.get(), "car_shadows", wash + "car_car_shadows.png", 364, 273, 0, 0);
  image(car.get(), "car_shine", wash + "car_car_shine_1.png", 364, 273, 0, 0)->alpha = 0;
  image(layers["middle"].get(), "base", main + "garage_base.png", 230, 75, e.cx + 83, e.cy + 67);

  image(light.get(), "light_on", main + "garage_light_on.png", 98, 60, e.cx - 9, e.cy - 60);
  image(light.get(), "shine_cabinet", main + "garage_shine_cabinet.png", 49, 138, e.cx - 198, e.cy + 27);
  image(light.get(), "shine_fish", main + "garage_shine_fish.png", 49, 9, e.cx - 91, e.cy - 57);

  // Each front piece's outer edge lies at the visible edge or 45 points
  // beyond the content area, whichever is further out.
  auto* front = layers["front"].get();
  // With a visible left edge at -60 the piece starts at -60, with one at -20 it starts at -45. The
  // anchor on its outer side keeps that edge fixed.
  auto left = image(front, "front_l", main + "garage_1_plan_l.png", 152, 228, std::min(-45.0, e.left), 340);
  left->anchorX = 0, left->anchorY = 1;
  auto right = image(front, "front_r", main + "garage_1_plan_r.png", 163, 360, std::max(525.0, e.right), e.cy);
  right->anchorX = 1, right->anchorY = 0.5;
}

void GarageRoom::create() {
  // The scenery comes first: the third stain list needs the car group, and the fade below needs
  // the light layer.
  make_scenery();
  std::weak_ptr<GarageRoom> self = std::static_pointer_cast<GarageRoom>(shared_from_this());
  // Turns a member function into a callable that holds the room weakly, so the callable does not
  // keep the room alive; once the room is gone it gives null.
  auto ctor = [self](MinigameScenePtr (GarageRoom::*f)()) {
    return [self, f]() -> MinigameScenePtr {
      auto r = self.lock();
      return r ? ((*r).*f)() : nullptr;
    };
  };
  const std::string main = "main/", wash = "car/carwash/";
  std::vector<StainList> lists = {
      {{{.image = main + "garage_wires.png", .width = 32, .height = 70, .x = -175, .y = 17}}, nullptr},
      {{{.image = main + "garage_tires_1.png", .width = 198, .height = 96, .x = 24, .y = 132,
         .fixed = FixedLook{.image = main + "garage_tires_2.png", .width = 128, .height = 127, .x = 117, .y = 116}}},
       nullptr},
      {{{.image = wash + "car_car_mud.png", .width = 364, .height = 273, .x = -module.screen.cx,
         .y = -module.screen.cy,
         .fixed = FixedLook{.image = wash + "car_car_shine_1.png", .width = 364, .height = 273,
                            .x = -module.screen.cx, .y = -module.screen.cy, .alpha = 0.5}}},
       car},
  };
  // In the same row order as the stain lists: cabinet, tires, car.
  std::vector<MinigameArea> areas = {
      {.x = -200, .y = 50, .width = 100, .height = 150, .name = "electric_cabinet",
       .scene = ctor(&GarageRoom::new_electric_minigame), .sign_x = -155, .sign_y = 20,
       .explosion_x = -180, .explosion_y = 40},
      {.x = 5, .y = 130, .width = 160, .height = 120, .name = "tires", .scene = ctor(&GarageRoom::new_tires_minigame),
       .sign_x = 70, .sign_y = 95, .explosion_x = 25, .explosion_y = 125},
      {.x = 80, .y = -25, .width = 250, .height = 170, .name = "car", .scene = ctor(&GarageRoom::new_car_minigame),
       .sign_x = 150, .sign_y = -25, .explosion_x = 130, .explosion_y = -35},
  };
  choose_minigames(lists, areas, module.folder);
  // The item touch_1 shows that row 1 is in play, so this test must follow choose_minigames. The
  // lights stay on for 500 ms, then fade out in another 500 ms.
  if (item_of(*this, "touch_1"))
    start_transition(key("light"), layers["light"], {{"alpha", 0}}, {.time = 500, .delay = 500});
}

void GarageRoom::lights_on() {
  // The fade may still be waiting or running; without the cancel it would pull alpha down again
  // after the next line.
  cancel_transition(key("light"));
  layers["light"]->alpha = 1;
}

MinigameScenePtr GarageRoom::new_electric_minigame() {
  // Taken and cleared, so that a preset level serves one game and the next one is drawn again.
  auto level = next_level;
  next_level.reset();
  return new_electric_game(std::static_pointer_cast<GarageRoom>(shared_from_this()), level);
}

MinigameScenePtr GarageRoom::new_tires_minigame() {
  // One use only, like the cabinet's level. TiresMinigame::create draws a layout when this is
  // empty or out of range.
  auto layout = next_layout;
  next_layout.reset();
  return new_tires_game(std::static_pointer_cast<GarageRoom>(shared_from_this()), layout);
}

MinigameScenePtr GarageRoom::new_car_minigame() {
  return new_car_wash_game(std::static_pointer_cast<GarageRoom>(shared_from_this()));
}

RoomPtr new_game_garage(const RoomModule& module) {
  module.debug_log("new_game_garage()");
  auto room = new_room<GarageRoom>(*module.app, module);
  room->room_name = module.scene_name;
  // create() is called here and not in the constructor, because it uses shared_from_this(), which
  // needs a shared_ptr that already owns the room.
  room->create();
  return room;
}

RoomSceneDef game_garage_def() { return {.room = "garage", .prefix = "GAME GARAGE", .construct = new_game_garage}; }

}  // namespace duster
