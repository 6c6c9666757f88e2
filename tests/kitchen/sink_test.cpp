// The sink played through the kitchen's room scene: six dishes scrubbed.
#include "platform/audio/audio.h"
#include "platform/input/input.h"
#include "tests/kitchen/kitchen_fixture.h"

namespace duster {
namespace {

class SinkTest : public KitchenTest {
 public:
  SinkMinigame& open_sink() {
    enter_kitchen(std::vector<int>{2, 3});
    auto& g = open<SinkMinigame>(2);
    h.advance(1100);  // the first dish came in
    return g;
  }
  // Begins on the sponge and moves it so that its scrub point (the sponge
  // plus (-30, -40), read as a screen point) lies at `c`.
  void grab(SinkMinigame& g) {
    const auto c = g.sponge->parent()->localToContent(g.sponge->x, g.sponge->y);
    rt->input().touch("began", c.x - 20, c.y - 20);
    h.frames(1);
  }
  void scrub_at(SinkMinigame& g, pf::Point c, int moves) {
    const auto& st = kitchen().drag_state(*g.sponge);
    for (int m = 0; m < moves; ++m) {
      rt->input().touch("moved", c.x + 30 - st.x_start + (m % 2 ? 1 : -1), c.y + 40 - st.y_start);
      if (m % 40 == 39) h.frames(1);
    }
    h.frames(1);
  }
  pf::Point dirt_point(SinkMinigame& g) {
    auto d = g.current_dish();
    return d->localToContent(d->stain->x, d->stain->y);
  }
};

TEST_F(SinkTest, OnlyTheWellFoamsAndOnlyTheDirtCleans) {
  auto& g = open_sink();
  auto d = g.current_dish();
  grab(g);
  // Outside the well's circle: neither foam nor cleaning.
  scrub_at(g, d->localToContent(110, 0), 50);
  EXPECT_EQ(d->foam_layer->numChildren(), 0u);
  EXPECT_FALSE(g.bubbles_channel);
  EXPECT_EQ(d->stain->alpha, 1);
  // Inside the circle, off the dirt's box: foam without cleaning.
  const double sx = d->stain->x > 0 ? -1 : 1;
  scrub_at(g, d->localToContent(sx * 100, 0), 50);
  if (std::abs(d->stain->x - sx * 100) >= 109.0 / 2 + 20) {
    EXPECT_GT(d->foam_layer->numChildren(), 0u);
    EXPECT_EQ(d->stain->alpha, 1);
  }
  ASSERT_TRUE(g.bubbles_channel);
  const int ch = *g.bubbles_channel;
  // The bubbling stops 100 ms after the scrubbing, and starts again with it.
  h.advance(250);
  EXPECT_FALSE(g.bubbles_channel);
  EXPECT_FALSE(rt->audio().is_playing(ch));
  scrub_at(g, dirt_point(g), 5);
  EXPECT_TRUE(g.bubbles_channel);
  EXPECT_LT(d->stain->alpha, 1);
}

TEST_F(SinkTest, SixDishesOnePanToTheCoin) {
  auto& g = open_sink();
  const int before = coins();
  auto& bar = *kitchen().interface->bottom_progress_bar;
  for (int dish = 1; dish <= 6; ++dish) {
    SCOPED_TRACE(dish);
    grab(g);
    int moves = 0;
    while (!g.sponge->done && moves < 1200) {
      scrub_at(g, dirt_point(g), 40);
      moves += 40;
    }
    ASSERT_TRUE(g.sponge->done);
    EXPECT_NEAR(moves, 800, 40);  // 0.001 of alpha a move, from 1 to 0.2
    rt->input().touch("ended", 0, 0);
    EXPECT_NEAR(bar.progress, dish / 6.0, 0.01);
    h.advance(dish < 6 ? 3200 : 2500);  // fade, wait, the next dish in
    // The next dish slides in under the resting sponge.
    if (dish < 6) {
      EXPECT_GT(g.layers["sink"]->index_of(g.sponge.get()), g.layers["sink"]->index_of(g.current_dish().get()));
    }
  }
  EXPECT_EQ(std::count(g.dish_kinds.begin(), g.dish_kinds.end(), "pan"), 1);
  EXPECT_EQ(g.dish_kinds.size(), 6u);
  EXPECT_EQ(g.dish_kinds[static_cast<size_t>(g.pan_place)], "pan");
  EXPECT_TRUE(h.logged("Ending 2"));
  press_ok();
  EXPECT_EQ(coins(), before + 1);
}

}  // namespace
}  // namespace duster
