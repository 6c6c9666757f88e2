#include "platform/anim/particles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace pf {
namespace {

constexpr double kFrame = 1000.0 / 60.0;

// A kit with captured debug lines, a seeded random source and a layer to
// draw into.
struct KitFixture : ::testing::Test {
  Log log;
  Random random{42};
  ParticleKit kit{log, random};
  GroupPtr layer = std::make_shared<Group>();

  KitFixture() { log.set_capture(true); }

  void frames(int n) {
    for (int i = 0; i < n; ++i) kit.step(kFrame);
  }

  ParticleSettings sparkle() {
    ParticleSettings s;
    s.images = {"images/particles/car_sparkle_1.png", "images/particles/car_sparkle_2.png"};
    s.imageWidth = 16;
    s.imageHeight = 20;
    s.velocityStart = 130;
    s.velocityVariation = 120;
    s.directionVariation = 360;
    s.scaleStart = 0.6;
    s.scaleVariation = 0.3;
    s.lifeTime = 2500;
    s.drawGroup = layer;
    return s;
  }
};

// Positions of every live particle after `n` frames of a 150/s, 300 ms burst.
std::vector<Point> run_seeded(uint64_t seed) {
  Log log;
  Random random(seed);
  ParticleKit kit(log, random);
  auto layer = std::make_shared<Group>();
  ParticleSettings s;
  s.velocityStart = 130;
  s.velocityVariation = 120;
  s.directionVariation = 360;
  s.lifeTime = 2500;
  s.drawGroup = layer;
  kit.make_particle_type("end_P", s);
  kit.make_emitter("end_E", {240, 160, 180, EmissionShape::Disc, 200, false, nullptr});
  kit.attach("end_E", "end_P", 150, 300);
  kit.start_emitter("end_E");
  for (int i = 0; i < 30; ++i) kit.step(kFrame);
  std::vector<Point> out;
  for (size_t i = 0; i < kit.live_count(); ++i) out.push_back(kit.particle_position(i));
  return out;
}

TEST(Particles, SameSeedSameParticlesAndTheCountFollowsTheRate) {
  auto a = run_seeded(7), b = run_seeded(7), c = run_seeded(8);
  // 150 per second for 300 ms.
  ASSERT_EQ(a.size(), 45u);
  ASSERT_EQ(b.size(), a.size());
  for (size_t i = 0; i < a.size(); ++i) {
    EXPECT_DOUBLE_EQ(a[i].x, b[i].x);
    EXPECT_DOUBLE_EQ(a[i].y, b[i].y);
  }
  EXPECT_NE(a[0].x, c[0].x);
}

TEST_F(KitFixture, EmissionCyclesBurstsAndLooping) {
  ParticleSettings s = sparkle();
  s.lifeTime = 100000;
  kit.make_particle_type("p", s);
  struct Case {
    const char* name;
    bool looping;
    double rate, duration, delay;
    int frames;
    size_t expected;
  } cases[] = {
      {"short puff", false, 20, 100, 0, 60, 2},       // 20/s for 100 ms: two
      {"burst", false, 7, 0, 0, 60, 7},               // no duration: all at once
      {"delayed", false, 10, 1000, 500, 20, 0},       // not yet begun
      {"looping cycles", true, 20, 1000, 0, 170, 57}, // 20 + 20 + 17 in 2833 ms
      {"continuous", true, 15, 0, 0, 110, 28},        // 15/s for 1833 ms, one at 0
  };
  for (const auto& c : cases) {
    kit.clear_particles(c.name);
    kit.make_particle_type("p", s);
    kit.make_emitter(c.name, {0, 0, 0, EmissionShape::Point, 0, c.looping, layer});
    kit.attach(c.name, "p", c.rate, c.duration, c.delay);
    kit.start_emitter(c.name);
    frames(c.frames);
    EXPECT_EQ(kit.live_count(), c.expected) << c.name;
    kit.delete_emitter(c.name);
    EXPECT_EQ(kit.live_count(), 0u) << c.name;
  }
}

TEST_F(KitFixture, EndsAreReportedInTheDrawingGroupsCoordinatesInsideRotatedGroups) {
  // The emitter sits in a can that is turned and moved; its particles are
  // drawn in a layer that is itself moved and turned.
  auto room = std::make_shared<Group>();
  auto can = std::make_shared<Group>();
  room->insert(can);
  room->insert(layer);
  can->x = 100, can->y = 80, can->rotation = 90;
  layer->x = 30, layer->y = -20, layer->rotation = 30;

  ParticleSettings s = sparkle();
  s.velocityStart = 100;  // 5 points per 50 ms step
  s.velocityVariation = 0;
  s.directionVariation = 0;
  s.lifeTime = 500;
  kit.make_particle_type("drop", s);
  kit.make_emitter("WaterEmitter", {-15, -30, 0, EmissionShape::Point, 0, false, can});
  kit.attach("WaterEmitter", "drop", 1, 0);  // one particle
  std::vector<ParticleEnd> ends;
  kit.set_emitter_listener("WaterEmitter", [&](const ParticleEnd& e) { ends.push_back(e); });
  kit.start_emitter("WaterEmitter");

  Point start = can->localToContent(-15, -30);
  for (int i = 0; i < 20; ++i) kit.step(50);
  ASSERT_EQ(ends.size(), 1u);
  EXPECT_EQ(ends[0].emitter, "WaterEmitter");
  // Born on the first step, moved on the next nine, ended on the eleventh; the
  // emitter's up points right once the can is turned by 90.
  Point expected = layer->contentToLocal(start.x + 45, start.y);
  EXPECT_NEAR(ends[0].x, expected.x, 1e-6);
  EXPECT_NEAR(ends[0].y, expected.y, 1e-6);
  EXPECT_EQ(layer->numChildren(), 0u);  // its image is gone with it
}

TEST_F(KitFixture, LiveCountEmitterNamesAndClear) {
  kit.make_particle_type("drop", sparkle());
  kit.make_emitter("colorEmitter", {0, 0, 0, EmissionShape::Point, 0, false, layer});
  kit.make_emitter("whiteEmitter", {0, 0, 0, EmissionShape::Point, 0, false, layer});
  kit.attach("colorEmitter", "drop", 3, 0);
  kit.attach("whiteEmitter", "drop", 2, 0);
  int reported = 0;
  kit.set_emitter_listener("colorEmitter", [&](const ParticleEnd&) { ++reported; });
  kit.start_emitter("colorEmitter");
  kit.start_emitter("whiteEmitter");
  frames(1);
  ASSERT_EQ(kit.live_count(), 5u);
  int white = 0;
  for (size_t i = 0; i < kit.live_count(); ++i) white += kit.particle_emitter(i) == "whiteEmitter";
  EXPECT_EQ(white, 2);
  EXPECT_EQ(kit.particle_emitter(99), "");
  EXPECT_EQ(layer->numChildren(), 5u + 2u);  // particles and the two emitters

  // Existing emitters and types are reused as they are.
  EXPECT_FALSE(kit.make_particle_type("drop", {}));
  EXPECT_EQ(kit.make_emitter("colorEmitter", {}), kit.emitter("colorEmitter"));

  kit.clear();
  EXPECT_EQ(kit.live_count(), 0u);
  EXPECT_FALSE(kit.has_particle_type("drop"));
  EXPECT_FALSE(kit.has_emitter("colorEmitter"));
  EXPECT_EQ(layer->numChildren(), 0u);
  frames(200);
  EXPECT_EQ(reported, 0);  // cleared particles are not reported
  // The names can be made again.
  EXPECT_TRUE(kit.make_particle_type("drop", sparkle()));
}

// A scene's create runs before the leaving scene's hide: what the leaving
// scene clears must spare what the new one has just made or claimed.
TEST_F(KitFixture, ClearingEarlierScenesSparesTheNewScenesEmittersAndTypes) {
  kit.begin_scene();  // the town
  kit.make_particle_type("drop", sparkle());
  kit.make_particle_type("dust", sparkle());
  kit.make_emitter("townEmitter", {0, 0, 0, EmissionShape::Point, 0, false, layer});
  kit.make_emitter("shared", {0, 0, 0, EmissionShape::Point, 0, false, layer});
  kit.attach("townEmitter", "dust", 3, 0);
  kit.start_emitter("townEmitter");
  frames(1);
  ASSERT_EQ(kit.live_count(), 3u);

  kit.begin_scene();  // the room's create, during the cross-fade
  kit.make_emitter("end_E", {0, 0, 0, EmissionShape::Point, 0, false, layer});
  kit.make_emitter("shared", {});                // asked for again: now the room's
  EXPECT_FALSE(kit.make_particle_type("drop", {}));  // likewise
  kit.attach("end_E", "drop", 2, 0);

  kit.clear_earlier_scenes();  // the town's hide
  EXPECT_EQ(kit.live_count(), 0u);
  EXPECT_FALSE(kit.has_emitter("townEmitter"));
  EXPECT_FALSE(kit.has_particle_type("dust"));
  EXPECT_TRUE(kit.has_emitter("end_E"));
  EXPECT_TRUE(kit.has_emitter("shared"));
  EXPECT_TRUE(kit.has_particle_type("drop"));
  EXPECT_TRUE(kit.start_emitter("end_E"));
  frames(1);
  EXPECT_EQ(kit.live_count(), 2u);
}

TEST_F(KitFixture, LiveChangesReachOnlyParticlesBornAfterThem) {
  ParticleSettings s = sparkle();
  s.lifeTime = 1250;
  kit.make_particle_type("FoodParticles", s);
  kit.make_emitter("FoodEmitter", {0, 0, 0, EmissionShape::Point, 0, false, layer});
  kit.attach("FoodEmitter", "FoodParticles", 1, 0);
  std::vector<double> ended_at;
  double now = 0;
  kit.set_emitter_listener("FoodEmitter", [&](const ParticleEnd&) { ended_at.push_back(now); });
  kit.start_emitter("FoodEmitter");
  now += 50, kit.step(50);  // first particle, life 1250
  kit.change_particle_type("FoodParticles", [](ParticleSettings& p) { p.lifeTime = 500; });
  EXPECT_EQ(kit.particle_type("FoodParticles")->lifeTime, 500);
  kit.start_emitter("FoodEmitter");
  now += 50, kit.step(50);  // second particle, life 500
  while (now < 2000) now += 50, kit.step(50);
  ASSERT_EQ(ended_at.size(), 2u);
  EXPECT_EQ(ended_at[0], 600);   // born at 100, ends after 500
  EXPECT_EQ(ended_at[1], 1300);  // born at 50, ends after 1250
}

TEST_F(KitFixture, FadingOrShrinkingToNothingEndsAParticle) {
  // Crumbs fade after their fade-out delay; the delay decides where they end.
  ParticleSettings s = sparkle();
  s.velocityStart = 0;
  s.velocityVariation = 0;
  s.weight = 0.3;
  s.lifeTime = 1250;
  s.fadeOutSpeed = 5;  // a full alpha is gone in 200 ms
  auto end_y = [&](double delay) {
    s.fadeOutDelay = delay;
    kit.clear();
    kit.make_particle_type("crumb", s);
    kit.make_emitter("FoodEmitter", {0, 0, 0, EmissionShape::Point, 0, false, layer});
    kit.attach("FoodEmitter", "crumb", 1, 0);
    double y = -1, age = -50;
    kit.set_emitter_listener("FoodEmitter", [&](const ParticleEnd& e) { y = e.y; });
    kit.start_emitter("FoodEmitter");
    while (y < 0 && age < 2000) kit.step(50), age += 50;
    EXPECT_NEAR(age, delay + 200, 50.0 + 1e-9);
    return y;
  };
  double low = end_y(200), high = end_y(1000);
  EXPECT_GT(high, low * 2);  // falling longer, it ends much lower
  EXPECT_LT(high, 300 * 1.25 * 1.25);  // and still before its life ran out

  ParticleSettings pop = sparkle();
  pop.scaleStart = 0.5;
  pop.scaleVariation = 0;
  pop.scaleOutSpeed = -3;
  pop.scaleOutDelay = 1;
  kit.make_particle_type("pop", pop);
  kit.make_emitter("BubblePopEmitter_1", {0, 0, 0, EmissionShape::Circle, 5, false, layer});
  kit.attach("BubblePopEmitter_1", "pop", 7, 0);
  kit.start_emitter("BubblePopEmitter_1");
  kit.step(kFrame);
  EXPECT_EQ(kit.live_count(), 7u);
  for (int i = 0; i < 9; ++i) kit.step(kFrame);  // 0.5 at 3 per s: gone after about 167 ms
  EXPECT_EQ(kit.live_count(), 7u);
  for (int i = 0; i < 2; ++i) kit.step(kFrame);
  EXPECT_EQ(kit.live_count(), 0u);
}

TEST_F(KitFixture, ScreenDrawAreaAndTouch) {
  ParticleSettings s = sparkle();
  s.velocityStart = 600;  // leaves the 480-wide screen within a second
  s.velocityVariation = 0;
  s.directionVariation = 0;
  s.killOutsideScreen = true;
  s.touchable = true;
  s.drawArea = Bounds{0, 0, 300, 320};
  kit.make_particle_type("fast", s);
  kit.make_emitter("e", {100, 70, 90, EmissionShape::Point, 0, false, layer});  // at (220, 150), to the right
  kit.attach("e", "fast", 1, 0);
  int ends = 0;
  kit.set_emitter_listener("e", [&](const ParticleEnd& e) {
    ++ends;
    EXPECT_GT(layer->localToContent(e.x, e.y).x, 480);
  });
  layer->x = 20, layer->y = 10, layer->xScale = layer->yScale = 2;
  kit.start_emitter("e");
  kit.step(50);
  auto node = kit.particle_node(0);
  ASSERT_TRUE(node);
  EXPECT_EQ(node->blendMode, BlendMode::Normal);
  // Drawn inside a clipping container that covers the draw area on screen,
  // at the particle's place.
  auto* clip = dynamic_cast<Container*>(node->parent());
  ASSERT_TRUE(clip);
  EXPECT_EQ(clip->parent(), layer.get());
  Bounds r = clip->clip_rect();
  Point lo = clip->localToContent(r.xMin, r.yMin), hi = clip->localToContent(r.xMax, r.yMax);
  EXPECT_NEAR(lo.x, 0, 1e-9);
  EXPECT_NEAR(lo.y, 0, 1e-9);
  EXPECT_NEAR(hi.x, 300, 1e-9);
  EXPECT_NEAR(hi.y, 320, 1e-9);
  Point at = node->localToContent(0, 0), expected = layer->localToContent(kit.particle_position(0).x, kit.particle_position(0).y);
  EXPECT_NEAR(at.x, expected.x, 1e-9);
  EXPECT_NEAR(at.y, expected.y, 1e-9);
  kit.step(100);  // moving right at 1200 points/s on screen: at 340, outside the area
  EXPECT_EQ(kit.live_count(), 1u);

  TouchEvent touch{"began", 340, 150};
  touch.target = node.get();
  EXPECT_TRUE(node->dispatch_touch(touch));  // swallowed
  EXPECT_FALSE(node->isVisible);
  kit.step(300);  // past the screen's right edge: gone
  EXPECT_EQ(ends, 1);
  EXPECT_EQ(kit.live_count(), 0u);
  kit.clear();
  EXPECT_EQ(layer->numChildren(), 0u);  // the clip went with its type
}

// An end listener may delete or clear its own emitter, or replace itself:
// the function it runs in must survive that (the sanitizers see it).
TEST_F(KitFixture, AnEndListenerMayDeleteItsEmitterOrReplaceItself) {
  ParticleSettings s = sparkle();
  s.lifeTime = 100;
  kit.make_particle_type("p", s);
  for (const char* what : {"delete", "clear", "replace"}) {
    SCOPED_TRACE(what);
    kit.make_emitter("e", {0, 0, 0, EmissionShape::Point, 0, false, layer});
    kit.attach("e", "p", 3, 0);
    const std::string action = what;
    int calls = 0, replaced = 0;
    auto owned = std::make_shared<std::string>(action);  // freed with the listener
    kit.set_emitter_listener("e", [&, owned](const ParticleEnd& e) {
      ++calls;
      if (*owned == "delete") kit.delete_emitter("e");
      if (*owned == "clear") kit.clear();
      if (*owned == "replace") kit.set_emitter_listener("e", [&](const ParticleEnd&) { ++replaced; });
      EXPECT_EQ(e.emitter, "e");
      EXPECT_EQ(*owned, action);  // still alive after the deed
    });
    owned.reset();
    kit.start_emitter("e");
    frames(12);
    EXPECT_EQ(calls, 1);  // a deleted emitter reports no more ends
    EXPECT_EQ(replaced, action == "replace" ? 2 : 0);
    if (action == "clear") kit.make_particle_type("p", s);
    kit.delete_emitter("e");
  }
}

TEST_F(KitFixture, EmissionShapesAndSpreadFollowTheEmittersDirection) {
  ParticleSettings still = sparkle();
  still.velocityStart = still.velocityVariation = 0;
  still.lifeTime = 10000;
  kit.make_particle_type("still", still);
  // Unturned, it points straight up, so a line lies across it, along x.
  struct Case {
    EmissionShape shape;
    std::function<bool(double dx, double dy)> fits;
  } cases[] = {
      {EmissionShape::Point, [](double dx, double dy) { return std::hypot(dx, dy) < 1e-9; }},
      {EmissionShape::Line, [](double dx, double dy) { return std::abs(dy) < 1e-9 && std::abs(dx) <= 20; }},
      {EmissionShape::Circle, [](double dx, double dy) { return std::abs(std::hypot(dx, dy) - 40) < 1e-9; }},
      {EmissionShape::Disc, [](double dx, double dy) { return std::hypot(dx, dy) <= 40; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.shape));
    kit.make_emitter("e", {200, 100, 0, c.shape, 40, false, layer});
    kit.attach("e", "still", 100, 0);
    kit.start_emitter("e");
    kit.step(kFrame);
    ASSERT_EQ(kit.live_count(), 100u);
    double spread = 0;
    for (size_t i = 0; i < kit.live_count(); ++i) {
      Point p = kit.particle_position(i);
      EXPECT_TRUE(c.fits(p.x - 200, p.y - 100)) << p.x << ", " << p.y;
      spread = std::max(spread, std::hypot(p.x - 200, p.y - 100));
    }
    if (c.shape != EmissionShape::Point) {
      EXPECT_GT(spread, 15);  // they do spread out
    }
    kit.delete_emitter("e");
  }

  // Directions: within 30 degrees either side of straight up, both sides used.
  ParticleSettings moving = still;
  moving.velocityStart = 100;
  moving.directionVariation = 60;
  kit.make_particle_type("moving", moving);
  kit.make_emitter("e", {200, 100, 0, EmissionShape::Point, 0, false, layer});
  kit.attach("e", "moving", 100, 0);
  kit.start_emitter("e");
  kit.step(kFrame);
  kit.step(100);
  double lo = 0, hi = -180;
  for (size_t i = 0; i < kit.live_count(); ++i) {
    Point p = kit.particle_position(i);
    double deg = std::atan2(p.y - 100, p.x - 200) * 180 / 3.141592653589793;
    lo = std::min(lo, deg), hi = std::max(hi, deg);
  }
  EXPECT_GE(lo, -120 - 1e-9);
  EXPECT_LE(hi, -60 + 1e-9);
  EXPECT_LT(lo, -110);
  EXPECT_GT(hi, -70);
}

TEST_F(KitFixture, SpeedChangeTurningAndSpin) {
  ParticleSettings s = sparkle();
  s.velocityStart = 30;
  s.velocityVariation = 0;
  s.velocityChange = -60;  // stops after half a second
  s.directionVariation = 0;
  s.faceMotion = true;
  s.lifeTime = 5000;
  kit.make_particle_type("streak", s);
  kit.make_emitter("e", {0, 0, 180, EmissionShape::Point, 0, false, layer});  // straight down
  kit.attach("e", "streak", 1, 0);
  kit.start_emitter("e");
  kit.step(50);
  EXPECT_NEAR(kit.particle_node(0)->rotation, 180, 1e-9);  // its top leads: upside down
  for (int i = 0; i < 40; ++i) kit.step(50);
  double y = kit.particle_position(0).y;
  EXPECT_NEAR(y, 7, 0.5);  // 30 points/s slowing to 0 in 0.5 s: about 7 points
  kit.step(500);
  EXPECT_DOUBLE_EQ(kit.particle_position(0).y, y);  // and it stays stopped

  ParticleSettings spin = sparkle();
  spin.velocityStart = spin.velocityVariation = 0;
  spin.rotationStart = 30;
  spin.rotationChange = 180;
  kit.make_particle_type("spin", spin);
  kit.make_emitter("s", {0, 0, 0, EmissionShape::Point, 0, false, layer});
  kit.attach("s", "spin", 1, 0);
  kit.start_emitter("s");
  kit.step(50);
  kit.step(500);
  EXPECT_NEAR(kit.particle_node(1)->rotation, 30 + 90, 1e-9);
}

TEST_F(KitFixture, BadInputIsHarmless) {
  ParticleSettings s = sparkle();
  s.lifeTime = -5;
  EXPECT_TRUE(kit.make_particle_type("broken", s));
  EXPECT_TRUE(log.contains("PARTICLES"));
  EXPECT_EQ(kit.particle_type("broken")->lifeTime, 1);
  EXPECT_FALSE(kit.attach("nowhere", "broken", 10, 100));
  kit.make_emitter("e", {0, 0, 0, EmissionShape::Point, 0, false, layer});
  EXPECT_FALSE(kit.attach("e", "missing", 10, 100));
  EXPECT_FALSE(kit.start_emitter("missing"));
  EXPECT_FALSE(kit.change_particle_type("missing", [](ParticleSettings&) {}));
  kit.attach("e", "broken", 10, 0);
  kit.start_emitter("e");
  frames(2);  // born and ended at once
  EXPECT_EQ(kit.live_count(), 0u);
  EXPECT_FALSE(kit.delete_emitter("missing"));
}

TEST_F(KitFixture, UpdateFollowsTheClockAndALastUpdateOfZeroSkipsTheGap) {
  ParticleSettings s = sparkle();
  s.lifeTime = 1000;
  kit.make_particle_type("p", s);
  kit.make_emitter("e", {0, 0, 0, EmissionShape::Point, 0, false, layer});
  kit.attach("e", "p", 1, 0);
  kit.start_emitter("e");
  kit.update(100);  // first update: only the time base
  EXPECT_EQ(kit.last_update_time(), 100);
  EXPECT_EQ(kit.live_count(), 0u);
  kit.update(200);
  EXPECT_EQ(kit.live_count(), 1u);
  kit.set_last_update_time(0);  // after a long pause
  kit.update(60000);
  EXPECT_EQ(kit.live_count(), 1u);  // the pause did not age it
  kit.update(61100);
  EXPECT_EQ(kit.live_count(), 0u);
}

TEST_F(KitFixture, EmittersFollowTheirGroupAndStopWithIt) {
  auto popup = std::make_shared<Group>();
  popup->insert(layer);
  auto layer2 = std::make_shared<Group>();
  ParticleSettings s = sparkle();
  s.drawGroup.reset();  // drawn into the emitter's parent
  s.velocityStart = 0;
  s.velocityVariation = 0;
  kit.make_particle_type("coin", s);
  auto em = kit.make_emitter("CoinEmitter", {10, 20, 0, EmissionShape::Point, 0, true, nullptr});
  layer->insert(em);
  layer->x = 100;
  kit.attach("CoinEmitter", "coin", 10, 4000);
  kit.start_emitter("CoinEmitter");
  frames(1);
  ASSERT_EQ(kit.live_count(), 1u);
  EXPECT_EQ(kit.particle_node(0)->parent(), layer.get());
  EXPECT_NEAR(kit.particle_position(0).x, 10, 1e-9);
  em->x = 50;  // as a tween would move it
  frames(6);
  ASSERT_EQ(kit.live_count(), 2u);
  EXPECT_NEAR(kit.particle_position(1).x, 50, 1e-9);
  popup->removeSelf();  // the popup went: no more particles
  frames(60);
  EXPECT_FALSE(em->running());
  EXPECT_EQ(kit.live_count(), 2u);
  // The next popup asks for the emitter again and gets a working one.
  auto next = kit.make_emitter("CoinEmitter", {0, 0, 0, EmissionShape::Point, 0, true, layer2});
  EXPECT_NE(next, em);
  EXPECT_EQ(next->parent(), layer2.get());
}

}  // namespace
}  // namespace pf
