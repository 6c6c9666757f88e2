#pragma once
// The shape all seven room scenes share ("game_attic" ... "game_livingroom").
//
// A room module is a RoomSceneDef: its name, its debug prefix and its room
// constructor. The wrapper (RoomScene) does the rest the same way for every
// room: on create it starts the particle kit, computes the module values
// afresh (RoomModule: screen metrics, folders, debug_log), builds the live
// room with the constructor into the scene and logs the screen view; on hide
// "will" it clears the particle kit and destroys the room; on hide "did" it
// removes itself from the scene manager, so the next visit starts afresh.
// The back key goes to the top popup of the room's interface, else to its
// back arrow.
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "core/scene.h"
#include "game/lib_interface.h"
#include "game/lib_room.h"

namespace duster {

class App;

// What a room module computes each time it loads (once per visit).
struct RoomModule {
  App* app = nullptr;
  std::string room;        // "attic"
  std::string scene_name;  // "game_attic": key of live_games, screen name
  std::string prefix;      // debug prefix, "GAME ATTIC"
  std::string folder;      // "images/attic/"
  // cx, cy (240, 160), left/right/top/bottom (L, R, T, B), width/height (W, H).
  ScreenEdges screen{};

  // Only with the settings' debug flag: "<prefix>(<epoch seconds>): message".
  void debug_log(const std::string& message) const;
};

// One room for the wrapper.
struct RoomSceneDef {
  std::string room;    // "attic": the scene is "game_" + room
  std::string prefix;  // "GAME ATTIC"
  // The room constructor (new_game_attic): builds the room on new_room, runs
  // its own create and returns it.
  std::function<RoomPtr(const RoomModule&)> construct;
};

// The usual constructor: logs "new_game_<room>()", builds an R from the app
// and the module on new_room, names it after the scene and runs its create.
template <class R>
RoomPtr construct_room(const RoomModule& m) {
  m.debug_log("new_game_" + m.room + "()");
  auto room = new_room<R>(*m.app, m);
  room->room_name = m.scene_name;
  room->create();
  return room;
}

class RoomScene : public GameScene {
 public:
  RoomScene(App& app, RoomSceneDef def);

  void create() override;
  void hide(const std::string& phase) override;
  void onBackButtonPressed() override;
  // The live room, or null.
  Object* get_game_handle() override;

  // Destroys the live room (its on_destroy first) and empties live_games.
  void destroy_game();
  // destroy_game, then the constructor's room into live_games and the view.
  void create_game();

  const RoomModule& module() const { return module_; }
  const std::string& scene_name() const { return module_.scene_name; }
  // Scene name -> live room: at most one entry, under this scene's name.
  std::map<std::string, RoomPtr> live_games;

 private:
  App& app_;
  RoomSceneDef def_;
  RoomModule module_;
};

// Registers the wrapper scene "game_<room>" for `def` (replacing what was
// registered under that name).
void register_room(App& app, RoomSceneDef def);

// Whether a sound channel still plays (nothing and 0 are no channel).
bool channel_playing(App& app, const std::optional<int>& channel);

// A room-level wiping stage (the attic's duster, the living room's towel),
// which wipes the room's doodle before the signs show:
// - wipe_doodle: the tool's tip `tip` over the doodle; a stroke that wipes
//   plays one of `sounds` at random unless the last one (on `channel`)
//   still plays;
// - end_wiping_stage: the tool done and slid out past the left edge (the
//   transition `out`), the doodle gone, and the three signs popping in turn.
void wipe_doodle(Room& room, Doodle& doodle, pf::TouchEvent tip, int& channel,
                 const std::array<const char*, 3>& sounds);
void end_wiping_stage(Room& room, const RoomModule& m, Tool& tool, const Key& out);

}  // namespace duster
