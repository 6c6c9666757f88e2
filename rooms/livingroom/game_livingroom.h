#pragma once
// The living room ("game_livingroom", room id 6): a towel stage wipes the
// room's dirt before the signs pop up, then three mini-games: the fireplace
// (five logs laid, a match struck and carried to them), the clock (five
// wheels fitted until it runs) and the sofa (a tear sewn hole by hole). The
// room's fire burns with its looping sound unless the fireplace is wished;
// the loop is muted inside every mini-game.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/room_geometry.h"
#include "game/doodle.h"
#include "game/lib_room.h"
#include "platform/runtime/event_bus.h"
#include "rooms/room_scene.h"

namespace pf {
class Sprite;
}

namespace duster {

// The room module of the living room.
RoomSceneDef game_livingroom_def();

// The five logs in drawing order (each later log over the earlier ones).
extern const int kLogOrder[5];

class LivingRoom : public Room {
 public:
  LivingRoom(App& app, RoomModule m);
  const char* kind() const override { return "livingroom"; }

  // Scenery with the fire, the stains and areas, the fire loop, the towel
  // stage.
  void create() override;
  void on_destroy() override;

  MinigameScenePtr new_fireplace_minigame();
  MinigameScenePtr new_clock_minigame();
  MinigameScenePtr new_couch_minigame();

  // The listener of "minigame_event": the fire loop's volume.
  void minigame_event(const pf::Json& event);
  // The towel's touch handler.
  bool touch_room_towel(pf::TouchEvent& e);

  // Starts the fire loop when none runs (at `volume`, else the sound's
  // own); a sound switched off or no free channel leaves none.
  void start_fire_loop(std::optional<double> volume);
  // A sprite of the fire sheet playing "burning" (not started), in `parent`.
  std::shared_ptr<pf::Sprite> new_fire_sprite(pf::Group* parent);
  // The place of log n (1..5) from the fire's centre.
  pf::Point log_offset(int n) const;

  const RoomModule m;
  const std::string main_folder, fireplace_folder, clock_folder, couch_folder;
  RoomGeometry geometry;
  int fire_loop = 0;  // channel of the fire loop; 0: none
  pf::GroupPtr fire;  // the room's fire
  ToolPtr towel;
  int towel_sound = 0;  // channel of the last towel sound
  int towel_releases = 0;
  // Draws a test may fix for the next mini-game built.
  std::optional<int> next_clock_layout;     // 1..5
  std::optional<int> next_tear, next_order;  // tear 1 (a) or 2 (b); order 1..5

 private:
  void end_towel_stage();
  std::weak_ptr<LivingRoom> weak_self();
  pf::ListenerId bus_listener_ = 0;
};

// --- Fireplace ---

class FireplaceMinigame : public MinigameScene {
 public:
  FireplaceMinigame(App& app, std::weak_ptr<LivingRoom> room);
  void build();

  bool touch_log(pf::TouchEvent& e);
  bool touch_match(pf::TouchEvent& e);
  // The strike and the flame.
  void burn();
  // Lights the fire and ends the mini-game.
  void start_fire();
  // The match's test point (its position, 11 left and 19 up).
  pf::Point test_point() const;

  // Fixed points of the scene.
  pf::Point fire_centre, box_centre, light_point;
  Polygon strike_strip;  // in scene coordinates
  double menu_x = 0;     // Mx
  int count = 0;         // logs placed
  bool logs_done = false;  // the step after the fifth log has run
  std::vector<std::shared_ptr<Object>> logs;  // the menu's logs
  std::shared_ptr<Object> match, box;
  pf::GroupPtr menu;
  std::shared_ptr<pf::Sprite> fire_sprite, strike_sprite, flame;
  pf::NodePtr glow;
  // The match's state.
  bool started = false, burning = false, lighted = false;
  pf::Point strike_start{};

 private:
  void place_log(Object& log);
  void logs_placed();
  void new_match();
  std::weak_ptr<FireplaceMinigame> weak_self();
  std::weak_ptr<LivingRoom> room_;
};

// --- Clock ---

extern const double kWheelSizes[5];
extern const int kWheelColors[5][3];
extern const double kWheelLayouts[5][5][2];

class ClockMinigame : public MinigameScene {
 public:
  ClockMinigame(App& app, std::weak_ptr<LivingRoom> room, std::optional<int> layout);
  void build();
  bool touch_wheel(pf::TouchEvent& e);
  void run_clock();
  // Wheel w (1..5): its silhouette's centre, in the scene.
  pf::Point silhouette(int w) const;

  int layout = 1;
  int count = 0;
  double menu_x = 0;
  pf::GroupPtr menu;
  std::vector<std::shared_ptr<Object>> wheels;  // the menu's, in slot order
  std::vector<std::shared_ptr<Object>> placed;  // in the wheels layer
  pf::NodePtr hour_hand, minute_hand;

 private:
  std::shared_ptr<Object> new_wheel(int w, int c, pf::Group* parent);
  void place_wheel(Object& wheel);
  std::weak_ptr<ClockMinigame> weak_self();
  std::weak_ptr<LivingRoom> room_;
};

// --- Couch ---

extern const int kThreadColors[3][3];
// The kept entries of stitch order k (1..5) for a tear of `holes` holes.
std::vector<int> stitch_order(int k, int holes);
// The back layer's shift across (or down) that brings a tear at `at` towards
// `centre`, within margin (712.5 - W) / 2 (or (450 - H) / 2), never below 0.
double couch_shift(double at, double centre, double span, double visible);

class CouchMinigame : public MinigameScene {
 public:
  CouchMinigame(App& app, std::weak_ptr<LivingRoom> room, std::optional<int> tear, std::optional<int> order);
  void build();
  bool touch_needle(pf::TouchEvent& e);
  void stretch_thread(double x, double y);
  // The needle's thread point on the screen.
  pf::Point thread_point() const;
  // Entry k (1-based) of the dots on the screen.
  pf::Point dot_screen(int k) const;

  int tear_type = 1;  // 1: a, 2: b
  int order = 1;
  int color = 1;
  std::vector<int> holes;  // the kept order
  int next = 1;            // next-hole index
  double start_scale_y = 1;
  pf::GroupPtr tear;
  std::vector<pf::NodePtr> phases;  // phase k at [k - 1]
  std::vector<pf::NodePtr> dots, stitches, hints;
  pf::NodePtr needle, line;
  bool needle_done = false;
  double dx = 0, dy = 0;          // needle minus finger
  double last_x = 0, last_y = 0;  // last finger point

 private:
  void reach_hole();
  void finish();
  void mend(int k);
  std::weak_ptr<CouchMinigame> weak_self();
  std::weak_ptr<LivingRoom> room_;
};

}  // namespace duster
