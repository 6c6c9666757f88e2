// The ten hive levels keep their rules, mirrored too; the checker itself
// catches each kind of broken level.
#include <gtest/gtest.h>

#include <algorithm>

#include "rooms/garden/garden.h"

namespace duster {
namespace {

TEST(HiveLevels, EveryLevelKeepsItsRulesMirroredOrNot) {
  ASSERT_EQ(hive_levels().size(), 10u);
  for (size_t i = 0; i < hive_levels().size(); ++i) {
    for (int mirror = 0; mirror < 4; ++mirror) {
      HiveLevel l = hive_levels()[i];
      if (mirror & 1) std::reverse(l.begin(), l.end());
      if (mirror & 2)
        for (auto& row : l) std::reverse(row.begin(), row.end());
      SCOPED_TRACE("level " + std::to_string(i + 1) + " mirror " + std::to_string(mirror));
      EXPECT_EQ(check_hive_level(l, i < 5), "");
    }
  }
  EXPECT_EQ(hive_levels()[0], (HiveLevel{{{1, 1, 2, 3, 3}, {1, 1, 2, 3, 3}, {1, 2, 2, 4, 3}, {1, 2, 4, 4, 3}, {1, 2, 4, 4, 3}}}));
}

TEST(HiveLevels, CheckerNamesWhatIsWrong) {
  struct Case {
    HiveLevel level;
    bool tall;
    std::string says;
  };
  const std::vector<Case> cases = {
      // a piece of 3 cells (and one of 10)
      {{{{1, 1, 1, 2, 2}, {2, 2, 2, 2, 2}, {2, 2, 2, 3, 3}, {3, 3, 3, 3, 4}, {4, 4, 4, 4, 4}}}, false, "piece 1 has 3 cells"},
      // piece 1 in two parts
      {{{{1, 2, 2, 2, 1}, {1, 2, 2, 2, 1}, {3, 3, 3, 4, 4}, {3, 3, 4, 4, 4}, {3, 3, 3, 3, 4}}}, false, "piece 1 is not joined"},
      // a wide level with a piece 4 rows high
      {{{{1, 1, 1, 2, 2}, {1, 1, 2, 2, 2}, {1, 3, 3, 4, 4}, {1, 3, 4, 4, 4}, {3, 3, 3, 3, 4}}}, false, "piece 1 is 4 rows high"},
      // a tall level with a piece 4 columns wide
      {{{{1, 1, 1, 1, 2}, {3, 3, 2, 2, 2}, {3, 3, 4, 4, 2}, {3, 4, 4, 4, 2}, {3, 3, 4, 4, 2}}}, true, "piece 1 is 4 columns wide"},
      // a tall level without a piece 5 rows high
      {{{{1, 1, 2, 2, 2}, {1, 1, 2, 2, 2}, {1, 3, 3, 4, 4}, {3, 3, 3, 4, 4}, {3, 3, 4, 4, 4}}}, true, "no piece is 5 rows high"},
      // a cell that no piece covers
      {{{{1, 1, 1, 2, 2}, {1, 1, 2, 2, 2}, {3, 3, 3, 4, 4}, {3, 3, 4, 4, 4}, {3, 3, 3, 3, 0}}}, false, "a cell holds 0"},
  };
  for (const auto& c : cases) EXPECT_EQ(check_hive_level(c.level, c.tall), c.says);
}

}  // namespace
}  // namespace duster
