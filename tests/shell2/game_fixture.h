#pragma once
// The whole game on a headless harness, started through the app's wiring as
// the binary starts it, with helpers to find things on screen.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/wiring.h"
#include "core/app.h"
#include "core/startup.h"
#include "game/game_town.h"
#include "game/menu.h"
#include "platform/display/display.h"
#include "platform/scene/scenes.h"
#include "tests/support/harness.h"

namespace duster::test {

inline pf::test::HarnessOptions game_options(bool offscreen = false, uint64_t seed = 1) {
  pf::test::HarnessOptions o;
  o.offscreen = offscreen;
  o.seed = seed;
  o.resource_dir = DUSTER_RESOURCE_DIR;
  return o;
}

struct Game {
  explicit Game(pf::test::HarnessOptions o = game_options()) : h(o) {}
  ~Game() {
    startup.reset();
    app.reset();
  }
  // Launches and runs until the menu shows.
  void start() {
    app = std::make_unique<App>(h.rt());
    startup = std::make_unique<Startup>(*app, game_startup_hooks(), StartupOptions{false});
    startup->launch();
    h.advance(700);
  }
  pf::Scenes& scenes() { return h.rt().scenes(); }
  std::string scene() { return scenes().current_name(); }
  // Goes to a scene and waits out the cross-fade.
  void go(const std::string& name) {
    scenes().go_to(name, "crossFade", 300);
    h.advance(400);
  }
  Menu* menu() {
    auto* s = dynamic_cast<MenuScene*>(scenes().scene("menu"));
    return s ? s->menu().get() : nullptr;
  }
  GameTown* town() {
    auto* s = dynamic_cast<GameTownScene*>(scenes().scene("game_town"));
    return s ? s->town().get() : nullptr;
  }
  // Taps the centre of a node, wherever it is on screen.
  void tap(const pf::Node& n, double dx = 0, double dy = 0) {
    const auto p = n.localToContent(dx, dy);
    h.tap(p.x, p.y);
  }
  // The town's daily bonus popup, if it shows, closed by a tap.
  void close_daily_bonus() {
    h.advance(700);  // its bounce-in
    if (town() && town()->interface->top_popup()) {
      h.tap(240, 160);
      h.advance(800);
    }
  }
  pf::test::Harness h;
  std::unique_ptr<App> app;
  std::unique_ptr<Startup> startup;
};

}  // namespace duster::test
