#pragma once
// The washing machine (row 3 of the bathroom). The child sorts a heap of
// 10 to 14 dirty garments into the coloured and the white basket, then, once
// for each kind in the order it picks: drags the kind's pile into the washer,
// tips the kind's detergent bottle over the drawer until the dose is in,
// taps the start button (two runs of 20 turns, 10.5 s in all) and hangs each
// washed garment on its own silhouette on the clothes line. The second kind
// hung ends the mini-game. A shampoo bottle on the cabinet puffs bubbles
// that pop where they end.
//
// No tool sequence: the handlers drag with the room's began/moved and set
// the bar themselves. Everything is placed in the mini-game's coordinates;
// the mini-game itself sits at (sx, sy) on the screen.
//
// Items: "cloth_<i>", "cloth_final_<i>" (heap garments and their twins in
// the baskets), "washer", "shampoo", "cabinet", "curtain_l", "curtain_r",
// "touch_pile_<kind>", "rope_<kind>", "washed_<kind>_<k>" and
// "washed_back_<kind>_<k>"; groups "basket_<kind>", "basket_<kind>_clothes",
// "bottle_<kind>", "<kind>_pile"; layers "back", "middle", "front" and one
// "rope_<kind>" per clothes line. Particle emitters "BubbleEmitter",
// "BubblePopEmitter_1".."5", "colorEmitter" and "whiteEmitter".
#include <array>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/geometry.h"
#include "game/lib_room.h"

namespace pf {
class ImageNode;
}

namespace duster {

class BathroomRoom;
class WashingMinigame;

// One row of the garment tables: the washed look (drum and line), the dirty
// look (heap and baskets) and the offsets of its clothes pins.
struct Garment {
  std::string washed;
  double ww, wh;
  std::string dirty;
  double dw, dh;
  double p1;
  std::optional<double> p2;
};
const std::vector<Garment>& clothes_color();
const std::vector<Garment>& clothes_white();
const std::vector<Garment>& clothes_of(const std::string& kind);

// The heap: centres of garments of the given dirty sizes (tallest first),
// the first `back_count` forming the back heap and the rest the front one.
std::vector<Point> heap_layout(const std::vector<std::pair<double, double>>& sizes, size_t back_count, double cx,
                               double cy);
// The clothes line: the silhouettes' centres x for garments of washed widths
// `widths`, in order.
std::vector<double> silhouette_xs(const std::vector<double>& widths);

// A garment of the game: a drawn row and its kind.
struct ChosenCloth {
  const Garment* row = nullptr;
  std::string kind;
};

// A heap garment and its twin, which shows it in the basket once sorted.
struct HeapCloth {
  std::shared_ptr<pf::ImageNode> node, twin;
  std::string kind;
  double w = 0, h = 0;  // dirty size
  bool done = false;
};

// A washed garment in the drum, then on the line; `back` is its twin that
// hangs there.
struct WashedCloth {
  std::shared_ptr<pf::ImageNode> node, back;
  std::string kind;
  int id = 0;           // among the garments of its kind, from 1
  double w = 0, h = 0;  // washed size
  bool done = false;
};

// A basket of the sorting and its masked clothes group.
struct Basket {
  pf::GroupPtr group, clothes;
};

// The pile of a kind's sorted garments, taken into the washer.
class LaundryPile : public pf::Group {
 public:
  std::string type;
  pf::GroupPtr basket_clothes;
};
using LaundryPilePtr = std::shared_ptr<LaundryPile>;

// A detergent bottle.
class Bottle : public Object {
 public:
  explicit Bottle(App& app) : Object(app, false, 0, 0) {}
  std::string type;
  bool ready = false, done = false;
  double progress = 0;  // detergent poured (1: the dose)
  bool drawer = false;  // tilted over the drawer
  std::optional<int> sound_channel;
  std::string fade;  // "in" / "out": how the pour loop was last faded
  pf::NodePtr shadow, cap;
};
using BottlePtr = std::shared_ptr<Bottle>;

// The washer: drum, door, drawer and start button.
class Washer : public Object {
 public:
  Washer(App& app, std::weak_ptr<WashingMinigame> game) : Object(app, false, 0, 0), game(std::move(game)) {}
  static constexpr int kTurns = 20;
  static constexpr double kTurnMs = 250;  // one run: 5000 ms

  std::weak_ptr<WashingMinigame> game;
  pf::GroupPtr drum, particles, drawer, button;
  pf::NodePtr cover, cover_opened, tray, drawer_front, button_off;
  bool enabled = false;
  bool washing = false;
  std::optional<int> wash_channel;
  LaundryPilePtr pile;  // the pile lying in the drum

  void create(const std::string& folder);
  void open();
  void close();
  void out();
  void inside();
  void enable();
  bool touch(pf::TouchEvent& e);
  void wash();
  void shake(bool on);
  void on_destroy() override;

 private:
  std::weak_ptr<Washer> weak();
  void second_run();
  void end_of_wash();
  std::shared_ptr<pf::Tweenable> amplitude_;  // drives the shake's angle
};
using WasherPtr = std::shared_ptr<Washer>;

class WashingMinigame : public MinigameScene {
 public:
  WashingMinigame(App& app, std::weak_ptr<BathroomRoom> room);

  std::weak_ptr<BathroomRoom> room;
  double sx = 0, sy = 0;  // where the mini-game sits on the screen
  double cx = 240, cy = 160, right = 480, left = 0;
  std::map<std::string, int> clothes_number;  // "color", "white": 5 to 7 each
  std::vector<ChosenCloth> chosen_clothes;    // shuffled once the heap is laid
  std::vector<HeapCloth> heap;                // in heap order (tallest first)
  std::vector<WashedCloth> washed;
  int progress = 0;
  bool washing_step = false;
  bool sorting_over = false;
  std::map<std::string, Basket> baskets;
  std::map<std::string, BottlePtr> bottles;
  std::map<std::string, LaundryPilePtr> piles;
  WasherPtr washer;
  pf::GroupPtr shampoo;
  bool shampoo_busy = false;
  int pop_counter = 0;
  std::set<std::string> ropes_made;
  std::map<std::string, std::vector<pf::GroupPtr>> silhouettes;  // by kind, id order

  void create();
  void on_destroy() override;

  void create_piles();
  void hint_basket(bool on);
  void init_bubble_particles();
  void puff_shampoo();
  bool touch_laundry(size_t i, pf::TouchEvent& e);
  bool touch_laundry_pile(const std::string& kind, pf::TouchEvent& e);
  bool touch_bottle(const std::string& kind, pf::TouchEvent& e);
  void init_bottle_particles(const std::string& kind);
  void hint_bottle(const std::string& kind);
  // A drop of the kind's emitter ended at (x, y) of the washer.
  void drop_ended(const std::string& kind, double x, double y);
  void clean_clothes(const std::string& kind);
  void set_rope(const std::string& kind);
  void hide_rope();
  bool touch_washed_laundry(size_t i, pf::TouchEvent& e);

  // Fixed points of the washer, in the mini-game's coordinates.
  Point washer_mouth() const;
  Point drawer_point() const;
  // Lifetime of the drops for a bottle dy points above the drawer point.
  static double drop_life(double dy);
  void set_bar(double p);

 private:
  std::weak_ptr<WashingMinigame> weak_self();
  void make_basket(const std::string& kind, double x, double y);
  void make_bottle(const std::string& kind, double x, double y);
  void draw_clothes();
  void lay_out_heap();
  void make_decor();
  void end_sorting();
  void kind_done(const std::string& kind);
  std::string folder_;
};
using WashingMinigamePtr = std::shared_ptr<WashingMinigame>;

MinigameScenePtr new_washing_game(const std::shared_ptr<BathroomRoom>& room);

}  // namespace duster
