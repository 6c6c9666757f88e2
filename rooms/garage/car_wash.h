#pragma once
// The car wash (row 3 of the garage): four tools in turn. The sponge scrubs
// the mud eraser and leaves foam blobs on the car (one per 20-point cell,
// only inside the foam polygons); the hose rinses every blob away; the
// hammer beats out three scratches (three hits each); the cloth wipes the
// four stains and the car starts to shine. The whole mini-game is shifted
// by -20 - T, so that its y = 340 lies on the visible bottom edge.
//
// Items: "doodle_1" (mud), "doodle_2" (stains), "car_shine"; groups: the
// four tools, "scratch_<k>", "water" (the hose's jet).
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/geometry.h"
#include "game/lib_room.h"

namespace duster {

class GarageRoom;

class CarTool : public Tool {
 public:
  explicit CarTool(App& app) : Tool(app) {}
  int sound = 0;         // channel of the cloth's last towel sound
  bool mid_swing = false;  // the hammer
};
using CarToolPtr = std::shared_ptr<CarTool>;

struct ScratchImage {
  std::string image;
  double width, height, rotation;
};
const std::vector<ScratchImage>& scratch_images();

class CarWashMinigame : public MinigameScene {
 public:
  using Cell = std::pair<int, int>;
  CarWashMinigame(App& app, std::weak_ptr<GarageRoom> room) : MinigameScene(app), room(std::move(room)) {}

  std::weak_ptr<GarageRoom> room;
  pf::Point car_centre{};
  double shift = 0;  // the mini-game's y: -20 - T
  std::vector<Polygon> body, foam_area;  // from the car centre
  std::map<Cell, pf::NodePtr> car_foam_grid;  // the cells holding a blob
  int foam_count = 0;                          // blobs ever placed
  std::optional<int> loop_channel;
  CarToolPtr sponge, hose, hammer, cloth;
  DoodlePtr mud, stains;  // doodle_1, doodle_2
  pf::GroupPtr water;
  pf::NodePtr car_shine;
  std::vector<pf::GroupPtr> scratches;  // scratch_1..3
  std::vector<int> hits{0, 0, 0};
  int swing_target = 0;  // the scratch (1..3) the swing under way hits
  bool shine_started = false;

  void create();
  void on_destroy() override;

  bool touch_sponge(pf::TouchEvent& e);
  bool touch_hose(pf::TouchEvent& e);
  bool touch_hammer(pf::TouchEvent& e);
  bool touch_cloth(pf::TouchEvent& e);

  // The foam cell of a position: nearest whole numbers of x / 20 and
  // y / 20, halves up.
  static Cell cell_of(double x, double y);
  // Whether the cell lies in the grid (columns -10 .. W/20 + 10, rows -10
  // .. H/20 + 10); cells outside it hold nothing.
  bool in_grid(const Cell& c) const;
  // One try of the sponge's foam near (x, y): true when a blob was placed.
  bool add_foam(double x, double y);
  // The blobs of a hose at (x, y) go: the cells about its water point and
  // on towards the nozzle, 5 x 4 in all; answers how many.
  int wash_at(double x, double y);
  // The hose's share of its need: 1 when there is nothing to rinse.
  double hose_share() const;
  // One tick of the held hammer.
  void hammer_tick();

 private:
  std::weak_ptr<CarWashMinigame> weak_self();
  void make_scratches();
  void make_stains();
  void make_tools();
  void init_hammer_particles();
  void set_bar(double p);
  void keep_bubbles();
  pf::TouchEvent at_tool(const pf::TouchEvent& e, Tool& tool) const;
};

MinigameScenePtr new_car_wash_game(const std::shared_ptr<GarageRoom>& room);

}  // namespace duster
