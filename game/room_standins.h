#pragma once
// Plain stand-ins for the room scenes ("game_attic" ...) until the rooms are
// built: the room's name over a plain backdrop and the
// interface's room arrow, which leaves for the town as a room does (the
// room counts as quit). They follow the room-scene contract: the live room
// through get_game_handle, the back key through the interface.
#include <memory>
#include <string>

#include "core/lib_object.h"
#include "core/scene.h"
#include "game/lib_interface.h"
#include "game/neighbours.h"

namespace duster {

class StandInRoom : public Object, public RoomCalls {
 public:
  StandInRoom(App& app, std::string room) : Object(app, false, 0, 0), room(std::move(room)) {}
  void create();
  // Nothing is left to do in a stand-in.
  bool check_finished() override { return true; }
  // Leaves for the town, the room quit.
  void on_room_exit() override;
  bool on_game_finish() override {
    on_room_exit();
    return true;
  }

  std::string room;  // "attic"...
  InterfacePtr interface;
};

class StandInRoomScene : public GameScene {
 public:
  StandInRoomScene(App& app, std::string room) : app_(app), room_(std::move(room)) {}
  void create() override;
  void hide(const std::string& phase) override;
  void onBackButtonPressed() override;
  Object* get_game_handle() override { return room_obj_.get(); }

 private:
  App& app_;
  std::string room_;
  std::shared_ptr<StandInRoom> room_obj_;
};

// Whether the room ("attic"...) still has a stand-in: every room of the
// room table but those built in rooms/ (the attic, the bedroom).
bool has_room_standin(const std::string& room);
// Registers a stand-in scene for every room that has one.
void register_room_standins(App& app);

}  // namespace duster
