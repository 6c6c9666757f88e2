#pragma once
// The fixture room of the room-base tests, built through the room-scene
// wrapper as every room is: scene "game_fixture", prefix "GAME FIXTURE".
#include <memory>
#include <string>

#include "rooms/room_scene.h"
#include "tests/shell3/room_fixture.h"

namespace duster {

class FixtureRoom : public Room {
 public:
  FixtureRoom(App& app, RoomModule m, FixtureCounts& counts, int& destroys)
      : Room(app), m(std::move(m)), counts(counts), destroys(destroys) {}
  void create() override {
    auto self = std::static_pointer_cast<Room>(shared_from_this());
    choose_minigames(fixture_stains(), fixture_areas(app, self, counts), kWebs);
  }
  void on_destroy() override {
    m.debug_log("Destroy game " + m.room);
    ++destroys;
  }
  RoomModule m;
  FixtureCounts& counts;
  int& destroys;
};

class WrapperTest : public RoomTest {
 public:
  // Boots and enters the fixture room through the wrapper; `plain` builds
  // a room without areas (nothing left to do) instead.
  // Returns the live room, null when the constructor made none.
  Room* enter_wrapped(std::optional<std::vector<int>> wished = std::vector<int>{1, 2}, const std::string& room = "fixture",
                      bool plain = false) {
    boot();
    app->tovira_settings["debug"] = true;
    rt->log().set_enabled(true);
    if (wished) customer_wants(1, *wished);
    register_scenes(*app);
    room_scene = "game_" + room;
    register_room(*app, {.room = room, .prefix = "GAME " + room, .construct = [this, plain](const RoomModule& m) -> RoomPtr {
                           ++constructed;
                           m.debug_log("new_game_" + m.room + "()");
                           if (!build) return nullptr;
                           if (plain) return new_room(*m.app);
                           auto r = new_room<FixtureRoom>(*m.app, m, counts, destroys);
                           r->room_name = m.scene_name;
                           r->create();
                           return r;
                         }});
    rt->scenes().go_to(room_scene);
    return dynamic_cast<Room*>(wrapper().get_game_handle());
  }
  RoomScene& wrapper() { return *dynamic_cast<RoomScene*>(rt->scenes().scene(room_scene)); }
  Room& wrapped() { return *dynamic_cast<Room*>(wrapper().get_game_handle()); }
  Interface& wui() { return *wrapped().interface; }
  // The fixture's helpers, on the wrapped room.
  Room& room() { return wrapped(); }
  MinigameScene& open(int id) {
    tap(*item(room(), "touch_" + std::to_string(id)));
    h.advance(1100);
    return *std::dynamic_pointer_cast<MinigameScene>(room().scene.lock());
  }

  int constructed = 0, destroys = 0;
  bool build = true;
};

}  // namespace duster
