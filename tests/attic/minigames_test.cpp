// The attic's three mini-games on the edge cases that matter: the note
// colours over seeds, a wrong valve silent, the star-join table, the keys'
// rotations, the wanted toy and its 500 ms at rest.
#include <cmath>
#include <set>

#include "core/geometry.h"
#include "platform/core/random.h"
#include "tests/attic/attic_fixture.h"

namespace duster {
namespace {

TEST(NoteColors, NeverFiveOfAColourNorThreeInARow) {
  std::set<int> repeats_seen;
  for (uint64_t seed = 1; seed <= 300; ++seed) {
    pf::Random rnd(seed);
    const auto c = draw_note_colors(rnd);
    ASSERT_EQ(c.size(), 15u);
    int count[6] = {};
    for (size_t i = 0; i < c.size(); ++i) {
      ASSERT_GE(c[i], 1);
      ASSERT_LE(c[i], 5);
      ASSERT_LE(++count[c[i]], 4) << "seed " << seed;
      if (i >= 2) {
        ASSERT_FALSE(c[i] == c[i - 1] && c[i] == c[i - 2]) << "seed " << seed;
      }
      if (i >= 1 && c[i] == c[i - 1]) repeats_seen.insert(int(seed));
    }
  }
  EXPECT_FALSE(repeats_seen.empty());  // two in a row do happen
}

TEST_F(AtticTest, TrumpetPlaysNoteByNoteAndEndsOnce) {
  enter_attic(std::vector<int>{1, 3});
  finish_dusting();
  auto& game = dynamic_cast<Trumpet&>(open_attic(1));
  auto valve = [&](int id) { return item(game, "handle_" + std::to_string(id)); };
  auto press = [&](int id) {
    pf::TouchEvent e;
    e.phase = "began";
    e.target = valve(id).get();
    valve(id)->dispatch_touch(e);
  };
  auto& bar = *aui().bottom_progress_bar;
  // A wrong valve: no sound, no move.
  const int right = game.note_color(0 + 1);
  press(right % 5 + 1);
  EXPECT_EQ(game.current, 1);
  EXPECT_EQ(playing("trumpet_0"), 0);
  EXPECT_EQ(bar.progress, 0);
  for (int k = 1; k <= 15; ++k) {
    const int id = game.note_color(k);
    press(id);
    EXPECT_EQ(game.current, k + 1);
    EXPECT_DOUBLE_EQ(bar.progress, k / 15.0);
    EXPECT_TRUE(game.busy);
    if (k < 15) {
      // During the 450 ms of the valve, even the next right valve is ignored.
      press(game.note_color(k + 1));
      EXPECT_EQ(game.current, k + 1);
      h.advance(460);
      EXPECT_FALSE(game.busy);
    }
  }
  EXPECT_TRUE(aui().touch_blocked());
  EXPECT_EQ(game.bubble_count(), 15u);
  const size_t ends = events("minigame_event").size();
  h.advance(1150);
  EXPECT_FALSE(game.done);
  h.advance(100);  // 450 ms of valve, then 750 ms
  EXPECT_TRUE(game.done);
  EXPECT_EQ(events("minigame_event").size(), ends);
  EXPECT_EQ(game.bubble_count(), 15u);  // bubbles stay
}

TEST_F(AtticTest, ABubbleBurstsOnce) {
  enter_attic(std::vector<int>{1, 3});
  finish_dusting();
  auto& game = dynamic_cast<Trumpet&>(open_attic(1));
  pf::TouchEvent e;
  e.phase = "began";
  auto v = item(game, "handle_" + std::to_string(game.note_color(0 + 1)));
  e.target = v.get();
  v->dispatch_touch(e);
  h.advance(200);
  auto bubble = game.bubble(1);
  pf::TouchEvent t;
  t.phase = "began";
  EXPECT_TRUE(bubble->dispatch_touch(t));
  EXPECT_FALSE(bubble->dispatch_touch(t));  // burst: touches pass on
  h.advance(400);
  EXPECT_FALSE(bubble->removed());
}

TEST_F(AtticTest, TelescopeWipesTheLensAndJoinsLibra) {
  enter_attic(std::vector<int>{2, 3});
  finish_dusting();
  attic().next_constellation = "libra";
  auto& game = dynamic_cast<Telescope&>(open_attic(2));
  ASSERT_EQ(game.constellation.name, "libra");
  ASSERT_EQ(game.n, 4);
  EXPECT_DOUBLE_EQ(game.points[0].x, -4);
  EXPECT_DOUBLE_EQ(game.points[0].y, 59);
  h.advance(600);  // the towel slid in
  auto& towel = *game.towel;
  auto lens = game.lens;
  ASSERT_TRUE(lens);
  // Released short of the need: back home; the stars stay hidden.
  auto& in = rt->input();
  in.touch("began", towel.x, towel.y);
  in.touch("moved", towel.x - 100, towel.y);
  in.touch("ended", towel.x - 100, towel.y);
  h.advance(600);
  EXPECT_DOUBLE_EQ(towel.x, *towel.original_x);
  EXPECT_DOUBLE_EQ(game.star(1)->alpha, 0);
  // Wipe every smudge cell, then let go.
  in.touch("began", towel.x, towel.y);
  for (int row = -40; row <= 70; ++row)
    for (int col = -60; col <= 110; ++col)
      if (lens->cell(col, row).value_or(0) == 1) in.touch("moved", col * 5 - towel.x_start, row * 5 - towel.y_start);
  EXPECT_GE(lens->progress, 1);
  in.touch("ended", towel.last_x, towel.last_y);
  EXPECT_TRUE(towel.done);
  EXPECT_EQ(aui().bottom_progress_bar->progress, 0);
  h.advance(1200);  // the lens fades, the stars arrive
  for (int i = 1; i <= game.n; ++i) EXPECT_DOUBLE_EQ(game.star(i)->alpha, 1);

  // The star-join table, one finger sliding from star to star without
  // lifting (a move every 4 points): (the star it comes to, lines there).
  struct Step {
    int star, lines;
  };
  auto at = [&](int i) { return game.star(i)->localToContent(0, 0); };
  in.touch("began", 5, 5);  // on the empty sky
  pf::Point finger{5, 5};
  for (const auto& s : {Step{3, 0}, Step{1, 0}, Step{3, 0}, Step{3, 0}, Step{4, 1}, Step{3, 1}, Step{2, 2}}) {
    const auto to = at(s.star);
    const int n = std::max(1, static_cast<int>(std::hypot(to.x - finger.x, to.y - finger.y) / 4));
    for (int k = 1; k <= n; ++k) in.touch("moved", finger.x + (to.x - finger.x) * k / n, finger.y + (to.y - finger.y) * k / n);
    finger = to;
    EXPECT_EQ(game.lines, s.lines) << "star " << s.star;
  }
  in.touch("ended", finger.x, finger.y);
  EXPECT_TRUE(game.groups.count("line_3.5"));
  EXPECT_TRUE(game.groups.count("line_2.5"));
  EXPECT_DOUBLE_EQ(item(game, "stars_2")->alpha, 0);
  EXPECT_FALSE(game.done);
  const auto one = at(1);
  h.tap(one.x, one.y);  // 2 then 1, a new touch: the last line
  EXPECT_EQ(game.lines, 3);
  EXPECT_TRUE(aui().touch_blocked());
  h.advance(600);
  EXPECT_DOUBLE_EQ(item(game, "stars_2")->alpha, 1);
  EXPECT_TRUE(game.done);
}

// A child joins the stars by sliding one finger across them in their
// order, through the screen's touches, in one stroke of two seconds.
TEST_F(AtticTest, OneFingerSlidingAcrossTheStarsJoinsThem) {
  enter_attic(std::vector<int>{2, 3});
  finish_dusting();
  attic().next_constellation = "capricorn";
  auto& game = dynamic_cast<Telescope&>(open_attic(2));
  for (int i = 1; i <= game.n; ++i) game.star(i)->alpha = 1;
  game.lens->remove();
  h.advance(600);
  std::vector<pf::Point> path;
  for (int i = 1; i <= game.n; ++i) path.push_back(game.star(i)->localToContent(0, 0));
  h.drag(path, 2000);
  EXPECT_EQ(game.lines, game.n - 1);
  for (int i = 1; i < game.n; ++i) EXPECT_TRUE(game.groups.count("line_" + std::to_string(i) + ".5")) << i;
  h.advance(600);
  EXPECT_TRUE(game.done);
}

TEST_F(AtticTest, TouchesOnTheEmptySkyKeepTheLastStar) {
  enter_attic(std::vector<int>{2, 3});
  finish_dusting();
  attic().next_constellation = "fishes";
  auto& game = dynamic_cast<Telescope&>(open_attic(2));
  EXPECT_EQ(game.n, 13);
  // The stars by hand (the lens is not the point here).
  for (int i = 1; i <= game.n; ++i) game.star(i)->alpha = 1;
  game.lens->remove();
  h.advance(600);
  auto& in = rt->input();
  auto at = [&](int i) { return game.star(i)->localToContent(0, 0); };
  const auto p5 = at(5), p4 = at(4);
  in.touch("began", p5.x, p5.y);
  in.touch("ended", p5.x, p5.y);
  h.tap(5, 5);  // empty sky (the corner of the screen)
  in.touch("began", p4.x, p4.y);
  in.touch("ended", p4.x, p4.y);
  EXPECT_EQ(game.lines, 1);
}

TEST(WantedToy, NeverNearTheCentreNorUnderTheSignAndAlwaysBounded) {
  ScreenEdges e{0, 480, 0, 320, 240, 160, 480, 320, 0};
  struct Case {
    const char* name;
    std::vector<pf::Point> places;
    int expect;  // 0: any qualifying
  };
  std::vector<pf::Point> near(15, pf::Point{250, 170});
  near[6] = {300, 200};  // the farthest, still near
  std::vector<pf::Point> sign(15, pf::Point{245, 165});
  sign[3] = {460, 20};   // under the sign, far
  sign[9] = {100, 280};  // qualifies
  for (const auto& c : {Case{"all near the centre: the farthest", near, 7},
                        Case{"only one qualifies", sign, 10}}) {
    SCOPED_TRACE(c.name);
    for (uint64_t seed = 1; seed <= 5; ++seed) {
      pf::Random rnd(seed);
      EXPECT_EQ(choose_wanted_toy(c.places, e, rnd, 200), c.expect);
    }
  }
  // Spread toys: whatever is drawn qualifies.
  std::vector<pf::Point> spread;
  for (int i = 0; i < 15; ++i) spread.push_back({30.0 + 30 * i, 30.0 + 18 * i});
  for (uint64_t seed = 1; seed <= 50; ++seed) {
    pf::Random rnd(seed);
    const auto p = spread[choose_wanted_toy(spread, e, rnd, 200) - 1];
    EXPECT_GT(lengthOf(p, pf::Point{240, 160}), 100);
    EXPECT_TRUE(p.x < 390 || p.y > 60);
  }
}

TEST_F(AtticTest, ChestOpensWithTheRightKeyAndFindsToy8AtRest) {
  enter_attic(std::vector<int>{1, 3});
  finish_dusting();
  const int toy8 = 14;  // the row of image id 8
  attic().next_wanted_toy = toy8;
  auto& game = dynamic_cast<Chest&>(open_attic(3));
  ASSERT_EQ(game.wanted, toy8);
  ASSERT_EQ(game.polygons.size(), 1u);
  ASSERT_EQ(game.key_rotations.size(), 8u);
  for (size_t i = 1; i < 8; ++i) {
    const double d = std::abs(game.key_rotations[i] - game.key_rotations[i - 1]);
    EXPECT_GT(d, 33);
    EXPECT_LT(d, 80);
  }
  auto& in = rt->input();
  const auto hole = game.groups["keyhole"]->localToContent(0, 0);
  auto drag_key = [&](int i) {
    auto k = item(game, "key_" + std::to_string(i));
    const auto p = k->localToContent(0, 0);
    in.touch("began", p.x, p.y);
    h.advance(600);  // turned upright, hanging 30 above the finger
    for (int s = 1; s <= 10; ++s) {
      in.touch("moved", p.x + (hole.x - p.x) * s / 10, p.y + (hole.y + 60 - p.y) * s / 10);
      h.frames(1);
    }
    in.touch("ended", hole.x, hole.y + 60);
    return k;
  };
  // A wrong key whose tip reaches the keyhole glides home.
  const int wrong = game.key_id % 8 + 1;
  auto wk = drag_key(wrong);
  EXPECT_FALSE(game.busy);
  h.advance(600);
  EXPECT_NEAR(wk->rotation, game.key_rotations[wrong - 1], 1e-6);
  // The right one turns in the lock and the chest opens.
  drag_key(game.key_id);
  EXPECT_TRUE(game.busy);
  h.advance(3500);
  EXPECT_TRUE(game.searching);
  EXPECT_DOUBLE_EQ(game.groups["sign"]->alpha, 1);

  // Rest away from the toy: nothing. Steer onto it, leave it within 500 ms
  // of arriving: nothing. Come back and rest: found.
  const auto toy = game.toy_places[toy8 - 1];
  const auto c = game.localToContent(toy.x, toy.y);
  const pf::Point away{c.x + (c.x < 240 ? 200 : -200), c.y};
  in.touch("began", away.x, away.y);
  h.advance(3000);
  EXPECT_FALSE(game.found);
  auto arrive = [&] {
    for (int f = 0; f < 300 && lengthOf(game.spot(), toy) >= 10; ++f) h.frames(1);
    ASSERT_LT(lengthOf(game.spot(), toy), 10);
  };
  in.touch("moved", c.x, c.y);
  arrive();
  h.advance(300);
  in.touch("moved", away.x, away.y);
  h.advance(400);
  EXPECT_FALSE(game.found);
  in.touch("moved", c.x, c.y);
  arrive();
  in.touch("ended", c.x, c.y);  // the light stops where it is
  h.advance(450);
  EXPECT_FALSE(game.found);
  h.advance(100);
  EXPECT_TRUE(game.found);
  EXPECT_TRUE(aui().touch_blocked());
  EXPECT_FALSE(game.done);
  h.advance(1100);
  EXPECT_TRUE(game.done);
}

TEST_F(AtticTest, TheLightMovesAtMostThreeFramesWorth) {
  enter_attic(std::vector<int>{1, 3});
  finish_dusting();
  auto& game = dynamic_cast<Chest&>(open_attic(3));
  const auto s0 = game.spot();
  game.move_to = {s0.x + 200, s0.y};
  game.prev_frame.reset();
  game.step(1000);  // the first frame: factor 1
  const double first = game.spot().x - s0.x;
  EXPECT_NEAR(first, 3 + 200 / 50.0, 1e-9);
  const double d = game.move_to.x - game.spot().x;
  const double before = game.spot().x;
  game.step(1000 + 5 * 1000.0 / 30);  // five frames late
  EXPECT_NEAR(game.spot().x - before, (3 + d / 50) * 3, 1e-9);
}

}  // namespace
}  // namespace duster

namespace duster {
namespace {

// Without the geometry file the telescope joins libra and the chest's toy
// is found by its picture's box: neither mini-game is left unwinnable.
TEST_F(AtticTest, WithoutGeometryTheMiniGamesStayWinnable) {
  enter_attic(std::vector<int>{2, 3});
  auto& a = attic();
  const RoomGeometry none;
  auto weak = std::static_pointer_cast<Room>(a.shared_from_this());
  auto sky = std::make_shared<Telescope>(*app, weak, a.m, none, "crab");
  EXPECT_EQ(sky->constellation.name, "libra");
  EXPECT_EQ(sky->n, 4);
  auto chest = std::make_shared<Chest>(*app, weak, a.m, none, 14);
  chest->build();
  ASSERT_EQ(chest->polygons.size(), 1u);
  EXPECT_TRUE(pointInPolygons(chest->polygons, chest->toy_places[13]));
  chest->destroy();
}

}  // namespace
}  // namespace duster
