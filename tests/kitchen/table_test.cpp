// The table played through the kitchen's room scene: plates matched on the
// belt, then the towel.
#include <set>

#include "platform/input/input.h"
#include "tests/kitchen/kitchen_fixture.h"

namespace duster {
namespace {

class TableTest : public KitchenTest {
 public:
  TableMinigame& open_table(const std::string& colour = "") {
    auto& k = enter_kitchen(std::vector<int>{3, 2});
    if (!colour.empty()) k.table_color = colour;
    return open<TableMinigame>(3);
  }
  // The newest silhouette of `shape` that is fully in view, or null.
  PlatePtr silhouette_for(TableMinigame& g, int shape) {
    const auto& e = kitchen().module.screen;
    PlatePtr best;
    for (size_t i = 1; i < g.menu->numChildren(); ++i) {
      auto p = std::dynamic_pointer_cast<Plate>(g.menu->child(i));
      if (p && p->silhouette && p->shape == shape && p->y > e.top + 60 && p->y < e.bottom - 60) best = p;
    }
    return best;
  }
  // Drags the plate onto `target`'s place (content points) and lets go.
  void drop_plate(const Plate& plate, std::function<pf::Point()> target) {
    auto& in = rt->input();
    const auto c = plate.parent()->localToContent(plate.x, plate.y);
    in.touch("began", c.x, c.y);
    h.frames(1);
    for (int f = 0; f < 3; ++f) {
      const auto t = target();
      in.touch("moved", t.x, t.y);
      h.frames(1);
    }
    const auto t = target();
    in.touch("moved", t.x, t.y);
    in.touch("ended", t.x, t.y);
    h.frames(1);
  }
};

TEST_F(TableTest, StainsFollowTheTableColour) {
  for (const std::string colour : {"green", "orange", "blue", "green", "orange", "green", "orange"}) {
    SCOPED_TRACE(colour);
    auto& g = open_table(colour);
    EXPECT_GE(g.stain_count, 2);
    EXPECT_LE(g.stain_count, 4);
    EXPECT_EQ(g.stain_numbers.size(), static_cast<size_t>(g.stain_count));
    EXPECT_EQ(std::set<int>(g.stain_numbers.begin(), g.stain_numbers.end()).size(), g.stain_numbers.size());
    const int excluded = TableMinigame::excluded_stain(colour);
    for (int n : g.stain_numbers) EXPECT_NE(n, excluded);
    EXPECT_EQ(g.towel->progress_needed, g.stain_count);
    EXPECT_EQ(item_as<pf::ImageNode>(g, "table")->path, "images/kitchen/table/table_" + colour + ".png");
    // The first stain lies on the table's circle.
    EXPECT_LT(lengthOf(Point{g.stains[0]->x, g.stains[0]->y}, Point{0, -8}), 180);
    reset_app();
  }
}

TEST_F(TableTest, SilhouettesComeInNearlyEqualNumbersNeverTwiceInARow) {
  auto& g = open_table();
  h.advance(20000);  // the belt has run a while
  int counts[6] = {};
  for (size_t i = 1; i < g.history.size(); ++i) EXPECT_NE(g.history[i], g.history[i - 1]);
  for (int s : g.history) ++counts[s];
  const auto [lo, hi] = std::minmax_element(counts + 1, counts + 6);
  EXPECT_LE(*hi - *lo, 2);
  EXPECT_LE(g.history.size(), 100u);
  // A forced shape that differs from the last one comes at once, even with
  // the newest silhouette still above the top edge.
  auto newest = std::dynamic_pointer_cast<Plate>(g.menu->child(g.menu->numChildren() - 1));
  newest->y = kitchen().module.screen.top - 100;
  const int other = g.history.back() % 5 + 1;
  const size_t before = g.menu->numChildren();
  g.spawn_silhouette(other);
  EXPECT_EQ(g.menu->numChildren(), before + 1);
  g.spawn_silhouette(other);  // the same shape again, out of view: nothing
  EXPECT_EQ(g.menu->numChildren(), before + 1);
}

TEST_F(TableTest, AWrongShapeGoesHome) {
  auto& g = open_table();
  h.advance(3000);
  auto& plate = *g.plates[0];
  PlatePtr other;
  for (int s = 1; s <= 5 && !other; ++s)
    if (s != plate.shape) other = silhouette_for(g, s);
  ASSERT_TRUE(other);
  const double hx = plate.x, hy = plate.y;
  drop_plate(plate, [&] { return g.menu->localToContent(other->x, other->y); });
  h.advance(400);
  EXPECT_FALSE(plate.done);
  EXPECT_EQ(g.belt_progress, 0);
  EXPECT_NEAR(plate.x, hx, 1e-6);
  EXPECT_NEAR(plate.y, hy, 1e-6);
  EXPECT_EQ(plate.parent(), g.layers["front"].get());
}

TEST_F(TableTest, TheTableToItsCoin) {
  auto& g = open_table();
  auto& k = kitchen();
  const int before = coins();
  for (size_t i = 0; i < g.plates.size(); ++i) {
    auto& plate = *g.plates[i];
    PlatePtr target;
    for (int wait = 0; wait < 400 && !target; ++wait) {
      target = silhouette_for(g, plate.shape);
      if (!target) h.frames(3);
    }
    ASSERT_TRUE(target) << "no silhouette of shape " << plate.shape;
    drop_plate(plate, [&] { return g.menu->localToContent(target->x, target->y); });
    ASSERT_TRUE(plate.done) << "plate " << i + 1;
    EXPECT_EQ(g.belt_progress, static_cast<int>(i) + 1);
    h.advance(300);
  }
  h.advance(1200);  // the belt slides out, the towel comes
  ASSERT_EQ(*g.curr_tool, 1);
  auto& towel = *g.towel;
  auto& in = rt->input();
  in.touch("began", towel.x, towel.y);
  h.frames(1);
  for (const auto& s : g.stains) {
    const auto c = g.table_layer->localToContent(s->x, s->y);
    const auto& st = k.drag_state(towel);
    for (int m = 0; m < 120; ++m) in.touch("moved", c.x - st.x_start + (m % 2), c.y - st.y_start);
    h.frames(1);
  }
  in.touch("ended", towel.x, towel.y);
  h.advance(600);
  EXPECT_EQ(towel.progress, g.stain_count);
  EXPECT_TRUE(h.logged("Ending 3"));
  press_ok();
  EXPECT_EQ(coins(), before + 1);
}

}  // namespace
}  // namespace duster
