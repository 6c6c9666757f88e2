#pragma once
// The bathroom entered through its room scene, as the town enters it.
#include "rooms/bathroom/bath.h"
#include "rooms/bathroom/game_bathroom.h"
#include "rooms/bathroom/toilet.h"
#include "rooms/bathroom/washing.h"
#include "platform/display/display.h"
#include "rooms/room_scene.h"
#include "tests/shell3/room_fixture.h"

namespace duster {

// Foam in every cell of the bath a puff can take (the sponge anywhere in the
// tub, the puff up to 20 points off): a child rubbed the tub into its every
// corner. Answers how many puffs there are.
inline int foam_the_whole_tub(BathMinigame& game, const BathroomRoom& room, pf::Display& d) {
  const auto& tub = room.geo.polygon("tub_polygon");
  for (double y = -20; y <= 340; y += 2)
    for (double x = -120; x <= 420; x += 2)
      if (pointInPolygon(tub, {x, y}))
        for (double dy : {-20.0, 0.0, 20.0})
          for (double dx : {-20.0, 0.0, 20.0})
            if (!game.foam.count(BathMinigame::cell_of(x + dx, y + dy))) {
              auto puff = d.new_image(game.layers["middle"].get(), "images/particles/bubbles_foam.png", 40, 37);
              puff->x = x + dx, puff->y = y + dy;
              game.foam[BathMinigame::cell_of(x + dx, y + dy)] = puff;
            }
  game.puffs = static_cast<int>(game.foam.size());  // the shower needs each of them
  return game.puffs;
}

class BathroomTest : public RoomTest {
 public:
  explicit BathroomTest(pf::test::HarnessOptions options = {}) : RoomTest(options) {}
  BathroomRoom& enter_bathroom(std::optional<std::vector<int>> wished) {
    boot();
    if (wished) customer_wants(2, *wished);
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
  BathMinigame& open_bath() {
    h.advance(1500);
    tap(*item(bathroom(), "touch_1"));
    h.advance(1100 + 300);  // faded in, the bin up
    return *std::dynamic_pointer_cast<BathMinigame>(bathroom().scene.lock());
  }
  // Drags the tool by its origin along rows of its working point (the
  // origin plus (dx, dy)) over the box and lets go.
  void sweep(Tool& tool, double dx, double dy, double x0, double x1, double y0, double y1, double step = 10) {
    auto& in = rt->input();
    in.touch("began", tool.x, tool.y);
    h.frames(1);
    for (double y = y0; y <= y1; y += 15) {
      for (double x = x0; x <= x1; x += step) in.touch("moved", x - dx, y - dy);
      h.frames(1);
    }
    in.touch("ended", tool.x, tool.y);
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
