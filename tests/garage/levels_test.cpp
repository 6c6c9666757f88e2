// The level data of the two puzzles, proved playable: every cabinet level
// keeps its invariants and has paths that join each pair without sharing a
// cell; every tire layout keeps its invariants and its shortest solution
// under the move rules takes 8 to 14 moves.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <map>
#include <set>
#include <vector>

#include "rooms/garage/electric.h"
#include "rooms/garage/tires.h"
#include "tests/garage/path_solver.h"
#include "tests/garage/tire_solver.h"

namespace duster {
namespace {

TEST(GarageLevels, EveryCabinetLevelKeepsItsRulesAndIsSolvable) {
  const auto& levels = electric_levels();
  ASSERT_EQ(levels.size(), 30u);
  // The first index is the column, so each inner list is a column: colour 4 has its lamps at
  // column 1, row 1 and column 4, row 0.
  EXPECT_EQ(levels[0], (ElectricLevel{{{0, 1, 2, 0, 0}, {0, 4, 0, 0, 0}, {0, 0, 1, 0, 0}, {0, 0, 0, 0, 0}, {4, 2, 0, 0, 0}}}));
  std::map<size_t, int> by_pairs;
  std::set<ElectricLevel> distinct;
  for (size_t n = 0; n < levels.size(); ++n) {
    SCOPED_TRACE("level " + std::to_string(n + 1));
    const auto& level = levels[n];
    distinct.insert(level);
    std::map<int, std::vector<GridCell>> lamps;
    for (int i = 0; i < 5; ++i)
      for (int j = 0; j < 5; ++j)
        if (level[i][j]) lamps[level[i][j]].push_back({i, j});
    for (const auto& [k, cells] : lamps) {
      EXPECT_TRUE(k == 1 || k == 2 || k == 4 || k == 6 || k == 7) << k;
      // This has to hold before the solver runs, because PathSolver reads entries 0 and 1 of each
      // colour's ends without checking how many there are.
      ASSERT_EQ(cells.size(), 2u) << "colour " << k;
      // The distance counts steps along columns and rows, so touching lamps give 1. Colour 1 of
      // the first level, at (0, 1) and (2, 2), gives 3.
      EXPECT_GT(std::abs(cells[0].first - cells[1].first) + std::abs(cells[0].second - cells[1].second), 1)
          << "colour " << k << " has its lamps side by side";
    }
    ++by_pairs[lamps.size()];
    // The solver keeps a reference to the level, which stays valid here because it refers into
    // `levels`.
    PathSolver solver(level);
    ASSERT_TRUE(solver.solve());
    // The paths found share no cell.
    std::set<GridCell> seen;
    // Each path includes both of its lamps, so a failed insert also catches a route that runs over
    // another colour's lamp.
    for (const auto& [k, path] : solver.paths)
      for (const auto& c : path) EXPECT_TRUE(seen.insert(c).second);
  }
  EXPECT_EQ(distinct.size(), levels.size());
  // The three tallies add up to the 30 levels, so no level can have another number of pairs.
  EXPECT_EQ(by_pairs[3], 3);
  EXPECT_EQ(by_pairs[4], 15);
  EXPECT_EQ(by_pairs[5], 12);
}

TEST(GarageLevels, EveryTireLayoutKeepsItsRulesAndIsSolvedIn8To14Moves) {
  const auto& layouts = tire_levels();
  ASSERT_EQ(layouts.size(), 10u);
  const auto& l4 = layouts[3];
  EXPECT_EQ(key_of(Stands{l4[0], l4[1], l4[2], l4[3]}), (StandsKey{{{3, 5}, {3, 3}, {1, 4}}, {{2, 3}, {1, 5}, {1, 3}}, {{2, 6}, {3, 4}},
                              {{1, 6}, {2, 5}, {2, 4}, {3, 6}}}));
  int with_empty = 0;
  for (size_t n = 0; n < layouts.size(); ++n) {
    SCOPED_TRACE("layout " + std::to_string(n + 1));
    const auto& l = layouts[n];
    // Sizes are gathered by colour across all four stands, since a colour may start out scattered
    // over several of them.
    std::map<int, std::vector<int>> sizes;
    size_t count = 0;
    bool empty = false;
    for (const auto& st : l) {
      EXPECT_LE(st.size(), 6u);
      empty = empty || st.empty();
      count += st.size();
      for (const auto& t : st) sizes[t.color].push_back(t.size);
    }
    with_empty += empty;
    EXPECT_GE(count, 9u);
    EXPECT_LE(count, 16u);
    EXPECT_EQ(sizes.size(), n < 2 ? 2u : 3u);
    for (auto& [c, s] : sizes) {
      // Sorting makes the checks independent of the stands' order: a colour passes with 3, 4, 5,
      // 6, but not with a gap, a repeated size or a largest size other than 6.
      std::sort(s.begin(), s.end());
      EXPECT_EQ(s.back(), 6) << "colour " << c;
      EXPECT_GE(s.size(), n < 2 ? 6u : 3u);
      for (size_t k = 1; k < s.size(); ++k) EXPECT_EQ(s[k], s[k - 1] + 1) << "colour " << c;
    }
    const Stands start{l[0], l[1], l[2], l[3]};
    EXPECT_FALSE(solved(start));
    bool found = false;
    // The search is breadth first, so the bounds below apply to the shortest solution. An empty
    // list could also mean that no solution exists, which is why `found` is asserted first.
    const auto moves = solve_tires(start, &found);
    ASSERT_TRUE(found);
    EXPECT_GE(moves.size(), 8u);
    EXPECT_LE(moves.size(), 14u);
  }
  EXPECT_EQ(with_empty, 2);
}

}  // namespace
}  // namespace duster
