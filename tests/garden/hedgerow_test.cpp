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
  EXPECT_EQ(g.tools[static_cast<size_t>(*g.curr_tool - 1)], "scissors");
  EXPECT_TRUE(h.errors().empty());
}

}  // namespace
}  // namespace duster
