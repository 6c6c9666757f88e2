/*
 * Builds the bathroom scene and connects its three cleaning spots to the mini-games that open from
 * them. create() draws the scenery and the laundry basket, then passes the stains and the touch
 * areas to choose_minigames(), and afterwards looks at which touch items exist to decide whether
 * floor trash and basket are shown. Each area carries a callback that builds its mini-game when
 * called. The table of trash pictures is shared with the bath game, so both scatter the same kinds
 * of litter.
 */
#include "rooms/bathroom/game_bathroom.h"

#include <algorithm>
#include <cmath>

#include "core/app.h"
#include "core/geometry.h"
#include "core/utils.h"
#include "platform/display/display.h"
#include "platform/runtime/runtime.h"
#include "rooms/bathroom/bath.h"
#include "rooms/bathroom/toilet.h"
#include "rooms/bathroom/washing.h"

namespace duster {

namespace {
constexpr int kTrashTries = 1000;

// Looks up with find() because operator[] would add an empty entry for a name that is missing, and
// later loops over items would meet a null node.
pf::NodePtr item_of(const Object& o, const std::string& name) {
  auto it = o.items.find(Key{name});
  return it == o.items.end() ? nullptr : it->second;
}
}  // namespace

// Each row gives the picture and the size it is drawn at. add_floor_trash() needs at least as many
// rows as the pieces it places, at present up to 3 out of 5.
const std::vector<TrashItem>& trash_items() {
  static const std::vector<TrashItem> t = {{"trash_1.png", 21, 26},
                                           {"trash_2.png", 34.8, 21},
                                           {"trash_3.png", 30, 23},
                                           {"trash_4.png", 47, 25},
                                           {"trash_5.png", 34, 27}};
  return t;
}

const std::vector<TrashItem>& basket_garments() {
  static const std::vector<TrashItem> g = {{"leggings_dirty.png", 57, 35}, {"dress_dirty.png", 48, 55},
                                           {"skirt_dirty.png", 46, 52},    {"shorts_dirty.png", 55, 42},
                                           {"hat_dirty.png", 60, 26},      {"socks_dirty.png", 17, 34}};
  return g;
}

// The lists follow the order of the areas in create(). The third is empty because the laundry
// basket itself is registered as that area's stain. The bath's four pictures take the first four
// places, which is why the floor trash is numbered from 5.
std::vector<StainList> bathroom_stains() {
  StainList bath{{{.image = "stain_1.png", .width = 73, .height = 63, .x = -146, .y = 71, .always = true},
                  {.image = "stain_3.png", .width = 68, .height = 90, .x = -243, .y = 96, .always = true},
                  {.image = "stain_4.png", .width = 72, .height = 67, .x = -7, .y = 90, .always = true},
                  {.image = "stain_5.png", .width = 342, .height = 92, .x = -115, .y = 99, .always = true}},
                 nullptr};
  StainList toilet{{{.image = "wc_paper_out.png",
                     .width = 33,
                     .height = 33,
                     .x = 60,
                     .y = 12,
                     .fixed = FixedLook{.image = "wc_paper.png", .width = 33, .height = 33, .x = 60, .y = 12}},
                    {.image = "stain_2.png", .width = 46, .height = 49, .x = 58, .y = 69, .always = true}},
                   nullptr};
  return {bath, toilet, StainList{}};
}

BathroomRoom::BathroomRoom(App& app, RoomModule m)
    : Room(app),
      module(std::move(m)),
      geo(load_room_geometry(app.rt.storage(), app.rt.log(), "bathroom")),
      base(module.folder + "bathroom_base/"),
      safe_offset(app.utils ? app.utils->get_safe_offset() : 0) {}

void BathroomRoom::on_destroy() { module.debug_log("Destroy game bathroom"); }

void BathroomRoom::create() {
  make_scenery();
  std::weak_ptr<BathroomRoom> self = std::static_pointer_cast<BathroomRoom>(shared_from_this());
  // Turns a member function into a callback that holds the room weakly. It gives back null once
  // the room is gone, and it doesn't keep the room alive through a callback that the room may
  // itself hold.
  auto ctor = [self](MinigameScenePtr (BathroomRoom::*f)()) {
    return [self, f]() -> MinigameScenePtr {
      auto r = self.lock();
      return r ? ((*r).*f)() : nullptr;
    };
  };
  std::vector<MinigameArea> areas = {
      {.x = -150, .y = 0, .width = 250, .height = 360, .name = "bathroom_sink",
       .scene = ctor(&BathroomRoom::new_bath_minigame), .sign_x = -150, .sign_y = 0,
       .explosion_x = -170, .explosion_y = 10},
      {.x = 95, .y = 45, .width = 140, .height = 200, .name = "toilet",
       .scene = ctor(&BathroomRoom::new_toilet_minigame), .sign_x = 115, .sign_y = 40,
       .explosion_x = 85, .explosion_y = 45},
      {.x = 225, .y = 65, .width = 120, .height = 220, .name = "washing_machine",
       .scene = ctor(&BathroomRoom::new_washing_minigame), .sign_x = 195, .sign_y = 85, .sign_flip = true,
       .explosion_x = 215, .explosion_y = 95},
  };
  choose_minigames(bathroom_stains(), areas, base);
  // Has to follow choose_minigames(), as the touch items are looked up right after it. Without
  // touch_1 the floor gets no trash; without touch_3 the basket, already built with the scenery,
  // is hidden.
  if (item_of(*this, "touch_1")) add_floor_trash();
  if (item_of(*this, "touch_3")) {
    items[key("stain_3_1")] = basket;
  } else {
    basket->isVisible = false;
  }
}

// The sequence of calls sets what covers what within a layer, so the washer is drawn before the
// basket in the middle one. Each picture is filed in items under its file name.
void BathroomRoom::make_scenery() {
  const auto& e = module.screen;
  auto& d = app.rt.display();
  auto image = [&](const std::string& layer, const std::string& file, double w, double h, double x, double y) {
    auto img = d.new_image(layers[layer].get(), base + file, w, h);
    img->x = x, img->y = y;
    items[Key{file}] = img;
    return img;
  };
  image("back", "bathroom_bg.png", 704, 360, e.cx, e.cy);
  // Positions are centres, so half the width is taken off to put the washer's right edge at x =
  // 550.
  image("middle", "washer.png", 141, 168, 550 - 141.0 / 2, e.cy + 92);
  make_basket();
  image("back", "light.png", 704, 360, e.cx, e.cy);
  image("back", "highlite.png", 704, 360, e.cx, e.cy);
  image("front", "glow.png", 704, 360, e.cx, e.cy);
  image("front", "shadow.png", 704, 360, e.cx, e.cy);
  image("front", "1_plan_wall.png", 141, 360, e.cx - 352 + 141.0 / 2, e.cy);
}

void BathroomRoom::make_basket() {
  const auto& e = module.screen;
  auto& d = app.rt.display();
  auto& rnd = app.rt.random();
  basket = add_group("laundry_basket", std::string("middle"));
  basket->x = e.cx + 230, basket->y = e.cy + 5;
  d.new_image(basket.get(), base + "color_basket_back.png", 125, 42);
  auto clothes = add_group("laundry_basket_clothes", basket.get());
  const int r = static_cast<int>(rnd.range(1, 3));
  const auto& g = basket_garments();
  for (size_t i = 0; i < g.size(); ++i) {
    auto img = d.new_image(clothes.get(), base + g[i].image, g[i].width, g[i].height);
    // Deals the six garments over the columns -1, 0 and 1, two to each, with r shifting which
    // garment gets which. For r = 1 the first three go to 1, -1 and 0.
    const int col = static_cast<int>((i + 1 + r) % 3) - 1;
    // The step depends on the width so that the outer edge of a side garment ends 40 from the
    // middle at x = 5: leggings 57 wide sit at 16.5 and reach 45, and socks 17 wide sit at 36.5
    // and also reach 45.
    img->x = col * (40 - g[i].width / 2) + 5;
    img->y = static_cast<double>(rnd.range(-30, -20));
    img->anchorY = 0.1;
  }
  set_thumb_mask(*clothes, module.folder + "washing/scene/basket_color_mask");
  clothes->set_property("maskX", 5);
  clothes->set_property("maskY", -38);
  d.new_image(basket.get(), base + "color_basket_front.png", 125, 42);
}

// Scatters two or three different pieces over the floor, each inside the polygon and apart from
// the others. A piece that finds no place is logged and left out, which also leaves a gap in the
// numbering.
void BathroomRoom::add_floor_trash() {
  const auto& e = module.screen;
  auto& rnd = app.rt.random();
  auto& d = app.rt.display();
  const auto& poly = geo.polygon("room_trash_polygon");
  const auto& t = trash_items();
  const int count = static_cast<int>(rnd.range(2, 3));
  const int y_max = static_cast<int>(std::min(e.bottom, 335.0) - 15);
  std::vector<size_t> used;
  std::vector<Point> placed;
  for (int n = 1; n <= count; ++n) {
    size_t row = 0;
    // Repeats until an unused picture comes up. This ends because at most 3 of the 5 are taken; a
    // count above the number of rows would loop forever.
    do row = static_cast<size_t>(rnd.range(0, static_cast<int64_t>(t.size()) - 1));
    while (std::find(used.begin(), used.end(), row) != used.end());
    used.push_back(row);
    const double rotation = static_cast<double>(rnd.range(-20, 20));
    const bool mirror = rnd.range(1, 2) == 1;
    std::optional<Point> at;
    for (int tries = 0; tries < kTrashTries && !at; ++tries) {
      const Point p{static_cast<double>(rnd.range(35, 216)), static_cast<double>(rnd.range(248, y_max))};
      if (!pointInPolygon(poly, p)) continue;
      // The distance asked for falls from 30 to 0 by try 750 and is negative after that, so in the
      // last tries any point inside the polygon will do. A piece is left out only if those miss
      // the polygon too.
      const double gap = 30 - tries / 25.0;
      const bool clear =
          std::all_of(placed.begin(), placed.end(), [&](const Point& q) { return lengthOf(p, q) >= gap; });
      if (clear) at = p;
    }
    if (!at) {
      module.debug_log("OUT OF POLYGON");
      continue;
    }
    placed.push_back(*at);
    auto img = d.new_image(layers["front"].get(), base + t[row].image, t[row].width, t[row].height);
    img->x = at->x, img->y = at->y;
    img->rotation = rotation;
    if (mirror) img->xScale = -1;
    // The bath's own stains hold numbers 1 to 4, so the first piece here becomes stain_1_5 and
    // counts as part of the same area's dirt.
    items[Key{"stain_1_" + std::to_string(4 + n)}] = img;
  }
}

MinigameScenePtr BathroomRoom::new_bath_minigame() {
  return new_bath_game(std::static_pointer_cast<BathroomRoom>(shared_from_this()));
}

MinigameScenePtr BathroomRoom::new_toilet_minigame() {
  return new_toilet_game(std::static_pointer_cast<BathroomRoom>(shared_from_this()));
}

MinigameScenePtr BathroomRoom::new_washing_minigame() {
  return new_washing_game(std::static_pointer_cast<BathroomRoom>(shared_from_this()));
}

// create() runs after new_room() has returned because it calls shared_from_this(), which needs an
// owning pointer to exist already.
RoomPtr new_game_bathroom(const RoomModule& module) {
  module.debug_log("new_game_bathroom()");
  auto room = new_room<BathroomRoom>(*module.app, module);
  room->room_name = module.scene_name;
  room->create();
  return room;
}

RoomSceneDef game_bathroom_def() { return {.room = "bathroom", .prefix = "GAME BATHROOM", .construct = new_game_bathroom}; }

}  // namespace duster
