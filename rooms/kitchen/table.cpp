// The table: five plates matched onto the silhouettes a belt carries down
// the right edge, then the table's stains wiped with the towel.
#include <algorithm>
#include <cmath>

#include "core/app.h"
#include "core/geometry.h"
#include "core/sounds.h"
#include "game/lib_interface.h"
#include "platform/audio/audio.h"
#include "platform/display/display.h"
#include "platform/input/input.h"
#include "platform/runtime/runtime.h"
#include "rooms/kitchen/kitchen.h"

namespace duster {

namespace {

// Runs a two-part game: plates are dragged onto matching silhouettes on a moving belt, then a
// towel wipes the table. A frame listener scrolls the belt, adds silhouettes at its top and drops
// them below the bottom. The belt is the group `menu`: child 0 is its background and the children
// after it run from oldest to newest, an order that scrolling, spawning and dropping rely on. The
// fifth matched plate slides the belt away and switches to the towel, whose moves fade the stains
// and fill the bar again.
constexpr double kPi = 3.14159265358979323846;
constexpr double kEps = 1e-9;

struct Size {
  double w, h;
};
// Indexed by shape 1..5 with an empty slot 0. The sizes are about 0.8 of those in `kPlates`, which
// is why a matched plate shrinks to 0.8.
constexpr Size kSilhouettes[6] = {{0, 0}, {88, 71}, {77, 65}, {77, 64}, {67, 56}, {76, 56}};
constexpr Size kPlates[6] = {{0, 0}, {109, 88}, {96, 80}, {98, 81}, {83, 70}, {95, 70}};
constexpr double kLightAlpha[6] = {0, 1, 1, 1, 0.5, 0.5};
// Indexed by stain number. The table draws from 1..8, the plates from 1..5.
constexpr Size kStains[9] = {{0, 0}, {65, 54}, {55, 53}, {57, 48}, {52, 39}, {71, 54}, {77, 57}, {100, 85}, {109, 92}};

constexpr const char* kShelfSounds[3] = {"kitchen_release_shelf_01", "kitchen_release_shelf_02",
                                         "kitchen_release_shelf_03"};
constexpr const char* kTowelSounds[3] = {"kitchen_towel_01", "kitchen_towel_02", "kitchen_towel_03"};

}  // namespace

// Stain numbers start at 1, so the result 0 rules out nothing.
int TableMinigame::excluded_stain(const std::string& colour) {
  if (colour == "green") return 3;
  if (colour == "orange") return 5;
  return 0;
}

std::weak_ptr<TableMinigame> TableMinigame::weak_self() {
  return std::static_pointer_cast<TableMinigame>(shared_from_this());
}

void TableMinigame::set_bar(double p) {
  if (auto r = room.lock()) r->set_bar(p);
}

void TableMinigame::create() {
  auto r = room.lock();
  const auto& e = r->module.screen;
  auto& d = app.rt.display();
  dir = r->folder + "table/";
  tools = {"towel"};
  add_layer("back");
  table_layer = add_layer("table");
  add_layer("front");
  auto bg = d.new_image(layers["back"].get(), dir + "table_bg.png", 704, 360);
  bg->x = e.cx, bg->y = e.cy;
  items[key("bg")] = bg;

  // With the layer's origin at the screen centre, stain positions and the towel test are measured
  // from the middle of the table.
  table_layer->x = e.cx, table_layer->y = e.cy;
  const std::string colour = r->table_color.empty() ? table_colors()[0] : r->table_color;
  items[key("table")] = d.new_image(table_layer.get(), dir + "table_" + colour + ".png", 406, 360);
  items[key("table_shadow")] = d.new_image(table_layer.get(), dir + "table_shadows.png", 406, 360);
  // Has to come before the towel is set up, because it decides `stain_count`, the towel's needed
  // progress.
  make_stains(colour);
  r->set_thumb_mask(*table_layer, dir + "masks/table_mask");

  make_plates();

  menu = add_group("menu", std::string("front"));
  menu->x = e.right - 51;
  auto belt = d.new_image(menu.get(), "images/ui/side_menu.png", 102, 360);
  belt->y = e.cy;
  belt_progress = 0;
  {
    const int s = draw(app, 1, 5);
    // The belt needs one silhouette to begin with, since `spawn_silhouette` stacks new ones above
    // the newest. This one rests 5 above the bottom edge, and later frames fill the belt upwards
    // one by one.
    add_silhouette(s, e.bottom - kSilhouettes[s].h / 2 - 5);
  }

  towel = new_tool(app);
  // Parked out of sight: the picture reaches about 36 to the left of its anchor, less than the 55
  // it stands beyond the edge.
  towel->x = e.right + 55, towel->y = e.cy;
  towel->progress_needed = stain_count;
  layers["front"]->insert(towel);
  groups["towel"] = towel;
  auto img = d.new_image(towel.get(), r->folder + "fridge/towel.png", 104, 108);
  img->anchorX = 0.35, img->anchorY = 0.4;
  std::weak_ptr<TableMinigame> self = weak_self();
  towel->add_touch_listener([self](pf::TouchEvent& ev) {
    auto s = self.lock();
    return s ? s->touch_towel(ev) : false;
  });

  frame_listener_ = app.rt.add_frame_listener([self](double) {
    if (auto s = self.lock()) s->scroll_conveyor();
  });
}

// Zeroing the id makes a second call do nothing.
void TableMinigame::on_destroy() {
  if (frame_listener_) app.rt.remove_frame_listener(frame_listener_);
  frame_listener_ = 0;
}

void TableMinigame::make_stains(const std::string& colour) {
  auto r = room.lock();
  const auto& e = r->module.screen;
  auto& d = app.rt.display();
  const int excluded = excluded_stain(colour);
  const int h = static_cast<int>(std::lround(e.height));
  stain_count = draw(app, 2, 4);
  std::vector<Point> placed;
  for (int i = 1; i <= stain_count; ++i) {
    // Repeats until the number is new and not excluded. At most four stains are needed and at
    // least seven numbers are allowed, so the loop can finish.
    int k = 0;
    do k = draw(app, 1, 8);
    while (k == excluded || std::find(stain_numbers.begin(), stain_numbers.end(), k) != stain_numbers.end());
    stain_numbers.push_back(k);
    Point at{};
    for (int n = 1;; ++n) {
      at = {static_cast<double>(draw(app, 1, 360) - 180), draw(app, 1, h) - h / 2.0};
      // Holds the distance to the nearest stain already placed, 1000 for the first one, and 0 for
      // a point outside the circle of 180 around (0, -8).
      double value = 0;
      if (lengthOf(at, Point{0, -8}) < 180) {
        value = 1000;
        for (const auto& q : placed) value = std::min(value, lengthOf(at, q));
      }
      // The demanded distance shrinks by one per try: more than 149 at first, more than 100 at the
      // fiftieth. From try 151 even a value of 0 passes, so the search ends.
      if (value > 150 - n) break;
    }
    placed.push_back(at);
    auto img = d.new_image(table_layer.get(), dir + "stain_" + std::to_string(k) + ".png", kStains[k].w, kStains[k].h);
    img->x = at.x, img->y = at.y;
    items[Key{"stain_" + std::to_string(i)}] = img;
    stains.push_back(img);
  }
}

// Builds a plate of shape `s` with stain `k` but leaves its id, position and layer to
// `make_plates`. Both must be 1..5, the stain so that the plate keeps to the smaller pictures.
PlatePtr TableMinigame::new_plate(int s, int k) {
  auto r = room.lock();
  auto& d = app.rt.display();
  auto plate = std::make_shared<Plate>(app);
  plate->shape = s, plate->height = kPlates[s].h;
  const std::string base = dir + "plates/plate_" + std::to_string(s);
  const double w = kPlates[s].w, h = kPlates[s].h;
  plate->items[key("drop_shadow")] = d.new_image(plate.get(), base + "_drop_shadow.png", w, h);
  auto fill = d.new_image(plate.get(), base + "_rgb.png", w, h);
  const auto& c = plate_colors()[static_cast<size_t>(draw(app, 1, 5) - 1)];
  fill->fill = {static_cast<float>(c.r / 255), static_cast<float>(c.g / 255), static_cast<float>(c.b / 255), 1};
  plate->items[key("rgb")] = fill;
  plate->items[key("top_shadows")] = d.new_image(plate.get(), base + "_top_shadows.png", w, h);
  auto light = d.new_image(plate.get(), base + "_light.png", w, h);
  light->alpha = kLightAlpha[s];
  plate->items[key("light")] = light;
  plate->items[key("stain")] = d.new_image(plate.get(), dir + "stain_" + std::to_string(k) + ".png", kStains[k].w, kStains[k].h);
  r->set_thumb_mask(*plate, dir + "masks/plate_mask_" + std::to_string(s));
  std::weak_ptr<TableMinigame> self = weak_self();
  std::weak_ptr<Plate> weak_plate = plate;
  // The plate owns this listener, so a strong pointer to the plate in it would keep the plate
  // alive for good.
  plate->add_touch_listener([self, weak_plate](pf::TouchEvent& ev) {
    auto g = self.lock();
    auto p = weak_plate.lock();
    return g && p ? g->touch_plate(p, ev) : false;
  });
  return plate;
}

// Shapes may repeat, but the five plates share out stains 1..5 without repeats.
void TableMinigame::make_plates() {
  auto r = room.lock();
  const auto& e = r->module.screen;
  const double o = e.top;
  const int a = draw(app, 1, 360);
  std::vector<int> leftovers;
  for (int i = 1; i <= 5; ++i) {
    const int s = draw(app, 1, 5);
    int k = 0;
    do k = draw(app, 1, 5);
    while (std::find(leftovers.begin(), leftovers.end(), k) != leftovers.end());
    leftovers.push_back(k);
    auto plate = new_plate(s, k);
    plate->item_id = "plate_" + std::to_string(i);
    layers["front"]->insert(plate);
    items[Key{plate->item_id}] = plate;
    plates.push_back(plate);
    // Spreads the plates around a ring from a random start, 72 degrees apart with up to 10 of
    // jitter: a start of 30 puts the first between 92 and 112.
    const double theta = (a + 72 * i + draw(app, -10, 10)) * kPi / 180;
    // With a screen top of 0 the ring is 120 wide and 100 high in radius and sits 20 above the
    // centre. Another top widens one radius by as much as it narrows the other.
    plate->x = e.cx + std::cos(theta) * (120 + o) + draw(app, -10, 10) + o;
    plate->y = e.cy + std::sin(theta) * (100 - o) + draw(app, -10, 10) + o / 2 - 20;
  }
}

// Gives the time since the last call in units of a thirtieth of a second, so the belt's speed does
// not depend on the frame rate: 16.7 ms gives about 0.5. The first call gives 1, and a long stall
// is capped at 3 so the belt does not leap. It resets the time mark, so call it once per frame.
double TableMinigame::frame_factor() {
  const double now = app.rt.clock().now_ms();
  double f = 1;
  if (last_frame_time) f = std::min(3.0, (now - *last_frame_time) / (1000.0 / 30));
  last_frame_time = now;
  return f;
}

void TableMinigame::scroll_conveyor() {
  const double f = frame_factor();
  // Starts at 1 to leave the background in place. Matched plates are children too and ride along.
  for (size_t i = 1; i < menu->numChildren(); ++i) menu->child(i)->y += 2 * f;
  spawn_silhouette();
  drop_old_silhouette();
}

// Without a shape it adds one when the newest piece has come below the top edge. With a shape it
// may add one early, unless that shape was the last one recorded.
void TableMinigame::spawn_silhouette(std::optional<int> shape) {
  auto r = room.lock();
  if (!r || menu->numChildren() < 2) return;
  const auto& e = r->module.screen;
  auto newest = std::dynamic_pointer_cast<Plate>(menu->child(menu->numChildren() - 1));
  if (!newest) return;
  const bool in_view = newest->y > e.top;
  const bool forced = shape && (history.empty() || history.back() != *shape);
  if (!in_view && !forced) return;
  int s = 0;
  if (shape) {
    s = *shape;
  } else {
    // Keeps the shapes balanced: those used at most once more than the rarest qualify, except the
    // newest one's shape. After 1, 1, 1, 2, 3 the choice is among 2, 4 and 5.
    int counts[6] = {};
    for (int h : history) ++counts[h];
    const int m = *std::min_element(counts + 1, counts + 6);
    std::vector<int> candidates;
    for (int c = 1; c <= 5; ++c)
      if (counts[c] <= m + 1 && c != newest->shape) candidates.push_back(c);
    s = candidates.empty() ? draw(app, 1, 5)
                           : candidates[static_cast<size_t>(draw(app, 1, static_cast<int>(candidates.size())) - 1)];
  }
  // Leaves a gap of 10 between the pieces. The newest may be a matched plate, hence its own height
  // and scale. Above a 71 high silhouette at y 0, shape 5 goes to -35.5 - 28 - 10 = -73.5.
  add_silhouette(s, newest->y - newest->height * newest->yScale / 2 - kSilhouettes[s].h / 2 - 10);
}

void TableMinigame::add_silhouette(int s, double y) {
  auto sil = std::make_shared<Plate>(app);
  sil->silhouette = true, sil->shape = s, sil->height = kSilhouettes[s].h;
  sil->item_id = std::to_string(next_item_id++);
  app.rt.display().new_image(sil.get(), dir + "plates_menu/plate_silhouette_" + std::to_string(s) + ".png",
                             kSilhouettes[s].w, kSilhouettes[s].h);
  sil->y = y;
  menu->insert(sil);
  items[Key{sil->item_id}] = sil;
  history.push_back(s);
  if (history.size() > 100) history.erase(history.begin());
}

// Checks child 1, the oldest, and removes at most one piece per call, a matched plate as well as a
// silhouette. The local pointer keeps the piece alive through `destroy_item`, so its parent can
// still be checked.
void TableMinigame::drop_old_silhouette() {
  auto r = room.lock();
  if (!r || menu->numChildren() < 2) return;
  auto oldest = std::dynamic_pointer_cast<Plate>(menu->child(1));
  if (!oldest || oldest->y <= r->module.screen.bottom + 50) return;
  destroy_item(Key{oldest->item_id});
  if (oldest->parent()) oldest->removeSelf();
}

bool TableMinigame::touch_plate(const PlatePtr& plate, pf::TouchEvent& e) {
  auto r = room.lock();
  if (!r || plate->done) return false;
  auto& p = *plate;
  const Key under{static_cast<const pf::Node*>(plate.get())};
  if (e.phase == "began") {
    app.rt.input().set_focus(plate);
    r->set_active_tool(plate);
    p.isFocus = true;
    // Keeps the grip where the finger touched, so the plate does not jump to it.
    p.dx = p.x - e.x, p.dy = p.y - e.y;
    layers["front"]->toFront(plate.get());
    // Noted at the first grab only; a plate caught again on its way back would otherwise take that
    // spot as its home.
    if (!p.original_x) p.original_x = p.x, p.original_y = p.y;
    start_transition(under, plate, {{"xScale", 1.1}, {"yScale", 1.1}}, {.time = 250});
    return true;
  }
  if (!p.isFocus) return true;
  if (e.phase == "moved") {
    p.x = e.x + p.dx, p.y = e.y + p.dy;
    return true;
  }
  app.rt.input().release_focus(plate.get());
  p.isFocus = false;
  r->clear_active_tool();
  // Stops the enlarging first, as `release_plate` starts its own transition for the plate under
  // the same key.
  cancel_transition(under);
  release_plate(plate);
  return true;
}

void TableMinigame::release_plate(const PlatePtr& plate) {
  auto r = room.lock();
  const auto& e = r->module.screen;
  // The plate lives in the front layer and the belt's pieces in `menu`, so the drop point is
  // converted before the distances are compared.
  const auto c = layers["front"]->localToContent(plate->x, plate->y);
  const Point at = menu->contentToLocal(c.x, c.y);
  PlatePtr match;
  size_t index = 0;
  for (size_t i = 1; i < menu->numChildren(); ++i) {
    auto child = std::dynamic_pointer_cast<Plate>(menu->child(i));
    // Adds the sideways and vertical distances: 30 and 15 make a hit, 30 and 25 a miss.
    if (child && child->shape == plate->shape && std::abs(at.x - child->x) + std::abs(at.y - child->y) < 50) {
      match = child, index = i;
      break;
    }
  }
  std::weak_ptr<TableMinigame> self = weak_self();
  const Key under{static_cast<const pf::Node*>(plate.get())};
  if (!match) {
    start_transition(under, plate, {{"x", *plate->original_x}, {"y", *plate->original_y}, {"xScale", 1}, {"yScale", 1}},
                     {.time = 250, .onComplete = [self, weak = std::weak_ptr<Plate>(plate)] {
                        auto g = self.lock();
                        auto p = weak.lock();
                        if (!g || !p) return;
                        auto& front = *g->layers["front"];
                        front.detach(p.get());
                        // The grab raised the plate above everything in the layer. Two places
                        // below the top puts it back under the belt and the towel: with six
                        // children left, it goes in at index 4.
                        front.insert(front.numChildren() >= 2 ? front.numChildren() - 2 : 0, p);
                        if (g->app.sounds) g->app.sounds->play_sound("hive_back");
                      }});
    return;
  }
  menu->detach(plate.get());
  plate->x = at.x, plate->y = at.y;
  // Right after its silhouette the plate is drawn over it, and the belt's order from oldest to
  // newest is kept.
  menu->insert(index + 1, plate);
  belt_progress += 1;
  set_bar(belt_progress / 5.0);
  plate->done = true;
  // The belt moves on during the glide: 250 ms is 7.5 steps of 2, so aiming 15 lower meets the
  // silhouette where it will be.
  start_transition(under, plate, {{"x", match->x}, {"y", match->y + 15}, {"xScale", 0.8}, {"yScale", 0.8}},
                   {.time = 250, .onComplete = [self] {
                      auto g = self.lock();
                      if (g && g->app.sounds)
                        g->app.sounds->play_sound(kShelfSounds[draw(g->app, 1, 3) - 1]);
                    }});
  if (belt_progress == 5) {
    start_transition(key("menu"), menu, {{"x", e.right + 51}}, {.time = 500, .delay = 500});
    // The bar stays full for half a second, then is emptied for the towel's part.
    start_timer(key("hide_progress"), 500, [self] {
      auto g = self.lock();
      auto rm = g ? g->room.lock() : nullptr;
      if (!rm) return;
      rm->set_bar(0);
      rm->next_tool();
    });
  } else if (belt_progress == 4) {
    // With one plate left, its shape is asked for at once, so the player need not wait for a
    // chance draw.
    for (const auto& p : plates)
      if (!p->done && p->parent()) spawn_silhouette(p->shape);
  }
}

bool TableMinigame::touch_towel(pf::TouchEvent& e) {
  auto r = room.lock();
  if (!r || towel->done) return false;
  auto& t = *towel;
  if (e.phase == "began") {
    r->began(t, e);
    return true;
  }
  if (!t.isFocus) return true;
  if (e.phase == "moved") {
    r->moved(t, e);
    const auto c = layers["front"]->localToContent(t.x, t.y);
    const Point at = table_layer->contentToLocal(c.x, c.y);
    double left = 0;
    // Goes through the finished stains too, as the bar needs the sum of what is left on the table.
    for (size_t i = 0; i < stains.size(); ++i) {
      auto& s = stains[i];
      if (s->alpha > 0.2 + kEps) {
        // Plays while the towel moves and a stain is left, even away from the stains, and waits
        // for the previous sound to end.
        if (!channel_playing(app, towel_sound) && app.sounds)
          towel_sound = app.sounds->play_sound(kTowelSounds[draw(app, 1, 3) - 1]);
        // `stain_numbers` runs parallel to `stains`, so the same index gives the picture's size.
        const auto& size = kStains[stain_numbers[i]];
        if (std::abs(s->x - at.x) < size.w / 2 + 20 && std::abs(s->y - at.y) < size.h / 2 + 30) {
          s->alpha -= 0.01;
          // From 1 down to 0.2 takes 80 moves over the stain. The test above then skips it, so it
          // is counted once while it fades out.
          if (s->alpha <= 0.2 + kEps) {
            t.progress += 1;
            start_transition(Key{"stain_" + std::to_string(i + 1)}, s, {{"alpha", 0}}, {.time = 500});
          }
        }
      }
      left += std::max(0.0, s->alpha - 0.2);
    }
    // With three stains, one untouched, one at 0.6 and one gone, 0.8 + 0.4 is left and the bar
    // shows 1 - 1.2 / 0.8 / 3 = 0.5.
    set_bar(1 - left / 0.8 / std::max(1, stain_count));
    return true;
  }
  // Any other phase, a cancelled touch included, ends the drag.
  r->ended(t, e);
  return true;
}

MinigameScenePtr KitchenRoom::new_table_minigame() {
  auto game = std::make_shared<TableMinigame>(app, std::static_pointer_cast<KitchenRoom>(shared_from_this()));
  game->create();
  return game;
}

}  // namespace duster
