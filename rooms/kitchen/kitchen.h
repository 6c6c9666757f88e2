#pragma once
// The kitchen (room 5, scene "game_kitchen"): the fridge, the sink and the
// table. The room draws the table-top colour of the visit, shows the
// wished mini-games' stains (the fridge's frozen coat is always made and
// hidden when the fridge is not wished or once it is finished) and keeps the
// one looping sound of the room, the fly's buzz (`insect_channel`), whose
// volume follows the mini-game events: silent on "hide", faded out and
// forgotten on "close", audible again on "open" of the fridge.
//
// Rows: 1 "fridge", 2 "dish" (the sink), 3 "table".
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/geometry.h"
#include "core/room_geometry.h"
#include "game/lib_room.h"
#include "rooms/room_scene.h"
#include "platform/runtime/event_bus.h"
#include "rooms/room_scene.h"

namespace pf {
class Sprite;
}

namespace duster {

// "blue", "green", "orange": the table tops a visit draws from.
const std::vector<std::string>& table_colors();
// The five plate tints (0..255), shared by the table and the sink.
struct PlateTint {
  double r, g, b;
};
const std::array<PlateTint, 5>& plate_colors();

class KitchenRoom : public Room {
 public:
  KitchenRoom(App& app, RoomModule module);

  RoomModule module;
  RoomGeometry geo;    // "geometry/kitchen.json"
  std::string folder;  // "images/kitchen/"
  // The fly's buzz while it flies; none before its first flight, after a
  // squash, a "close" or the room's end.
  std::optional<int> insect_channel;
  pf::GroupPtr table;
  std::string table_color;  // the colour word of `table_over`

  void create() override;
  void on_destroy() override;
  bool minigame_event(const pf::Json& event);
  // Stops the buzz and forgets its channel.
  void stop_insect();
  bool insect_playing() const;

  MinigameScenePtr new_fridge_minigame();
  MinigameScenePtr new_sink_minigame();
  MinigameScenePtr new_table_minigame();

  void set_bar(double p);

 private:
  pf::ListenerId bus_listener_ = 0;
};
using KitchenRoomPtr = std::shared_ptr<KitchenRoom>;

// The stain lists the kitchen hands the room base.
std::vector<StainList> kitchen_stains();

// ---------------------------------------------------------------- fridge

// A fridge tool: hammer, fan, towel, towel2.
class FridgeTool : public Tool {
 public:
  explicit FridgeTool(App& app) : Tool(app) {}
  bool busy = false;                   // hammer: a swing is under way
  std::optional<int> sound_channel;    // fan: its running loop
  std::optional<int> sound;            // the last effect sound
};
using FridgeToolPtr = std::shared_ptr<FridgeTool>;

// A food of the basket.
struct Food {
  std::string image;
  double w = 0, h = 0;
};
const std::vector<Food>& basket_foods();
// Rotation (degrees) of a food landing on shelf 1..7 (index 0 unused).
double shelf_rotation(int shelf);

class FridgeMinigame : public MinigameScene {
 public:
  FridgeMinigame(App& app, std::weak_ptr<KitchenRoom> room) : MinigameScene(app), room(std::move(room)) {}

  std::weak_ptr<KitchenRoom> room;
  std::string dir;  // "images/kitchen/fridge/"
  FridgeToolPtr hammer, fan, towel, towel2;
  std::array<std::vector<pf::NodePtr>, 4> ice;  // ice[b][k - 1], blocks 1..3
  std::array<pf::NodePtr, 4> puddles;            // 1..3
  pf::GroupPtr cracks, door_closed, door_opened;
  std::array<pf::NodePtr, 5> door_stains;  // 1..4, null when not made
  ObjectPtr basket;
  std::vector<pf::NodePtr> foods;  // food_1..21 in the shuffled order
  std::vector<std::vector<Point>> shelves;  // 1..7 at [0..6]
  int basket_progress = 0;
  int stain_count = 0;
  bool door_open = true;
  // The fly.
  std::shared_ptr<pf::Sprite> fly;
  bool popped = false;
  std::array<Point, 3> flight{};  // start, via, end
  double fly_t = 0, fly_step = 0;

  void create();
  void on_destroy() override;

  bool touch_hammer(pf::TouchEvent& e);
  bool touch_fan(pf::TouchEvent& e);
  bool touch_fridge_towel(pf::TouchEvent& e);
  bool touch_door_towel(pf::TouchEvent& e);
  bool touch_food(pf::TouchEvent& e);
  bool toggle_fridge_door(pf::TouchEvent& e);
  bool touch_fly(pf::TouchEvent& e);

  // One tick of the fan's 30 ms melt timer.
  void melt_ice();
  // The shelf (1..7) a food of size w x h released at p lands on, or 0.
  int shelf_for(Point p, double w, double h) const;
  // Where a food of size w x h released with its centre at x0 rests on shelf s.
  Point shelf_target(int s, double x0, double w, double h) const;
  void move_fly(std::optional<Point> via = std::nullopt);
  // The inner box of ice_1_1 (centre +/- 0.35 of its size).
  pf::Bounds hammer_box() const;

 private:
  std::weak_ptr<FridgeMinigame> weak_self();
  void make_ice_and_water();
  void make_door_stains();
  void make_basket();
  void make_fly();
  void make_tools();
  void init_particles();
  void strike();
  void place_food(const pf::NodePtr& food, int shelf);
  void jump_home(const pf::NodePtr& food);
  void fly_tick();
  void set_bar(double p);
};
using FridgeMinigamePtr = std::shared_ptr<FridgeMinigame>;

// ---------------------------------------------------------------- table

// A plate of the table or a silhouette on the belt: its shape and key.
class Plate : public Object {
 public:
  explicit Plate(App& app) : Object(app, false, 0, 0) {}
  int shape = 0;        // `id`
  std::string item_id;  // its key among the mini-game's items
  bool silhouette = false;
  double height = 0;    // its picture's height
  bool done = false;
  bool isFocus = false;
  std::optional<double> original_x, original_y;
  double dx = 0, dy = 0;  // plate minus finger
};
using PlatePtr = std::shared_ptr<Plate>;

class TableMinigame : public MinigameScene {
 public:
  TableMinigame(App& app, std::weak_ptr<KitchenRoom> room) : MinigameScene(app), room(std::move(room)) {}

  std::weak_ptr<KitchenRoom> room;
  std::string dir;  // "images/kitchen/table/"
  pf::GroupPtr table_layer, menu;
  ToolPtr towel;
  std::vector<pf::NodePtr> stains;  // stain_1..N
  std::vector<int> stain_numbers;   // the table stains drawn, 1..8
  std::vector<PlatePtr> plates;     // plate_1..5
  std::vector<int> history;         // shapes put on the belt, at most 100
  int stain_count = 0;
  int belt_progress = 0;
  int next_item_id = 1;
  std::optional<int> towel_sound;
  std::optional<double> last_frame_time;

  void create();
  void on_destroy() override;

  PlatePtr new_plate(int shape, int stain);
  double frame_factor();
  void scroll_conveyor();
  void spawn_silhouette(std::optional<int> shape = std::nullopt);
  // Puts a silhouette of shape s on the belt at y and records it.
  void add_silhouette(int s, double y);
  void drop_old_silhouette();
  bool touch_plate(const PlatePtr& plate, pf::TouchEvent& e);
  bool touch_towel(pf::TouchEvent& e);
  // The stain excluded for a table colour (0: none).
  static int excluded_stain(const std::string& colour);

 private:
  std::weak_ptr<TableMinigame> weak_self();
  void make_stains(const std::string& colour);
  void make_plates();
  void release_plate(const PlatePtr& plate);
  void set_bar(double p);
  pf::ListenerId frame_listener_ = 0;
};
using TableMinigamePtr = std::shared_ptr<TableMinigame>;

// ---------------------------------------------------------------- sink

// One dish of the sink.
class Dish : public Object {
 public:
  explicit Dish(App& app) : Object(app, false, 0, 0) {}
  std::string kind_name;  // "plate" or "pan"
  pf::NodePtr stain;
  pf::GroupPtr foam_layer;
  int last_foam = 0;
};
using DishPtr = std::shared_ptr<Dish>;

class SinkMinigame : public MinigameScene {
 public:
  SinkMinigame(App& app, std::weak_ptr<KitchenRoom> room) : MinigameScene(app), room(std::move(room)) {}

  std::weak_ptr<KitchenRoom> room;
  std::string dir;  // "images/kitchen/sink/"
  ToolPtr sponge;
  pf::NodePtr sponge_shadow, water;
  int pan_place = 0;  // clean dishes before the pan
  std::optional<int> bubbles_channel;
  int last_dish_sound = 0;
  int dish_count = 0;
  std::vector<std::string> dish_kinds;  // in order of arrival

  void create();
  void on_destroy() override;

  DishPtr current_dish() const;
  DishPtr new_item(const std::string& kind);
  void come_in(const DishPtr& dish);
  void go_out(const DishPtr& dish);
  void foam(const DishPtr& dish, Point local);
  void pop_foam(const DishPtr& dish);
  void open_water();
  void close_water();
  bool touch_sponge(pf::TouchEvent& e);

 private:
  std::weak_ptr<SinkMinigame> weak_self();
  void dish_clean(const DishPtr& dish);
  void set_bar(double p);
};
using SinkMinigamePtr = std::shared_ptr<SinkMinigame>;

// new_game_kitchen: the room, its create run.
RoomPtr new_game_kitchen(const RoomModule& module);
RoomSceneDef game_kitchen_def();

// Random whole number in lo..hi from the app's random source.
int draw(App& app, int lo, int hi);

}  // namespace duster
