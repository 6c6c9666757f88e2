#pragma once
// `room`: the base of every room scene. It holds the room's interface, the
// white backdrop of the mini-games and two particle effects; a room scene
// adds its scenery and mini-game constructors and hands the base its stain
// lists and mini-game areas (`choose_minigames`). From there the base runs
// the play: staggered reveal of the wished mini-games, opening and resuming
// them (bus event "minigame_event"), the tool sequence, ending a mini-game
// with its end popup, and the win or lose step when the room is left.
//
// Layers, bottom to top: "back", "middle", "stains", "front", "scenes",
// "interface". Items: "interface", "white", per active mini-game i
// "touch_<i>", "sign_<i>", "explosion_<i>", per stain "stain_<i>_<j>" (and
// "stain_fixed_<i>_<j>"), per opened mini-game "scene_<name>", and the
// room-level eraser "doodle" a room scene may add. Groups "stains_<i>" sit
// at the screen centre, so stain positions are offsets from it.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/lib_object.h"
#include "game/doodle.h"
#include "game/neighbours.h"

namespace duster {

class Interface;
struct Costumer;

// What `began`, `moved` and `ended` keep of a drag. A `Tool` carries its
// own; any other node that is dragged (a key, a piece of laundry) gets one
// from its room (`Room::drag_state`).
struct DragState {
  double progress = 0, progress_needed = 1;  // owned by the mini-game
  bool done = false;
  bool isFocus = false;
  double x_start = 0, y_start = 0;  // node position minus finger position
  double last_x = 0, last_y = 0;    // last finger position
  std::optional<double> original_x, original_y;  // home, from the first grab
  std::optional<double> original_rotation;       // rotation at the first grab
};

// A draggable tool of a mini-game or of a room-level stage, kept in its
// stage's `groups` or `items` under its name.
class Tool : public Object, public DragState {
 public:
  explicit Tool(App& app) : Object(app, false, 0, 0) {}
  const char* kind() const override { return "tool"; }
};
using ToolPtr = std::shared_ptr<Tool>;
inline ToolPtr new_tool(App& app) { return std::make_shared<Tool>(app); }

// What runs a tool sequence: a mini-game, or the room itself during a
// room-level stage.
class Stage : public Object {
 public:
  explicit Stage(App& app) : Object(app, false, 0, 0) {}
  std::vector<std::string> tools;  // tool names in order
  std::optional<int> curr_tool;    // 1-based index into tools; unset before the first
  bool done = false;               // set by end_minigame
  int id = 0;                      // the area's row (1..3), set on opening
  std::string name;
  // The stage's tool of that name: a group, else an item; null when none.
  pf::NodePtr tool_named(const std::string& tool) const;
};

// A mini-game, built by its room's constructor on first opening. A mini-game
// with state or hooks of its own (`on_destroy`) is a subclass; its room's
// constructor makes it with std::make_shared.
class MinigameScene : public Stage {
 public:
  explicit MinigameScene(App& app) : Stage(app) {}
  const char* kind() const override { return "minigame_scene"; }
};
using MinigameScenePtr = std::shared_ptr<MinigameScene>;

// The repaired look of a stain.
struct FixedLook {
  std::string image;
  double width = 0, height = 0, x = 0, y = 0, alpha = 1;
};

// One stain of a mini-game's list.
struct StainDef {
  std::string image;  // file name, ".png" included, in the room's folder
  double width = 0, height = 0, x = 0, y = 0;
  std::optional<double> alpha;
  bool always = false;  // made whatever the customer asked for
  std::optional<FixedLook> fixed;
  bool dont_doodle = false;  // read by room scenes only
};

// A stain image "stain_<i>_<j>" the room made from a row. Its `fixed` is
// the repaired look (also the item "stain_fixed_<i>_<j>"), held weakly:
// the room's items own it. `end_minigame` hides the stain and shows it.
class StainImage : public pf::ImageNode {
 public:
  std::weak_ptr<pf::Node> fixed;
};

struct StainList {
  std::vector<StainDef> rows;
  pf::GroupPtr group;  // where "stains_<i>" goes; null: the layer "stains"
};

// One mini-game of the room; its index (from 1) is the mini-game's id.
struct MinigameArea {
  double x = 0, y = 0, width = 0, height = 0;  // touch rectangle, from the centre
  std::string name;
  std::function<MinigameScenePtr()> scene;  // the constructor
  double sign_x = 0, sign_y = 0;
  bool sign_flip = false;
  double explosion_x = 0, explosion_y = 0;
};

// The touch rectangle "touch_<i>" of a wished mini-game: the area's `name`
// (also the node's name), `scene` (its constructor) and `id`. Opening
// builds what the rectangle's `scene` makes, so a room scene may hand an
// area another constructor after `choose_minigames`.
class MinigameTouchArea : public pf::RectNode {
 public:
  MinigameTouchArea(double w, double h) : pf::RectNode(w, h) {}
  std::function<MinigameScenePtr()> scene;
  int id = 0;
};

// One axis of `began`'s offset: unset, a number of points, or "no".
struct OffsetAxis {
  enum Kind { Unset, Points, No } kind = Unset;
  double points = 0;
  static OffsetAxis by(double p) { return {Points, p}; }
  static OffsetAxis no() { return {No, 0}; }
};
struct BeganOptions {
  bool offset = false;  // glide the tool's reference point under the finger
  OffsetAxis offset_x, offset_y;
  bool dont_rotate = false;
};

// A room scene's room is a subclass of Room, made by new_room<R>(app, ...):
// its own `create` (scenery, choose_minigames, a room-level stage),
// `on_destroy` and, for a room without mini-games, `on_game_finish` are
// overrides; its mini-game constructors are its member functions, handed to
// the base in the MinigameArea rows.
class Room : public Stage, public RoomCalls {
 public:
  explicit Room(App& app);
  const char* kind() const override { return "room"; }

  // The stage in use: the open mini-game, or the room during a room-level
  // stage; empty after the win step.
  std::weak_ptr<Stage> scene;
  std::optional<int> num_finished_minigames;
  bool doodle_not_finished = false;
  std::string room_name;
  std::shared_ptr<Interface> interface;

  // The base create, run by new_room: layers, white backdrop, interface
  // with its arrow, particles.
  void create_base();
  // The room's own create (scenery, stains, areas, a room-level stage); run
  // once by the room scene's constructor. The base's does nothing.
  virtual void create() {}

  // The node being dragged (set by `began`, cleared by `ended`); mini-games
  // with drags of their own set and clear it too. The back arrow ends its
  // drag. Held weakly.
  void set_active_tool(const pf::NodePtr& node) { active_tool_ = node; }
  void clear_active_tool() { active_tool_.reset(); }
  // The drag record of `node`: its own for a Tool, else one the room keeps
  // for it while it lives.
  DragState& drag_state(pf::Node& node);

  // Replaces the node's mask by path + ".png" (or "-hd.png" at scale 0.5).
  void set_thumb_mask(pf::Node& node, const std::string& path);
  void init_end_particles();
  void init_sparkle_particles();
  // Opens the mini-game of the area last tapped.
  void open_minigame();
  // Listener of every "touch_<i>": "began" with the sign visible opens it.
  bool touch(pf::TouchEvent& e);
  // Drags of any node (a Tool or not): begin, follow, end (home, or done
  // and the next tool). The drag fields are drag_state(node).
  void began(pf::Node& tool, const pf::TouchEvent& e, const BeganOptions& options = {});
  void moved(pf::Node& tool, const pf::TouchEvent& e);
  void ended(pf::Node& tool, const pf::TouchEvent& e);
  // A wiping tool let go (a room-level duster or towel, a mini-game's
  // cloth): it leaves the finger and glides home under `owner` while
  // `doodle` is not wiped, else `wiped` runs.
  void let_go_of_wiper(Object& owner, Tool& tool, const Doodle* doodle, const std::function<void()>& wiped);
  // Advances the stage in use to its next tool, or ends it after the last.
  void next_tool();
  // Ends a mini-game (default: the stage in use).
  void end_minigame(std::optional<int> id = std::nullopt);
  // A mini-game that ends by itself (not under the child's finger) first
  // declines an exit confirmation the child may have open, so that the end
  // popup never comes over it. Nothing when the dialog is another popup.
  void close_exit_confirmation();
  // The win step, once per room. Returns true.
  bool success();
  // The areas and stains of the wished mini-games, their signs and reveal.
  void choose_minigames(const std::vector<StainList>& lists, const std::vector<MinigameArea>& areas,
                        const std::string& folder);
  void new_explosion(double dx, double dy, int id);
  // A doodle of radius r feeding this room's progress bar.
  DoodlePtr new_doodle(double r);

  // RoomCalls
  bool check_finished() override;
  void on_room_exit() override;
  pf::NodePtr active_tool() const override { return active_tool_.lock(); }
  int minigame_id(const pf::Node& minigame) const override;

  // The close callback: run once the end popup's OK has faded mini-game
  // `id` out and destroyed it.
  void minigame_closed(int id);

 private:
  std::shared_ptr<Stage> stage() const { return scene.lock(); }
  std::weak_ptr<Room> weak_room();
  ObjectPtr new_sign(double x, double y, bool flip, std::function<void()> on_tap);
  // Opens mini-game `area` when its sign is visible; false otherwise.
  bool open_area(const pf::NodePtr& area);
  void make_stain(int i, int j, const StainDef& row, const std::string& folder);
  void slide(Stage& s, const std::string& tool_name, const pf::NodePtr& tool, double to_x, const char* suffix);
  void debug_line(const std::string& text) const;

  std::weak_ptr<pf::Node> selected_area_;
  std::weak_ptr<pf::Node> active_tool_;
  struct KeptDrag {
    std::weak_ptr<pf::Node> node;
    DragState state;
  };
  std::map<const pf::Node*, KeptDrag> drags_;
  std::vector<MinigameArea> areas_;
  int explosion_count_ = 0;
  bool win_started_ = false;
};
using RoomPtr = std::shared_ptr<Room>;

// `costumers[current_costumer]` (the index counts from 1), or null when
// there is no such customer.
const Costumer* current_costumer(const App& app);

// new_room: a room of class R (Room or a room scene's subclass, made from
// app and `args`) whose base create has run.
template <class R = Room, class... Args>
std::shared_ptr<R> new_room(App& app, Args&&... args) {
  auto room = std::make_shared<R>(app, std::forward<Args>(args)...);
  room->create_base();
  return room;
}

}  // namespace duster
