#pragma once
// The living room through its wrapper, on the fixture app of the room tests,
// with the helpers a child's play needs: wiping with the towel, opening a
// sign, dragging a piece onto a point.
#include "rooms/livingroom/game_livingroom.h"
#include "tests/rooms/wrapper_fixture.h"

namespace duster {

class LivingRoomTest : public RoomTest {
 public:
  LivingRoomTest() { room_scene = "game_livingroom"; }
  // Boots, registers the living room and enters it for a customer who
  // wants `wished`.
  LivingRoom& enter_livingroom(std::vector<int> wished = {1, 2}, bool sound = true) {
    boot();
    app->session["sound"] = sound;
    app->sounds->sound_on = sound;
    customer_wants(6, wished);
    register_scenes(*app);
    register_room(*app, game_livingroom_def());
    rt->scenes().go_to("game_livingroom");
    return lr();
  }
  LivingRoom& lr() {
    auto* s = dynamic_cast<RoomScene*>(rt->scenes().scene("game_livingroom"));
    return *dynamic_cast<LivingRoom*>(s->get_game_handle());
  }
  Interface& lui() { return *lr().interface; }
  DoodlePtr dirt() { return std::dynamic_pointer_cast<Doodle>(item(lr(), "doodle")); }

  // Grabs the towel and moves it over the dirt cells, `share` of them,
  // then lets go (unless `release` is false).
  void towel_wipe(double share = 1.0, bool release = true) {
    auto d = dirt();
    auto& t = *lr().towel;
    auto& in = rt->input();
    in.touch("began", t.x, t.y);
    h.frames(1);
    const int target = static_cast<int>(d->dirt_cells * share);
    int n = 0;
    for (int row = -40; row <= 80 && d->cleared_cells < target; ++row)
      for (int col = -60; col <= 140 && d->cleared_cells < target; ++col)
        if (d->cell(col, row).value_or(0) == 1) {
          in.touch("moved", col * 5, row * 5);
          in.touch("moved", col * 5 + 3, row * 5);
          if (++n % 8 == 0) h.frames(1);
        }
    h.frames(1);
    if (release) in.touch("ended", t.last_x, t.last_y);
  }
  // The towel stage played through, the signs up.
  void finish_towel() {
    h.advance(1600);
    towel_wipe();
    h.advance(1200);
  }
  template <class T>
  T& open_lr(int id) {
    tap(*item(lr(), "touch_" + std::to_string(id)));
    h.advance(1100);
    return *std::dynamic_pointer_cast<T>(lr().scene.lock());
  }
  // Drags `node` (touched at its centre) so that its position lands on
  // `to` (content points) and lets go.
  void drag_to(const pf::Node& node, pf::Point to) {
    auto& in = rt->input();
    const auto from = node.parent()->localToContent(node.x, node.y);
    in.touch("began", from.x, from.y);
    h.frames(2);
    in.touch("moved", (from.x + to.x) / 2, (from.y + to.y) / 2);
    h.frames(1);
    in.touch("moved", to.x, to.y);
    h.frames(1);
    in.touch("ended", to.x, to.y);
  }
  // The end popup's OK once its coin has landed, and the close.
  void press_ok() {
    h.advance(500 + 100 + 1200);
    auto popup = item_as<EndGamePopup>(lui(), "dialog");
    ASSERT_TRUE(popup);
    tap(*popup->button);
    h.advance(300 + 1000 + 100);
  }
  bool loop_playing() { return lr().fire_loop && rt->audio().is_playing(lr().fire_loop); }
  double loop_volume() { return rt->audio().volume(lr().fire_loop); }
};

}  // namespace duster
