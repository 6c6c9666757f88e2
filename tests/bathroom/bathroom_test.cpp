// The bathroom's room view and its toilet, played through the room scene.
#include <set>

#include "tests/bathroom/bathroom_fixture.h"

namespace duster {
namespace {

TEST_F(BathroomTest, FloorTrashAndBasketFollowTheWish) {
  // Wish 1 brings the trash and wish 3 the basket. Without a list the trash lies there but the
  // basket stays hidden.
  struct Case {
    std::optional<std::vector<int>> wished;
    bool trash, basket;
  };
  for (const Case& c : std::vector<Case>{{std::nullopt, true, false}, {{{2, 3}}, false, true}, {{{1, 3}}, true, true}}) {
    SCOPED_TRACE(c.wished ? std::to_string((*c.wished)[0]) + "," + std::to_string((*c.wished)[1]) : "no list");
    auto& r = enter_bathroom(c.wished);
    std::set<std::string> images;
    std::vector<pf::Point> at;
    for (int n = 5; n <= 7; ++n) {
      auto piece = item_as<pf::ImageNode>(r, "stain_1_" + std::to_string(n));
      // Two or three pieces are drawn for three possible names, so a missing one is no failure.
      if (!piece) continue;
      images.insert(piece->path);
      EXPECT_TRUE(pointInPolygon(r.geo.polygon("room_trash_polygon"), {piece->x, piece->y}));
      EXPECT_LE(piece->y, 320);  // the box ends at min(B, 335) - 15
      at.push_back({piece->x, piece->y});
    }
    if (c.trash) {
      EXPECT_GE(at.size(), 2u);
      EXPECT_LE(at.size(), 3u);
      EXPECT_EQ(images.size(), at.size());  // no image twice
    } else {
      EXPECT_TRUE(at.empty());
    }
    EXPECT_EQ(r.basket->isVisible, c.basket);
    // The basket and its three children exist in every case, but it answers to the name stain_3_1
    // only when wish 3 is present.
    EXPECT_EQ(item(r, "stain_3_1") == r.basket, c.basket);
    EXPECT_EQ(r.basket->numChildren(), 3u);
    // Each case boots an app of its own, so this one is torn down before the next wish is set.
    reset_app();
  }
}

TEST_F(BathroomTest, WasherRowOpensItsMiniGame) {
  auto& r = enter_bathroom(std::vector<int>{1, 3});
  h.advance(1500);
  // The wait before the tap lets the signs be revealed, the one after it lets the mini-game fade
  // in. Touches must get through again by then.
  tap(*item(r, "touch_3"));
  h.advance(1100);
  auto game = std::dynamic_pointer_cast<WashingMinigame>(r.scene.lock());
  ASSERT_TRUE(game);
  EXPECT_EQ(game->name, "washing_machine");
  EXPECT_FALSE(bui().touch_blocked());
}

TEST_F(BathroomTest, SprayKillsAGermInSevenTicks) {
  enter_bathroom(std::vector<int>{2, 3});
  auto& game = open_toilet();
  h.advance(600);  // the can slid in
  auto& germ = game.germs[3];
  // Held 25 right of the germ and 120 below it, the can has its nozzle on the germ.
  const pf::Point target{germ.node->x + 25, germ.node->y + 120};
  grab_to(*game.spray, 0, 0, target);
  double held = 0;
  // The 400 ms limit ends the loop if the germ never dies, and the checks below then fail instead
  // of the test hanging.
  while (!germ.dying && held < 400) {
    h.frames(1);
    held += 1000.0 / 60;
  }
  EXPECT_GE(held, 180);
  EXPECT_LE(held, 240);
  // Seven ticks of 0.01 each: 1 - 0.07 = 0.93.
  EXPECT_NEAR(germ.node->xScale, 0.93, 1e-6);
  EXPECT_GE(game.spray->progress, 1);  // a close neighbour may go with it
  rt->input().touch("ended", target.x, target.y);
  h.advance(600);
  EXPECT_FALSE(game.spray->done);  // four germs live: the can goes home
  EXPECT_NEAR(game.spray->x, *game.spray->original_x, 1e-6);
}

TEST_F(BathroomTest, PlungerSnapsOnlyWithin25Points) {
  enter_bathroom(std::vector<int>{2, 3});
  auto& game = open_toilet();
  const auto& e = game.room.lock()->module.screen;
  game.spray->done = true;  // straight to the plunger
  game.spray->progress = 5;
  bathroom().next_tool();
  h.advance(600);
  auto& p = *game.plunger;
  grab_to(p, 0, -50, {e.cx - 5 + 26, e.cy + 35});
  EXPECT_FALSE(p.plumbing);
  // The finger holds the plunger 50 above its origin, so the finger goes to cy - 15 to put the
  // origin at cy + 35. That is 24 points right of the snap point, where the first try was 26.
  rt->input().touch("moved", e.cx - 5 + 24, e.cy + 35 - 50);
  h.frames(1);
  EXPECT_TRUE(p.plumbing);
  h.advance(300);
  // Five full strokes (1.1 to 0.9 and back, 0.2 each) clear the clog.
  auto& in = rt->input();
  double y = e.cy + 35 - 50;
  int turns = 0;
  while (p.progress < 1 && turns < 20) {
    // The first turn goes 100 up from the middle, the later ones 200 down and up in turn, so the
    // finger swings between 100 above and 100 below its start.
    const double to = y + (turns == 0 ? -100 : turns % 2 == 0 ? -200 : 200);
    for (int k = 1; k <= 10; ++k) in.touch("moved", e.cx, y + (to - y) * k / 10);
    y = to;
    h.frames(1);
    ++turns;
  }
  EXPECT_GE(p.progress, 1);
  EXPECT_GE(turns, 10);  // 0.05 to 1.1, then 0.1 per half stroke
  // Ten turns come to 0.05 + 9 x 0.1 = 0.95 and the eleventh passes 1. The lower bound of ten
  // leaves room for rounding.
  EXPECT_LE(turns, 11);
  // The plunger comes loose by itself once the clog is cleared, while the finger is still down.
  EXPECT_FALSE(p.plumbing);
  EXPECT_FALSE(item(game, "paper")->isVisible);
}

// The toilet played as a child would, to its coin.
TEST_F(BathroomTest, ToiletPlaysToItsCoin) {
  enter_bathroom(std::vector<int>{2, 3});
  const int before = coins();
  auto& game = open_toilet();
  const auto& e = game.room.lock()->module.screen;
  auto& in = rt->input();
  h.advance(600);
  // Spray: each germ under the nozzle in turn.
  grab_to(*game.spray, 0, 0, {game.spray->x, game.spray->y});
  // Germs are numbered from 1. 260 ms on each is more than the 240 ms that a kill may take.
  for (int g = 1; g <= 5; ++g) {
    in.touch("moved", game.germs[g].node->x + 25, game.germs[g].node->y + 120);
    h.advance(260);
  }
  EXPECT_EQ(game.spray->progress, 5);
  in.touch("ended", game.spray->x, game.spray->y);
  h.advance(600);
  // Plunger: into the bowl, then pumped.
  grab_to(*game.plunger, 0, -50, {e.cx - 5, e.cy + 35});
  h.advance(300);
  // Even strokes run down and odd ones up, around the finger height that holds the plunger in the
  // bowl. The loop ends as soon as it comes loose; 14 strokes are more than the eleven or so
  // needed.
  for (int stroke = 0; stroke < 14 && game.plunger->plumbing; ++stroke) {
    for (int k = 0; k <= 10; ++k) in.touch("moved", e.cx, e.cy - 15 + (stroke % 2 ? 100 - 20 * k : -100 + 20 * k));
    h.frames(1);
  }
  in.touch("ended", e.cx, e.cy);
  h.advance(600);
  ASSERT_TRUE(game.plunger->done);
  // Brush: the tip swept over the stains until all six are off.
  grab_to(*game.brush, 0, 0, {game.brush->x, game.brush->y});
  for (int round = 0; round < 100 && game.brush->progress < 6; ++round) {
    // The x shifts by one point on every move so that no two in a row are the same, and the height
    // changes by 40 from round to round to reach stains at both levels.
    for (int k = 0; k < 10; ++k) in.touch("moved", e.cx + 10 + k % 2, e.cy - 80 + (round % 2) * 40);
    h.frames(1);
  }
  EXPECT_EQ(game.brush->progress, 6);
  in.touch("ended", e.cx, e.cy);
  h.advance(500 + 100 + 1200);
  auto popup = item_as<EndGamePopup>(bui(), "dialog");
  ASSERT_TRUE(popup);
  EXPECT_EQ(coins(), before + 1);
  // The finished game also changes the room behind it: both dirty stains are hidden and the fixed
  // picture takes their place.
  EXPECT_FALSE(item(bathroom(), "stain_2_2")->isVisible);
  EXPECT_TRUE(item(bathroom(), "stain_fixed_2_1")->isVisible);
  EXPECT_FALSE(item(bathroom(), "stain_2_1")->isVisible);
}

TEST_F(BathroomTest, BrushScrubsStainsAtTheirOwnPace) {
  enter_bathroom(std::vector<int>{2, 3});
  auto& game = open_toilet();
  const auto& e = game.room.lock()->module.screen;
  const pf::Point tip{e.cx - 10, e.cy + 20};  // inside 1, 4, 5 and 6 widened
  // Calls the scrub directly, without touches or frames, so that the number of strokes is exact.
  for (int k = 0; k < 10; ++k) game.scrub_at(tip);
  // Of ten strokes stain 1 feels all, stain 6 five and stain 5 two, at 0.005 each: 0.95, 0.975 and
  // 0.99. Stain 2 lies away from the tip and keeps its full alpha.
  EXPECT_NEAR(item(game, "stain_1")->alpha, 1 - 10 * 0.005, 1e-9);
  EXPECT_NEAR(item(game, "stain_5")->alpha, 1 - 2 * 0.005, 1e-9);
  EXPECT_NEAR(item(game, "stain_6")->alpha, 1 - 5 * 0.005, 1e-9);
  EXPECT_NEAR(item(game, "stain_2")->alpha, 1, 1e-9);
  // Progress counts stains that are off, six in a full game, so stains that have only faded a
  // little add nothing.
  EXPECT_EQ(game.brush->progress, 0);
  EXPECT_FALSE(item(game, "shine")->alpha > 0);
}

}  // namespace
}  // namespace duster
