#pragma once
// The toilet (row 2 of the bathroom): five germs round the rim are sprayed
// away ("spray", 5 kills), the clog is pumped out ("plunger": snapped into
// the bowl, squeezed and stretched until its progress reaches 1, then the
// toilet flushes) and six stains are brushed off ("brush"; stain 5 fades
// five times, stain 6 twice as slowly as the others). Items: "germ_1".."5",
// "stain_1".."6", "paper", "shine", "water"; groups: the three tools.
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/geometry.h"
#include "game/lib_room.h"

namespace duster {

class BathroomRoom;

// A germ: spray received (dead at 1), and whether its death has begun.
struct Germ {
  pf::NodePtr node;
  double progress = 0;
  bool dying = false;
};

class ToiletTool : public Tool {
 public:
  explicit ToiletTool(App& app) : Tool(app) {}
  std::optional<int> sound;  // channel of its last effect sound
  // Spray can.
  bool on = false;
  pf::NodePtr cloud;
  // Plunger.
  bool plumbing = false;
  double start_scale = 1;
  std::string state;          // "in" / "out": the last pumping sound
  double sound_height = 0;    // finger height of the last sound decision
  pf::NodePtr image;          // the plunger's picture (its y scale stretched)
};
using ToiletToolPtr = std::shared_ptr<ToiletTool>;

class ToiletMinigame : public MinigameScene {
 public:
  ToiletMinigame(App& app, std::weak_ptr<BathroomRoom> room) : MinigameScene(app), room(std::move(room)) {}

  std::weak_ptr<BathroomRoom> room;
  std::array<Germ, 6> germs;       // by germ number 1..5 (0 unused)
  std::array<int, 7> countdown{};  // stains 5 and 6: moves until their next fade
  ToiletToolPtr spray, plunger, brush;
  bool shine_shown = false;

  void create();
  void on_destroy() override;

  bool touch_spray(pf::TouchEvent& e);
  bool touch_plunger(pf::TouchEvent& e);
  bool touch_brush(pf::TouchEvent& e);
  // One tick of the spray's 30 ms timer.
  void spray_tick();
  // One brush move at the tip (scene coordinates).
  void scrub_at(Point tip);

  // The bar's share of dirt scrubbed from the stains' alphas.
  double scrub_share() const;

 private:
  void make_germs();
  void make_stains();
  void make_tools();
  void set_bar(double p);
  std::weak_ptr<ToiletMinigame> weak_self();
  // The germs' sequence switchers (each re-arms its own timer).
  std::vector<std::shared_ptr<std::function<void(int, double)>>> germ_switchers_;
};
using ToiletMinigamePtr = std::shared_ptr<ToiletMinigame>;

MinigameScenePtr new_toilet_game(const std::shared_ptr<BathroomRoom>& room);

// Widths of the germs' frames (their hit radius), germ numbers 1..5.
double germ_frame_width(int germ);

}  // namespace duster
