#pragma once
// The kitchen entered through its room scene, as the town enters it.
#include "rooms/kitchen/kitchen.h"
#include "rooms/room_scene.h"
#include "tests/shell3/room_fixture.h"

namespace duster {

class KitchenTest : public RoomTest {
 public:
  KitchenRoom& enter_kitchen(std::optional<std::vector<int>> wished) {
    boot();
    if (wished) {
      app->costumers = std::vector<Costumer>{
          {.name = "cow", .skins = {"cow_1", "eyes_1"}, .room_id = 5, .minigames = *wished, .house_id = 1}};
      app->current_costumer = 1;
    }
    register_scenes(*app);
    room_scene = "game_kitchen";
    register_room(*app, game_kitchen_def());
    rt->scenes().go_to(room_scene);
    return kitchen();
  }
  KitchenRoom& kitchen() {
    auto* scene = dynamic_cast<RoomScene*>(rt->scenes().scene(room_scene));
    return *dynamic_cast<KitchenRoom*>(scene->get_game_handle());
  }
  Interface& kui() { return *kitchen().interface; }
  template <class G>
  G& open(int row) {
    h.advance(1500);  // the signs are revealed
    tap(*item(kitchen(), "touch_" + std::to_string(row)));
    h.advance(1100);
    return *std::dynamic_pointer_cast<G>(kitchen().scene.lock());
  }
  // Touches the node at its origin (in its own layer's numbers, which the
  // room's drags read as touch points) and drags it along `path`.
  void drag_node(const pf::Node& n, const std::vector<pf::Point>& path, int frames_per_point = 1) {
    auto& in = rt->input();
    const auto c = n.parent()->localToContent(n.x, n.y);
    in.touch("began", c.x, c.y);
    h.frames(1);
    for (const auto& p : path) {
      in.touch("moved", p.x, p.y);
      h.frames(frames_per_point);
    }
    const auto& last = path.empty() ? pf::Point{c.x, c.y} : path.back();
    in.touch("ended", last.x, last.y);
    h.frames(1);
  }
  // Taps OK of the end popup once the coin has landed; the close starts
  // after OK's bounce.
  void press_ok(double then_ms = 300 + 1000 + 100) {
    h.advance(500 + 100 + 1200);
    auto popup = item_as<EndGamePopup>(kui(), "dialog");
    ASSERT_TRUE(popup);
    tap(*popup->button);
    h.advance(then_ms);
  }
};

}  // namespace duster
