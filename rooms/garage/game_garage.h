#pragma once
// The garage (room 3, scene "game_garage"): a car of the visit's colour on
// its lift, the electric cabinet and a heap of tires. Rows: 1
// "electric_cabinet" (a lamp-connecting puzzle), 2 "tires" (a stacking
// puzzle), 3 "car" (the car wash: sponge, hose, hammer, cloth). While the
// cabinet is wished the room's lights (layer "light", between "middle" and
// "stains") go out; solving the cabinet switches them on again.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "core/room_geometry.h"
#include "game/lib_room.h"
#include "rooms/room_scene.h"

namespace duster {

// The eight car colours, 0..255.
using Rgb = std::array<int, 3>;
const std::vector<Rgb>& car_colors();

class GarageRoom : public Room {
 public:
  GarageRoom(App& app, RoomModule module);
  const char* kind() const override { return "garage"; }

  RoomModule module;
  RoomGeometry geo;       // "geometry/garage.json"
  Rgb car_color{};        // drawn once per visit, when the room loads
  pf::GroupPtr car;       // the room's car group

  void create() override;
  void on_destroy() override;

  // The mini-game constructors of the three rows.
  MinigameScenePtr new_electric_minigame();
  MinigameScenePtr new_tires_minigame();
  MinigameScenePtr new_car_minigame();

  // The lights back on at once (the cabinet solved): the tween "light"
  // cancelled, the layer at alpha 1.
  void lights_on();
  // The visit's colour as a tint.
  void tint_car(pf::Node& image) const;

  // Draws a test may fix for the next mini-game built: the cabinet's level
  // and the tires' layout (1-based).
  std::optional<int> next_level, next_layout;

 private:
  void make_scenery();
};
using GarageRoomPtr = std::shared_ptr<GarageRoom>;

RoomPtr new_game_garage(const RoomModule& module);
RoomSceneDef game_garage_def();

}  // namespace duster
