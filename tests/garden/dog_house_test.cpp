// The dog house played as a child plays it: the broom over the cobwebs,
// the can tipped over the bowl until the heap is full.
#include "game/end_game_popup.h"
#include "game/win_lose_popups.h"
#include "tests/garden/garden_fixture.h"

namespace duster {
namespace {

class DogHouseTest : public GardenTest {
 public:
  DogHouseMinigame& open_dog() {
    enter_garden(std::vector<int>{1, 3});
    auto& g = open_game<DogHouseMinigame>(3);
    h.advance(600);  // the broom slid in
    return g;
  }
  // Where the finger goes for the tool's reference point to lie at (x, y)
  // of the mini-game's layers. The drag keeps the tool at the finger plus
  // its offset in those numbers, so the layers' shift does not enter.
  pf::Point content(DogHouseMinigame&, double x, double y) { return {x, y}; }
  void can_in(DogHouseMinigame& g) {
    g.brum->progress = 2;
    g.brum->done = true;
    garden().next_tool();
    h.advance(600);
  }
  // Takes the tool and holds still until its glide under the finger ended.
  void grab(const pf::Node& tool) {
    const auto p = at(tool);
    rt->input().touch("began", p.x, p.y);
    h.advance(500);
  }
  // Rubs the broom's sweep point over (x, y) of the layers `moves` times.
  void rub(DogHouseMinigame& g, double x, double y, int moves) {
    const auto f = content(g, x + 45, y - 90);
    for (int i = 0; i < moves; ++i) {
      rt->input().touch("moved", f.x + (i % 2 ? 3 : -3), f.y);
      h.frames(1);
    }
  }
  // Holds the can tipped over the bowl (its centre 20 right of and 100
  // above the bowl's) until the bowl is full or `ms` passed.
  void pour(DogHouseMinigame& g, double ms, double dx = 0, double dy = -120) {
    grab(*g.can);
    const auto f = content(g, g.dish_group->x + dx + 40, g.dish_group->y + dy - 20);
    rt->input().touch("moved", f.x, f.y);
    for (double t = 0; t < ms && g.food_progress < 1; t += 100) {
      rt->input().touch("moved", f.x + (int(t) / 100 % 2), f.y);
      h.advance(100);
    }
  }
};

TEST_F(DogHouseTest, EachCobwebTakesElevenMovesAndTheBarCountsBoth) {
  auto& g = open_dog();
  grab(*g.brum);
  rub(g, g.web_1->x, g.web_1->y, 10);
  EXPECT_GT(g.web_1->alpha, 0.2);
  EXPECT_EQ(g.brum->progress, 0);
  rub(g, g.web_1->x, g.web_1->y, 1);
  EXPECT_EQ(g.brum->progress, 1);
  rub(g, g.web_1->x, g.web_1->y, 5);  // a swept web takes no more
  EXPECT_EQ(g.brum->progress, 1);
  EXPECT_NEAR(g.sweep_share(), 0.5, 1e-9);
  // Let go after one web: the broom goes home, the web stays gone.
  const auto end = at(*g.brum);
  rt->input().touch("ended", end.x, end.y);
  h.advance(600);
  EXPECT_NEAR(g.brum->x, garden().module.screen.right - 55, 1);
  EXPECT_FALSE(g.brum->done);
  EXPECT_NEAR(g.web_1->alpha, 0, 1e-9);
  grab(*g.brum);
  rub(g, g.web_2->x, g.web_2->y, 11);
  EXPECT_EQ(g.brum->progress, 2);
  EXPECT_TRUE(g.busy);  // praised
  EXPECT_NEAR(g.sweep_share(), 1, 1e-9);
  rt->input().touch("ended", 100, 100);
  h.advance(600);
  EXPECT_TRUE(g.brum->done);
  EXPECT_EQ(g.tools[static_cast<size_t>(*g.curr_tool - 1)], "can");
}

TEST_F(DogHouseTest, TheCanTipsOnlyInItsZoneAndPlaysItsSoundOncePerTip) {
  auto& g = open_dog();
  can_in(g);
  grab(*g.can);
  const double bx = g.dish_group->x, by = g.dish_group->y;
  struct Case {
    double dx, dy;
    bool pours;
  };
  // Can centre from the bowl's: 10 left to 70 right, 60 to 160 away vertically.
  for (const Case& c : std::vector<Case>{{20, -100, true}, {-15, -100, false}, {75, -100, false}, {20, -55, false},
                                         {20, -165, false}, {20, 100, true}, {65, -155, true}}) {
    SCOPED_TRACE(std::to_string(c.dx) + "," + std::to_string(c.dy));
    const auto f = content(g, bx + c.dx + 40, by + c.dy - 20);
    rt->input().touch("moved", f.x, f.y);
    h.frames(1);
    EXPECT_EQ(g.can->dish, c.pours) << g.can->x - bx << "," << g.can->y - by;
  }
  const auto off = content(g, bx + 240, by - 120), on = content(g, bx + 60, by - 120);
  rt->input().touch("moved", off.x, off.y);
  h.advance(700);
  EXPECT_FALSE(g.can->sound);
  rt->input().touch("moved", on.x, on.y);
  h.advance(800);  // the tip ends, the sound starts
  ASSERT_TRUE(g.can->sound);
  const int first = *g.can->sound;
  rt->input().touch("moved", on.x + 1, on.y);
  h.advance(800);
  EXPECT_EQ(*g.can->sound, first);  // still the one play
  rt->input().touch("moved", off.x, off.y);
  h.frames(1);
  EXPECT_FALSE(g.can->sound);  // stopped on leaving the zone
}

TEST_F(DogHouseTest, CrumbsCountOnlyOnTheHeapAndFortyFillTheBowl) {
  auto& g = open_dog();
  can_in(g);
  const double bx = g.dish_group->x, by = g.dish_group->y;
  g.food_particle_end(bx - 3, by - 30 + 25);  // just off the heap
  EXPECT_EQ(g.food_progress, 0);
  for (int i = 0; i < 39; ++i) g.food_particle_end(bx - 3, by - 30 + 20);
  EXPECT_NEAR(g.food_progress, 0.975, 1e-9);
  // The fortieth, the can not held: the can ends at once, and with it the
  // mini-game.
  g.food_particle_end(bx, by - 30);
  EXPECT_EQ(g.food_progress, 1);
  EXPECT_TRUE(g.can->done);
  EXPECT_TRUE(g.done);
  h.advance(3000);
  EXPECT_NEAR(g.food->xScale, 1, 1e-9);
  EXPECT_EQ(g.dog->animation.value_or("").rfind("happy_", 0), 0u);
  EXPECT_TRUE(item_as<EndGamePopup>(gui(), "dialog"));
}

TEST_F(DogHouseTest, PouredCrumbsFillTheBowlAndTheReleaseEndsIt) {
  auto& g = open_dog();
  can_in(g);
  pour(g, 15000);
  EXPECT_EQ(g.food_progress, 1);
  EXPECT_FALSE(g.can->done);  // held: it ends with the release
  const auto p = at(*g.can);
  rt->input().touch("ended", p.x, p.y);
  h.frames(2);
  EXPECT_TRUE(g.can->done);
  EXPECT_TRUE(g.done);
  take_coin();
  EXPECT_EQ(coins(), 11);
}

TEST_F(DogHouseTest, CrumbsFillingTheBowlBehindTheExitConfirmationCloseItFirst) {
  auto& g = open_dog();
  can_in(g);
  pour(g, 15000);
  // Back to just below full, crumbs still falling; the child presses back.
  const double bx = g.dish_group->x, by = g.dish_group->y;
  g.food_progress = 0.975;
  gui().onBackButtonPressed();  // the can is let go first
  h.frames(2);
  ASSERT_TRUE(std::dynamic_pointer_cast<ExitPopup>(gui().top_popup()));
  g.food_particle_end(bx - 3, by - 30);
  EXPECT_FALSE(std::dynamic_pointer_cast<ExitPopup>(gui().top_popup()));
  h.advance(700);
  EXPECT_TRUE(item_as<EndGamePopup>(gui(), "dialog"));
  EXPECT_EQ(gui().layers["popups"]->numChildren(), 1u);
}

}  // namespace
}  // namespace duster
