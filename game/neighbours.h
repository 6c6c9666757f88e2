#pragma once
// What the game shell asks of the modules that are built on it or beside it:
// the room base (through the scene's live room), the end, win and exit
// popups, the daily bonus and the promotion icon. Each is a narrow call with
// a stand-in, so the interface runs before those modules exist; a module that
// lands sets its entry in `App::shell_neighbours`.
#include <functional>
#include <memory>

#include "platform/display/node.h"

namespace duster {

class App;
class Interface;

// The calls the interface's room arrow makes on a room. The room base
// implements them beside its object; a scene hands the room out through
// GameScene::get_game_handle, and the interface finds it there (and among
// its own ancestors).
class RoomCalls {
 public:
  virtual ~RoomCalls() = default;
  // True when nothing is left to do in the room.
  virtual bool check_finished() = 0;
  // The player leaves the room: the room base's win or lose step.
  virtual void on_room_exit() = 0;
  // Ends a room without mini-games (the bedroom) once it is finished. False
  // when the room has no such ending (the default): the interface then
  // lifts its touch blocker again.
  virtual bool on_game_finish() { return false; }
  // The tool being dragged, or null.
  virtual pf::NodePtr active_tool() const { return nullptr; }
  // The id of the mini-game whose view is `minigame` (a child of the room's
  // layer "scenes").
  virtual int minigame_id(const pf::Node& minigame) const { return 0; }
};

struct ShellNeighbours {
  // Opens the exit confirmation over the interface; `answer` runs once with
  // the player's choice. Stand-in: logs and declines at once.
  std::function<void(Interface&, std::function<void(bool confirmed)> answer)> new_want_to_exit_popup;
  // Closes the exit confirmation. Stand-in: nothing.
  std::function<void(Interface&)> close_popup;
  // The day check of the daily bonus; true when the popup is due. Stand-in:
  // never due.
  std::function<bool(App&)> check_daily_bonus;
  // Opens the daily bonus popup. Stand-in: nothing.
  std::function<void(Interface&)> new_daily_bonus_popup;
  // The promotion icon button for the town toolbar (it starts hidden and
  // handles its own touches). Stand-in: a hidden, empty group.
  std::function<pf::NodePtr(App&, double icon_scale)> new_crosspromo_button;
};

// The app's neighbours, every unset entry filled with its stand-in (made on
// first use and kept in the app).
ShellNeighbours& neighbours(App& app);

}  // namespace duster
