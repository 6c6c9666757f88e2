// The bath: trash into the bin, mop, sponge and foam, shower and the tub.
#include <set>

#include "tests/bathroom/bathroom_fixture.h"

namespace duster {
namespace {

TEST_F(BathroomTest, BinDropZoneAndLiftTimes) {
  enter_bathroom(std::vector<int>{1, 2});
  auto& game = open_bath();
  const double bx = game.bin->x, by = game.bin->y;
  struct Case {
    double dx, dy;  // from the bin's rim point (bin.x, bin.y - 50)
    bool inside;
    double ms;
  };
  for (const Case& c : std::vector<Case>{{0, 0, true, 50},
                                         {39, 59, true, 345},
                                         {40, 0, false, 0},
                                         {0, 60, false, 0},
                                         {-39, -10, true, 0},
                                         {10, -59, true, 0}}) {
    SCOPED_TRACE(std::to_string(c.dx) + "," + std::to_string(c.dy));
    const auto l = game.lift_for(bx + c.dx, by - 50 + c.dy);
    EXPECT_EQ(l.inside, c.inside);
    if (!c.inside) continue;
    EXPECT_NEAR(l.ms, c.ms, 1e-9);
    EXPECT_NEAR(l.y, std::min(by - 50 + c.dy, by - 60), 1e-9);
  }
}

TEST_F(BathroomTest, FoamPuffsNeverShareACell) {
  enter_bathroom(std::vector<int>{1, 2});
  auto& game = open_bath();
  int placed = 0;
  for (int k = 0; k < 60; ++k) placed += game.add_puff(150, 150) ? 1 : 0;
  EXPECT_EQ(placed, game.puffs);
  EXPECT_EQ(static_cast<size_t>(game.puffs), game.foam.size());
  EXPECT_LE(game.puffs, 9);  // offsets of +-20 reach at most 3 x 3 cells
  for (const auto& [cell, puff] : game.foam) EXPECT_EQ(BathMinigame::cell_of(puff->x, puff->y), cell);
}

TEST_F(BathroomTest, ShowerWithNoFoamFinishesAndFillsTheTub) {
  enter_bathroom(std::vector<int>{1, 2});
  auto& game = open_bath();
  const int before = coins();
  for (auto* t : {game.moco.get(), game.sponge.get()}) t->done = true;
  game.bin_progress = game.bin_needed;
  bathroom().next_tool();  // the mop
  bathroom().next_tool();  // the sponge
  bathroom().next_tool();  // the shower
  h.advance(600);
  ASSERT_EQ(game.puffs, 0);
  auto& in = rt->input();
  in.touch("began", game.shower->x, game.shower->y);
  h.frames(1);
  in.touch("moved", game.shower->x - 10, game.shower->y);
  h.advance(4000);
  EXPECT_NEAR(game.water->xScale, 1, 1e-9);  // nothing to rinse: all of it rinsed
  in.touch("ended", game.shower->x, game.shower->y);
  h.advance(500 + 100 + 1200);
  EXPECT_TRUE(game.done);
  EXPECT_EQ(coins(), before + 1);
}

// The bath played as a child would, to its coin.
TEST_F(BathroomTest, BathPlaysToItsCoin) {
  auto& r = enter_bathroom(std::vector<int>{1, 2});
  const int before = coins();
  auto& game = open_bath();
  auto& in = rt->input();
  ASSERT_GE(game.bin_needed, 4);
  for (int guard = 0; guard < 20 && game.bin_progress < game.bin_needed; ++guard) {
    pf::NodePtr piece;
    for (auto& p : game.trash)
      if (!bathroom().drag_state(*p).done && p->parent() != game.bin.get()) piece = p;
    if (!piece) break;
    const auto at = piece->parent()->localToContent(piece->x, piece->y);
    in.touch("began", at.x, at.y);
    h.advance(100);
    in.touch("moved", game.bin->x, game.bin->y - 50 + 30);
    h.frames(1);
    in.touch("ended", game.bin->x, game.bin->y - 50 + 30);
    h.advance(150);
  }
  EXPECT_EQ(game.bin_progress, game.bin_needed);
  h.advance(1200);  // the bin goes, the mop comes
  const auto& e = r.module.screen;
  sweep(*game.moco, -35, 125, e.left - 10, e.right + 10, 265, 335);
  h.advance(700);
  ASSERT_TRUE(game.moco->done);
  sweep(*game.sponge, -20, -25, -30, 330, 60, 225);
  h.advance(700);
  ASSERT_TRUE(game.sponge->done);
  EXPECT_GT(game.puffs, 10);
  // The shower over every puff's cell.
  auto& s = *game.shower;
  in.touch("began", s.x, s.y);
  h.frames(1);
  std::vector<std::pair<int, int>> cells;
  for (const auto& [cell, puff] : game.foam) cells.push_back(cell);
  for (const auto& [i, j] : cells) {
    in.touch("moved", 200 + 30 * i, 50 + 30 * j);
    h.frames(1);
  }
  EXPECT_EQ(s.progress, game.puffs);
  h.advance(500);
  EXPECT_GT(game.water->xScale, 0.3);
  in.touch("ended", s.x, s.y);
  h.advance(500 + 100 + 1200);
  EXPECT_EQ(coins(), before + 1);
  for (int n = 1; n <= 7; ++n) {
    if (auto st = item(r, "stain_1_" + std::to_string(n))) {
      EXPECT_FALSE(st->isVisible) << n;
    }
  }
}

// The bath played by hand on every device profile (each on a screen of its
// kind): the mop and the sponge scrubbed back and forth over their dirt,
// then, with foam in every cell of the tub, the shower held by its head,
// or by the head's lower edge, aimed so that its water sweeps over the
// tub, each within a child's patience.
struct Device {
  std::string profile;
  int w, h;
  double grip_dy;  // where the head is held, below its centre
};
void PrintTo(const Device& d, std::ostream* os) { *os << d.profile << " " << d.w << "x" << d.h << " +" << d.grip_dy; }

class BathByHand : public BathroomTest, public testing::WithParamInterface<Device> {
 public:
  BathByHand() : BathroomTest({.width = GetParam().w, .height = GetParam().h, .device_profile = GetParam().profile}) {}
};

TEST_P(BathByHand, HeldByItsHeadTheShowerRinsesTheWholeTub) {
  auto& r = enter_bathroom(std::vector<int>{1, 2});
  const int before = coins();
  auto& game = open_bath();
  game.bin_progress = game.bin_needed;  // the trash is no scrub
  r.next_tool();
  h.advance(600);
  for (BathTool* tool : {game.moco.get(), game.sponge.get()}) {
    auto& dirt = *game.doodles[tool->id];
    const auto at = tool->parent()->localToContent(tool->x, tool->y);
    const double ms = scrub(at, {tool->doodle_x, tool->doodle_y}, {dirt_box(dirt)}, kPatienceMs,
                            [&] { return dirt.progress >= 1; });
    EXPECT_LT(ms, kPatienceMs) << "tool " << tool->id;
    h.advance(700);
    EXPECT_TRUE(tool->done) << "tool " << tool->id;
  }
  ASSERT_GT(game.puffs, 10);
  foam_the_whole_tub(game, r, rt->display());  // rubbed into the tub's every corner
  pf::Bounds foam{1e9, 1e9, -1e9, -1e9};
  for (const auto& [cell, puff] : game.foam)
    foam = {std::min(foam.xMin, puff->x), std::min(foam.yMin, puff->y), std::max(foam.xMax, puff->x),
            std::max(foam.yMax, puff->y)};
  // The water lands from 20 to 260 points left of the head and from 80
  // above it to 10 below: the child sweeps the head so that it falls on the
  // foam.
  auto& s = *game.shower;
  const double ms = scrub({s.x, s.y + GetParam().grip_dy}, {-140, -35 - GetParam().grip_dy}, {foam}, kPatienceMs,
                          [&] { return s.progress >= game.puffs; });
  EXPECT_LT(ms, kPatienceMs);
  EXPECT_EQ(s.progress, game.puffs) << game.foam.size() << " puffs left";
  h.advance(500 + 100 + 1200);
  EXPECT_TRUE(game.done);
  EXPECT_EQ(coins(), before + 1);
}

INSTANTIATE_TEST_SUITE_P(Profiles, BathByHand,
                         testing::Values(Device{"android-phone", 960, 640, 0}, Device{"android-phone", 960, 640, 30},
                                         Device{"android-phone-33", 1280, 720, 0},
                                         Device{"android-tablet-19", 1024, 768, 30},
                                         Device{"iphone", 2532, 1170, 0}, Device{"iphone", 2532, 1170, 30}));

}  // namespace
}  // namespace duster
