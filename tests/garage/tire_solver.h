#pragma once
// The tire rules on plain stands (each from the bottom up) and a breadth
// first search of the fewest moves: the checker of the layouts and the
// route the touch tests play.
#include <array>
#include <deque>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "rooms/garage/tires.h"

namespace duster {

using Stands = std::array<std::vector<TireDef>, 4>;
using StandsKey = std::vector<std::vector<std::pair<int, int>>>;
using TireMove = std::pair<int, int>;  // from stand, to stand (0-based)

inline StandsKey key_of(const Stands& s) {
  StandsKey k;
  for (const auto& st : s) {
    k.emplace_back();
    for (const auto& t : st) k.back().push_back({t.color, t.size});
  }
  return k;
}

// The top run: the top tire and each tire below that has its colour and is
// one size larger than the tire above it.
inline size_t run_length(const std::vector<TireDef>& st) {
  size_t n = 1;
  while (n < st.size() && st[st.size() - n - 1].color == st[st.size() - n].color &&
         st[st.size() - n - 1].size == st[st.size() - n].size + 1)
    ++n;
  return n;
}

inline bool solved(const Stands& s) {
  std::set<int> claimed;
  for (const auto& st : s) {
    if (st.empty()) continue;
    if (!claimed.insert(st[0].color).second) return false;
    for (size_t k = 1; k < st.size(); ++k)
      if (st[k].color != st[0].color || st[k].size != st[k - 1].size - 1) return false;
  }
  return true;
}

inline std::vector<std::pair<TireMove, Stands>> next_states(const Stands& s) {
  std::vector<std::pair<TireMove, Stands>> out;
  for (int i = 0; i < 4; ++i) {
    if (s[i].empty()) continue;
    const size_t n = run_length(s[i]);
    const TireDef bottom = s[i][s[i].size() - n];
    for (int j = 0; j < 4; ++j) {
      if (j == i) continue;
      if (!s[j].empty() && (s[j].back().color != bottom.color || s[j].back().size < bottom.size)) continue;
      Stands t = s;
      t[j].insert(t[j].end(), s[i].end() - static_cast<std::ptrdiff_t>(n), s[i].end());
      t[i].resize(s[i].size() - n);
      out.push_back({{i, j}, std::move(t)});
    }
  }
  return out;
}

// The fewest moves that solve `start` (empty when none does).
inline std::vector<TireMove> solve_tires(const Stands& start, bool* found = nullptr) {
  std::map<StandsKey, std::pair<StandsKey, TireMove>> from;
  const auto k0 = key_of(start);
  from[k0] = {k0, {-1, -1}};
  std::deque<Stands> queue{start};
  while (!queue.empty()) {
    const Stands s = queue.front();
    queue.pop_front();
    if (solved(s)) {
      std::vector<TireMove> moves;
      for (auto k = key_of(s); k != k0; k = from[k].first) moves.insert(moves.begin(), from[k].second);
      if (found) *found = true;
      return moves;
    }
    for (auto& [m, t] : next_states(s))
      if (from.emplace(key_of(t), std::make_pair(key_of(s), m)).second) queue.push_back(std::move(t));
  }
  if (found) *found = false;
  return {};
}

}  // namespace duster
