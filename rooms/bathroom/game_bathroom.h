#pragma once
// The bathroom (room 2, scene "game_bathroom"): the tub, the toilet and the
// washing machine. The room view shows what the customer wished for: floor
// trash in front of the tub while the bath is wished (room items
// "stain_1_5".."stain_1_7", hidden with the bath's stains when it ends) and
// a basket of dirty laundry on the washer while the washing machine is
// (the group "laundry_basket", also the room item "stain_3_1").
//
// Rows: 1 "bathroom_sink" (the bath), 2 "toilet", 3 "washing_machine".
#include <memory>
#include <string>
#include <vector>

#include "core/room_geometry.h"
#include "game/lib_room.h"
#include "rooms/room_scene.h"

namespace duster {

// One picture of the bathroom's trash, in the base folder.
struct TrashItem {
  std::string image;
  double width = 0, height = 0;
};
const std::vector<TrashItem>& trash_items();

// The room's laundry garments, in table order.
const std::vector<TrashItem>& basket_garments();

class BathroomRoom : public Room {
 public:
  BathroomRoom(App& app, RoomModule module);

  RoomModule module;
  RoomGeometry geo;        // "geometry/bathroom.json"
  std::string base;        // "images/bathroom/bathroom_base/"
  double safe_offset = 0;  // read once when the room loads
  pf::GroupPtr basket;     // the laundry basket on the washer

  void create() override;
  void on_destroy() override;

  // The mini-game constructors of the three rows.
  MinigameScenePtr new_bath_minigame();
  MinigameScenePtr new_toilet_minigame();
  MinigameScenePtr new_washing_minigame();

  // Room-level trash: 2 or 3 pieces inside the floor polygon (only with the
  // bath wished).
  void add_floor_trash();

 private:
  void make_scenery();
  void make_basket();
};
using BathroomRoomPtr = std::shared_ptr<BathroomRoom>;

// The stain lists and rows the bathroom hands the room base.
std::vector<StainList> bathroom_stains();

// new_game_bathroom: the room, its create run.
RoomPtr new_game_bathroom(const RoomModule& module);
RoomSceneDef game_bathroom_def();

}  // namespace duster
