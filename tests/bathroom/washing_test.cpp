// The washing machine: sorting, loading, detergent, the wash and the line,
// and the garments' pictures that the sorting relies on.
#include <algorithm>
#include <cmath>

#include "platform/anim/particles.h"
#include "platform/display/node.h"
#include "rooms/bathroom/washing.h"
#include "tests/bathroom/bathroom_fixture.h"
#include "tests/resources/index.h"
#include "tests/resources/pixels.h"

namespace duster {
namespace {

class WashingTest : public BathroomTest {
 public:
  WashingMinigame& open_washer() {
    enter_bathroom(std::vector<int>{2, 3});
    h.advance(1500);
    tap(*item(bathroom(), "touch_3"));
    h.advance(1100);
    auto g = std::dynamic_pointer_cast<WashingMinigame>(bathroom().scene.lock());
    return *g;
  }
  // Content point of a node's origin.
  pf::Point at(const pf::Node& n) { return n.parent()->localToContent(n.x, n.y); }
  // Grabs `node` at its origin, lets `began`'s glide settle, brings the node
  // (in its parent's coordinates) to `to` and lets go.
  void drop(pf::Node& node, pf::Point to, double hold_ms = 100) {
    auto& in = rt->input();
    node.parent()->toFront(&node);  // heap garments overlap: take this one
    const auto p = at(node);
    in.touch("began", p.x, p.y);
    h.advance(hold_ms);
    const double ox = node.x - p.x, oy = node.y - p.y;  // node minus finger, settled
    in.touch("moved", to.x - ox, to.y - oy);
    h.frames(1);
    in.touch("ended", to.x - ox, to.y - oy);
    h.frames(1);
  }
  // Drops every heap garment right on its own basket.
  void sort_all(WashingMinigame& g) {
    for (auto& c : g.heap) {
      if (c.done) continue;
      const auto& b = *g.baskets[c.kind].group;
      drop(*c.node, {b.x, b.y - 20});
    }
    h.advance(1500);
  }
  // Loads the kind's pile and pours its dose; returns when the button is armed.
  void load_and_pour(WashingMinigame& g, const std::string& kind) {
    const auto mouth = g.washer_mouth();
    drop(*g.piles[kind], mouth);
    h.advance(500 + 500 + 500 + 100);  // into the drum, drawer out, bottle hint
    auto& b = *g.bottles[kind];
    ASSERT_TRUE(b.ready);
    const auto dp = g.drawer_point();
    auto& in = rt->input();
    const auto p = at(b);
    in.touch("began", p.x, p.y);
    h.advance(200);
    const double ox = b.x - p.x, oy = b.y - p.y;
    in.touch("moved", dp.x + 30 - ox, dp.y - 60 - oy);
    for (int t = 0; t < 60 * 8 && !b.done; ++t) {
      if (t % 10 == 0) in.touch("moved", dp.x + 30 - ox, dp.y - 60 - oy);
      h.frames(1);
    }
    ASSERT_TRUE(b.done);
    for (int t = 0; t < 60 * 5 && !g.washer->enabled; ++t) h.frames(1);
  }
  void tap_button(WashingMinigame& g) {
    const auto p = at(*g.washer->button);
    h.tap(p.x, p.y);
  }
  // Hangs every washed garment of the kind on its own silhouette.
  void hang_all(WashingMinigame& g, const std::string& kind) {
    for (size_t i = 0; i < g.washed.size(); ++i) {
      auto& w = g.washed[i];
      if (w.kind != kind || w.done) continue;
      const auto& s = *g.silhouettes[kind][static_cast<size_t>(w.id - 1)];
      drop_washed(g, i, {s.x, s.y + w.h});
    }
  }
  // A washed garment grabbed in the drum and let go with its anchor (in the
  // line's coordinates) at `to`.
  void drop_washed(WashingMinigame& g, size_t i, pf::Point to) {
    auto& in = rt->input();
    auto node = g.washed[i].node;
    node->parent()->toFront(node.get());
    const auto b = node->contentBounds();
    const pf::Point p{(b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2};
    in.touch("began", p.x, p.y);
    h.advance(300);
    const double ox = node->x - p.x, oy = node->y - p.y;
    in.touch("moved", to.x - ox, to.y - oy);
    h.frames(1);
    in.touch("ended", to.x - ox, to.y - oy);
    h.frames(1);
  }
};

TEST(WashingTables, SilhouetteGapsAndHeapRows) {
  // Five garments of widths 22, 17, 48, 39 and 51: gaps of (470 - 177) / 6.
  const double g = (470.0 - 177) / 6;
  const auto xs = silhouette_xs({22, 17, 48, 39, 51});
  ASSERT_EQ(xs.size(), 5u);
  EXPECT_NEAR(xs[0], 15 + 11 + g, 1e-9);
  EXPECT_NEAR(xs[1], xs[0] + 12 + 8.5 + g, 1e-9);  // the outline is 2 wider
  // Back heap from cx - 60: neighbours overlap by a fifth; a full row starts
  // 15 further right and 0.4 of the garment higher.
  const auto p = heap_layout({{60, 60}, {60, 60}, {60, 60}, {60, 50}}, 4, 240, 160);
  EXPECT_NEAR(p[0].x, 180 + 24, 1e-9);
  EXPECT_NEAR(p[0].y, 320 - 30, 1e-9);
  EXPECT_NEAR(p[1].x, 204 + 48, 1e-9);
  EXPECT_NEAR(p[2].x, 240 - 45 + 24, 1e-9);  // 252 + 48 + 24 > 240 + 78: the next row
  EXPECT_NEAR(p[2].y, 320 - 24 - 30, 1e-9);
  EXPECT_NEAR(p[3].x, 219 + 24 + 24, 1e-9);
  EXPECT_NEAR(p[3].y, 296 - 25, 1e-9);
  // The front heap starts 15 further left.
  const auto f = heap_layout({{60, 60}, {40, 40}}, 1, 240, 160);
  EXPECT_NEAR(f[1].x, 240 - 50 - 15 + 16, 1e-9);
}

TEST(WashingTables, EveryGarmentLooksItsKind) {
  // The child sorts by look: each picture of a white garment, washed or
  // dirty, is white cloth (hardly any colour, light), each of a coloured
  // one clearly coloured. Means over the picture's solid pixels.
  for (const char* kind : {"color", "white"}) {
    for (const auto& g : clothes_of(kind)) {
      for (const auto& file : {g.washed, g.dirty}) {
        auto pic = restest::load_rgba(restest::res_dir() / "images/bathroom/washing/clothes" / file);
        ASSERT_TRUE(pic) << file;
        double saturation = 0, luma = 0;
        int n = 0;
        for (int y = 0; y < pic->h; ++y)
          for (int x = 0; x < pic->w; ++x) {
            const Uint8* p = restest::pixel(pic.get(), x, y);
            if (p[3] <= 128) continue;
            const int hi = std::max({p[0], p[1], p[2]}), lo = std::min({p[0], p[1], p[2]});
            saturation += hi > 0 ? double(hi - lo) / hi : 0;
            luma += (0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2]) / 255;
            ++n;
          }
        ASSERT_GT(n, 0) << file;
        saturation /= n, luma /= n;
        if (std::string(kind) == "white") {
          EXPECT_LT(saturation, 0.15) << file << " is not white";
          EXPECT_GT(luma, 0.7) << file << " is not white";
        } else {
          EXPECT_GT(saturation, 0.4) << file << " is not clearly coloured";
        }
      }
    }
  }
}

TEST_F(WashingTest, HeapDrawIsDistinctAndTallestAtTheBack) {
  auto& g = open_washer();
  const int n = g.clothes_number["color"], m = g.clothes_number["white"];
  for (int k : {n, m}) {
    EXPECT_GE(k, 5);
    EXPECT_LE(k, 7);
  }
  ASSERT_EQ(g.heap.size(), static_cast<size_t>(n + m));
  std::set<const Garment*> rows;
  for (const auto& c : g.chosen_clothes) rows.insert(c.row);
  EXPECT_EQ(rows.size(), g.heap.size());
  for (size_t i = 1; i < g.heap.size(); ++i) EXPECT_GE(g.heap[i - 1].h, g.heap[i].h);
  EXPECT_EQ(g.x, g.sx);
  EXPECT_EQ(g.y, g.sy);
}

TEST_F(WashingTest, BasketTakesOnlyItsKindWithin50Points) {
  auto& g = open_washer();
  auto find = [&](const std::string& kind) -> HeapCloth& {
    for (auto& c : g.heap)
      if (c.kind == kind && !c.done) return c;
    return g.heap.front();
  };
  struct Case {
    std::string kind, basket;
    double dx;
    bool taken;
  };
  int sorted = 0;
  for (const Case& c : std::vector<Case>{{"color", "color", 49, true},
                                         {"color", "color", 50, false},
                                         {"white", "color", 0, false},
                                         {"white", "white", -49, true}}) {
    SCOPED_TRACE(c.kind + " on " + c.basket + " at " + std::to_string(c.dx));
    auto& cloth = find(c.kind);
    const pf::Point home{cloth.node->x, cloth.node->y};
    const auto& b = *g.baskets[c.basket].group;
    drop(*cloth.node, {b.x + c.dx, b.y - 20});
    h.advance(700);
    EXPECT_EQ(cloth.done, c.taken);
    sorted += c.taken ? 1 : 0;
    EXPECT_EQ(g.progress, sorted);
    if (!c.taken) {
      EXPECT_NEAR(cloth.node->x, home.x, 1e-6);
      EXPECT_NEAR(cloth.node->y, home.y, 1e-6);
    } else {
      EXPECT_EQ(cloth.twin->parent(), g.baskets[c.kind].clothes.get());
      EXPECT_EQ(cloth.twin->alpha, 1);
      EXPECT_LE(std::abs(cloth.twin->x), 45 - cloth.w / 2 + 1e-9);
    }
  }
}

TEST_F(WashingTest, SortingEndsOnceWithTwoLastDropsTogether) {
  auto& g = open_washer();
  app->tovira_settings["debug"] = true;
  auto& in = rt->input();
  for (size_t i = 0; i + 2 < g.heap.size(); ++i) {
    const auto& b = *g.baskets[g.heap[i].kind].group;
    drop(*g.heap[i].node, {b.x, b.y - 20});
  }
  h.advance(1500);
  EXPECT_FALSE(g.sorting_over);
  EXPECT_FALSE(g.washer->cover_opened->isVisible);
  // The last two let go in one frame: the door opens and the piles are built once.
  for (size_t i = g.heap.size() - 2; i < g.heap.size(); ++i) {
    const auto& b = *g.baskets[g.heap[i].kind].group;
    drop(*g.heap[i].node, {b.x, b.y - 20}, 50);
  }
  (void)in;
  h.advance(1500);
  EXPECT_TRUE(g.sorting_over);
  EXPECT_TRUE(g.washing_step);
  EXPECT_TRUE(g.washer->cover_opened->isVisible);
  int hints = 0;
  for (const auto& l : h.log_lines()) hints += l.find("Hint baskets true") != std::string::npos ? 1 : 0;
  EXPECT_EQ(hints, 1);
  ASSERT_EQ(g.piles.size(), 2u);
  for (const auto& [kind, pile] : g.piles) {
    EXPECT_EQ(pile->numChildren(), 1u + static_cast<size_t>(g.clothes_number[kind]));  // grip and garments
    EXPECT_EQ(pile->alpha, 0);
  }
}

TEST_F(WashingTest, PileGoesInAt49PointsFromTheMouthAndReturnsAt50) {
  auto& g = open_washer();
  sort_all(g);
  ASSERT_TRUE(g.washing_step);
  auto pile = g.piles["white"];
  const auto mouth = g.washer_mouth();
  drop(*pile, {mouth.x + 50, mouth.y});
  h.advance(600);
  EXPECT_EQ(pile->alpha, 0);
  EXPECT_EQ(g.baskets["white"].clothes->alpha, 1);
  EXPECT_TRUE(g.washing_step);
  drop(*pile, {mouth.x, mouth.y + 49});
  EXPECT_FALSE(g.washing_step);
  h.advance(1000);
  EXPECT_EQ(pile->parent(), g.washer->drum.get());
  EXPECT_TRUE(g.washer->cover->isVisible);  // the door closed on it
  EXPECT_NEAR(pile->xScale, 0.75, 1e-9);
}

TEST_F(WashingTest, DropLifetimesStayPositive) {
  struct Case {
    double dy, ms;
  };
  for (const Case& c : std::vector<Case>{{60, 1500}, {30, 900}, {10, 500}, {-15, 1}, {-400, 1}})
    EXPECT_NEAR(WashingMinigame::drop_life(c.dy), c.ms, 1e-9) << c.dy;
}

TEST_F(WashingTest, PouringTheDoseReleasesTheBottleAndArmsTheButton) {
  auto& g = open_washer();
  sort_all(g);
  tap_button(g);  // not armed: nothing
  h.advance(300);
  EXPECT_FALSE(g.washer->washing);
  load_and_pour(g, "color");
  auto& b = *g.bottles["color"];
  EXPECT_GE(b.progress, 1 - 1e-9);
  auto& st = bathroom().drag_state(b);
  EXPECT_FALSE(st.isFocus);  // let go by itself
  EXPECT_TRUE(g.washer->enabled);
  h.advance(600);
  EXPECT_NEAR(b.x, *st.original_x, 1e-6);
  EXPECT_NEAR(b.rotation, 0, 1e-6);
  // A done bottle takes no touch.
  const auto p = at(b);
  rt->input().touch("began", p.x, p.y);
  EXPECT_FALSE(st.isFocus);
  rt->input().touch("ended", p.x, p.y);
  // The white bottle is not ready: its pile was never loaded.
  EXPECT_FALSE(g.bottles["white"]->ready);
}

TEST_F(WashingTest, WashTimelineAndHangingBySilhouetteId) {
  auto& g = open_washer();
  sort_all(g);
  load_and_pour(g, "white");
  tap_button(g);
  h.advance(500);  // the bounce, then the wash starts
  ASSERT_TRUE(g.washer->washing);
  EXPECT_FALSE(g.washer->enabled);
  tap_button(g);  // ignored during the wash
  h.advance(2500);
  EXPECT_GT(std::abs(g.washer->drum->rotation), 100);
  const int m = g.clothes_number["white"];
  ASSERT_EQ(g.washed.size(), static_cast<size_t>(m));
  // Garments in the turning drum take no touch.
  drop_washed(g, 0, {240, 100});
  EXPECT_FALSE(g.washed[0].done);
  EXPECT_EQ(g.washed[0].node->parent(), g.washer->drum.get());
  h.advance(10500 - 3000 - 100);
  EXPECT_TRUE(g.washer->washing);
  h.advance(600);
  EXPECT_FALSE(g.washer->washing);
  EXPECT_EQ(g.washer->drum->rotation, 0);
  EXPECT_FALSE(g.washer->pile);
  ASSERT_TRUE(g.layers.count("rope_white"));
  h.advance(1500);  // the silhouettes faded in, the door open
  EXPECT_TRUE(g.washer->cover_opened->isVisible);
  // Two look-alikes: only the garment's own silhouette takes it.
  const auto& sil = g.silhouettes["white"];
  ASSERT_EQ(sil.size(), static_cast<size_t>(m));
  auto& w = g.washed[0];
  const auto& other = *sil[1];
  drop_washed(g, 0, {other.x, other.y + w.h});
  h.advance(600);
  EXPECT_FALSE(w.done);
  EXPECT_EQ(w.node->parent(), g.washer->drum.get());
  const auto& own = *sil[0];
  drop_washed(g, 0, {own.x + w.w / 2 + 20, own.y + w.h});
  h.advance(600);
  EXPECT_FALSE(w.done);
  drop_washed(g, 0, {own.x + w.w / 2 + 19, own.y + w.h});
  EXPECT_TRUE(w.done);
  EXPECT_EQ(g.progress, 1);
  h.advance(300);
  EXPECT_NEAR(w.back->x, own.x, 1e-6);
  EXPECT_NEAR(w.back->y, own.y + w.h, 1e-6);
  // The rest of the kind: the line flies off and the baskets pulse again.
  hang_all(g, "white");
  EXPECT_EQ(g.progress, m);
  EXPECT_TRUE(g.washing_step);
  h.advance(250 + 500 + 100);
  EXPECT_FALSE(g.layers.count("rope_white"));
  EXPECT_FALSE(g.done);
}

// The washing machine played through, both kinds, to its coin.
TEST_F(WashingTest, BothKindsWashedAndHungEarnTheCoin) {
  auto& g = open_washer();
  const int before = coins();
  sort_all(g);
  for (const char* kind : {"color", "white"}) {
    SCOPED_TRACE(kind);
    load_and_pour(g, kind);
    tap_button(g);
    h.advance(300 + 10500 + 1500);
    ASSERT_TRUE(g.layers.count(std::string("rope_") + kind));
    hang_all(g, kind);
    h.advance(400);
  }
  EXPECT_TRUE(g.done);
  EXPECT_EQ(bathroom().basket->alpha, 0);
  EXPECT_FALSE(bathroom().basket->isVisible && bathroom().basket->alpha > 0);
  h.advance(500 + 100 + 1200);
  EXPECT_EQ(coins(), before + 1);
}

TEST_F(WashingTest, ShampooPuffsOncePerBobAndEveryBubblePops) {
  auto& g = open_washer();
  auto& kit = *app->Particles;
  const auto p = at(*g.shampoo);
  h.tap(p.x, p.y);
  h.frames(2);
  h.tap(p.x, p.y);  // still bobbing: nothing
  auto count = [&](const std::string& prefix) {
    int n = 0;
    for (size_t i = 0; i < kit.live_count(); ++i) n += kit.particle_emitter(i).substr(0, prefix.size()) == prefix;
    return n;
  };
  h.advance(150);
  EXPECT_EQ(count("BubbleEmitter"), 6);  // three types, two each
  h.advance(3000);
  EXPECT_EQ(count("BubbleEmitter"), 0);
  EXPECT_GT(g.pop_counter, 0);
  h.advance(600);
  h.tap(p.x, p.y);
  h.advance(150);
  EXPECT_EQ(count("BubbleEmitter"), 6);
}

TEST_F(BathroomTest, SpongeOutsideTheTubBurstsAndLeavesNoFoam) {
  enter_bathroom(std::vector<int>{1, 2});
  auto& game = open_bath();
  auto& r = bathroom();
  for (auto* t : {game.moco.get()}) t->done = true;
  game.bin_progress = game.bin_needed;
  r.next_tool();  // the mop
  r.next_tool();  // the sponge
  h.advance(600);
  auto& kit = *app->Particles;
  auto bursts = [&] {
    int n = 0;
    for (size_t i = 0; i < kit.live_count(); ++i) n += kit.particle_emitter(i) == "SpongeEmitter";
    return n;
  };
  // The lower rim of the tub's dirt, with the sponge's origin below the tub.
  sweep(*game.sponge, -20, -25, 120, 300, 200, 215);
  h.frames(2);
  EXPECT_EQ(game.puffs, 0);
  EXPECT_GT(bursts(), 0);
}

}  // namespace
}  // namespace duster
