// The bee house: pieces dragged onto the hive as a finger drags them.
#include <set>

#include "game/end_game_popup.h"
#include "tests/garden/garden_fixture.h"

namespace duster {
namespace {

class BeeHouseTest : public GardenTest {
 public:
  BeeHouseMinigame& open_bees(int level) {
    enter_garden(std::vector<int>{1, 3});
    garden().next_hive_level = level;
    auto& g = open_game<BeeHouseMinigame>(1);
    // A tapped bee takes the touch; keep them out of the finger's way.
    for (auto& b : g.bees) b->isVisible = false;
    return g;
  }
  // Where the piece must lie for its first cell to sit on its own grid cell.
  pf::Point home(BeeHouseMinigame& g, const HivePiece& p) {
    const auto& first = p.cells.front();
    const auto c = g.cell_centre(first.row, first.col);
    return {c.x - first.image->x, c.y - first.image->y};
  }
  // Picks the piece up, carries it so that it lands `off` from its place
  // on the hive, and lets go once it has grown to full size.
  void carry(BeeHouseMinigame& g, HivePiece& p, pf::Point off = {0, 0}) {
    // The finger on the first cell: the middle of a piece may be a gap.
    const auto from = p.cells.front().image->localToContent(0, 0);
    const auto to = home(g, p);
    auto& in = rt->input();
    in.touch("began", from.x, from.y);
    h.advance(300);
    const pf::Point f{from.x + (to.x + off.x - p.x), from.y + (to.y + off.y - p.y)};
    in.touch("moved", f.x, f.y);
    h.frames(1);
    in.touch("ended", f.x, f.y);
    h.advance(500);
  }
};

TEST_F(BeeHouseTest, ADropMatchesOnlyFreeCellsWithinTheWindow) {
  auto& g = open_bees(1);
  auto& a = *g.pieces[0];
  const pf::Point tray{a.x, a.y};
  struct Case {
    pf::Point off;
    bool placed;
  };
  // 17.9 points off matches, 18 does not; a miss goes back to the tray.
  for (const Case& c : std::vector<Case>{{{18, 0}, false}, {{0, -18}, false}, {{17.9, -17.9}, true}}) {
    SCOPED_TRACE(std::to_string(c.off.x) + "," + std::to_string(c.off.y));
    carry(g, a, c.off);
    EXPECT_EQ(a.placed, c.placed) << a.x << "," << a.y << " home " << home(g, a).x << "," << home(g, a).y << " scale " << a.xScale;
    if (!c.placed) {
      EXPECT_NEAR(a.x, tray.x, 1e-6);
      EXPECT_NEAR(a.xScale, 0.75, 1e-6);
    }
  }
  EXPECT_EQ(g.occupied_count(), int(a.cells.size()));
  // Lifted and put back on the same spot: placed again, no cell counted twice.
  carry(g, a);
  EXPECT_TRUE(a.placed);
  EXPECT_EQ(g.occupied_count(), int(a.cells.size()));
  // Another piece dropped over it goes back whole.
  auto& b = *g.pieces[1];
  const auto& first = a.cells.front();
  const auto& bf = b.cells.front();
  const auto target = g.cell_centre(first.row, first.col);
  const auto bh = home(g, b);
  carry(g, b, {target.x - bf.image->x - bh.x, target.y - bf.image->y - bh.y});
  EXPECT_FALSE(b.placed);
  EXPECT_EQ(g.occupied_count(), int(a.cells.size()));
}

TEST_F(BeeHouseTest, EveryLevelLaysOutItsTrayAndFillingTheHiveSolvesIt) {
  for (int level = 1; level <= 10; ++level) {
    SCOPED_TRACE("level " + std::to_string(level));
    auto& g = open_bees(level);
    auto& r = garden();
    const auto& e = r.module.screen;
    for (const auto& p : g.pieces) {
      EXPECT_NEAR(p->xScale, 0.75, 1e-9);
      const auto b = p->contentBounds();
      EXPECT_GE(b.xMin, e.right - 145 - 40);
      EXPECT_LE(b.xMax, e.right + 1);
      if (level > 5) {
        EXPECT_DOUBLE_EQ(p->x, e.right - 79);
      }
    }
    for (auto& p : g.pieces) carry(g, *p);
    EXPECT_EQ(g.occupied_count(), 25);
    EXPECT_TRUE(g.solved);
    EXPECT_TRUE(g.done);
    EXPECT_EQ(item(r, "beehouse_color")->alpha, 1);
    std::set<std::pair<double, double>> cells;
    for (const auto& bee : g.bees) {
      ASSERT_TRUE(bee->to_hive);
      cells.insert({bee->to_hive->x, bee->to_hive->y});
    }
    EXPECT_EQ(cells.size(), 10u);
    h.advance(700);
    EXPECT_TRUE(item_as<EndGamePopup>(gui(), "dialog"));
    reset_app();
  }
}

TEST_F(BeeHouseTest, BeesCrossOverAndATapTurnsThemBack) {
  auto& g = open_bees(6);
  const auto& e = garden().module.screen;
  auto& bee = *g.bees[0];
  bee.x = e.cx - 100;
  g.fly(bee, false);
  EXPECT_FALSE(bee.left);  // left of the centre: it heads right
  bee.x = e.cx - 100, bee.left = true;
  g.fly(bee, true);
  EXPECT_FALSE(bee.left);  // heading left on the left half: a tap turns it
  bee.x = e.cx + 100, bee.left = true;
  g.fly(bee, true);
  EXPECT_TRUE(bee.left);   // on the right half a tap sends it left
  // The hum fades out over 7 s once the bees fly home.
  ASSERT_TRUE(garden().bee_loop);
  g.bees_to_hive();
  h.advance(7100);
  EXPECT_FALSE(garden().bee_loop);
}

}  // namespace
}  // namespace duster
