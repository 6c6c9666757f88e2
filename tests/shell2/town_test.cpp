// The town: where the street starts, taps against drags, the greeting and
// the room 2500 ms later, the fox's walk, the served customer's return and
// the back key.
#include <gtest/gtest.h>

#include <cmath>

#include "core/app.h"
#include "core/lib_character.h"
#include "game/daily_bonus.h"
#include "game/lib_stats.h"
#include "platform/input/input.h"
#include "tests/shell2/game_fixture.h"

namespace duster {
namespace {

constexpr double kW = 480;  // the harness's visible width
constexpr double kCx = 240;

struct TownGame : test::Game {
  // Starts, skips today's bonus and enters the town with `costumers` (or
  // fresh ones).
  void enter(std::optional<std::vector<Costumer>> list = std::nullopt) {
    start();
    app->session["lastRunDay"] = local_date_text(*app);
    if (list) app->costumers = list;
    go("game_town");
  }
  // Where customer i (0-based on the street) shows on screen.
  pf::Point screen(size_t i) { return town()->customers[i].character->localToContent(0, -40); }
  pf::Point bubble(size_t i) { return town()->customers[i].bubble->localToContent(0, 0); }
};


Costumer rec(const char* name, int room, int house) {
  const std::string l(1, name[0]);
  return {name, {l + "1", "pupil_1"}, "top_1", room, room == 7 ? std::vector<int>{1} : std::vector<int>{1, 2}, house};
}

TEST(Town, FirstVisitStartsAtTheLeftmostCustomer) {
  TownGame g;
  g.enter();
  auto* t = g.town();
  ASSERT_TRUE(t);
  ASSERT_EQ(t->customers.size(), 3u);
  double leftmost = 1e9;
  for (const auto& c : t->customers) {
    EXPECT_TRUE(c.bubble);
    leftmost = std::min(leftmost, c.character->localToContent(0, 0).x);
  }
  EXPECT_NEAR(leftmost, 0.225 * kW - 45, 0.01);
  EXPECT_NEAR(t->fox->localToContent(0, 0).x, kCx, 0.01);
  EXPECT_FALSE(g.app->room_finished);
  EXPECT_FALSE(g.app->room_quit);
}

TEST(Town, FirstScrollPositionCases) {
  struct Case {
    const char* name;
    int current;  // 1-based; 0: none
    bool won, quit;
    double ref_x;  // the reference customer's x
  };
  const double h4 = 1.06 * 1210, h7 = 1.06 * 2140, h2 = 1.06 * 540;
  const Case cases[] = {
      {"no current record: the smallest x", 0, false, false, h2},
      {"current but not served: the current one", 1, false, false, h7},
      {"back from a won room", 3, true, false, h4},
      {"back from a quit room", 1, false, true, h7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TownGame g;
    g.start();
    g.app->session["lastRunDay"] = local_date_text(*g.app);
    g.app->costumers = std::vector<Costumer>{rec("cow", 1, 7), rec("panda", 2, 2), rec("elephant", 3, 4)};
    g.app->current_costumer = c.current;
    g.app->room_finished = c.won;
    g.app->room_quit = c.quit;
    g.go("game_town");
    auto* t = g.town();
    ASSERT_TRUE(t);
    const double s0 = kW / 4 - (c.ref_x + 45) / 0.9;
    EXPECT_NEAR(t->first_scroll, s0, 1e-9);
    EXPECT_NEAR(t->scroll_position(), std::clamp(s0, kStreetEnd, 0.0), 1e-9);
    EXPECT_NEAR(t->fox->x, kCx - 0.9 * std::max(kStreetEnd, s0), 1e-9);
    if (c.won || c.quit) {
      const auto& served = t->customers[size_t(c.current) - 1];
      EXPECT_FALSE(served.bubble);
      EXPECT_EQ(served.character->xScale, 1);
      EXPECT_TRUE((*g.app->costumers)[size_t(c.current) - 1].done);
      // A won room's customer greets once more, 1000 ms after the build.
      EXPECT_EQ(t->timers.count(key("ended_hello")) > 0, c.won);
      if (c.won) {
        g.h.advance(1100);
        EXPECT_EQ(served.character->animation, "hello");
      }
    }
    EXPECT_FALSE(g.app->room_finished || g.app->room_quit);
  }
}

TEST(Town, ACustomerAtTheLastHouseShowsTheStreetsRightEnd) {
  TownGame g;
  g.start();
  g.app->session["lastRunDay"] = local_date_text(*g.app);
  g.app->costumers = std::vector<Costumer>{rec("cow", 1, 7), rec("panda", 2, 6), rec("elephant", 3, 5)};
  g.app->current_costumer = 1;
  g.go("game_town");
  EXPECT_LT(g.town()->first_scroll, kStreetEnd);
  EXPECT_EQ(g.town()->scroll_position(), kStreetEnd);
  EXPECT_NEAR(g.town()->fox->x, kCx + 0.9 * 2350, 1e-9);
}

TEST(Town, ADragOverTenPointsScrollsAndGreetsNobody) {
  for (double dx : {-60.0, 11.0, 10.0, 4.0}) {
    SCOPED_TRACE(dx);
    TownGame g;
    g.enter();
    auto* t = g.town();
    const auto p = g.bubble(0);
    const double s_before = t->scroll_position();
    g.h.drag({p, {p.x + dx, p.y}}, 200);
    g.h.advance(800);
    const bool tap = std::abs(dx) <= 10;
    EXPECT_EQ(t->game_choosen, tap);
    EXPECT_EQ(t->interface->touch_blocked(), tap);
    if (!tap) {
      EXPECT_NE(t->scroll_position(), s_before);
    }
  }
}

TEST(Town, TheStreetTakesDragsAtEveryOffset) {
  TownGame g;
  g.enter();
  auto* t = g.town();
  // Drag from the right end of the screen all the way: the street scrolls to
  // its right end and the control still takes drags there.
  for (int i = 0; i < 8; ++i) g.h.drag({{470, 300}, {20, 300}}, 150);
  g.h.advance(2000);
  EXPECT_EQ(t->scroll_position(), kStreetEnd);
  g.h.drag({{425, 300}, {478, 300}}, 150);
  g.h.advance(500);
  EXPECT_GT(t->scroll_position(), kStreetEnd);
  EXPECT_FALSE(t->game_choosen);
}

TEST(Town, TheGreetingOpensTheRoom2500msAfterHello) {
  TownGame g;
  g.enter();
  auto* t = g.town();
  const auto& c = t->customers[0];
  const std::string room = c.room;
  const auto p = g.bubble(0);
  g.h.tap(p.x, p.y);
  EXPECT_TRUE(t->interface->touch_blocked());
  const double tapped = g.h.rt().clock().now_ms();
  while (!t->game_choosen) g.h.frames(1);
  const double hello = g.h.rt().clock().now_ms();
  // The bubble's bounce first: 325 ms in whole frames, then its callback.
  EXPECT_GE(hello - tapped, 325);
  EXPECT_LE(hello - tapped, 400);
  EXPECT_EQ(g.app->current_costumer, 1);
  EXPECT_EQ(c.character->state->current(0)->name().substr(0, 6), "hello_");
  // The fox greets 500 ms later.
  g.h.advance(450);
  EXPECT_NE(t->fox->state->current(0)->name().substr(0, 6), "hello_");
  g.h.advance(100);
  EXPECT_EQ(t->fox->state->current(0)->name().substr(0, 6), "hello_");
  // A second tap or the back key cannot start anything else.
  g.h.tap(g.bubble(1).x, g.bubble(1).y);
  g.h.key("back");
  EXPECT_EQ(g.app->current_costumer, 1);
  while (g.scene() == "game_town") g.h.frames(1);
  EXPECT_NEAR(g.h.rt().clock().now_ms() - hello, 2500, 20);
  EXPECT_EQ(g.scene(), "game_" + room);
}

TEST(Town, TheFoxWalksToTheScreenCentre) {
  TownGame g;
  g.enter();
  auto* t = g.town();
  g.h.advance(100);
  auto& fox = *t->fox;
  const double start = fox.x;
  // Near: 1.4 points per nominal frame (30 a second), 0.7 per 60 Hz frame.
  t->world_scroll->setContentPosition(t->scroll_position() - 100, 0);
  g.h.frames(1);
  const double x1 = fox.x;
  g.h.frames(1);
  EXPECT_NEAR(x1 - start, 0.7, 1e-6);
  EXPECT_NEAR(fox.x - x1, 0.7, 1e-6);
  EXPECT_EQ(fox.animation, "walk2");
  EXPECT_EQ(fox.xScale, 1);
  // After a long pause: at most three nominal steps.
  const double before = fox.x;
  g.h.rt().step(2000);
  EXPECT_NEAR(fox.x - before, 4.2, 1e-6);
  // Far: a fiftieth of the distance per nominal frame.
  t->world_scroll->setContentPosition(kStreetEnd, 0);
  g.h.frames(1);
  const double target = kCx - 0.9 * kStreetEnd;
  const double far_before = fox.x;
  g.h.frames(1);
  EXPECT_NEAR(fox.x - far_before, (target - far_before) / 50 * 0.5, 1e-6);
  // Arrival: the last step walks, the next frame turns to idle.
  t->world_scroll->setContentPosition(t->scroll_position(), 0);
  fox.x = target - 1;
  g.h.frames(1);
  EXPECT_EQ(fox.x, target);
  EXPECT_EQ(fox.animation, "walk2");
  g.h.frames(1);
  EXPECT_EQ(fox.animation, "idle");
  // Within 10 points an idle fox stays.
  fox.x = target - 8;
  g.h.frames(3);
  EXPECT_EQ(fox.x, target - 8);
  EXPECT_EQ(fox.animation, "idle");
}

TEST(Town, HousesLampsAndTheServedCustomer) {
  TownGame g;
  g.start();
  g.app->session["lastRunDay"] = local_date_text(*g.app);
  g.app->costumers = std::vector<Costumer>{rec("cow", 1, 1), rec("panda", 2, 2), rec("elephant", 3, 4)};
  g.app->current_costumer = 1;
  g.app->room_quit = true;
  g.go("game_town");
  auto* t = g.town();
  auto element = [&](GameTown::Element::Kind kind, int house = 0) -> GameTown::Element& {
    for (auto& e : t->elements)
      if (e.kind == kind && e.house_id == house) return e;
    throw std::runtime_error("no element");
  };
  // The served customer's house only rings.
  auto& house1 = element(GameTown::Element::House, 1);
  t->world_scroll->setContentPosition(0, 0);
  g.h.advance(100);
  g.tap(*house1.node, 0, -40);
  g.h.advance(600);
  EXPECT_FALSE(t->game_choosen);
  // The served customer itself takes no touches.
  g.tap(*t->customers[0].character, 0, -40);
  g.h.advance(600);
  EXPECT_FALSE(t->game_choosen);
  EXPECT_FALSE(t->interface->touch_blocked());
  // A lamp turns on, and off again; a tap during its bounce still toggles.
  auto& lamp = element(GameTown::Element::Lamp);
  g.tap(*lamp.node);
  EXPECT_TRUE(lamp.lit);
  g.h.advance(300);
  EXPECT_EQ(std::static_pointer_cast<pf::Group>(lamp.node)->child(1)->alpha, 1);
  g.tap(*lamp.node);
  EXPECT_FALSE(lamp.lit);
  g.h.advance(300);
  EXPECT_EQ(std::static_pointer_cast<pf::Group>(lamp.node)->child(1)->alpha, 0);
  // The waiting customer's house greets it.
  auto& house2 = element(GameTown::Element::House, 2);
  g.tap(*house2.node, 0, -40);
  g.h.advance(600);
  EXPECT_TRUE(t->game_choosen);
  EXPECT_EQ(g.app->current_costumer, 2);
}

TEST(Town, BackKeyLeadsHome) {
  TownGame g;
  g.enter();
  g.h.advance(100);
  EXPECT_TRUE(g.h.key("back"));
  g.h.advance(400);
  EXPECT_EQ(g.scene(), "menu");
  EXPECT_EQ(g.scenes().scene("game_town"), nullptr);  // removed when hidden
}

}  // namespace
}  // namespace duster
