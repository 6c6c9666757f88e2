// The kit on a headless runtime: its automatic update, and touches.
#include <gtest/gtest.h>

#include "platform/anim/particles.h"
#include "platform/display/display.h"
#include "platform/runtime/runtime.h"
#include "platform/scene/scenes.h"
#include "tests/support/harness.h"

namespace pf {
namespace {

TEST(ParticlesOnTheRuntime, UpdateEveryFrameAndTouchedParticlesHideAndSwallowTheTouch) {
  test::Harness h;
  Display& display = h.rt().display();
  ParticleKit kit(h.rt().log(), h.rt().random(), display_image_maker(display));
  std::vector<std::string> below_phases;
  auto below = display.new_rect(nullptr, 480, 320);
  below->x = 240, below->y = 160;
  below->add_touch_listener([&](TouchEvent& e) {
    below_phases.push_back(e.phase);
    return true;
  });
  auto layer = display.new_group();

  ParticleSettings s;
  s.images = {"images/particles/winning_particle_1.png"};
  s.imageWidth = 42;
  s.imageHeight = 44;
  s.lifeTime = 4500;
  s.touchable = true;
  s.drawGroup = layer;
  kit.make_particle_type("confetti1_particles", s);
  kit.make_emitter("ConfettiEmitter", {240, 160, 0, EmissionShape::Point, 0, false, layer});
  kit.attach("ConfettiEmitter", "confetti1_particles", 1, 0);
  kit.start_emitter("ConfettiEmitter");
  kit.start_auto_update(h.rt());
  kit.start_auto_update(h.rt());  // a second start changes nothing

  h.frames(2);  // the first frame takes the time base, the second emits
  ASSERT_EQ(kit.live_count(), 1u);
  EXPECT_EQ(kit.last_update_time(), h.rt().clock().now_ms());
  auto node = kit.particle_node(0);
  EXPECT_EQ(node->path, "images/particles/winning_particle_1.png");
  EXPECT_EQ(node->parent(), layer.get());

  h.tap(240, 160);
  EXPECT_FALSE(node->isVisible);
  // The particle took the touch's start; its end finds nothing visible there.
  EXPECT_EQ(below_phases, std::vector<std::string>{"ended"});

  kit.stop_auto_update();
  double last = kit.last_update_time();
  h.frames(3);
  EXPECT_EQ(kit.last_update_time(), last);
  EXPECT_TRUE(h.errors().empty());
}

// On a 16:9 window the screen reaches beyond the 480-point content area: a
// still particle near the right edge lives out its life, and the screen
// follows a change of the window's size.
TEST(ParticlesOnTheRuntime, TheScreenIsTheWholeWindowAndFollowsItsSize) {
  test::Harness h({.width = 1280, .height = 720});
  Display& display = h.rt().display();
  ASSERT_GT(display.visibleRight(), 520);
  ParticleKit kit(h.rt().log(), h.rt().random());
  ParticleSettings s;
  s.lifeTime = 1000;
  s.killOutsideScreen = true;
  s.imageWidth = s.imageHeight = 10;
  kit.make_particle_type("p", s);
  kit.make_emitter("e", {display.visibleRight() - 10, 160});
  kit.attach("e", "p", 1, 0);
  std::vector<double> ended_at;
  kit.set_emitter_listener("e", [&](const ParticleEnd&) { ended_at.push_back(h.rt().clock().now_ms()); });
  kit.start_auto_update(h.rt());
  const double born = h.rt().clock().now_ms() + 1000.0 / 60;  // the first frame takes the time base
  kit.start_emitter("e");
  h.advance(1200);
  ASSERT_EQ(ended_at.size(), 1u);
  EXPECT_GE(ended_at[0], born + 1000 - 1e-6);

  display.set_window_size(960, 640);  // 3:2: the screen ends at 480
  kit.start_emitter("e");
  h.frames(3);
  EXPECT_EQ(ended_at.size(), 2u);  // born outside the narrower screen
  EXPECT_EQ(kit.live_count(), 0u);
}

// The scene being entered is made before the one it replaces hides, as in a
// cross-fade from the town to a room: the town's clearing in its hide must
// leave the room's new emitters (its end sparkles) in place.
TEST(ParticlesOnTheRuntime, ALeavingScenesClearSparesTheEmittersOfTheSceneEntered) {
  test::Harness h;
  ParticleKit kit(h.rt().log(), h.rt().random());
  kit.start_auto_update(h.rt());
  // Like the game's scenes: made afresh at each visit, removed once hidden.
  struct Made : Scene {
    ParticleKit& kit;
    Scenes& scenes;
    std::string name, emitter;
    Made(ParticleKit& k, Scenes& s, std::string n, std::string e) : kit(k), scenes(s), name(n), emitter(e) {}
    void create() override { kit.make_emitter(emitter); }
    void hide(const std::string& phase) override {
      if (phase == "will") kit.clear_earlier_scenes();
      if (phase == "did") scenes.remove(name);
    }
  };
  Scenes& scenes = h.rt().scenes();
  scenes.add("town", [&] { return std::make_shared<Made>(kit, scenes, "town", "town_E"); });
  scenes.add("room", [&] { return std::make_shared<Made>(kit, scenes, "room", "end_E"); });
  h.rt().scenes().go_to("town");
  h.rt().scenes().go_to("room", "crossFade", 300);
  EXPECT_TRUE(kit.has_emitter("end_E"));
  EXPECT_FALSE(kit.has_emitter("town_E"));
  h.advance(400);
  h.rt().scenes().go_to("town");
  EXPECT_FALSE(kit.has_emitter("end_E"));
  EXPECT_TRUE(kit.has_emitter("town_E"));
  kit.stop_auto_update();
}

}  // namespace
}  // namespace pf
