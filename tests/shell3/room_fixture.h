#pragma once
// A small room built on the room base, played through the headless harness:
// mini-game 1 "dust" (tools "duster" and "sponge", each wiping its own
// eraser of radius 20), mini-game 2 "wipe" (tool "towel" on an eraser of
// radius 20 with progress_needed_factor 0.75) and mini-game 3 "puzzle" (a
// tap on its piece solves it). The app under it has what the room stands
// on: utils, the session, the sounds, analytics, the progress store and the
// particle kit.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/analytics_standins.h"
#include "core/app.h"
#include "core/scene.h"
#include "core/session.h"
#include "core/sounds.h"
#include "core/utils.h"
#include "game/doodle.h"
#include "game/end_game_popup.h"
#include "game/lib_ads_iface.h"
#include "game/lib_interface.h"
#include "game/lib_room.h"
#include "game/lib_stats.h"
#include "game/shell.h"
#include "game/win_lose_popups.h"
#include "platform/anim/particles.h"
#include "platform/display/display.h"
#include "platform/input/input.h"
#include "platform/runtime/runtime.h"
#include "platform/scene/scenes.h"
#include "tests/game/sound_playing.h"
#include "tests/support/harness.h"

namespace duster {

// The ad library as tests drive it: it answers `due` to the question and
// records what it was asked to show.
class TestAds : public LibAds {
 public:
  bool due = false;
  std::vector<std::string> shown;
  bool check_will_show_interstitial(const std::string&) override { return due; }
  bool show_interstitial(const std::string& hook) override {
    shown.push_back(hook);
    return due;
  }
};

struct FixtureCounts {
  std::map<std::string, int> built;  // constructor runs by mini-game name
};

inline const char* kWebs = "images/attic/main/";

// A tool: a group with a picture, off-screen at the right edge + 55, whose
// drags wipe `doodle`.
inline ToolPtr fixture_tool(App& app, Room& room, MinigameScene& game, const std::string& name,
                            const DoodlePtr& doodle) {
  const auto e = screen_edges(app);
  auto tool = new_tool(app);
  app.rt.display().new_image(tool.get(), std::string(kWebs) + "web_1_a.png", 40, 40);
  tool->x = e.right + 55, tool->y = e.cy;
  game.groups[name] = tool;
  game.insert(tool);
  std::weak_ptr<Room> weak_room = std::static_pointer_cast<Room>(room.shared_from_this());
  std::weak_ptr<Tool> weak_tool = tool;
  std::weak_ptr<Doodle> weak_doodle = doodle;
  tool->add_touch_listener([weak_room, weak_tool, weak_doodle](pf::TouchEvent& ev) {
    auto r = weak_room.lock();
    auto t = weak_tool.lock();
    auto d = weak_doodle.lock();
    if (!r || !t || !d) return true;
    if (ev.phase == "began") {
      r->began(*t, ev);
      d->touch(ev);
    } else if (ev.phase == "moved") {
      if (t->isFocus) r->moved(*t, ev);
      d->touch(ev);
    } else {
      d->touch(ev);
      t->progress = d->progress;
      r->ended(*t, ev);
    }
    return true;
  });
  return tool;
}

// A mini-game with one eraser per tool; each eraser holds web_4_a at the
// screen centre. Its first tool comes from its 0 ms timer "begin".
inline MinigameScenePtr tool_minigame(App& app, const std::weak_ptr<Room>& weak_room,
                                      const std::vector<std::string>& tools, std::optional<double> factor) {
  auto room = weak_room.lock();
  auto game = std::make_shared<MinigameScene>(app);
  game->tools = tools;
  const auto e = screen_edges(app);
  std::vector<DoodlePtr> doodles;
  for (const auto& name : tools) {
    auto doodle = game->add_item(Key{"doodle_" + name}, room->new_doodle(20));
    doodle->progress_needed_factor = factor;
    doodle->add_image(kWebs, "web_4_a.png", 81, 78, e.cx, e.cy);
    doodles.push_back(doodle);
  }
  for (size_t i = 0; i < tools.size(); ++i) fixture_tool(app, *room, *game, tools[i], doodles[i]);
  game->start_timer(key("begin"), 0, [weak_room] {
    if (auto r = weak_room.lock()) r->next_tool();
  });
  return game;
}

// The puzzle: one piece at the centre; a tap solves it.
inline MinigameScenePtr puzzle_minigame(App& app, const std::weak_ptr<Room>& weak_room) {
  auto game = std::make_shared<MinigameScene>(app);
  const auto e = screen_edges(app);
  auto piece = app.rt.display().new_image(game.get(), std::string(kWebs) + "web_5_a.png", 64, 51);
  piece->x = e.cx, piece->y = e.cy;
  game->items[key("piece")] = piece;
  auto solved = std::make_shared<bool>(false);
  piece->add_touch_listener([weak_room, solved](pf::TouchEvent& ev) {
    auto r = weak_room.lock();
    if (r && ev.phase == "began" && !*solved) {
      *solved = true;
      r->end_minigame();
    }
    return true;
  });
  return game;
}

// Mini-game areas: left, centre-ish and right of the screen centre.
inline std::vector<MinigameArea> fixture_areas(App& app, const std::weak_ptr<Room>& weak, FixtureCounts& counts) {
  auto count = [&counts](const std::string& name) { ++counts.built[name]; };
  std::vector<MinigameArea> a(3);
  a[0] = {.x = -150, .y = -60, .width = 80, .height = 80, .name = "dust",
          .scene = [&app, weak, count] { count("dust"); return tool_minigame(app, weak, {"duster", "sponge"}, std::nullopt); },
          .sign_x = -150, .sign_y = -120, .explosion_x = -150, .explosion_y = -60};
  a[1] = {.x = 0, .y = -60, .width = 80, .height = 80, .name = "wipe",
          .scene = [&app, weak, count] { count("wipe"); return tool_minigame(app, weak, {"towel"}, 0.75); },
          .sign_x = 0, .sign_y = -120, .sign_flip = true, .explosion_x = 0, .explosion_y = -60};
  a[2] = {.x = 150, .y = -60, .width = 80, .height = 80, .name = "puzzle",
          .scene = [&app, weak, count] { count("puzzle"); return puzzle_minigame(app, weak); },
          .sign_x = 150, .sign_y = -120, .explosion_x = 150, .explosion_y = -60};
  return a;
}

// Stain lists: 1 has four rows (the second with a repaired look), 2 has
// three, 3 has one `always` row.
inline std::vector<StainList> fixture_stains() {
  std::vector<StainList> s(3);
  s[0].rows = {{.image = "web_1_a.png", .width = 32, .height = 25, .x = -200, .y = 100},
               {.image = "web_2_a.png", .width = 25, .height = 31, .x = -160, .y = 100,
                .fixed = FixedLook{.image = "web_3_a.png", .width = 32, .height = 25, .x = -160, .y = 100}},
               {.image = "web_3_a.png", .width = 32, .height = 25, .x = -120, .y = 100},
               {.image = "web_5_a.png", .width = 64, .height = 51, .x = -80, .y = 100}};
  s[1].rows = {{.image = "web_1_a.png", .width = 32, .height = 25, .x = 0, .y = 100},
               {.image = "web_2_a.png", .width = 25, .height = 31, .x = 40, .y = 100},
               {.image = "web_3_a.png", .width = 32, .height = 25, .x = 80, .y = 100}};
  s[2].rows = {{.image = "web_4_a.png", .width = 81, .height = 78, .x = 150, .y = 100, .always = true}};
  return s;
}

// The room scene of the fixture, shaped like every room scene.
class FixtureScene : public GameScene {
 public:
  FixtureScene(App& app, FixtureCounts& counts, std::string name = "game_fixture")
      : app_(app), counts_(counts), name_(std::move(name)) {}
  void create() override {
    room = new_room(app_);
    room->room_name = name_;
    view()->insert(room);
    room->choose_minigames(fixture_stains(), fixture_areas(app_, room, counts_), kWebs);
  }
  void hide(const std::string& phase) override {
    if (phase == "will") {
      if (app_.Particles) app_.Particles->clear();
      destroy();
    } else if (phase == "did") {
      app_.rt.scenes().remove(name_);
    }
  }
  void destroy() override {
    if (room) room->destroy();
    room.reset();
  }
  void onBackButtonPressed() override {
    if (room) room->interface->onBackButtonPressed();
  }
  Object* get_game_handle() override { return room.get(); }
  RoomPtr room;

 private:
  App& app_;
  FixtureCounts& counts_;
  std::string name_;
};

class RoomTest : public ::testing::Test {
 public:
  explicit RoomTest(pf::test::HarnessOptions options = {}) : h(options) {}
  ~RoomTest() override { reset_app(); }

  // Removes the scenes (their rooms go with them) and then the app.
  void reset_app() {
    for (const std::string& name : {room_scene, std::string("game_town"), std::string("menu"), std::string("game_album")})
      rt->scenes().remove(name);
    app.reset();
  }

  App& boot() {
    app = std::make_unique<App>(*rt);
    app->make_utils();
    load_session(*app);
    app->session["sound"] = true;
    app->sounds = std::make_shared<Sounds>(*app);
    load_stats(*app);
    app->Particles = std::make_unique<pf::ParticleKit>(rt->log(), rt->random());
    app->Particles->start_auto_update(*rt);
    app->utils->init_firebase_analytics();
    rt->bus().set_recording(true);
    return *app;
  }

  // The one customer now served: the cow, who wants the mini-games `wished`
  // of room `room_id`.
  void customer_wants(int room_id, const std::vector<int>& wished) {
    app->costumers = std::vector<Costumer>{
        {.name = "cow", .skins = {"cow_1", "eyes_1"}, .room_id = room_id, .minigames = wished, .house_id = 1}};
    app->current_costumer = 1;
  }

  // Boots, registers the fixture room (and the stand-in town) and enters it.
  Room& enter(std::optional<std::vector<int>> wished = std::vector<int>{1, 2}) {
    boot();
    if (wished) customer_wants(1, *wished);
    register_scenes(*app);
    rt->scenes().add("game_fixture", [this] { return std::make_shared<FixtureScene>(*app, counts); });
    rt->scenes().go_to("game_fixture");
    return room();
  }
  Room& room() { return *scene().room; }
  FixtureScene& scene() { return *dynamic_cast<FixtureScene*>(rt->scenes().scene(room_scene)); }
  Interface& ui() { return *room().interface; }

  template <class T>
  std::shared_ptr<T> item_as(const Object& o, const std::string& name) {
    return std::dynamic_pointer_cast<T>(item(o, name));
  }
  pf::Point centre(const pf::Node& n) {
    const auto b = n.contentBounds();
    return {(b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2};
  }
  void tap(const pf::Node& n) {
    const auto c = centre(n);
    h.tap(c.x, c.y);
  }
  // Bus events named `name` (recorded) with the given phase.
  std::vector<pf::Json> events(const std::string& name, const std::string& phase = "") {
    std::vector<pf::Json> out;
    for (const auto& e : rt->bus().recorded())
      if (e.value("name", "") == name && (phase.empty() || e.value("phase", "") == phase)) out.push_back(e);
    return out;
  }
  int coins() { return app->stats->data->coins; }
  // True while the named sound plays on some channel.
  bool playing(const std::string& name) { return sound_playing(*app, name); }
  // The coins stored in "car_stats.db" (a fresh store reads the file).
  int stored_coins() { return Stats(*app).data->coins; }

  // Opens mini-game `id` by tapping its area and waits for the fade-in.
  MinigameScene& open(int id) {
    tap(*item(room(), "touch_" + std::to_string(id)));
    h.advance(1100);
    return *std::dynamic_pointer_cast<MinigameScene>(room().scene.lock());
  }
  // Grabs the tool, wipes its eraser's dirt in rows and lets go.
  void wipe(MinigameScene& game, const std::string& tool_name) {
    auto tool = std::dynamic_pointer_cast<Tool>(game.groups[tool_name]);
    const auto e = screen_edges(*app);
    auto& in = rt->input();
    in.touch("began", tool->x, tool->y);
    h.frames(1);
    for (double yy = e.cy - 45; yy <= e.cy + 45; yy += 15) {
      for (double xx = e.cx - 50; xx <= e.cx + 50; xx += 10) in.touch("moved", xx, yy);
      h.frames(1);
    }
    in.touch("ended", e.cx + 50, e.cy + 45);
  }
  // Plays mini-game `id` to its end popup's OK and the close.
  void play_minigame(int id) {
    auto& game = open(id);
    if (id == 3) {
      tap(*item(game, "piece"));
    } else {
      for (const auto& t : std::vector<std::string>(game.tools)) {
        wipe(game, t);
        h.advance(600);
      }
    }
    h.advance(500 + 100 + 1200);  // end popup built, coin landed
    auto popup = item_as<EndGamePopup>(ui(), "dialog");
    ASSERT_TRUE(popup);
    tap(*popup->button);
    h.advance(300 + 1000 + 100);  // press bounce, fade out, close callback
  }

  pf::test::Harness h;
  pf::Runtime* rt = &h.rt();
  std::unique_ptr<App> app;
  FixtureCounts counts;
  std::string room_scene = "game_fixture";  // the scene the fixture room is under
};

}  // namespace duster
