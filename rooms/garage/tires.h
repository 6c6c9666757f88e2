#pragma once
// The tires (row 2 of the garage): four stands carry stacks of tires of two
// or three colours. A touch lifts the top run of a stand (the top tire and
// the tires below it of its colour, each one size larger than the one
// above), the release drops it on the stand nearest to the finger: on an
// empty stand, or on a top tire of its colour that is at least as large,
// else back on its own stand. Solved when every colour stands on one stand
// alone, shrinking by one size from the bottom up. No tools, no progress
// bar.
//
// Items: "stand_<i>", "col_<i>" (the touchable columns), the tires.
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/lib_room.h"

namespace duster {

class GarageRoom;

// The five tire colours, 0..1.
const std::vector<std::array<double, 3>>& tire_colors();

struct TireDef {
  int color = 0, size = 0;
};
// Four stands, each from the bottom up.
using TireLayout = std::array<std::vector<TireDef>, 4>;
// The 10 layouts.
const std::vector<TireLayout>& tire_levels();

class Tire : public Object {
 public:
  Tire(App& app, int color, int size) : Object(app, false, 0, 0), color(color), size(size) {}
  const char* kind() const override { return "tire"; }
  int color, size;
  bool on = false;     // resting on a stand
  pf::GroupPtr back;   // the rear half: behind the poles while resting
  pf::GroupPtr front;  // the front half (masked)
  pf::NodePtr shadow;
  pf::GroupPtr back_layer;  // where the rear half goes while resting

  void set_coords(double x, double y);
  void take_off();
  void put_on();
};
using TirePtr = std::shared_ptr<Tire>;

class TiresMinigame : public MinigameScene {
 public:
  TiresMinigame(App& app, std::weak_ptr<GarageRoom> room) : MinigameScene(app), room(std::move(room)) {}

  struct Column {
    pf::NodePtr node;
    int id = 0;
    double x_start = 0, y_start = 0;
    bool focused = false;
    std::vector<TirePtr> tires;  // the lifted run, bottom first
  };

  std::weak_ptr<GarageRoom> room;
  int layout_no = 0;  // 1..10
  std::vector<std::array<double, 3>> palette;
  std::array<std::vector<TirePtr>, 4> stand_tires;
  std::array<double, 4> stand_x{};
  std::array<Column, 4> columns;
  bool busy = false;
  int tire_sound = 0;
  bool solved = false;

  // `layout`: 1..10, else one drawn.
  void create(std::optional<int> layout);
  bool touch_column(int n, pf::TouchEvent& e);
  double stack_y(const Tire& tire, const Tire* below, double base) const;
  bool check_solved();

 private:
  std::weak_ptr<TiresMinigame> weak_self();
  TirePtr new_tire(int color, int size);
  void move_by(const TirePtr& t, double dx, double dy, double ms);
};

MinigameScenePtr new_tires_game(const std::shared_ptr<GarageRoom>& room, std::optional<int> layout);

}  // namespace duster
