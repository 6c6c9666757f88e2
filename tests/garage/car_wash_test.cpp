// The car wash: its four phases played by touch to the end, the foam grid
// and the hose's need.
#include "tests/garage/garage_fixture.h"

namespace duster {
namespace {

class CarWashTest : public GarageTest {
 public:
  CarWashMinigame& open_wash() {
    enter_garage(std::vector<int>{2, 3});
    auto& g = open_game<CarWashMinigame>(3);
    h.advance(600);  // the sponge slid in
    return g;
  }
  // Grabs the tool where it shows and moves it so that its own position (in
  // the mini-game's frame) runs along rows over the box; lets go when asked.
  void sweep(CarWashMinigame& g, Tool& tool, double x0, double x1, double y0, double y1, bool release = true,
             double step = 8) {
    auto& in = rt->input();
    in.touch("began", tool.x, tool.y + g.shift);
    h.frames(1);
    bool right = true;
    for (double y = y0; y <= y1; y += 12) {
      for (double k = 0; k <= (x1 - x0) / step; ++k) {
        const double x = right ? x0 + k * step : x1 - k * step;
        in.touch("moved", x, y + g.shift);
      }
      right = !right;
      h.frames(1);
    }
    if (release) {
      in.touch("ended", tool.x, tool.y + g.shift);
      h.frames(1);
    }
  }
};

TEST_F(CarWashTest, FoamCellsAndTheirGrid) {
  auto& g = open_wash();
  struct Case {
    double x, y;
    CarWashMinigame::Cell cell;
  };
  for (const Case& c : std::vector<Case>{{10, 10, {1, 1}}, {9.9, 29.9, {0, 1}}, {-10, -30, {0, -1}}, {30, 50, {2, 3}}}) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
    EXPECT_EQ(CarWashMinigame::cell_of(c.x, c.y), c.cell);  // halves go up
  }
  const auto& e = garage().module.screen;
  EXPECT_TRUE(g.in_grid({-10, -10}));
  EXPECT_TRUE(g.in_grid({static_cast<int>(e.width / 20) + 10, 0}));
  EXPECT_FALSE(g.in_grid({-11, 0}));
  EXPECT_FALSE(g.in_grid({0, static_cast<int>(e.height / 20) + 11}));
  // No foam off the car; near one point at most the 3 x 3 cells the tries
  // reach, never two blobs in a cell.
  EXPECT_FALSE(g.add_foam(g.car_centre.x, 5));
  int placed = 0;
  for (int k = 0; k < 60; ++k) placed += g.add_foam(g.car_centre.x, g.car_centre.y);
  EXPECT_EQ(placed, g.foam_count);
  EXPECT_LE(placed, 9);
  EXPECT_EQ(static_cast<size_t>(placed), g.car_foam_grid.size());
  for (const auto& [cell, blob] : g.car_foam_grid) EXPECT_EQ(CarWashMinigame::cell_of(blob->x, blob->y), cell);
  // A water point far outside the grid finds nothing; over the blobs it
  // washes them all.
  EXPECT_EQ(g.wash_at(-2000, -2000), 0);
  EXPECT_EQ(g.wash_at(g.car_centre.x + 35, g.car_centre.y + 60), placed);
  EXPECT_TRUE(g.car_foam_grid.empty());
}

TEST_F(CarWashTest, HoseWithNothingToRinseIsDoneAtItsRelease) {
  auto& g = open_wash();
  g.sponge->done = true;
  g.sponge->progress = 1;
  garage().next_tool();
  h.advance(600);
  ASSERT_EQ(g.foam_count, 0);
  auto& in = rt->input();
  in.touch("began", g.hose->x, g.hose->y + g.shift);
  h.frames(1);
  in.touch("moved", g.hose->x - 20, g.hose->y + g.shift);
  h.frames(1);
  EXPECT_EQ(g.hose->progress_needed, 0);
  EXPECT_EQ(g.hose_share(), 1);  // not 0 / 0
  EXPECT_EQ(garage().interface->bottom_progress_bar->progress, 1);
  in.touch("ended", g.hose->x, g.hose->y + g.shift);
  h.frames(1);
  EXPECT_TRUE(g.hose->done);
  EXPECT_EQ(g.curr_tool.value_or(0), 3);  // the hammer
}

TEST_F(CarWashTest, FourPhasesToTheCoin) {
  auto& g = open_wash();
  const auto c = g.car_centre;
  const double down = -g.shift;  // the eraser's point lies this far below the tool
  // Sponge: released early it goes home, the foam stays.
  sweep(g, *g.sponge, c.x - 150, c.x + 150, c.y + 40 - down, c.y + 60 - down);
  h.advance(600);
  ASSERT_FALSE(g.sponge->done);
  const int early = g.foam_count;
  EXPECT_GT(early, 0);
  EXPECT_NEAR(g.sponge->x, *g.sponge->original_x, 1e-6);
  sweep(g, *g.sponge, c.x - 170, c.x + 170, c.y - 10 - down, c.y + 130 - down);
  EXPECT_GE(g.mud->progress, 1);
  EXPECT_TRUE(g.sponge->done);
  EXPECT_GE(g.foam_count, early);
  EXPECT_EQ(g.curr_tool.value_or(0), 2);
  h.advance(700);
  // Hose: its need is the number of blobs; the water point is 35 left of
  // and 60 above the hose.
  auto& in = rt->input();
  const int blobs = static_cast<int>(g.car_foam_grid.size());
  ASSERT_EQ(blobs, g.foam_count);
  sweep(g, *g.hose, c.x - 150, c.x + 220, c.y - 40, c.y + 200, false, 20);
  EXPECT_EQ(g.hose->progress_needed, blobs);
  EXPECT_EQ(g.hose->progress, blobs);
  EXPECT_TRUE(g.car_foam_grid.empty());
  in.touch("ended", 0, 0);
  h.frames(1);
  EXPECT_TRUE(g.hose->done);
  h.advance(700);
  // Hammer: three hits a scratch; a fourth stroke on a gone scratch does
  // nothing.
  auto& hm = *g.hammer;
  in.touch("began", hm.x, hm.y + g.shift);
  h.advance(100);
  for (int k = 0; k < 3; ++k) {
    const auto& s = *g.scratches[static_cast<size_t>(k)];
    in.touch("moved", s.x + 55, s.y + 60 - g.shift);
    h.advance(2000);
    EXPECT_EQ(g.hits[static_cast<size_t>(k)], 3) << "scratch " << k + 1;
  }
  EXPECT_EQ(hm.progress, 9);
  EXPECT_FALSE(hm.done);  // done only at the release
  in.touch("ended", 0, 0);
  h.frames(1);
  EXPECT_TRUE(hm.done);
  h.advance(700);
  // Cloth: the shine comes as soon as the stains are off, before the
  // release.
  sweep(g, *g.cloth, c.x - 175, c.x + 175, c.y - 130 - down, c.y + 160 - down, false);
  EXPECT_GE(g.cloth->progress, 1);
  h.advance(1100);
  EXPECT_NEAR(g.car_shine->alpha, 0.5, 1e-9);
  in.touch("ended", 0, 0);
  h.frames(1);
  EXPECT_TRUE(ended(3));
  h.advance(700);
  EXPECT_TRUE(item(*garage().interface, "dialog"));
}

TEST_F(CarWashTest, ReleasingTheHammerMidSwingLosesTheHit) {
  auto& g = open_wash();
  for (auto* t : {g.sponge.get(), g.hose.get()}) t->done = true, t->progress = t->progress_needed;
  garage().next_tool();
  garage().next_tool();
  h.advance(700);
  const auto& s = *g.scratches[0];
  auto& in = rt->input();
  in.touch("began", g.hammer->x, g.hammer->y + g.shift);
  h.advance(50);
  in.touch("moved", s.x + 55, s.y + 60 - g.shift);
  h.advance(200);  // swinging down
  ASSERT_TRUE(g.hammer->mid_swing);
  in.touch("ended", 0, 0);
  h.advance(800);
  EXPECT_EQ(g.hits[0], 0);
  EXPECT_EQ(g.hammer->progress, 0);
  EXPECT_FALSE(g.hammer->mid_swing);
}

}  // namespace
}  // namespace duster
