#pragma once
// The attic through its wrapper, on the fixture app of the room tests, with
// the helpers a child's play needs: dusting the webs, opening a sign.
#include "rooms/attic/attic.h"
#include "tests/rooms/wrapper_fixture.h"

namespace duster {

class AtticTest : public RoomTest {
 public:
  AtticTest() { room_scene = "game_attic"; }
  // Boots, registers the attic and enters it for a customer who wants
  // `wished` (the fixture's default list when empty).
  Attic& enter_attic(std::optional<std::vector<int>> wished = std::vector<int>{1, 2}) {
    boot();
    if (wished) customer_wants(1, *wished);
    register_scenes(*app);
    register_room(*app, game_attic_def());
    rt->scenes().go_to("game_attic");
    return attic();
  }
  Attic& attic() {
    auto* s = dynamic_cast<RoomScene*>(rt->scenes().scene("game_attic"));
    return *dynamic_cast<Attic*>(s->get_game_handle());
  }
  Interface& aui() { return *attic().interface; }
  DoodlePtr cobwebs() { return std::dynamic_pointer_cast<Doodle>(item(attic(), "doodle")); }

  // A drag of the duster's head over every dirt cell of the cobweb doodle,
  // row by row, then the release.
  void dust(bool release = true, double share = 1.0) {
    auto d = cobwebs();
    auto& t = *attic().mistletoe;
    auto& in = rt->input();
    const double gx = t.x + 10, gy = t.y - 30;  // a point of the duster's picture
    in.touch("began", gx, gy);
    h.frames(1);
    // The head is 25 right of and 60 above the duster's reference point.
    const double hx = t.x - gx + 25, hy = t.y - gy - 60;
    int wiped = 0;
    const int target = static_cast<int>(d->dirt_cells * share);
    for (int row = -40; row <= 70 && wiped < target; ++row)
      for (int col = -60; col <= 110 && wiped < target; ++col)
        if (d->cell(col, row).value_or(0) == 1) {
          in.touch("moved", col * 5 - hx, row * 5 - hy);
          in.touch("moved", col * 5 - hx + 3, row * 5 - hy);
          wiped = d->cleared_cells;
        }
    h.frames(1);
    if (release) in.touch("ended", t.last_x, t.last_y);
  }
  // Dusts the room and waits until every sign has popped up.
  void finish_dusting() {
    h.advance(1500);
    dust();
    h.advance(1300);
  }
  MinigameScene& open_attic(int id) {
    tap(*item(attic(), "touch_" + std::to_string(id)));
    h.advance(1100);
    return *std::dynamic_pointer_cast<MinigameScene>(attic().scene.lock());
  }
  // Channels now playing a sound whose file name starts with `prefix`.
  int playing(const std::string& prefix) {
    int n = 0;
    for (int ch = 1; ch <= 32; ++ch) {
      auto s = rt->audio().channel_sound(ch);
      if (s && rt->audio().is_playing(ch) && s->path().find("/" + prefix) != std::string::npos) ++n;
    }
    return n;
  }
};

}  // namespace duster
