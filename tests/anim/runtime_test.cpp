// The kit on a headless runtime: its automatic update, and touches.
#include <gtest/gtest.h>

#include "platform/anim/particles.h"
#include "platform/display/display.h"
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

}  // namespace
}  // namespace pf
