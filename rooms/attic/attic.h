#pragma once
// The attic ("game_attic", room id 1): a duster stage clears the cobwebs,
// then three mini-games: the trumpet (notes played valve by valve), the
// telescope (the lens wiped, a constellation joined) and the chest (the
// right key, then the wanted toy found by torchlight).
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/room_geometry.h"
#include "platform/core/random.h"
#include "game/doodle.h"
#include "game/lib_room.h"
#include "rooms/room_scene.h"

namespace duster {

// The room module of the attic.
RoomSceneDef game_attic_def();

class Attic : public Room {
 public:
  Attic(App& app, RoomModule m);
  const char* kind() const override { return "attic"; }

  // Scenery, the stains and areas, the cobweb doodle and the duster stage.
  void create() override;
  void on_destroy() override;

  // The mini-game constructors of the three areas.
  MinigameScenePtr new_trumpet_minigame();
  MinigameScenePtr new_telescope_minigame();
  MinigameScenePtr new_chest_minigame();

  // The duster's touch handler.
  bool duster_touch(pf::TouchEvent& e);

  const RoomModule m;
  const std::string main_folder;  // "images/attic/main/"
  RoomGeometry geometry;          // star points and toy outlines
  std::shared_ptr<Tool> mistletoe;
  int duster_sound = 0;  // channel of the last dusting sound
  // Draws a test may fix for the next mini-game built: the constellation's
  // name, the wanted toy's row.
  std::optional<std::string> next_constellation;
  std::optional<int> next_wanted_toy;

 private:
  void end_duster_stage();
  std::weak_ptr<Attic> weak_attic();
};

// --- Trumpet ---

// The five note colours (0..255), by colour number 1..5.
extern const int kNoteColors[5][3];
// Draws the 15 note colours: no colour more than 4 times, none three times
// in a row.
std::vector<int> draw_note_colors(pf::Random& random);

class Note;
class SoapBubble;

class Trumpet : public MinigameScene {
 public:
  Trumpet(App& app, std::weak_ptr<Room> room, RoomModule m);
  void build();
  // The valves' handler ("began" only; every touch is taken).
  bool touch_valve(pf::TouchEvent& e);

  // The colour of note k (1..15); bubble i (from 1) as a node.
  int note_color(int k) const;
  pf::NodePtr bubble(size_t i) const;
  size_t bubble_count() const { return bubbles.size(); }

  int current = 1;  // 1..15, 16 once every note is played
  bool busy = false;
  std::vector<std::shared_ptr<Note>> notes;  // notes[i - 1] is "note_i"
  std::vector<std::shared_ptr<SoapBubble>> bubbles;

 private:
  std::shared_ptr<SoapBubble> new_bubble(int color);
  std::weak_ptr<Room> room_;
  RoomModule m_;
};

// --- Telescope ---

struct Constellation {
  std::string name;
  double shift_y = 0;  // extra y shift of the sky
};
// The five constellations in their table order.
const std::vector<Constellation>& constellations();

class Star;

class Telescope : public MinigameScene {
 public:
  // `name`: the constellation, else one drawn at random.
  Telescope(App& app, std::weak_ptr<Room> room, RoomModule m, const RoomGeometry& geometry,
            std::optional<std::string> name = std::nullopt);
  void build();
  bool towel_touch(pf::TouchEvent& e);
  // A star's handler, every phase.
  bool star_touch(Star& star);
  // Star i (1..n) as a node.
  pf::NodePtr star(int i) const;

  Constellation constellation;
  std::vector<pf::Point> points;  // star i at points[i - 1], from the centre
  int n = 0, lines = 0;
  std::shared_ptr<Star> last_star;
  std::vector<std::shared_ptr<Star>> stars;
  std::shared_ptr<Tool> towel;
  DoodlePtr lens;
  int towel_sound = 0;

 private:
  void lens_done();
  void new_line(Star& a, Star& b);
  std::weak_ptr<Room> room_;
  RoomModule m_;
};

// --- Chest ---

struct ToyDef {
  std::string prefix;
  int image_id = 0;
  double width = 0, height = 0;
};
const std::vector<ToyDef>& toys();

// The wanted toy's row (1..15) among toys placed at `places` (by row): drawn
// at random until one lies more than 100 points from the screen centre and
// not under the sign in the top right corner; after `draws` draws without
// one, the qualifying toy farthest from the centre (the farthest of all when
// none qualifies).
int choose_wanted_toy(const std::vector<pf::Point>& places, const ScreenEdges& e, pf::Random& random, int draws);

class Chest : public MinigameScene {
 public:
  // `wanted`: the wanted toy's row, else one drawn.
  Chest(App& app, std::weak_ptr<Room> room, RoomModule m, const RoomGeometry& geometry,
        std::optional<int> wanted = std::nullopt);
  void build();
  void on_destroy() override;

  bool touch_key(pf::TouchEvent& e);
  // The rectangle `touch`: steering the light.
  bool touch(pf::TouchEvent& e);
  // The light's goal: the point, or the spot's present place.
  void go_to(std::optional<pf::Point> p);
  void open_chest();
  // One frame of the light, `now` in ms.
  void step(double now);
  // The spot (the inside mask's centre), in the mini-game's coordinates.
  pf::Point spot() const;

  bool busy = false;
  int key_id = 1;
  int wanted = 0;  // row of `toys`, 1..15
  std::vector<pf::Point> toy_places;      // by row, inside view
  std::vector<std::string> toy_variants;  // "a" or ""
  std::vector<double> key_rotations;      // by key 1..8
  std::vector<Polygon> polygons;          // the wanted toy's, placed
  pf::Point move_to{};
  std::optional<double> prev_frame;
  bool found = false;     // the wait ran out
  bool searching = false; // the chest is open
  pf::TimerHandle found_wait;
  std::shared_ptr<pf::Group> inside;

 private:
  void place_toys();
  void choose_wanted();
  void found_toy();
  std::weak_ptr<Room> room_;
  RoomModule m_;
  RoomGeometry geometry_;
  pf::ListenerId frame_listener_ = 0;
};

}  // namespace duster
