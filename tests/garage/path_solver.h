#pragma once
// A cabinet level's pairs joined by paths that share no cell, found depth
// first: the checker of the level data and the route the touch tests play.
#include <map>
#include <utility>
#include <vector>

#include "rooms/garage/electric.h"

namespace duster {

using GridCell = std::pair<int, int>;  // 0-based column, row

// Finds disjoint paths for the pairs of `level` (depth first, one pair after
// the other); fills `paths` with each pair's cells from lamp to lamp.
class PathSolver {
 public:
  explicit PathSolver(const ElectricLevel& level) : level_(level) {
    for (int i = 0; i < 5; ++i)
      for (int j = 0; j < 5; ++j)
        if (level[i][j]) ends_[level[i][j]].push_back({i, j});
    for (int i = 0; i < 5; ++i)
      for (int j = 0; j < 5; ++j) used_[i][j] = level[i][j] != 0;
    for (const auto& [k, e] : ends_) colours_.push_back(k);
  }
  bool solve() { return pair(0); }
  std::map<int, std::vector<GridCell>> paths;

 private:
  bool pair(size_t n) {
    if (n == colours_.size()) return true;
    const int k = colours_[n];
    std::vector<GridCell> path{ends_[k][0]};
    return walk(n, k, path);
  }
  bool walk(size_t n, int k, std::vector<GridCell>& path) {
    const auto [i, j] = path.back();
    const GridCell goal = ends_[k][1];
    static const int d[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    for (const auto& s : d) {
      const int a = i + s[0], b = j + s[1];
      if (a < 0 || a > 4 || b < 0 || b > 4) continue;
      if (GridCell{a, b} == goal) {
        path.push_back(goal);
        paths[k] = path;
        if (pair(n + 1)) return true;
        path.pop_back();
        continue;
      }
      if (used_[a][b]) continue;
      used_[a][b] = true;
      path.push_back({a, b});
      if (walk(n, k, path)) return true;
      path.pop_back();
      used_[a][b] = false;
    }
    return false;
  }
  const ElectricLevel& level_;
  std::map<int, std::vector<GridCell>> ends_;
  std::vector<int> colours_;
  bool used_[5][5]{};
};

}  // namespace duster
