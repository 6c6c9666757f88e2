// The fridge played through the kitchen's room scene: hammer, fan, towel,
// the foods on the shelves, the door and its stains, and the fly.
#include "platform/audio/audio.h"
#include "platform/display/sprite.h"
#include "platform/input/input.h"
#include "tests/kitchen/kitchen_fixture.h"

namespace duster {
namespace {

class FridgeTest : public KitchenTest {
 public:
  FridgeMinigame& open_fridge(bool park = true) {
    enter_kitchen(std::vector<int>{1, 2});
    auto& g = open<FridgeMinigame>(1);
    h.advance(600);  // the hammer slid in
    if (park) park_fly(g);
    return g;
  }
  // Keeps the fly out of the way of the tools.
  void park_fly(FridgeMinigame& g) {
    g.cancel_timer(key("fly"));
    g.fly->x = -500;
  }
  // Touches the node at the point it is drawn at.
  void press(const pf::Node& n) {
    const auto c = n.parent()->localToContent(n.x, n.y);
    rt->input().touch("began", c.x, c.y);
    h.frames(1);
  }
  // One move that puts the dragged node's numbers at p.
  void move_to(pf::Node& n, Point p) {
    const auto& st = kitchen().drag_state(n);
    rt->input().touch("moved", p.x - st.x_start, p.y - st.y_start);
  }
  void release(pf::Node& n) {
    rt->input().touch("ended", n.x, n.y);
    h.frames(1);
  }
  // Holds the node at p (a move a frame, jittering by a point) for `ms`.
  void hold_at(pf::Node& n, Point p, double ms) {
    for (double t = 0; t < ms; t += 1000.0 / 60) {
      move_to(n, {p.x + (static_cast<int>(t) % 2), p.y});
      h.frames(1);
    }
  }
  // Wipes back and forth `moves` times at p, many moves a frame.
  void wipe_at(pf::Node& n, Point p, int moves) {
    for (int i = 0; i < moves; ++i) {
      move_to(n, {p.x + (i % 2 ? 2 : -2), p.y});
      if (i % 20 == 19) h.frames(1);
    }
    h.frames(1);
  }
  Point hammer_spot(FridgeMinigame& g) {
    const auto b = g.hammer_box();
    return {(b.xMin + b.xMax) / 2 + 73, (b.yMin + b.yMax) / 2 + 30};
  }
  void strikes(FridgeMinigame& g, int n) {
    press(*g.hammer);
    hold_at(*g.hammer, hammer_spot(g), 200);  // the glide brings the head under the finger
    while (g.hammer->progress < n) hold_at(*g.hammer, hammer_spot(g), 50);
  }
  void melt_all(FridgeMinigame& g) {
    const auto& e = kitchen().module.screen;
    press(*g.fan);
    const Point blocks[3] = {{e.cx + 38, e.cy + 9}, {e.cx - 122, e.cy + 45}, {e.cx - 101, e.cy - 123}};
    for (const auto& b : blocks) {
      for (int tries = 0; tries < 400; ++tries) {
        hold_at(*g.fan, {b.x + 80, b.y + 50}, 100);
        bool left = false;
        for (const auto& blk : g.ice)
          for (const auto& layer : blk)
            if (std::abs(layer->x - b.x) < 1 && layer->alpha > 0.2) left = true;
        if (!left) break;
      }
    }
    release(*g.fan);
  }
};

TEST_F(FridgeTest, AStrikeNeedsTheInnerBoxStrictly) {
  auto& g = open_fridge();
  const auto b = g.hammer_box();
  press(*g.hammer);
  hold_at(*g.hammer, {b.xMax + 73 + 30, b.yMin + 30 + 20}, 200);  // glided, outside
  ASSERT_FALSE(g.hammer->busy);
  move_to(*g.hammer, {b.xMax + 73, b.yMin + 30 + 20});  // on the edge
  h.frames(1);
  EXPECT_FALSE(g.hammer->busy);
  move_to(*g.hammer, {b.xMax + 73 - 0.5, b.yMin + 30 + 20});
  h.frames(1);
  EXPECT_TRUE(g.hammer->busy);
  h.advance(320);
  EXPECT_EQ(g.hammer->progress, 1);
  ASSERT_EQ(g.cracks->numChildren(), 1u);
  const auto& crack = *g.cracks->child(0);
  EXPECT_LE(crack.x, b.xMax);
  EXPECT_GE(crack.y, b.yMin);
}

TEST_F(FridgeTest, LiftingDuringTheFifthSwingLosesTheStrike) {
  auto& g = open_fridge();
  strikes(g, 4);
  while (!g.hammer->busy) hold_at(*g.hammer, hammer_spot(g), 20);
  h.advance(350);  // the back swing of the fourth ends, the fifth starts
  while (!g.hammer->busy) hold_at(*g.hammer, hammer_spot(g), 20);
  release(*g.hammer);
  h.advance(700);
  EXPECT_EQ(g.hammer->progress, 4);
  EXPECT_FALSE(g.hammer->done);
  EXPECT_EQ(*g.curr_tool, 1);
}

TEST_F(FridgeTest, TheFiftiethStrikeEndsTheDrag) {
  auto& g = open_fridge();
  strikes(g, 50);
  h.advance(700);
  EXPECT_EQ(g.hammer->progress, 50);
  EXPECT_TRUE(g.hammer->done);
  EXPECT_FALSE(g.hammer->isFocus);
  EXPECT_EQ(*g.curr_tool, 2);  // the fan came
  EXPECT_EQ(kitchen().interface->bottom_progress_bar->progress, 0);
}

TEST_F(FridgeTest, ShelvesTakeTheLastProbeThatLandsAndClampTheEnds) {
  auto& g = open_fridge();
  const auto& e = kitchen().module.screen;
  const double cx = e.cx, cy = e.cy;
  struct Case {
    Point at;
    double w, h;
    int shelf;
  };
  const Case cases[] = {
      {{cx + 40, cy - 90}, 30, 30, 1},   // inside
      {{cx - 50, cy - 136}, 30, 30, 1},  // only the lower-right corner is on shelf 1
      {{cx - 50, cy + 100}, 50, 20, 7},  // over body shelf 4 and door shelf 7: the last probe (left) wins
      {{cx + 300, cy}, 30, 30, 0},       // nowhere
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.at.y);
    EXPECT_EQ(g.shelf_for(c.at, c.w, c.h), c.shelf);
  }
  // Sticking out past shelf 1's right end: moved inside, height from the
  // bottom edge at the release x.
  const auto t = g.shelf_target(1, cx + 120, 40, 20);
  EXPECT_DOUBLE_EQ(t.x, cx + 128 - 20);
  EXPECT_DOUBLE_EQ(t.y, cy - 55 - 10);
  const auto slope = g.shelf_target(3, cx + 48.5, 20, 10);
  EXPECT_NEAR(slope.y, cy + 69 + (48.5 + 28) / 153 * 3 - 5, 1e-9);
}

TEST_F(FridgeTest, TheFridgeToItsCoin) {
  auto& g = open_fridge();
  auto& k = kitchen();
  const auto& e = k.module.screen;
  const int before = coins();
  strikes(g, 5);
  release(*g.hammer);
  h.advance(600);
  ASSERT_EQ(*g.curr_tool, 2);

  melt_all(g);
  h.advance(600);
  ASSERT_EQ(g.fan->progress, 8);
  ASSERT_EQ(*g.curr_tool, 3);
  for (int p = 1; p <= 3; ++p) {
    EXPECT_NEAR(g.puddles[p]->alpha, 1, 1e-9);
    EXPECT_NEAR(g.puddles[p]->xScale, 1, 1e-9);
  }

  press(*g.towel);
  for (int p = 1; p <= 3; ++p) wipe_at(*g.towel, {g.puddles[p]->x, g.puddles[p]->y}, 200);
  release(*g.towel);
  h.advance(600);
  ASSERT_EQ(*g.curr_tool, 4);

  // Ten foods on the body's shelves; the door stays open until the tenth.
  int placed = 0;
  auto tap_door = [&] {
    auto door = item(g, "door_opened");
    const auto c = door->parent()->localToContent(door->x, door->y);
    h.tap(c.x, c.y);
    h.frames(1);
  };
  for (size_t i = 0; placed < 10 && i < g.foods.size(); ++i) {
    auto food = g.foods[g.foods.size() - 1 - i];  // the topmost first
    const auto c = food->parent()->localToContent(food->x, food->y);
    rt->input().touch("began", c.x, c.y);
    h.frames(1);
    if (!kitchen().drag_state(*food).isFocus) continue;
    const Point shelf{e.cx + 10 + 25.0 * (placed % 4), e.cy - 90 + 65.0 * (placed / 4)};
    for (int f = 0; f < 20; ++f) {
      rt->input().touch("moved", shelf.x, shelf.y);
      h.frames(1);
    }
    rt->input().touch("ended", shelf.x, shelf.y);
    h.advance(800);
    ASSERT_TRUE(kitchen().drag_state(*food).done);
    ++placed;
    if (placed == 9) {
      tap_door();
      EXPECT_TRUE(g.door_open);
    }
  }
  ASSERT_EQ(g.basket_progress, 10);
  tap_door();
  EXPECT_FALSE(g.door_open);
  EXPECT_EQ(g.layers["fridge"]->alpha, 0);
  h.advance(600);
  ASSERT_EQ(*g.curr_tool, 5);

  ASSERT_GE(g.stain_count, 2);
  press(*g.towel2);
  for (int j = 1; j <= 4; ++j) {
    auto s = g.door_stains[j];
    if (!s) continue;
    const auto c = g.door_closed->localToContent(s->x, s->y);
    wipe_at(*g.towel2, {c.x - 25, c.y + 60}, 120);
  }
  release(*g.towel2);
  EXPECT_EQ(g.towel2->progress, g.stain_count);
  h.advance(600);
  EXPECT_TRUE(g.done);
  EXPECT_TRUE(h.logged("Ending 1"));

  // The fly's flight during the closing fade starts no buzz (it would hold
  // a silent channel until the room is left).
  press_ok();
  EXPECT_EQ(coins(), before + 1);
  EXPECT_FALSE(k.insect_channel);
}

TEST_F(FridgeTest, NoBuzzRestartsOnceTheFridgeIsFinished) {
  auto& g = open_fridge(false);
  auto& k = kitchen();
  h.advance(7100);
  ASSERT_TRUE(k.insect_channel);
  k.end_minigame(1);
  press_ok(350);  // "close" forgets the channel; the mini-game fades out
  ASSERT_FALSE(k.insect_channel);
  ASSERT_LT(g.alpha, 1);
  g.move_fly();  // a new curve during the fade
  EXPECT_FALSE(k.insect_channel);
  h.advance(1500);
  EXPECT_FALSE(k.insect_channel);
}

TEST_F(FridgeTest, ATapSquashesTheFlyAndItComesBack) {
  auto& g = open_fridge(false);
  auto& k = kitchen();
  h.advance(7100);
  ASSERT_TRUE(k.insect_channel);
  const int ch = *k.insect_channel;
  // The fly over the hammer: the tap squashes it and grabs nothing.
  g.fly->x = g.hammer->x, g.fly->y = g.hammer->y - 40;
  const auto c = centre(*g.fly);
  h.tap(c.x, c.y);
  EXPECT_TRUE(g.popped);
  EXPECT_EQ(g.fly->sequence(), "splash");
  EXPECT_FALSE(k.insect_channel);
  EXPECT_FALSE(k.active_tool());
  (void)ch;
  h.advance(200);
  h.tap(c.x, c.y);  // while it fades: no second squash
  // The squash's fade (100 ms, then 250 ms) ends when the first tap's does;
  // a second squash would have started it again from where it was.
  h.advance(100 + 250 - 200 + 20);
  EXPECT_EQ(g.fly->alpha, 0);
  EXPECT_EQ(g.fly->xScale, 1.2);
  h.advance(7500 - 170);
  EXPECT_FALSE(g.popped);
  EXPECT_EQ(g.fly->sequence(), "fly");
  EXPECT_TRUE(k.insect_channel);
  const auto& e = k.module.screen;
  EXPECT_TRUE(g.flight[0].x == e.left - 100 || g.flight[0].x == e.right + 100);
}

}  // namespace
}  // namespace duster
