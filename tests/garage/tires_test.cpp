// The tires played by touch: the lifted run, the drop rules, the busy fall
// and a whole layout solved the shortest way.
#include "tests/garage/garage_fixture.h"
#include "tests/garage/tire_solver.h"

namespace duster {
namespace {

class TiresTest : public GarageTest {
 public:
  TiresMinigame& open_layout(int layout) {
    enter_garage(std::vector<int>{2, 3});
    garage().next_layout = layout;
    return open_game<TiresMinigame>(2);
  }
  Stands stands(const TiresMinigame& g) {
    Stands s;
    for (size_t i = 0; i < 4; ++i)
      for (const auto& t : g.stand_tires[i]) s[i].push_back({t->color, t->size});
    return s;
  }
  // The stand (0-based) whose colours from the bottom up are `colours`.
  int stand_of(const TiresMinigame& g, const std::vector<int>& colours) {
    for (int i = 0; i < 4; ++i) {
      std::vector<int> c;
      for (const auto& t : g.stand_tires[static_cast<size_t>(i)]) c.push_back(t->color);
      if (c == colours) return i;
    }
    ADD_FAILURE() << "no such stand";
    return 0;
  }
  // Lifts stand `from`'s run and lets it go over stand `to` (0-based), then
  // waits for the fall.
  void move(const TiresMinigame& g, int from, int to) {
    const auto& e = garage().module.screen;
    auto& in = rt->input();
    in.touch("began", g.stand_x[static_cast<size_t>(from)], e.cy);
    h.frames(6);
    in.touch("moved", g.stand_x[static_cast<size_t>(to)] + 10, e.cy);
    h.frames(1);
    in.touch("ended", g.stand_x[static_cast<size_t>(to)] + 10, e.cy);
    h.advance(400);
  }
};

// Layout 5, bottom up: 1/4 2/6 | 1/5 1/6 | 2/5 2/4 | 3/4 3/5 3/6 (the
// stands in a random order, each colour's sizes shifted alike).
TEST_F(TiresTest, RunsAndDropRules) {
  auto& g = open_layout(5);
  const int a = stand_of(g, {1, 2}), b = stand_of(g, {1, 1}), c = stand_of(g, {2, 2}), d = stand_of(g, {3, 3, 3});
  auto& in = rt->input();
  const auto& e = garage().module.screen;
  // Two of one colour, 5 then 4, go up together; the rise is a lift above
  // the stand.
  const double y0 = g.stand_tires[static_cast<size_t>(c)].back()->y;
  in.touch("began", g.stand_x[static_cast<size_t>(c)], e.cy);
  h.advance(300);
  EXPECT_EQ(g.columns[static_cast<size_t>(c)].tires.size(), 2u);
  EXPECT_TRUE(g.stand_tires[static_cast<size_t>(c)].empty());
  EXPECT_LT(g.columns[static_cast<size_t>(c)].tires.back()->y, y0);
  EXPECT_FALSE(g.columns[static_cast<size_t>(c)].tires.back()->on);
  // ... onto the larger tire of its colour: it stays.
  in.touch("moved", g.stand_x[static_cast<size_t>(a)], e.cy);
  in.touch("ended", g.stand_x[static_cast<size_t>(a)], e.cy);
  EXPECT_TRUE(g.busy);
  // Touches while it falls pass through.
  pf::TouchEvent began{.phase = "began", .x = g.stand_x[static_cast<size_t>(d)], .y = e.cy};
  EXPECT_FALSE(g.touch_column(d + 1, began));
  h.advance(400);
  EXPECT_FALSE(g.busy);
  EXPECT_EQ(g.stand_tires[static_cast<size_t>(a)].size(), 4u);
  EXPECT_TRUE(g.stand_tires[static_cast<size_t>(a)].back()->on);
  // A touch on the column of the emptied stand does nothing.
  h.tap(g.stand_x[static_cast<size_t>(c)], e.cy);
  EXPECT_FALSE(g.columns[static_cast<size_t>(c)].focused);
  EXPECT_FALSE(g.busy);
  // 3/5 under 3/6 is not one size larger: the top tire goes alone, onto
  // the empty stand.
  move(g, d, c);
  EXPECT_EQ(g.stand_tires[static_cast<size_t>(d)].size(), 2u);
  EXPECT_EQ(g.stand_tires[static_cast<size_t>(c)].size(), 1u);
  // Onto another colour: back to its own stand.
  move(g, b, d);
  EXPECT_EQ(g.stand_tires[static_cast<size_t>(b)].size(), 2u);
  EXPECT_EQ(g.stand_tires[static_cast<size_t>(d)].size(), 2u);
  // Onto a smaller tire of its colour: back as well; onto a larger one it
  // stays, consecutive or not.
  move(g, d, c);  // 3/5 onto 3/6
  move(g, c, d);  // 3/6 3/5 (a run) onto 3/4: smaller, back
  EXPECT_EQ(g.stand_tires[static_cast<size_t>(c)].size(), 2u);
  EXPECT_EQ(g.stand_tires[static_cast<size_t>(d)].size(), 1u);
  move(g, d, a);  // 3/4 onto 2/4: back
  EXPECT_EQ(g.stand_tires[static_cast<size_t>(d)].size(), 1u);
  EXPECT_FALSE(ended(2));
  EXPECT_FALSE(garage().interface->bottom_progress_bar->shown);
}

TEST_F(TiresTest, TheShortestRouteSolvesTheLayoutAtItsLastDrop) {
  auto& g = open_layout(4);
  bool found = false;
  const auto moves = solve_tires(stands(g), &found);
  ASSERT_TRUE(found);
  ASSERT_GE(moves.size(), 8u);
  for (size_t k = 0; k < moves.size(); ++k) {
    EXPECT_FALSE(ended(2)) << "move " << k;
    move(g, moves[k].first, moves[k].second);
  }
  EXPECT_TRUE(g.solved);
  EXPECT_TRUE(ended(2));
  h.advance(700);
  EXPECT_TRUE(item(*garage().interface, "dialog"));
}

}  // namespace
}  // namespace duster
