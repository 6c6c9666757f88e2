// Every tool of every mini-game, held anywhere on its picture, reaches all
// it must work on, on every device profile and on 3:2, 16:9 and 4:3 screens
// (and the phone's own wide one): a table of what each tool's working part
// can reach (reach.h) against where its targets lie.
#include <cmath>
#include <sstream>

#include "rooms/attic/attic.h"
#include "rooms/bathroom/bath.h"
#include "rooms/bathroom/game_bathroom.h"
#include "rooms/bathroom/toilet.h"
#include "rooms/bathroom/washing.h"
#include "rooms/bedroom/game_bedroom.h"
#include "rooms/garage/car_wash.h"
#include "rooms/garage/game_garage.h"
#include "rooms/garden/garden.h"
#include "rooms/kitchen/kitchen.h"
#include "rooms/livingroom/game_livingroom.h"
#include "rooms/room_scene.h"
#include "tests/bathroom/bathroom_fixture.h"
#include "tests/reach/reach.h"
#include "tests/reach/visits.h"

namespace duster {
namespace {

using reach::Target;

struct Screen {
  std::string profile;
  int w, h;  // window pixels
};

std::vector<Screen> screens() {
  std::vector<Screen> s;
  for (const char* p : {"android-phone", "android-phone-33", "android-tablet-19", "iphone"})
    for (auto [w, h] : std::vector<std::pair<int, int>>{{960, 640}, {1280, 720}, {1024, 768}}) s.push_back({p, w, h});
  s.push_back({"iphone", 2532, 1170});  // its own 19.5:9
  return s;
}

void PrintTo(const Screen& s, std::ostream* os) { *os << s.profile << " " << s.w << "x" << s.h; }

std::string screen_name(const testing::TestParamInfo<Screen>& i) {
  std::string n = i.param.profile + "_" + std::to_string(i.param.w) + "x" + std::to_string(i.param.h);
  for (auto& c : n)
    if (c == '-') c = '_';
  return n;
}

class Reach : public Visits, public testing::WithParamInterface<Screen> {
 public:
  Reach() : Visits({.width = GetParam().w, .height = GetParam().h, .device_profile = GetParam().profile}) {}

  ScreenEdges edges() { return screen_edges(*app); }

  // The dirt cells of an eraser, each a target within its brush radius.
  std::vector<Target> dirt(const Doodle& d) {
    const auto e = edges();
    std::vector<Target> out;
    for (int row = nearest(e.top / 5) - 1; row <= nearest(e.bottom / 5) + 1; ++row)
      for (int col = nearest(e.left / 5) - 1; col <= nearest(e.right / 5) + 1; ++col)
        if (d.cell(col, row).value_or(0) == 1)
          out.push_back(reach::disc({col * 5.0, row * 5.0}, d.r, "dirt cell " + std::to_string(col) + "," + std::to_string(row)));
    return out;
  }

  // The offsets (origin less finger, in the tool's parent's coordinates)
  // at which the tool follows a finger that took it at the outermost points
  // of its picture on the screen, once any glide of the taking is over;
  // each hold is let go again and the tool left to come home.
  // `grip`, when given, is where else the child takes it: an invisible
  // touch area (its corners). False when a tap where it lies did the work
  // (it went where it goes: into another group).
  bool holds(pf::Node& tool, std::vector<pf::Point>& out, const pf::Node*& frame, const pf::Node* grip = nullptr) {
    tool.parent()->toFront(&tool);  // over what it may overlap, as the child sees it
    auto& in = rt->input();
    const auto* place = tool.parent();
    const auto home = place->localToContent(tool.x, tool.y);
    for (size_t k = 0; k < 4; ++k) {
      std::vector<pf::Point> points;
      if (grip) {
        const auto b = grip->contentBounds();
        points = {{b.xMin + 1, b.yMin + 1}, {b.xMax - 1, b.yMin + 1}, {b.xMin + 1, b.yMax - 1}, {b.xMax - 1, b.yMax - 1}};
      } else {
        points = reach::drawn_extremes(tool, edges());
      }
      EXPECT_EQ(points.size(), 4u) << "nothing of it shows";
      if (points.size() != 4) return true;
      const auto f = points[k];
      in.touch("began", f.x, f.y);
      h.advance(200);
      EXPECT_EQ(in.focus().get(), &tool) << "a finger at " << f.x << "," << f.y << " does not take it";
      frame = tool.parent();  // what it moves in while held
      const auto at = frame->contentToLocal(f.x, f.y);
      const pf::Point d{tool.x - at.x, tool.y - at.y};
      out.push_back(d);
      // Let go with the tool back at its place, where it works on nothing.
      const pf::Point back{home.x - d.x, home.y - d.y};
      in.touch("moved", back.x, back.y);
      in.touch("ended", back.x, back.y);
      h.advance(600);
      if (tool.parent() != place) return false;
    }
    return true;
  }
  // Where the working part, `work` from the tool's origin, can go when the
  // tool is taken anywhere on its picture, its origin kept within the
  // mini-game's `clamp` (in the coordinates of what the tool moves in
  // while held). Unset when it lies where a tap does its work already.
  std::optional<pf::Bounds> working(pf::Node& tool, pf::Point work = {},
                                    const std::function<void(pf::Bounds&)>& clamp = nullptr,
                                    const pf::Node* grip = nullptr, std::optional<double> finger_top = std::nullopt) {
    std::vector<pf::Point> taken;
    const pf::Node* frame = nullptr;
    if (!holds(tool, taken, frame, grip)) return std::nullopt;
    if (!frame) return pf::Bounds{};
    auto e = edges();
    if (finger_top) e.top = std::max(e.top, *finger_top);  // the mini-game reads the finger no higher
    auto o = reach::origin_reach(frame, e, taken);
    if (clamp) clamp(o);
    return pf::Bounds{o.xMin + work.x, o.yMin + work.y, o.xMax + work.x, o.yMax + work.y};
  }
  // At least `needed` of the targets within reach of `region`.
  void expect_reaches(const std::string& what, const pf::Bounds& region, const std::vector<Target>& targets,
                      double needed = 1) {
    ASSERT_FALSE(targets.empty());
    ASSERT_LE(region.xMin, region.xMax) << "no place for the origin that every hold reaches";
    ASSERT_LE(region.yMin, region.yMax) << "no place for the origin that every hold reaches";
    const auto miss = reach::missed(region, targets);
    const double share = 1 - static_cast<double>(miss.size()) / targets.size();
    std::ostringstream why;
    why << "its working part reaches x " << region.xMin << ".." << region.xMax << ", y " << region.yMin << ".."
        << region.yMax << "; it misses " << miss.size() << " of " << targets.size() << ":";
    for (size_t i = 0; i < miss.size() && i < 6; ++i)
      why << " " << miss[i].what << " (" << miss[i].box.xMin << ".." << miss[i].box.xMax << ", " << miss[i].box.yMin
          << ".." << miss[i].box.yMax << " within " << miss[i].r << ");";
    EXPECT_GE(share, needed - 1e-9) << why.str();
  }
  void check(const std::string& what, pf::Node& tool, pf::Point work, const std::vector<Target>& targets,
             const pf::Node* grip = nullptr) {
    SCOPED_TRACE(what);
    // Nothing to carry when a tap where it lies does the work.
    if (auto region = working(tool, work, nullptr, grip)) expect_reaches(what, *region, targets);
  }
  // A rinsing tool run by the mini-game's own rinse (`rinse_at`, the cells
  // about its origin) from every place its origin reaches (5 points apart,
  // the box's edges too): it must leave none of the `cells`.
  template <class Cells>
  void expect_rinsed(const std::string& what, pf::Node& tool, const std::function<void(pf::Bounds&)>& clamp,
                     const std::function<void(double, double)>& rinse_at, const Cells& cells) {
    SCOPED_TRACE(what);
    const size_t before = cells.size();
    const auto o = *working(tool, {}, clamp);
    for (double y = o.yMin;; y = std::min(o.yMax, y + 5)) {
      for (double x = o.xMin;; x = std::min(o.xMax, x + 5)) {
        rinse_at(x, y);
        if (x >= o.xMax) break;
      }
      if (y >= o.yMax) break;
    }
    std::ostringstream left;
    for (const auto& [cell, node] : cells) left << " " << cell.first << "," << cell.second;
    EXPECT_TRUE(cells.empty()) << "its origin reaches x " << o.xMin << ".." << o.xMax << ", y " << o.yMin << ".."
                               << o.yMax << "; of " << before << " cells it leaves" << left.str();
  }
  void check(const std::string& what, pf::Node& tool, const Doodle& d, pf::Point work) {
    SCOPED_TRACE(what);
    expect_reaches(what, *working(tool, work), dirt(d), d.progress_needed_factor.value_or(0.9));
  }
  // A tool that works under the finger that holds it reaches the screen
  // (in the coordinates of what it moves in), wherever it is held.
  pf::Bounds under_hand(const pf::Node& tool) {
    const auto e = edges();
    const auto tl = tool.parent()->contentToLocal(e.left, e.top), br = tool.parent()->contentToLocal(e.right, e.bottom);
    return {tl.x, tl.y, br.x, br.y};
  }
};

// --- The bathroom ---

TEST_P(Reach, Bathroom) {
  {
    auto& r = visit<BathroomRoom>(game_bathroom_def(), 2, {1, 2});
    auto& bath = open<BathMinigame>(r, 1);
    const pf::Point rim{bath.bin->x, bath.bin->y - 50};
    for (size_t i = 0; i < bath.trash.size(); ++i)
      check("bath trash " + std::to_string(i + 1), *bath.trash[i], {}, {reach::zone(rim, 40, 60, "the bin's rim")});
    next_tool(r);
    check("bath mop", *bath.moco, *bath.doodles[1], {bath.moco->doodle_x, bath.moco->doodle_y});
    next_tool(r);
    check("bath sponge", *bath.sponge, *bath.doodles[2], {bath.sponge->doodle_x, bath.sponge->doodle_y});
    next_tool(r);
    // Foam in every cell a puff can take, then the shower's own rinse from
    // every place its head reaches (the far right of the screen kept for it).
    foam_the_whole_tub(bath, r, app->rt.display());
    const double right = edges().right;
    expect_rinsed("bath shower", *bath.shower, [right](pf::Bounds& o) { o.xMin = std::max(o.xMin, right - 420); },
                  [&](double x, double y) { bath.rinse_at(x, y); }, bath.foam);
  }
  {
    auto& r = visit<BathroomRoom>(game_bathroom_def(), 2, {1, 2});
    auto& toilet = open<ToiletMinigame>(r, 2);
    const auto e = edges();
    // A germ sits on a ring round the bowl at any angle; the narrowest is
    // hit within its width.
    double narrowest = 1e9;
    for (int g = 1; g <= 5; ++g) narrowest = std::min(narrowest, germ_frame_width(g));
    std::vector<Target> germs;
    for (int deg = 0; deg < 360; deg += 5)
      for (double rx : {65.0, 70.0})
        for (double ry : {80.0, 85.0}) {
          const double a = deg * M_PI / 180;
          germs.push_back(reach::disc({e.cx + std::sin(a) * rx - 10, e.cy + std::cos(a) * ry - 25}, narrowest,
                                      "germ at " + std::to_string(deg) + " degrees"));
        }
    check("toilet spray", *toilet.spray, {-25, -120}, germs);
    next_tool(r);
    check("toilet plunger", *toilet.plunger, {}, {reach::disc({e.cx - 5, e.cy + 35}, 25, "the bowl")});
    next_tool(r);
    std::vector<Target> stains;
    for (int n = 1; n <= 6; ++n) {
      auto st = std::dynamic_pointer_cast<pf::ImageNode>(item(toilet, "stain_" + std::to_string(n)));
      ASSERT_TRUE(st);
      stains.push_back(reach::zone({st->x, st->y}, st->width() / 2 + 30, st->height() / 2 + 40, "stain " + std::to_string(n)));
    }
    check("toilet brush", *toilet.brush, {-20, 50}, stains);
  }
  {
    auto& r = visit<BathroomRoom>(game_bathroom_def(), 2, {2, 3});
    auto& w = open<WashingMinigame>(r, 3);
    for (size_t i = 0; i < w.heap.size(); ++i) {
      const auto& b = *w.baskets[w.heap[i].kind].group;
      check("washing garment " + std::to_string(i + 1), *w.heap[i].node, {},
            {reach::zone({b.x, b.y - 20}, 50, 50, "its basket")});
    }
    for (auto& c : w.heap) {
      const auto& b = *w.baskets[c.kind].group;
      drop(*c.node, {b.x, b.y - 20});
    }
    h.advance(1500);
    ASSERT_TRUE(w.washing_step);
    for (const std::string kind : {"color", "white"}) {
      auto& pile = *w.piles[kind];
      check("washing " + kind + " pile", pile, {}, {reach::disc(w.washer_mouth(), 50, "the washer's mouth")},
            item(w, "touch_pile_" + kind).get());
      drop(pile, w.washer_mouth());
      h.advance(500 + 500 + 500 + 100);  // into the drum, the drawer out
      auto& bottle = *w.bottles[kind];
      ASSERT_TRUE(bottle.ready);
      const auto dp = w.drawer_point();
      check("washing " + kind + " bottle", bottle, {}, {reach::zone({dp.x + 30, dp.y - 60}, 13, 40, "over the drawer")});
      // Poured, washed and on the line.
      auto& in = rt->input();
      const auto p = bottle.parent()->localToContent(bottle.x, bottle.y);
      in.touch("began", p.x, p.y);
      h.advance(300);
      const pf::Point f{p.x + dp.x + 30 - bottle.x, p.y + dp.y - 60 - bottle.y};
      for (int t = 0; t < 60 * 10 && !bottle.done; ++t) {
        in.touch("moved", f.x, f.y);
        h.frames(1);
      }
      ASSERT_TRUE(bottle.done);
      for (int t = 0; t < 60 * 5 && !w.washer->enabled; ++t) h.frames(1);
      const auto bp = w.washer->button->parent()->localToContent(w.washer->button->x, w.washer->button->y);
      h.tap(bp.x, bp.y);
      h.advance(11500 + 1500);
      for (size_t i = 0; i < w.washed.size(); ++i) {
        auto& c = w.washed[i];
        if (c.kind != kind) continue;
        const auto& own = *w.silhouettes[kind][static_cast<size_t>(c.id - 1)];
        check("washing " + kind + " washed " + std::to_string(c.id), *c.node, {},
              {reach::zone({own.x, own.y + c.h - 20}, c.w / 2 + 20, c.h / 2 + 20, "its silhouette")});
      }
      for (auto& c : w.washed) {
        if (c.kind != kind || c.done) continue;
        const auto& own = *w.silhouettes[kind][static_cast<size_t>(c.id - 1)];
        drop(*c.node, {own.x, own.y + c.h});
      }
      h.advance(1000);
    }
  }
}

// --- The attic and the bedroom ---

TEST_P(Reach, Attic) {
  {
    auto& r = visit<Attic>(game_attic_def(), 1, {2, 3});
    h.advance(600);
    // The duster wipes with its head, 25 right of and 60 above its origin.
    check("attic duster", *r.mistletoe, *std::dynamic_pointer_cast<Doodle>(item(r, "doodle")), {25, -60});
    r.mistletoe->done = true;
    std::dynamic_pointer_cast<Doodle>(item(r, "doodle"))->remove();
    r.items.erase(key("doodle"));
    for (const char* s : {"sign_2", "sign_3"}) item(r, s)->isVisible = true;
    auto& telescope = open<Telescope>(r, 2);
    expect_reaches("telescope towel", under_hand(*telescope.towel), dirt(*telescope.lens), 0.9);
  }
  {
    auto& r = visit<Attic>(game_attic_def(), 1, {2, 3});
    r.mistletoe->done = true;
    std::dynamic_pointer_cast<Doodle>(item(r, "doodle"))->remove();
    r.items.erase(key("doodle"));
    for (const char* s : {"sign_2", "sign_3"}) item(r, s)->isVisible = true;
    auto& chest = open<Chest>(r, 3);
    auto hole = chest.groups["keyhole"];
    // The key's tip is 30 above its origin once it has turned upright.
    check("chest key", *item(chest, "key_" + std::to_string(chest.key_id)), {0, -30},
          {reach::disc({hole->x, hole->y}, 25, "the keyhole")});
  }
}

TEST_P(Reach, Bedroom) {
  auto& r = visit<BedroomRoom>(game_bedroom_def(), 7, {});
  h.advance(600);
  for (int k = 1; k <= 3; ++k) {
    auto tool = std::dynamic_pointer_cast<BedroomTool>(r.tool_named(r.tools[static_cast<size_t>(k - 1)]));
    ASSERT_TRUE(tool);
    const auto& d = *std::dynamic_pointer_cast<Doodle>(item(r, "doodle_" + std::to_string(k)));
    const std::string what = "bedroom " + r.tools[static_cast<size_t>(k - 1)];
    if (tool->under_hand)
      expect_reaches(what, under_hand(*tool), dirt(d), d.progress_needed_factor.value_or(0.9));
    else
      check(what, *tool, d, {tool->doodle_x, tool->doodle_y});
    if (k < 3) next_tool(r);
  }
}

// --- The garage, the garden, the kitchen, the living room ---

TEST_P(Reach, Garage) {
  auto& r = visit<GarageRoom>(game_garage_def(), 3, {2, 3});
  auto& wash = open<CarWashMinigame>(r, 3);
  check("car wash sponge", *wash.sponge, *wash.mud, {});
  next_tool(r);
  // A blob in every cell of the foam's outline, then the hose's own wash
  // from every place its nozzle reaches (never left of R - 460).
  for (double y = -40; y <= 400; y += 4)
    for (double x = -120; x <= 620; x += 4) {
      const auto c = CarWashMinigame::cell_of(x, y);
      if (pointInPolygons(wash.foam_area, {x - wash.car_centre.x, y - wash.car_centre.y}) && wash.in_grid(c) &&
          !wash.car_foam_grid.count(c))
        wash.car_foam_grid[c] = app->rt.display().new_group(wash.layers["foam"].get());
    }
  wash.foam_count = static_cast<int>(wash.car_foam_grid.size());
  const double right = edges().right;
  expect_rinsed("car wash hose", *wash.hose, [right](pf::Bounds& o) { o.xMin = std::max(o.xMin, right - 460); },
                [&](double x, double y) { wash.wash_at(x, y); }, wash.car_foam_grid);
  wash.hose->progress = wash.hose->progress_needed = 0;
  next_tool(r);
  std::vector<Target> scratches;
  for (const auto& g : wash.scratches) scratches.push_back(reach::disc({g->x, g->y}, 10, "a scratch"));
  check("car wash hammer", *wash.hammer, {-55, -60 + wash.shift}, scratches);
  next_tool(r);
  check("car wash cloth", *wash.cloth, *wash.stains, {});
}

TEST_P(Reach, Garden) {
  {
    auto& r = visit<GardenRoom>(game_garden_def(), 4, {2, 3});
    auto& dog = open<DogHouseMinigame>(r, 3);
    check("dog house broom", *dog.brum, {-45, 90},
          {reach::disc({dog.web_1->x, dog.web_1->y}, 45, "web 1"), reach::disc({dog.web_2->x, dog.web_2->y}, 45, "web 2")});
    next_tool(r);
    // Pouring: 30 left of the bowl's centre within 40, 60 to 160 above it.
    const double bx = dog.dish_group->x, by = dog.dish_group->y;
    check("dog house can", *dog.can, {}, {reach::zone({bx + 30, by - 110}, 40, 50, "over the bowl")});
  }
  {
    auto& r = visit<GardenRoom>(game_garden_def(), 4, {2, 3});
    auto& hedge = open<HedgerowMinigame>(r, 2);
    std::vector<Target> parts;
    for (int i = 1; i <= 10; ++i)
      for (int row = 1; row <= 4; ++row)
        if (auto& part = hedge.bush[static_cast<size_t>(i)][static_cast<size_t>(row)])
          parts.push_back(reach::zone({part->x, cut_line(*part)}, 30, 30,
                                      "bush " + std::to_string(i) + " row " + std::to_string(row)));
    check("hedgerow scissors", *hedge.scissors, {}, parts);
    next_tool(r);
    check("hedgerow rakes", *hedge.rakes, *hedge.grass, {-10, 80});
    next_tool(r);
    std::vector<Target> holes;
    for (const auto& h : hedge.holes) holes.push_back(reach::disc({h.group->x, h.group->y}, 30, "a hole"));
    check("hedgerow shovel", *hedge.shovel, {-30, 130}, holes);
  }
}

TEST_P(Reach, Kitchen) {
  {
    auto& r = visit<KitchenRoom>(game_kitchen_def(), 5, {1, 2});
    auto& fridge = open<FridgeMinigame>(r, 1);
    const auto box = fridge.hammer_box();
    check("fridge hammer", *fridge.hammer, {-73, -30},
          {{{box.xMin, box.yMin, box.xMax, box.yMax}, 0, "the ice's inner box"}});
    next_tool(r);
    std::vector<Target> ice;
    for (size_t b = 1; b <= 3; ++b) {
      auto img = std::dynamic_pointer_cast<pf::ImageNode>(fridge.ice[b].front());
      ice.push_back(reach::zone({img->x, img->y}, 0.45 * img->width(), 0.45 * img->height(), "ice block " + std::to_string(b)));
    }
    check("fridge fan", *fridge.fan, {-80, -50}, ice);
    next_tool(r);
    std::vector<Target> puddles;
    for (size_t p = 1; p <= 3; ++p) {
      auto img = std::dynamic_pointer_cast<pf::ImageNode>(fridge.puddles[p]);
      puddles.push_back(reach::zone({img->x, img->y}, img->width() / 2 + 20, img->height() / 2 + 30, "puddle " + std::to_string(p)));
    }
    expect_reaches("fridge towel", under_hand(*fridge.towel), puddles);
  }
  {
    auto& r = visit<KitchenRoom>(game_kitchen_def(), 5, {1, 2});
    auto& fridge = open<FridgeMinigame>(r, 1);
    for (int k = 0; k < 4; ++k) next_tool(r);  // the basket done, the door shut
    fridge.layers["fridge"]->alpha = 0;
    fridge.door_closed->alpha = 1;
    // The towel wipes 25 right of and 60 above its origin, in the door's
    // coordinates.
    std::vector<Target> stains;
    for (size_t j = 1; j <= 4; ++j) {
      auto img = std::dynamic_pointer_cast<pf::ImageNode>(fridge.door_stains[j]);
      if (!img) continue;
      const auto c = fridge.door_closed->localToContent(img->x, img->y);
      const auto c1 = fridge.door_closed->localToContent(img->x + 1, img->y);
      const double k = c1.x - c.x;  // the door's scale on the screen
      stains.push_back(reach::zone(fridge.layers["front"]->contentToLocal(c.x, c.y), (0.4 * img->width() + 20) * k,
                                   (0.4 * img->height() + 30) * k, "door stain " + std::to_string(j)));
    }
    if (!stains.empty()) check("fridge door towel", *fridge.towel2, {25, -60}, stains);
  }
  {
    auto& r = visit<KitchenRoom>(game_kitchen_def(), 5, {2, 3});
    auto& table = open<TableMinigame>(r, 3);
    next_tool(r);  // the plates done: the towel
    std::vector<Target> stains;
    for (const auto& st : table.stains) {
      auto img = std::dynamic_pointer_cast<pf::ImageNode>(st);
      const auto c = table.table_layer->localToContent(img->x, img->y);
      stains.push_back(reach::zone(table.layers["front"]->contentToLocal(c.x, c.y), img->width() / 2 + 20,
                                   img->height() / 2 + 30, "table stain"));
    }
    check("table towel", *table.towel, {}, stains);
  }
  {
    auto& r = visit<KitchenRoom>(game_kitchen_def(), 5, {2, 3});
    auto& sink = open<SinkMinigame>(r, 2);
    h.advance(1000);  // the first dish in
    auto dish = sink.current_dish();
    ASSERT_TRUE(dish);
    auto dirt = std::dynamic_pointer_cast<pf::ImageNode>(dish->stain);
    const auto c = dish->localToContent(dirt->x, dirt->y);
    const auto at = sink.sponge->parent()->contentToLocal(c.x, c.y);
    SCOPED_TRACE("sink sponge");
    // It scrubs 30 left of and 40 above its origin; the finger counts no
    // higher than 70.
    if (auto region = working(*sink.sponge, {-30, -40}, nullptr, nullptr, 70.0))
      expect_reaches("sink sponge", *region,
                     {reach::zone(at, dirt->width() / 2 + 20, dirt->height() / 2 + 30, "the dish's dirt")});
  }
}

TEST_P(Reach, LivingRoom) {
  {
    auto& r = visit<LivingRoom>(game_livingroom_def(), 6, {1, 2});
    h.advance(1000 + 500 + 100);  // the towel slides in
    check("living room towel", *r.towel, *std::dynamic_pointer_cast<Doodle>(item(r, "doodle")), {});
  }
  auto end_towel = [&](LivingRoom& r) {
    r.towel->done = true;
    std::dynamic_pointer_cast<Doodle>(item(r, "doodle"))->remove();
    r.items.erase(key("doodle"));
    for (const char* s : {"sign_1", "sign_2", "sign_3"})
      if (auto sign = item(r, s)) sign->isVisible = true;
  };
  {
    auto& r = visit<LivingRoom>(game_livingroom_def(), 6, {1, 2});
    end_towel(r);
    auto& fire = open<FireplaceMinigame>(r, 1);
    h.advance(1000);  // the logs' menu in
    for (auto& log : fire.logs) {
      const int n = log->data.value("id", 0);
      const auto at = r.log_offset(n);
      check("fireplace log " + std::to_string(n), *log, {},
            {reach::zone({fire.fire_centre.x + at.x - fire.menu->x, fire.fire_centre.y + at.y - fire.menu->y}, 76.0 / 2,
                         79.0 / 2, "its outline")});
    }
  }
  {
    auto& r = visit<LivingRoom>(game_livingroom_def(), 6, {1, 2});
    end_towel(r);
    auto& clock = open<ClockMinigame>(r, 2);
    h.advance(1000);
    for (auto& wheel : clock.wheels) {
      const int w = wheel->data.value("id", 1);
      const double half = kWheelSizes[w - 1] / 2;
      const auto at = clock.silhouette(w);
      check("clock wheel " + std::to_string(w), *wheel, {},
            {reach::zone({at.x - clock.menu->x, at.y - clock.menu->y}, half, half, "its silhouette")});
    }
  }
}

INSTANTIATE_TEST_SUITE_P(EveryScreen, Reach, testing::ValuesIn(screens()), screen_name);

}  // namespace
}  // namespace duster
