#pragma once
// The garage entered through its room scene, as the town enters it.
#include "rooms/garage/car_wash.h"
#include "rooms/garage/electric.h"
#include "rooms/garage/game_garage.h"
#include "rooms/garage/tires.h"
#include "rooms/room_scene.h"
#include "tests/shell3/room_fixture.h"

namespace duster {

class GarageTest : public RoomTest {
 public:
  GarageRoom& enter_garage(std::optional<std::vector<int>> wished) {
    boot();
    if (wished) customer_wants(3, *wished);
    register_scenes(*app);
    room_scene = "game_garage";
    register_room(*app, game_garage_def());
    rt->scenes().go_to(room_scene);
    return garage();
  }
  GarageRoom& garage() {
    auto* scene = dynamic_cast<RoomScene*>(rt->scenes().scene(room_scene));
    return *dynamic_cast<GarageRoom*>(scene->get_game_handle());
  }
  // Opens row `id` once its sign is up and waits for the fade-in.
  template <class G>
  G& open_game(int id) {
    h.advance(1500);
    tap(*item(garage(), "touch_" + std::to_string(id)));
    h.advance(1100);
    return *std::dynamic_pointer_cast<G>(garage().scene.lock());
  }
  bool ended(int id) { return h.logged("Ending " + std::to_string(id)); }

  // The electric cabinet: the finger moved to a cell's centre (twice, so
  // that the cell that holds the touch lets it go first).
  void move_to(const ElectricMinigame::Cell& c) {
    const auto& e = garage().module.screen;
    const auto p = electric_cell_centre(e.cx, e.cy, c.first, c.second);
    for (int k = 0; k < 2; ++k) rt->input().touch("moved", p.x, p.y);
    h.frames(1);
  }
  // A drag through cell centres, with or without its release.
  void draw(ElectricMinigame& g, const std::vector<ElectricMinigame::Cell>& cells, bool release = true) {
    const auto& e = garage().module.screen;
    auto& in = rt->input();
    auto at = [&](const ElectricMinigame::Cell& c) { return electric_cell_centre(e.cx, e.cy, c.first, c.second); };
    const auto p0 = at(cells.front());
    in.touch("began", p0.x, p0.y);
    h.frames(1);
    for (size_t k = 1; k < cells.size(); ++k) move_to(cells[k]);
    if (release) {
      const auto pe = at(cells.back());
      in.touch("ended", pe.x, pe.y);
      h.frames(1);
    }
    (void)g;
  }
};

}  // namespace duster
