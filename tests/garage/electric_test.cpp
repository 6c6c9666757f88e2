// The electric cabinet played by touch: the drawing rules, lighting a pair,
// the end with the room's lights.
#include "tests/garage/garage_fixture.h"
#include "tests/garage/path_solver.h"

namespace duster {
namespace {

using C = ElectricMinigame::Cell;

class ElectricTest : public GarageTest {
 public:
  // Level 1: pair 1 at (1,2)-(3,3), pair 2 at (1,3)-(5,2), pair 4 at (2,2)-(5,1).
  ElectricMinigame& open_level(int level) {
    enter_garage(std::vector<int>{1, 2});
    garage().next_level = level;
    return open_game<ElectricMinigame>(1);
  }
  int sticks(const ElectricMinigame& g, int colour) {
    int n = 0;
    for (const auto& s : g.path_sticks) n += s.color == colour;
    return n;
  }
  // The solver's route of every pair, 1-based.
  std::map<int, std::vector<C>> routes(const ElectricMinigame& g) {
    PathSolver solver(g.level);
    EXPECT_TRUE(solver.solve());
    std::map<int, std::vector<C>> out;
    for (const auto& [k, path] : solver.paths)
      for (const auto& c : path) out[k].push_back({c.first + 1, c.second + 1});
    return out;
  }
};

TEST_F(ElectricTest, SolvingLightsThePairsAndTheGarageAtOnce) {
  auto& g = open_level(1);
  auto& r = garage();
  EXPECT_NEAR(r.layers["light"]->alpha, 0, 1e-9);
  auto paths = routes(g);
  auto last = paths.rbegin()->first;
  for (const auto& [k, path] : paths) {
    if (k == last) continue;
    draw(g, path);
    EXPECT_TRUE(g.connected(path.front().first, path.front().second));
    EXPECT_TRUE(g.connected(path.back().first, path.back().second));
    EXPECT_EQ(g.curr_color, 0);
  }
  EXPECT_FALSE(ended(1));
  h.advance(100);
  // The glows come one after another along the lit path.
  const auto& first_path = paths.begin()->second;
  auto line_glow = item(g, "line_glow_" + std::to_string(first_path[1].first) + "_" + std::to_string(first_path[1].second));
  ASSERT_TRUE(line_glow);
  EXPECT_TRUE(line_glow->isVisible);
  draw(g, paths[last], false);
  // The last pair joined: the lights are back at full strength at once, the
  // puzzle still on screen, and no bar was shown.
  EXPECT_EQ(r.layers["light"]->alpha, 1);
  EXPECT_TRUE(ended(1));
  EXPECT_TRUE(g.all_connected());
  EXPECT_FALSE(r.interface->bottom_progress_bar->shown);
  rt->input().touch("ended", 0, 0);
  h.advance(600);
  EXPECT_TRUE(item(*r.interface, "dialog"));
}

TEST_F(ElectricTest, APressOnALampIsSilentAndAJoinedPairPlaysConnectOne) {
  auto& g = open_level(1);
  const auto path = routes(g).begin()->second;
  const auto& e = garage().module.screen;
  const auto p = electric_cell_centre(e.cx, e.cy, path.front().first, path.front().second);
  rt->input().touch("began", p.x, p.y);
  ASSERT_NE(g.curr_color, 0);
  EXPECT_FALSE(playing("elements_touch"));
  EXPECT_FALSE(playing("connect_one"));
  for (size_t k = 1; k < path.size(); ++k) move_to(path[k]);
  EXPECT_TRUE(g.connected(path.back().first, path.back().second));
  EXPECT_TRUE(playing("connect_one"));
}

TEST_F(ElectricTest, DrawingRules) {
  auto& g = open_level(1);
  // A touch that begins on an empty cell draws nothing.
  draw(g, {{4, 4}, {4, 5}, {5, 5}});
  EXPECT_EQ(g.curr_color, 0);
  EXPECT_TRUE(g.path_sticks.empty());
  // A diagonal step, or a skipped cell, adds nothing; drawing resumes next
  // to the path's end.
  draw(g, {{2, 2}, {3, 3}, {4, 2}}, false);
  EXPECT_EQ(sticks(g, 4), 0);
  move_to({3, 2});
  move_to({4, 2});
  EXPECT_EQ(sticks(g, 4), 2);
  rt->input().touch("ended", 0, 0);
  // Another colour's lamp blocks: the path's end stays.
  draw(g, {{1, 2}, {1, 3}});
  EXPECT_EQ(sticks(g, 1), 0);
  EXPECT_EQ(g.last_cell, (C{1, 2}));
  // A touch on a path cell cuts the path back to it and draws on.
  draw(g, {{3, 2}, {3, 1}});
  EXPECT_EQ(sticks(g, 4), 2);
  EXPECT_EQ(g.path_grid[3][1], 0);  // (4,2) freed
  EXPECT_EQ(g.path_grid[2][0], 4);  // (3,1) taken
  // Moving back over the own path cuts it there.
  draw(g, {{2, 2}, {2, 1}, {3, 1}, {4, 1}, {3, 1}});
  EXPECT_EQ(sticks(g, 4), 2);
  EXPECT_EQ(g.last_cell, (C{3, 1}));
  // Returning to the start lamp removes the whole path; drawing goes on
  // from that lamp in the same touch.
  draw(g, {{2, 2}, {3, 2}, {2, 2}, {2, 1}});
  EXPECT_EQ(sticks(g, 4), 1);
  EXPECT_EQ(g.curr_color, 4);
  EXPECT_EQ(g.path_grid[2][1], 0);
  EXPECT_EQ(g.path_grid[1][1], 4);
  EXPECT_EQ(g.path_grid[1][0], 4);
  // After a release the colour and path end are kept: a touch begun
  // outside the grid goes on drawing next to it.
  auto& in = rt->input();
  const auto& e = garage().module.screen;
  const auto c31 = electric_cell_centre(e.cx, e.cy, 3, 1);
  in.touch("began", e.cx, 5);
  h.frames(1);
  for (int k = 0; k < 2; ++k) in.touch("moved", c31.x, c31.y);
  h.frames(1);
  in.touch("ended", c31.x, c31.y);
  EXPECT_EQ(sticks(g, 4), 2);
  EXPECT_EQ(g.last_cell, (C{3, 1}));
}

TEST_F(ElectricTest, TouchingALitPairDarkensIt) {
  auto& g = open_level(1);
  auto paths = routes(g);
  const auto& p4 = paths[4];
  ASSERT_GE(p4.size(), 4u);
  draw(g, p4);
  ASSERT_TRUE(g.connected(5, 1));
  // Further moves of the connecting touch drew nothing.
  EXPECT_EQ(sticks(g, 4), static_cast<int>(p4.size()) - 1);
  // A middle cell: dark again, the path cut back to it, drawing goes on.
  const C mid = p4[p4.size() / 2];
  draw(g, {mid}, false);
  EXPECT_FALSE(g.connected(2, 2));
  EXPECT_FALSE(g.connected(5, 1));
  EXPECT_EQ(g.curr_color, 4);
  EXPECT_EQ(sticks(g, 4), static_cast<int>(p4.size() / 2));
  rt->input().touch("ended", 0, 0);
  h.advance(200);
  EXPECT_FALSE(item(g, "line_glow_" + std::to_string(p4.back().first) + "_" + std::to_string(p4.back().second)));
  // Lit again, then a lamp: the whole path goes and drawing starts afresh.
  draw(g, std::vector<C>(p4.begin() + static_cast<std::ptrdiff_t>(p4.size() / 2), p4.end()));
  ASSERT_TRUE(g.connected(5, 1));
  draw(g, {{5, 1}}, false);
  EXPECT_FALSE(g.connected(2, 2));
  EXPECT_EQ(sticks(g, 4), 0);
  EXPECT_EQ(g.curr_color, 4);
  EXPECT_EQ(g.last_cell, (C{5, 1}));
  for (const auto& row : g.path_grid)
    for (int v : row) EXPECT_NE(v, 4);
}

}  // namespace
}  // namespace duster
