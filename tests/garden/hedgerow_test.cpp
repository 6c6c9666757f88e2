// The hedgerow: its six tools as a finger plays them, its hint markers.
#include "game/end_game_popup.h"
#include "game/win_lose_popups.h"
#include "tests/garden/garden_fixture.h"

namespace duster {
namespace {

class HedgerowTest : public GardenTest {
 public:
  HedgerowMinigame& open_hedge(int holes) {
    enter_garden(std::vector<int>{2, 3});
    garden().next_holes = holes;
    auto& g = open_game<HedgerowMinigame>(2);
    h.advance(600);  // the scissors slid in
    return g;
  }
  const std::string& current(HedgerowMinigame& g) { return g.tools[static_cast<size_t>(*g.curr_tool - 1)]; }
  // Moves the held tool so that its origin goes to (x, y), keeping the
  // finger's offset, and holds it there for `frames`.
  void hold_at(Tool& t, double x, double y, int frames = 1) {
    auto& st = garden().drag_state(t);
    rt->input().touch("moved", x - st.x_start, y - st.y_start);
    h.frames(frames);
  }
  void grab(const pf::Node& t) {
    const auto p = at(t);
    rt->input().touch("began", p.x, p.y);
    h.advance(400);
  }
  void let_go(const pf::Node& t) {
    const auto p = at(t);
    rt->input().touch("ended", p.x, p.y);
    h.frames(1);
  }
  // Skips the tools before `name` as if they were played.
  void skip_to(HedgerowMinigame& g, const std::string& name) {
    while (current(g) != name) {
      if (auto t = std::dynamic_pointer_cast<HedgeTool>(g.tool_named(current(g)))) t->done = true;
      garden().next_tool();
    }
    h.advance(600);
  }
  void trim_all(HedgerowMinigame& g) {
    grab(*g.scissors);
    for (int row = 1; row <= 4; ++row)
      for (int i = 1; i <= 10; ++i) {
        const auto& part = g.bush[i][row];
        hold_at(*g.scissors, part->x, part->y - 47.5 + 35, 10);
      }
    let_go(*g.scissors);
  }
};

TEST_F(HedgerowTest, OpensWithFortyPartsAndItsHoles) {
  auto& g = open_hedge(3);
  int parts = 0;
  for (int i = 1; i <= 40; ++i) parts += g.items.count(Key{"bush_" + std::to_string(i)});
  EXPECT_EQ(parts, 40);
  ASSERT_EQ(g.holes.size(), 3u);
  EXPECT_NEAR(g.holes[0].group->x, 116, 2);
  EXPECT_NEAR(g.holes[1].group->x, 225, 2);
  EXPECT_NEAR(g.holes[2].group->x, 334, 2);
  EXPECT_EQ(current(g), "scissors");
  EXPECT_TRUE(h.errors().empty());
}

TEST_F(HedgerowTest, ScissorsTrimTopPartsFirstAndFinishAtFortyOnRelease) {
  auto& g = open_hedge(1);
  grab(*g.scissors);
  // At the height of the second row with the top part uncut: nothing.
  const auto& top = g.bush[1][1];
  const auto& second = g.bush[1][2];
  hold_at(*g.scissors, second->x, second->y - 12.5, 12);
  EXPECT_DOUBLE_EQ(second->yScale, 1);
  EXPECT_DOUBLE_EQ(top->yScale, 1);
  hold_at(*g.scissors, top->x, top->y - 12.5, 12);
  EXPECT_LE(top->yScale, 0.8 + 1e-9);
  EXPECT_EQ(g.scissors->progress, 1);
  let_go(*g.scissors);
  h.advance(600);
  EXPECT_FALSE(g.scissors->done);  // sent back
  trim_all(g);
  EXPECT_EQ(g.scissors->progress, 40);
  h.advance(600);
  EXPECT_TRUE(g.scissors->done);
  EXPECT_EQ(current(g), "rakes");
}

TEST_F(HedgerowTest, RakesClearTheGrassAndTheShovelBringsTheHoleMarkers) {
  auto& g = open_hedge(2);
  skip_to(g, "rakes");
  grab(*g.rakes);
  EXPECT_TRUE(g.layers["lines"]->isVisible);
  // The teeth sweep the grass and the furrows, row by row.
  for (double y = 205; y <= 340 && g.rakes->progress < 1; y += 10)
    for (double x = -10; x <= 490 && g.rakes->progress < 1; x += 12) hold_at(*g.rakes, x + 10, y - 80);
  EXPECT_GE(g.rakes->progress, 1);
  let_go(*g.rakes);
  EXPECT_EQ(current(g), "shovel");
  EXPECT_FALSE(g.grass);
  h.advance(450);
  EXPECT_TRUE(g.holes[0].hint->shown);
  EXPECT_TRUE(g.holes[1].hint->shown);
}

TEST_F(HedgerowTest, ShovelSeedsAndShovelPlantEachHoleOnlyFromItsOwnSpot) {
  auto& g = open_hedge(1);
  skip_to(g, "shovel");
  auto& hole = g.holes[0];
  auto& s = *g.shovel;
  grab(s);
  // Dig: the dig point (30 left of, 130 below the grip) on the hole.
  hold_at(s, hole.group->x + 30, hole.group->y - 130);
  EXPECT_TRUE(s.snapped);
  EXPECT_TRUE(hole.spot_hint->shown);
  EXPECT_EQ(s.progress, 1);
  // The load is bound and the dig heard when the first glide ends (250 ms).
  h.advance(200);
  EXPECT_EQ(s.load_for, 0);
  EXPECT_FALSE(playing("shovel_dig"));
  h.advance(60);
  EXPECT_EQ(s.load_for, 1);
  EXPECT_TRUE(playing("shovel_dig"));
  // The finger waits where it is; the shovel comes back to it.
  h.advance(440);
  EXPECT_FALSE(s.snapped);
  // A dump beside another spot would not take; its own spot does.
  hold_at(s, hole.spot->x + 55, hole.spot->y - 140);
  EXPECT_EQ(s.load_for, 0);
  EXPECT_EQ(s.progress, 2);
  let_go(s);
  EXPECT_EQ(current(g), "seeds");
  h.advance(100);
  EXPECT_FALSE(g.items.count(key("seed")));  // pops only when the bag is in
  h.advance(900);
  auto seed = g.items[key("seed")];
  ASSERT_TRUE(seed);
  // A seed let go away from the hole is spent and a new one pops.
  auto p = at(*seed);
  rt->input().touch("began", p.x, p.y);
  h.advance(300);
  rt->input().touch("moved", 60, 100);
  h.frames(1);
  rt->input().touch("ended", 60, 100);
  h.advance(500);
  EXPECT_EQ(g.seeds->progress, 0);
  seed = g.items[key("seed")];
  p = at(*seed);
  rt->input().touch("began", p.x, p.y);
  h.advance(300);
  rt->input().touch("moved", hole.group->x, hole.group->y);
  h.frames(1);
  rt->input().touch("ended", hole.group->x, hole.group->y);
  h.advance(400);
  EXPECT_EQ(g.seeds->progress, 1);
  EXPECT_EQ(hole.seed, seed);
  EXPECT_EQ(seed->parent(), hole.group.get());
  EXPECT_EQ(hole.group->index_of(seed.get()), 1);  // above the dug hole, under the soil
  EXPECT_EQ(current(g), "shovel");
  EXPECT_FALSE(s.first_step);
  h.advance(600);
  // Second pass: take the soil back, cover the hole.
  grab(s);
  hold_at(s, hole.spot->x + 55, hole.spot->y - 140);
  EXPECT_TRUE(s.snapped);
  // Taken, counted and heard when the first glide ends.
  h.advance(200);
  EXPECT_EQ(s.load_for, 0);
  EXPECT_EQ(s.progress, 0);
  EXPECT_FALSE(playing("shovel_dig"));
  h.advance(60);
  EXPECT_EQ(s.load_for, 1);
  EXPECT_EQ(s.progress, 1);
  EXPECT_TRUE(playing("shovel_dig"));
  h.advance(440);
  hold_at(s, hole.group->x + 30, hole.group->y - 160);
  EXPECT_EQ(s.load_for, 0);
  EXPECT_EQ(s.progress, 2);
  let_go(s);
  EXPECT_EQ(current(g), "water");
  h.advance(500);
  EXPECT_NEAR(hole.cover->alpha, 1, 1e-9);
  EXPECT_TRUE(hole.hint->shown);
}

TEST_F(HedgerowTest, MarkersShowAgainAfterHidingAndAFlowerHidesItsAtExactlyFull) {
  auto& g = open_hedge(1);
  auto& hint = *g.holes[0].hint;
  hint.show();
  h.advance(450);
  hint.hide();
  h.advance(450);
  EXPECT_FALSE(hint.shown);
  EXPECT_NEAR(hint.alpha, 0, 1e-9);
  hint.show();  // a marker hidden once shows again
  h.advance(450);
  EXPECT_TRUE(hint.shown);
  EXPECT_NEAR(hint.alpha, 1, 1e-9);

  skip_to(g, "water");
  for (int i = 0; i < 199; ++i) g.grow_flower(1);
  EXPECT_TRUE(hint.shown);
  EXPECT_FALSE(g.water->done);
  g.grow_flower(1);  // the 200th drop: full, its marker hides at once
  EXPECT_EQ(g.holes[0].flower_progress, 1);
  EXPECT_FALSE(hint.shown);
  // The can was not held: it ends as if released, and so does the mini-game.
  EXPECT_TRUE(g.water->done);
  EXPECT_TRUE(g.done);
  h.advance(6000);
  EXPECT_NEAR(g.holes[0].flower->xScale, 1, 1e-9);
}

TEST_F(HedgerowTest, TheLastFlowerBehindTheExitConfirmationClosesItFirst) {
  auto& g = open_hedge(2);
  skip_to(g, "water");
  for (int i = 0; i < 200; ++i) g.grow_flower(1);
  for (int i = 0; i < 199; ++i) g.grow_flower(2);
  gui().onBackButtonPressed();
  h.frames(2);
  ASSERT_TRUE(std::dynamic_pointer_cast<ExitPopup>(gui().top_popup()));
  g.grow_flower(2);
  EXPECT_FALSE(std::dynamic_pointer_cast<ExitPopup>(gui().top_popup()));
  h.advance(700);
  EXPECT_TRUE(item_as<EndGamePopup>(gui(), "dialog"));
  EXPECT_EQ(gui().layers["popups"]->numChildren(), 1u);
}

}  // namespace
}  // namespace duster
