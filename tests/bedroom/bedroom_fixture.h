#pragma once
// The bedroom played through the headless harness in its room scene, on
// the app that the room fixture of the room base boots (utils, session with sound, sounds,
// analytics, the progress store, the particle kit), with a customer who
// asked for the bedroom.
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/display/look.h"
#include "rooms/bedroom/game_bedroom.h"
#include "tests/shell3/room_fixture.h"

namespace duster {

// Grabs the tool where it stands, sweeps its brush over the whole screen in
// rows, as a child scrubbing everything, and lets go.
inline void scrub_tool(pf::test::Harness& h, const ScreenEdges& e, BedroomTool& t) {
  auto& in = h.rt().input();
  in.touch("began", t.x, t.y);
  h.frames(1);
  // The finger where the brush (tool + its brush offset) should pass.
  const double fx = -t.doodle_x, fy = -t.doodle_y;
  bool leftwards = false;
  for (double yy = e.top + 5; yy <= e.bottom; yy += 18) {
    for (int s = 0; s <= 24; ++s) {
      const double xx = leftwards ? e.right - (e.right - e.left) * s / 24 : e.left + (e.right - e.left) * s / 24;
      in.touch("moved", xx + fx, yy + fy);
      h.frames(1);
    }
    leftwards = !leftwards;
  }
  in.touch("ended", e.left + fx, e.bottom + fy);
  h.frames(1);
}

class BedroomTest : public RoomTest {
 public:
  explicit BedroomTest(pf::test::HarnessOptions options = {}) : RoomTest(options) { room_scene = "game_bedroom"; }

  // Boots, registers the bedroom (and the stand-in town) and enters it with
  // a customer for room 7; the duster has slid in.
  BedroomRoom& enter_bedroom() {
    boot();
    customer_wants(7, {1});
    register_scenes(*app);
    register_room(*app, game_bedroom_def());
    rt->scenes().go_to("game_bedroom");
    h.advance(600);
    return bedroom();
  }
  BedroomRoom& bedroom() {
    return *dynamic_cast<BedroomRoom*>(dynamic_cast<RoomScene*>(rt->scenes().scene("game_bedroom"))->get_game_handle());
  }
  Interface& bui() { return *bedroom().interface; }
  // The back key as the key listener of start-up hands it to the scene.
  void back() { dynamic_cast<GameScene*>(rt->scenes().current())->onBackButtonPressed(); }

  std::shared_ptr<BedroomTool> tool(const std::string& name) {
    return std::dynamic_pointer_cast<BedroomTool>(bedroom().groups[name]);
  }
  DoodlePtr doodle(int k) { return item_as<Doodle>(bedroom(), "doodle_" + std::to_string(k)); }
  pf::NodePtr button(int i) { return item(bedroom(), "button_" + std::to_string(i)); }

  // The dirt layer of `k` as if the child had wiped `share` of its cells.
  void wiped(int k, double share) {
    auto d = doodle(k);
    d->cleared_cells = static_cast<int>(std::ceil(share * d->dirt_cells - 1e-9));
    d->progress = double(d->cleared_cells) / d->dirt_cells / 0.9;
  }
  // Grabs the tool where it stands and lets go at once.
  void grab_and_release(const std::string& name) { tap(*tool(name)); }
  void scrub(const std::string& name) { scrub_tool(h, screen_edges(*app), *tool(name)); }
  // Brings every tool through its dirt (as wiped at 100 %) to the buttons.
  void clean_room() {
    for (int k = 1; k <= 3; ++k) {
      const char* name = k == 1 ? "mistletoe" : k == 2 ? "towel" : "roller";
      wiped(k, 1);
      grab_and_release(name);
      h.advance(600);
    }
  }
  // Taps the seven decorate buttons once each.
  void decorate_all() {
    for (int i = 1; i <= 7; ++i) {
      tap(*button(i));
      h.frames(1);
    }
  }
  int channels_playing() {
    int n = 0;
    for (int c = 1; c <= 32; ++c) n += rt->audio().is_playing(c);
    return n;
  }
  std::string fill_path(const std::string& name) {
    auto r = item(bedroom(), name);
    return r && r->look && r->look->fill ? r->look->fill->path : std::string();
  }
};

}  // namespace duster
