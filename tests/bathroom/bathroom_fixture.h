#pragma once
// The bathroom entered through its room scene, as the town enters it.
#include "rooms/bathroom/game_bathroom.h"
#include "rooms/bathroom/toilet.h"
#include "rooms/room_scene.h"
#include "tests/shell3/room_fixture.h"

namespace duster {

class BathroomTest : public RoomTest {
 public:
  BathroomRoom& enter_bathroom(std::optional<std::vector<int>> wished) {
    boot();
    if (wished) {
      app->costumers = std::vector<Costumer>{
          {.name = "cow", .skins = {"cow_1", "eyes_1"}, .room_id = 2, .minigames = *wished, .house_id = 1}};
      app->current_costumer = 1;
    }
    register_scenes(*app);
    room_scene = "game_bathroom";
    register_room(*app, game_bathroom_def());
    rt->scenes().go_to(room_scene);
    return bathroom();
  }
  BathroomRoom& bathroom() {
    auto* scene = dynamic_cast<RoomScene*>(rt->scenes().scene(room_scene));
    return *dynamic_cast<BathroomRoom*>(scene->get_game_handle());
  }
  Interface& bui() { return *bathroom().interface; }
  ToiletMinigame& open_toilet() {
    h.advance(1500);  // the signs are revealed
    tap(*item(bathroom(), "touch_2"));
    h.advance(1100);
    return *std::dynamic_pointer_cast<ToiletMinigame>(bathroom().scene.lock());
  }
  // Touches the tool at its origin plus (dx, dy) and moves it so that its
  // origin lands on `to`.
  void grab_to(const pf::Node& tool, double dx, double dy, pf::Point to) {
    auto& in = rt->input();
    in.touch("began", tool.x + dx, tool.y + dy);
    h.frames(2);
    in.touch("moved", to.x + dx, to.y + dy);
    h.frames(1);
  }
};

}  // namespace duster
