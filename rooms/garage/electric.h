#pragma once
// The electric cabinet (row 1 of the garage): a 5 x 5 grid with three to
// five pairs of lamps. A path drawn from a lamp through neighbouring cells
// (no diagonals, never into another colour) to its twin lights the pair;
// when every lamp is lit the mini-game ends and the garage's lights come
// back on at once. No tools, no progress bar.
//
// Items: "grid_<i>_<j>" (the touchable cells), "lamp_<i>_<j>",
// "glow_<i>_<j>" (a glow per cell), "line_glow_<i>_<j>" (a glow per lit
// stick, i, j the cell the stick entered), "touch_glow" (the finger's).
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "game/lib_room.h"

namespace duster {

class GarageRoom;

struct LampColor {
  std::string name;  // picks the lamp's pictures
  double r, g, b;    // 0..1
};
// The seven lamp colours in table order.
const std::vector<LampColor>& lamp_colors();

// A level: level[i - 1][j - 1] for column i, row j (1..5); 0 an empty cell,
// k a lamp of palette position k. Each k other than 0 occurs twice.
using ElectricLevel = std::array<std::array<int, 5>, 5>;
// The 30 levels.
const std::vector<ElectricLevel>& electric_levels();

// Where cell (i, j) has its centre (the screen centre cx, cy).
pf::Point electric_cell_centre(double cx, double cy, int i, int j);

// A lamp of the grid: its picture and its light (alpha 0 until lit).
class Lamp : public Object {
 public:
  Lamp(App& app, int i, int j, int k) : Object(app, false, 0, 0), index_x(i), index_y(j), color_index(k) {}
  const char* kind() const override { return "lamp"; }
  const int index_x, index_y, color_index;
  bool connected = false;
  pf::NodePtr light;
  // connected = on; the light fades to 1 (on) or 0 in 250 ms.
  void set_light(bool on);
};

class ElectricMinigame : public MinigameScene {
 public:
  using Cell = std::pair<int, int>;  // (column, row), 1-based
  struct Stick {
    pf::NodePtr node;
    Cell cell;  // the cell its step entered
    int color = 0;
  };

  ElectricMinigame(App& app, std::weak_ptr<GarageRoom> room) : MinigameScene(app), room(std::move(room)) {}

  std::weak_ptr<GarageRoom> room;
  int level_no = 0;  // 1..30
  ElectricLevel level{};
  std::vector<LampColor> palette;        // shuffled: palette[k - 1] is colour k
  std::array<std::array<int, 5>, 5> path_grid{};
  std::vector<Stick> path_sticks;
  int curr_color = 0;
  Cell last_cell{0, 0};
  pf::NodePtr touch_glow;

  // `level`: 1..30, else one drawn.
  void create(std::optional<int> level);

  int at(const Cell& c) const { return level[c.first - 1][c.second - 1]; }
  int& path(const Cell& c) { return path_grid[c.first - 1][c.second - 1]; }
  bool connected(int i, int j) const;
  bool all_connected() const;

  bool touch_cell(const Cell& cell, pf::TouchEvent& e);
  void remove_lines(const Cell& c, bool whole);
  void check_bounds(double x, double y, pf::Node& cell);
  void light_path(bool on, int color);
  void pulse_glow(const std::string& glow_name);
  void init_star_particles();

 private:
  std::weak_ptr<ElectricMinigame> weak_self();
  pf::NodePtr named(const std::string& name) const;
  void new_cell(int i, int j);
  void new_lamp(int i, int j, int k);
  void burst_at(double x, double y);
  void stop_glow(const std::string& name, bool remove);
};

MinigameScenePtr new_electric_game(const std::shared_ptr<GarageRoom>& room, std::optional<int> level);

}  // namespace duster
