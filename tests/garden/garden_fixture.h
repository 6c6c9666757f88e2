#pragma once
// The garden entered through its room scene, as the town enters it, with
// helpers that drag its tools the way a child's finger does.
#include "platform/audio/audio.h"
#include "rooms/garden/garden.h"
#include "rooms/room_scene.h"
#include "tests/shell3/room_fixture.h"

namespace duster {

class GardenTest : public RoomTest {
 public:
  GardenRoom& enter_garden(std::optional<std::vector<int>> wished) {
    boot();
    if (wished) {
      app->costumers = std::vector<Costumer>{
          {.name = "cow", .skins = {"cow_1", "eyes_1"}, .room_id = 4, .minigames = *wished, .house_id = 1}};
      app->current_costumer = 1;
    }
    register_scenes(*app);
    room_scene = "game_garden";
    register_room(*app, game_garden_def());
    rt->scenes().go_to(room_scene);
    return garden();
  }
  GardenRoom& garden() {
    auto* scene = dynamic_cast<RoomScene*>(rt->scenes().scene(room_scene));
    return *dynamic_cast<GardenRoom*>(scene->get_game_handle());
  }
  Interface& gui() { return *garden().interface; }
  template <class G>
  G& open_game(int id) {
    h.advance(1500);  // the signs are revealed
    tap(*item(garden(), "touch_" + std::to_string(id)));
    h.advance(1100);
    return *std::dynamic_pointer_cast<G>(garden().scene.lock());
  }
  // The back arrow and the exit confirmation's answer.
  void leave_minigame() {
    gui().onBackButtonPressed();
    h.advance(600);
    auto popup = item_as<Popup>(gui(), "dialog");
    ASSERT_TRUE(popup);
    auto confirm = item(*popup, "confirm_button");
    ASSERT_TRUE(confirm);
    tap(*confirm);
    h.advance(1200);
  }
  // Touches at a content point, moves along the points one frame each,
  // and lets go at the last one (unless `hold`).
  void drag(pf::Point from, const std::vector<pf::Point>& path, bool hold = false) {
    auto& in = rt->input();
    in.touch("began", from.x, from.y);
    h.frames(1);
    for (const auto& p : path) {
      in.touch("moved", p.x, p.y);
      h.frames(1);
    }
    if (!hold) in.touch("ended", path.empty() ? from.x : path.back().x, path.empty() ? from.y : path.back().y);
    h.frames(1);
  }
  // The content point of a node's origin.
  pf::Point at(const pf::Node& n) { return n.localToContent(0, 0); }
  double volume(const std::optional<int>& ch) { return ch ? rt->audio().volume(*ch) : -1; }
  // Plays the end popup's coin and OK.
  void take_coin() {
    h.advance(500 + 100 + 1200);
    auto popup = item_as<EndGamePopup>(gui(), "dialog");
    ASSERT_TRUE(popup);
    tap(*popup->button);
    h.advance(300 + 1000 + 100);
  }
};

}  // namespace duster
