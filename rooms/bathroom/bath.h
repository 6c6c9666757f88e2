#pragma once
// The bath (row 1 of the bathroom), four phases in order: the trash is
// dragged into the waste bin (no tool of `tools`), the mop ("moco") wipes
// the floor's eraser, the sponge wipes the tub's and leaves foam puffs in
// the tub, the shower rinses every puff while the tub fills. Releasing the
// shower with every puff rinsed ends the mini-game.
//
// Items: "trash_<area>_<k>", "bath_stain", "doodle_1" (floor), "doodle_2"
// (tub); groups: "bin", "bath_water", the three tools.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/geometry.h"
#include "game/lib_room.h"

namespace duster {

class BathroomRoom;

class BathTool : public Tool {
 public:
  explicit BathTool(App& app) : Tool(app) {}
  int id = 0;                        // 1 mop, 2 sponge (their doodle); 0 shower
  double doodle_x = 0, doodle_y = 0;  // where it wipes, from its origin
  pf::NodePtr jet;                    // the shower's water
};
using BathToolPtr = std::shared_ptr<BathTool>;

// One trash area: its box of tries and the polygon a piece must lie in.
struct TrashArea {
  int x0, x1, y0, y1;
  std::string polygon;  // shape of the geometry file
  int count_lo, count_hi;
};
// The three areas; y1 of the first is min(B, 335) - 23 (below: -1).
const std::vector<TrashArea>& bath_trash_areas();

class BathMinigame : public MinigameScene {
 public:
  BathMinigame(App& app, std::weak_ptr<BathroomRoom> room) : MinigameScene(app), room(std::move(room)) {}

  std::weak_ptr<BathroomRoom> room;
  pf::GroupPtr bin;
  int bin_progress = 0, bin_needed = 0;
  std::vector<pf::NodePtr> trash;  // every piece placed
  BathToolPtr moco, sponge, shower;
  DoodlePtr doodles[3];             // 1 floor, 2 tub
  pf::GroupPtr water;               // bath_water
  pf::NodePtr bath_stain;
  std::map<std::pair<int, int>, pf::NodePtr> foam;  // bath_foam_grid: occupied cells
  int puffs = 0;                    // puffs ever placed
  std::optional<int> loop;          // the tools' loop channel

  void create();
  void on_destroy() override;

  bool touch_trash(const pf::NodePtr& piece, pf::TouchEvent& e);
  bool touch_wiper(BathTool& tool, pf::TouchEvent& e);
  bool touch_shower(pf::TouchEvent& e);
  // The sponge's "SpongeEmitter": a short burst of foam where the sponge
  // cleans outside the tub.
  void init_bubble_particles();
  // A foam puff near (x, y); false when no free cell was found in 20 tries.
  bool add_puff(double x, double y);
  // Frees the puffs of the shower's block of 9 x 4 cells about its head at
  // (x, y).
  int rinse_at(double x, double y);
  // One step of the tub filling.
  void fill_tick();
  // The drop zone of the bin and the lift over its rim: target and time.
  struct Lift {
    bool inside = false;
    double x = 0, y = 0, ms = 0;
  };
  Lift lift_for(double x, double y) const;
  static std::pair<int, int> cell_of(double x, double y);

 private:
  std::weak_ptr<BathMinigame> weak_self();
  void set_bar(double p);
  void place_trash();
  void make_tools();
  void bin_full();
  void keep_loop(const std::string& name);
};

MinigameScenePtr new_bath_game(const std::shared_ptr<BathroomRoom>& room);

}  // namespace duster
