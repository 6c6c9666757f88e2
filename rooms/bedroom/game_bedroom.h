#pragma once
// The bedroom (room 7): the one room without mini-games. The whole visit is
// a stage on the room itself: three tools clean three layers of dirt in a
// fixed order (the duster "mistletoe" on cobwebs, the "towel" on stains,
// the paint "roller" on cracks), then seven decorate buttons each cycle one
// part of the bare room through its variants. Once all seven were tapped a
// confirm button shows; it (or the back key from then on) ends the room
// with one coin through the end-of-mini-game popup, whose OK opens the win
// popup.
//
// Layers, bottom to top: back, stains, scenes, decor, middle, front_plan,
// front, buttons, interface. Items beyond the room base's: the scenery
// ("sky", "bg", "wall", "wall_shadow", "carpet", "bed", "cabinet",
// "furniture", "front_left", "front_right", "light"), the dirt layers
// "doodle_1" (webs), "doodle_2" (stains), "doodle_3" (cracks), the buttons
// "button_1".."button_9" and the decorations "decor_1", "decor_2", ...
// Groups: the tools "mistletoe", "towel", "roller".
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/lib_room.h"
#include "rooms/room_scene.h"

namespace duster {

// A bedroom tool: judged by its own dirt layer ("doodle_<id>"), whose
// touches it feeds at its brush point (tool position + doodle_x/doodle_y).
class BedroomTool : public Tool {
 public:
  explicit BedroomTool(App& app) : Tool(app) {}
  int id = 0;  // 1 webs, 2 stains, 3 cracks
  double doodle_x = 0, doodle_y = 0;
  bool under_hand = false;  // the towel: it wipes under the finger instead
  std::vector<std::string> scrub_sounds;  // one is drawn per stroke that cleans
  std::optional<int> sound;               // channel of the last scrub sound
};

// One dirt picture of the room, centred at (cx + x, cy + y).
struct BedroomDirt {
  std::string image;  // file name with ".png"
  double width = 0, height = 0, x = 0, y = 0;
  std::optional<double> rotation;
};
// The dirt pictures by kind: "webs", "stains", "cracks".
const std::vector<BedroomDirt>& bedroom_dirt(const std::string& kind);

// A decoration of the "decor" button's set v.
struct BedroomDecor {
  int set = 0;
  std::string image;  // in "images/bedroom/decor/", without ".png"
  double width = 0, height = 0, x = 0, y = 0;
};
const std::vector<BedroomDecor>& decor_sets();

// A front-plan piece: size and vertical placement ("top", "center",
// "bottom").
struct FrontPiece {
  double width = 0, height = 0;
  std::string placement;
};
// Variant 1..4 -> left and right piece.
const std::pair<FrontPiece, FrontPiece>& front_plan_size(int variant);

class BedroomRoom : public Room {
 public:
  BedroomRoom(App& app, RoomModule module) : Room(app), module(std::move(module)) {}

  RoomModule module;  // the visit's metrics and debug_log

  // How many different decorate buttons have been tapped.
  int progress = 0;
  // Button id -> the variant last applied (empty at every visit).
  std::map<std::string, int> chosen_variants;
  pf::NodePtr confirm, dont_confirm;

  // The room's own create: scenery, dirt, tools, buttons, first tool.
  void create() override;
  void on_destroy() override;
  // Ends the room: the buttons fade, "finish_minigame" "bedroom", touch
  // blocked, and 750 ms later the end popup with its one coin. True.
  bool on_game_finish() override;

  // The decorate listener's action for a "began" on button `id`.
  void decorate(const std::string& id, const pf::NodePtr& button);
  // Puts variant v of button `id` on the room (without counting or sound).
  void apply_variant(const std::string& id, int v);
  // The tool listener.
  bool tool_touch(BedroomTool& tool, pf::TouchEvent& e);

 private:
  std::weak_ptr<BedroomRoom> weak_bedroom();
  void make_scenery();
  void make_dirt();
  void make_tools();
  void make_buttons();
  void tool_done(BedroomTool& tool);
  bool finishing_ = false;
};
using BedroomRoomPtr = std::shared_ptr<BedroomRoom>;

// new_game_bedroom: the bedroom's room, its create run.
RoomPtr new_game_bedroom(const RoomModule& module);
// The bedroom for the room-scene wrapper: scene "game_bedroom".
RoomSceneDef game_bedroom_def();

}  // namespace duster
