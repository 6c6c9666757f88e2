// Every wiping, brushing and pouring tool (each whose progress grows as it
// moves over its work) played as a child plays it: taken where it rests and
// scrubbed back and forth over its work in one touch, not aimed at the
// points the game computes. Each must be done within a child's patience
// (kPatienceMs; the sink's sponge per dish).
#include "rooms/attic/attic.h"
#include "rooms/bathroom/game_bathroom.h"
#include "rooms/bathroom/toilet.h"
#include "rooms/bathroom/washing.h"
#include "rooms/bedroom/game_bedroom.h"
#include "rooms/garage/car_wash.h"
#include "rooms/garage/game_garage.h"
#include "rooms/garden/garden.h"
#include "rooms/kitchen/kitchen.h"
#include "rooms/livingroom/game_livingroom.h"
#include "tests/reach/visits.h"

namespace duster {
namespace {

pf::Point at(const pf::Node& n) { return n.parent()->localToContent(n.x, n.y); }

// The box that holds every node's picture (content points): one target.
pf::Bounds box_of_all(const std::vector<pf::NodePtr>& nodes) {
  pf::Bounds b{1e9, 1e9, -1e9, -1e9};
  for (const auto& n : nodes) {
    const auto c = n->contentBounds();
    b = {std::min(b.xMin, c.xMin), std::min(b.yMin, c.yMin), std::max(b.xMax, c.xMax), std::max(b.yMax, c.yMax)};
  }
  return b;
}

// Each node's picture (content points): the targets a child scrubs in turn.
std::vector<pf::Bounds> boxes_of(const std::vector<pf::NodePtr>& nodes) {
  std::vector<pf::Bounds> out;
  for (const auto& n : nodes) out.push_back(n->contentBounds());
  return out;
}

class Hands : public Visits {
 public:
  // Scrubs `tool`, taken at its origin and working `work` from the finger,
  // over each of `areas` in turn, until `done`; it must get there within a
  // child's patience (for each of its `rounds`).
  void expect_scrubbed(const std::string& what, pf::Node& tool, pf::Point work, const std::vector<pf::Bounds>& areas,
                       const std::function<bool()>& done, int rounds = 1) {
    SCOPED_TRACE(what);
    const double ms = scrub(at(tool), work, areas, kPatienceMs * rounds, done);
    EXPECT_TRUE(done()) << "not done after " << ms << " ms";
    EXPECT_LT(ms, kPatienceMs * rounds);
    h.advance(700);
  }
  // The same for a tool on an eraser, to its need.
  void expect_wiped(const std::string& what, Tool& tool, const Doodle& d, pf::Point work) {
    expect_scrubbed(what, tool, work, {dirt_box(d)}, [&] { return d.progress >= 1; });
    EXPECT_TRUE(tool.done) << what;
  }
};

TEST_F(Hands, Bathroom) {
  {
    auto& r = visit<BathroomRoom>(game_bathroom_def(), 2, {1, 2});
    auto& toilet = open<ToiletMinigame>(r, 2);
    next_tool(r);
    next_tool(r);  // the brush
    std::vector<pf::NodePtr> stains;
    for (int n = 1; n <= 6; ++n) stains.push_back(item(toilet, "stain_" + std::to_string(n)));
    auto& brush = *toilet.brush;
    expect_scrubbed("toilet brush", brush, {-20, 50}, boxes_of(stains), [&] { return brush.progress >= 6; });
    EXPECT_TRUE(brush.done);
  }
  {
    auto& r = visit<BathroomRoom>(game_bathroom_def(), 2, {2, 3});
    auto& w = open<WashingMinigame>(r, 3);
    for (auto& c : w.heap) {  // sorted, each into its basket
      const auto& b = *w.baskets[c.kind].group;
      drop(*c.node, {b.x, b.y - 20});
    }
    h.advance(1500);
    ASSERT_TRUE(w.washing_step);
    for (const std::string kind : {"color", "white"}) {
      drop(*w.piles[kind], w.washer_mouth());
      h.advance(500 + 500 + 500 + 100);
      // Tipped over the drawer, wobbling: the bottle rides 20 left of and
      // 20 above the finger.
      auto& bottle = *w.bottles[kind];
      ASSERT_TRUE(bottle.ready) << kind;
      const auto dp = w.drawer_point();
      const auto c = bottle.parent()->localToContent(dp.x + 30, dp.y - 60);
      expect_scrubbed("washing " + kind + " bottle", bottle, {-20, -20}, {{c.x - 13, c.y - 40, c.x + 13, c.y + 40}},
                      [&] { return bottle.done; });
      if (kind == "white") break;
      // Washed and hung, so that the other pile can come.
      for (int t = 0; t < 60 * 5 && !w.washer->enabled; ++t) h.frames(1);
      const auto bp = at(*w.washer->button);
      h.tap(bp.x, bp.y);
      h.advance(11500 + 1500);
      for (auto& g : w.washed) {
        const auto& own = *w.silhouettes[kind][static_cast<size_t>(g.id - 1)];
        if (g.kind == kind) drop(*g.node, {own.x, own.y + g.h});
      }
      h.advance(1000);
    }
  }
}

TEST_F(Hands, AtticAndBedroom) {
  {
    auto& r = visit<Attic>(game_attic_def(), 1, {2, 3});
    h.advance(600);
    expect_wiped("attic duster", *r.mistletoe, *std::dynamic_pointer_cast<Doodle>(item(r, "doodle")), {25, -60});
    h.advance(1500);  // the signs pop up
    auto& telescope = open<Telescope>(r, 2);
    expect_wiped("telescope towel", *telescope.towel, *telescope.lens, {});
  }
  {
    auto& r = visit<BedroomRoom>(game_bedroom_def(), 7, {});
    h.advance(600);
    for (int k = 1; k <= 3; ++k) {
      auto tool = std::dynamic_pointer_cast<BedroomTool>(r.tool_named(r.tools[static_cast<size_t>(k - 1)]));
      const pf::Point work = tool->under_hand ? pf::Point{} : pf::Point{tool->doodle_x, tool->doodle_y};
      expect_wiped("bedroom " + tool->name, *tool, *std::dynamic_pointer_cast<Doodle>(item(r, "doodle_" + std::to_string(k))),
                   work);
    }
  }
}

TEST_F(Hands, CarWash) {
  auto& r = visit<GarageRoom>(game_garage_def(), 3, {2, 3});
  auto& wash = open<CarWashMinigame>(r, 3);
  expect_wiped("car wash sponge", *wash.sponge, *wash.mud, {});
  std::vector<pf::NodePtr> blobs;
  for (const auto& [cell, blob] : wash.car_foam_grid) blobs.push_back(blob);
  ASSERT_FALSE(blobs.empty());
  // The hose washes the block from 35 left of and 60 above its nozzle on
  // towards it: the child sweeps it about 15 right of and 50 below the foam.
  auto& hose = *wash.hose;
  expect_scrubbed("car wash hose", hose, {-15, -50}, {box_of_all(blobs)},
                  [&] { return hose.progress_needed > 0 && hose.progress >= hose.progress_needed; });
  next_tool(r);  // the hammer strikes by itself while held: no scrub
  expect_wiped("car wash cloth", *wash.cloth, *wash.stains, {});
}

TEST_F(Hands, Garden) {
  {
    auto& r = visit<GardenRoom>(game_garden_def(), 4, {2, 3});
    auto& dog = open<DogHouseMinigame>(r, 3);
    auto& broom = *dog.brum;
    expect_scrubbed("dog house broom", broom, {-45, 90}, boxes_of({dog.web_1, dog.web_2}), [&] { return broom.progress >= 2; });
    EXPECT_TRUE(broom.done);
    // Poured over the bowl: the can rides 40 left of and 20 below the
    // finger, and pours 30 left of the bowl, 60 to 160 above it.
    auto& can = *dog.can;
    const auto b = dog.dish_group->parent()->localToContent(dog.dish_group->x + 30, dog.dish_group->y - 110);
    expect_scrubbed("dog house can", can, {-40, 20}, {{b.x - 40, b.y - 50, b.x + 40, b.y + 50}},
                    [&] { return dog.food_progress >= 1; });
    h.advance(2000);
    EXPECT_TRUE(can.done);
  }
  {
    auto& r = visit<GardenRoom>(game_garden_def(), 4, {2, 3});
    auto& hedge = open<HedgerowMinigame>(r, 2);
    next_tool(r);  // the scissors trim by themselves while held: no scrub
    expect_wiped("hedgerow rakes", *hedge.rakes, *hedge.grass, {-10, 80});
    for (auto& hole : hedge.holes) hole.dug->alpha = 1;
    for (int k = 0; k < 3; ++k) next_tool(r);  // dug, sown, covered: the watering can
    // Tipped, the can (under the finger) pours some 98 points to its left
    // and its drops fall to the flowers' height: the child holds it about
    // 70 above and waters each flower in turn, each a round of its own as
    // the sink's dishes are.
    std::vector<pf::Bounds> flowers;
    for (const auto& hole : hedge.holes) {
      const auto c = hole.group->parent()->localToContent(hole.group->x, hole.group->y);
      flowers.push_back({c.x - 20, c.y - 10, c.x + 20, c.y + 10});
    }
    auto& can = *hedge.water;
    expect_scrubbed("hedgerow can", can, {-98, 70}, flowers,
                    [&] { return hedge.flowers_sum() >= hedge.holes_count - 1e-9; }, hedge.holes_count);
    h.advance(1500);
    EXPECT_TRUE(can.done);
  }
}

TEST_F(Hands, Kitchen) {
  {
    auto& r = visit<KitchenRoom>(game_kitchen_def(), 5, {1, 2});
    auto& fridge = open<FridgeMinigame>(r, 1);
    next_tool(r);
    next_tool(r);  // the towel, the ice melted
    std::vector<pf::NodePtr> puddles;
    for (size_t p = 1; p <= 3; ++p) {
      fridge.puddles[p]->alpha = 1;
      puddles.push_back(fridge.puddles[p]);
    }
    auto& towel = *fridge.towel;
    expect_scrubbed("fridge towel", towel, {}, boxes_of(puddles), [&] { return towel.progress >= 3; });
    EXPECT_TRUE(towel.done);
    next_tool(r);  // the basket done, the door shut: the towel for the door
    fridge.layers["fridge"]->alpha = 0;
    fridge.door_closed->alpha = 1;
    std::vector<pf::NodePtr> door;
    for (size_t j = 1; j <= 4; ++j)
      if (fridge.door_stains[j]) door.push_back(fridge.door_stains[j]);
    if (!door.empty()) {
      auto& towel2 = *fridge.towel2;
      expect_scrubbed("fridge door towel", towel2, {25, -60}, boxes_of(door), [&] { return towel2.progress >= towel2.progress_needed; });
      EXPECT_TRUE(towel2.done);
    }
  }
  {
    auto& r = visit<KitchenRoom>(game_kitchen_def(), 5, {2, 3});
    auto& table = open<TableMinigame>(r, 3);
    next_tool(r);  // the plates done: the towel
    auto& towel = *table.towel;
    expect_scrubbed("table towel", towel, {}, boxes_of(table.stains), [&] { return towel.progress >= towel.progress_needed; });
    EXPECT_TRUE(towel.done);
  }
  {
    auto& r = visit<KitchenRoom>(game_kitchen_def(), 5, {2, 3});
    auto& sink = open<SinkMinigame>(r, 2);
    auto& sponge = *sink.sponge;
    for (int dish = 1; dish <= 6; ++dish) {
      for (int t = 0; t < 60 * 5 && sponge.done; ++t) h.frames(1);  // the next dish on its way
      h.advance(1500);  // the dish in, the sponge back at its place
      auto d = sink.current_dish();
      ASSERT_TRUE(d) << dish;
      const double before = sponge.progress;
      // The sponge scrubs 30 left of and 40 above the finger.
      expect_scrubbed("sink dish " + std::to_string(dish), sponge, {-30, -40}, boxes_of({d->stain}),
                      [&] { return sponge.progress > before; });
    }
    h.advance(2000);
    EXPECT_TRUE(sink.done);
  }
}

TEST_F(Hands, LivingRoom) {
  auto& r = visit<LivingRoom>(game_livingroom_def(), 6, {1, 2});
  h.advance(1000 + 500 + 100);
  expect_wiped("living room towel", *r.towel, *std::dynamic_pointer_cast<Doodle>(item(r, "doodle")), {});
}

}  // namespace
}  // namespace duster
