#pragma once
// The garden (room 4, scene "game_garden"): the bee house (row 1
// "bee_house"), the hedgerow (row 2 "hedgerow") and the dog house (row 3
// "dog_house"). The room keeps the two looping ambient sounds the
// mini-games start, the dog's buzz of flies and the bees' hum, and fades
// them on every "minigame_event": an opening brings its own mini-game's
// loop back, a confirmed exit silences both, and the close of any finished
// mini-game ends both for the rest of the visit.
//
// Room items: "sky", "bg", "door", "beehouse", "beehouse_color", "doghouse",
// "dogfood", "front_l", "front_r"; groups "beehouse" and "doghouse".
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/geometry.h"
#include "core/lib_character.h"
#include "core/room_geometry.h"
#include "game/lib_room.h"
#include "rooms/room_scene.h"

namespace duster {

class GardenRoom;

// A 5 x 5 hive level: each cell holds the piece (1..4) that covers it.
using HiveLevel = std::array<std::array<int, 5>, 5>;
// The ten levels: 1..5 with pieces up to 5 rows tall and at most 3 columns
// wide, 6..10 with pieces 3 or 4 columns wide and at most 3 rows tall.
const std::vector<HiveLevel>& hive_levels();
// What is wrong with a level ("" when it keeps every rule): four pieces of
// 4 to 9 cells each, each joined through cell edges, covering all 25 cells;
// `tall` levels (1..5) have a piece 5 rows high and none wider than 3,
// the others pieces 3 or 4 wide and at most 3 high.
std::string check_hive_level(const HiveLevel& level, bool tall);

// --- The dog house (row 3) ---

class DogTool : public Tool {
 public:
  explicit DogTool(App& app) : Tool(app) {}
  std::optional<int> sound;  // channel of its last sweep or pouring sound
  bool dish = false;         // the can pours
};
using DogToolPtr = std::shared_ptr<DogTool>;

class DogHouseMinigame : public MinigameScene {
 public:
  DogHouseMinigame(App& app, std::weak_ptr<GardenRoom> room) : MinigameScene(app), room(std::move(room)) {}
  std::weak_ptr<GardenRoom> room;
  bool busy = false;  // a reaction of the dog runs: its next idle change is skipped
  DogToolPtr brum, can;
  CharacterPtr dog;
  pf::NodePtr web_1, web_2, food;
  pf::GroupPtr dish_group;
  double food_progress = 0;
  const std::vector<std::string> dog_idle_animations{"sad_1", "sad_2", "sad_random_1", "sad_random_3"};

  void create();
  // Without `final` the dog is praised; with it, it celebrates.
  void dog_done(bool final = false);
  void init_food_particles();
  bool touch_brum(pf::TouchEvent& e);
  bool touch_can(pf::TouchEvent& e);
  // One counted crumb ending at (x, y) of the middle layer.
  void food_particle_end(double x, double y);
  // The bar's share from the webs' alphas.
  double sweep_share() const;

 private:
  void sweep();
  void pour(bool on);
  void idle_tick();
  std::weak_ptr<DogHouseMinigame> weak_self();
};
using DogHouseMinigamePtr = std::shared_ptr<DogHouseMinigame>;

// --- The bee house (row 1) ---

class HivePiece : public Object {
 public:
  explicit HivePiece(App& app) : Object(app, false, 0, 0) {}
  int number = 0;
  bool placed = false;
  bool isFocus = false;
  std::optional<double> original_x, original_y;
  double x_start = 0, y_start = 0;
  int width = 0, height = 0;  // in cells
  struct Cell {
    pf::NodePtr image;
    int row = 0, col = 0;  // of the level (after mirroring)
    int i = 0, j = 0;      // grid row and column matched at the last drop (0: none)
  };
  std::vector<Cell> cells;  // in the order they were added (row order)
};
using HivePiecePtr = std::shared_ptr<HivePiece>;

class Bee : public Object {
 public:
  explicit Bee(App& app) : Object(app, false, 0, 0) {}
  bool left = false;
  std::optional<Point> to_hive;
  bool done = false;
  pf::NodePtr sprite;
};
using BeePtr = std::shared_ptr<Bee>;

class BeeHouseMinigame : public MinigameScene {
 public:
  BeeHouseMinigame(App& app, std::weak_ptr<GardenRoom> room) : MinigameScene(app), room(std::move(room)) {}
  std::weak_ptr<GardenRoom> room;
  std::vector<std::string> tile_colors{"blue", "green", "orange", "purple", "red", "yellow"};
  int level = 0;  // 1..10, as drawn
  HiveLevel grid_level{};  // the level after mirroring
  struct GridCell {
    double x = 0, y = 0;
    bool used = false;  // a bee's target
  };
  std::array<std::array<GridCell, 5>, 5> grid{};
  std::array<std::array<bool, 5>, 5> occupied{};
  std::array<HivePiecePtr, 4> pieces;
  std::vector<BeePtr> bees;
  bool solved = false;

  void create();
  bool touch_tile(HivePiece& piece, pf::TouchEvent& e);
  void drop(HivePiece& piece);
  void bees_to_hive();
  void fly(Bee& bee, bool tapped);
  int occupied_count() const;
  // The screen centre of grid cell (r, c), 1-based.
  Point cell_centre(int r, int c) const { return {grid[r - 1][c - 1].x, grid[r - 1][c - 1].y}; }

 private:
  void build_grid();
  void make_pieces();
  void lay_out_tray();
  void make_bees();
  std::weak_ptr<BeeHouseMinigame> weak_self();
};
using BeeHouseMinigamePtr = std::shared_ptr<BeeHouseMinigame>;

// --- The hedgerow (row 2) ---

class HedgeTool : public Tool {
 public:
  explicit HedgeTool(App& app) : Tool(app) {}
  std::optional<int> sound;  // its last effect or loop sound
  pf::NodePtr blade_1, blade_2;
  // The shovel.
  bool first_step = true;
  bool snapped = false;
  std::optional<Point> next;     // the follow target while snapped
  int load_for = 0;              // soil spot (first pass) or hole (second) of the load; 0: none
  pf::NodePtr load;              // the soil it carries
  double follow_dx = 0, follow_dy = 0;  // tool minus finger, taken at the touch's start
};
using HedgeToolPtr = std::shared_ptr<HedgeTool>;

class Hint : public Object {
 public:
  explicit Hint(App& app) : Object(app, false, 0, 0) {}
  bool shown = false;
  std::array<pf::NodePtr, 4> rings;  // 1..3
  std::array<bool, 4> ring_busy{};
  void show();
  void hide();
  void animate_circle(int ring);
};
using HintPtr = std::shared_ptr<Hint>;

class HedgerowMinigame : public MinigameScene {
 public:
  HedgerowMinigame(App& app, std::weak_ptr<GardenRoom> room) : MinigameScene(app), room(std::move(room)) {}
  std::weak_ptr<GardenRoom> room;
  int holes_count = 1;  // N
  // Bush parts by column 1..10 and row 1..4 (row 1 the top one).
  std::array<std::array<pf::NodePtr, 5>, 11> bush{};
  struct Hole {
    pf::GroupPtr group;
    pf::NodePtr dug, cover, flower, seed;
    HintPtr hint;
    double flower_progress = 0;
    pf::NodePtr spot;  // the soil heap beside it
    HintPtr spot_hint;
  };
  std::vector<Hole> holes;  // 1..N at [0..N-1]
  DoodlePtr grass;
  HedgeToolPtr scissors, rakes, shovel, seeds, water;
  std::optional<int> scissors_loop;
  std::optional<int> foliage_sound;

  void create();
  void on_destroy() override;
  HintPtr new_hint(double x, double y, pf::Group* parent);
  HedgeToolPtr new_shovel();
  HedgeToolPtr new_seeds();
  void new_seed();
  void grow_flower(int hole);
  void show_hints(bool spots);
  // One tick of the scissors' cut timer.
  void cut_tick();
  double flowers_sum() const;

  bool touch_scissors(pf::TouchEvent& e);
  bool touch_rakes(pf::TouchEvent& e);
  bool touch_water(pf::TouchEvent& e);
  bool touch_shovel(pf::TouchEvent& e);
  bool touch_seed(const pf::NodePtr& seed, pf::TouchEvent& e);

  // The particle bursts at a point of the layer "middle".
  void leaves_burst(double x, double y);
  void soil_burst(double x, double y);

 private:
  void make_scenery();
  void make_bush();
  void make_grass();
  void make_holes();
  void make_tools();
  void init_particles();
  void shovel_move();
  // One glide of the shovel's automatic motion, and what follows its end.
  struct Glide {
    pf::TweenProps to;
    double ms = 0;
    std::function<void()> then;
  };
  void shovel_auto(std::vector<Glide> glides);
  void shovel_motion_ended();
  void blades(bool snipping);
  std::weak_ptr<HedgerowMinigame> weak_self();
};
using HedgerowMinigamePtr = std::shared_ptr<HedgerowMinigame>;

// --- The room ---

class GardenRoom : public Room {
 public:
  GardenRoom(App& app, RoomModule module);

  RoomModule module;
  RoomGeometry geo;  // "geometry/garden.json"
  // The loops' channels, set only while they play.
  std::optional<int> dog_loop, bee_loop;
  // Tests fix the next draws of the mini-games built afterwards.
  std::optional<int> next_hive_level;  // 1..10
  std::optional<int> next_holes;       // 1..3

  void create() override;
  void on_destroy() override;
  // The listener of "minigame_event".
  bool minigame_event(const pf::Json& e);

  MinigameScenePtr new_bees_minigame();
  MinigameScenePtr new_hedgerow_minigame();
  MinigameScenePtr new_dog_minigame();

  // The bar of the room's interface.
  void set_bar(double p);
  // A tool whose work got done while no finger held it (the last crumbs or
  // drops still falling) ends as if the child had let go of it: the exit
  // confirmation closes, and its touch handler `touch` gets a touch begun
  // and ended where it stands.
  void end_as_released(pf::Node& tool, const std::function<bool(pf::TouchEvent&)>& touch);

 private:
  pf::ListenerId listener_ = 0;
};
using GardenRoomPtr = std::shared_ptr<GardenRoom>;

std::vector<StainList> garden_stains(const pf::GroupPtr& back);
RoomPtr new_game_garden(const RoomModule& module);
RoomSceneDef game_garden_def();


}  // namespace duster
