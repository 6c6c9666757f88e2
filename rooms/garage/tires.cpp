/*
 * Runs a sorting puzzle: stacks of coloured tires on four stands, to be rearranged until each
 * colour forms one stack shrinking by one size per tire. create() picks a layout, varies its
 * colours, sizes and stand order, and builds the tires. After that touch_column drives everything:
 * a press lifts the run on top of a stand, moves drag it sideways, and the release drops it on the
 * nearest stand or sends it back. stand_tires is the truth about what lies where, bottom first;
 * check_solved reads it alone, while positions and tweens only follow it.
 */
#include "rooms/garage/tires.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/app.h"
#include "core/sounds.h"
#include "platform/audio/audio.h"
#include "platform/display/display.h"
#include "platform/input/input.h"
#include "platform/runtime/runtime.h"
#include "rooms/garage/game_garage.h"

namespace duster {

const std::vector<std::array<double, 3>>& tire_colors() {
  static const std::vector<std::array<double, 3>> c = {{186 / 255.0, 79 / 255.0, 22 / 255.0},
                                                       {30 / 255.0, 69 / 255.0, 118 / 255.0},
                                                       {229 / 255.0, 41 / 255.0, 119 / 255.0},
                                                       {45 / 255.0, 145 / 255.0, 39 / 255.0},
                                                       {36 / 255.0, 177 / 255.0, 217 / 255.0}};
  return c;
}

// Colour/size from the bottom up. Layout 4 is the classic one; the others
// were drawn at random and kept when their shortest solution takes 8 to 14
// moves (tests/garage proves it for every layout).
const std::vector<TireLayout>& tire_levels() {
  // Within a layout each colour's sizes run up to 6 without gap or duplicate, which check_solved
  // relies on: it accepts only steps of one. An empty pair of braces is an empty stand.
  static const std::vector<TireLayout> l = {
      {{{{1, 5}}, {{2, 2}, {1, 1}, {2, 4}, {1, 3}, {2, 6}}, {{2, 5}, {2, 1}}, {{1, 6}, {2, 3}, {1, 2}, {1, 4}}}},
      {{{{1, 3}, {1, 4}, {2, 3}, {2, 2}}, {{1, 2}, {1, 6}, {2, 6}}, {{1, 1}, {2, 5}, {2, 1}, {1, 5}, {2, 4}}, {}}},
      {{{{1, 4}, {3, 6}, {1, 3}, {1, 1}, {2, 3}, {2, 2}}, {{1, 6}, {2, 5}, {2, 4}},
        {{3, 5}, {3, 4}, {1, 5}, {2, 1}, {1, 2}}, {{3, 3}, {2, 6}}}},
      {{{{3, 5}, {3, 3}, {1, 4}}, {{2, 3}, {1, 5}, {1, 3}}, {{2, 6}, {3, 4}}, {{1, 6}, {2, 5}, {2, 4}, {3, 6}}}},
      {{{{1, 4}, {2, 6}}, {{1, 5}, {1, 6}}, {{2, 5}, {2, 4}}, {{3, 4}, {3, 5}, {3, 6}}}},
      {{{{1, 3}, {3, 4}, {3, 5}}, {{2, 2}, {2, 3}, {3, 6}, {1, 5}, {1, 6}}, {},
        {{2, 4}, {2, 5}, {2, 6}, {1, 4}, {1, 2}, {3, 3}}}},
      {{{{3, 6}, {2, 3}, {2, 4}, {2, 6}, {2, 5}}, {{1, 3}, {1, 6}, {3, 5}}, {{3, 1}, {1, 5}, {3, 2}, {3, 4}},
        {{1, 4}, {3, 3}}}},
      {{{{2, 3}, {2, 5}}, {{2, 6}, {3, 4}, {3, 5}, {1, 5}}, {{3, 3}, {1, 6}, {1, 4}, {2, 4}}, {{2, 2}, {3, 6}}}},
      {{{{1, 3}}, {{2, 4}, {2, 6}, {3, 5}, {1, 4}}, {{1, 2}, {3, 4}}, {{3, 6}, {1, 5}, {2, 5}, {1, 6}}}},
      {{{{2, 4}}, {{2, 2}, {1, 1}, {3, 3}, {1, 5}, {3, 6}, {1, 3}}, {{2, 3}, {3, 5}, {1, 2}},
        {{1, 6}, {1, 4}, {2, 6}, {2, 5}, {3, 4}}}},
  };
  return l;
}

// --- A tire ---

void Tire::set_coords(double nx, double ny) {
  x = nx, y = ny;
  // On a stand the back half lives in another layer and must be moved separately; off it, it is a
  // child and follows by itself.
  if (on && back) back->x = nx, back->y = ny;
}

// Joins the halves into one object for dragging. Does nothing when the tire is already off.
void Tire::take_off() {
  if (!on) return;
  on = false;
  // Between the shadow and the front half, whole again.
  insert(static_cast<size_t>(index_of(front.get())), back);
  // As a child the back half inherits the tire's place and scale, so its own must be neutral or
  // both would apply twice.
  back->x = back->y = 0;
  back->xScale = back->yScale = 1;
  if (auto* layer = parent()) layer->toFront(this);
}

// Splits the tire so that the stand, in a layer between the two halves, appears to pass through
// it. The back half leaves the tire's group and needs the tire's position and scale copied to it.
void Tire::put_on() {
  if (on) return;
  on = true;
  if (!back_layer) return;
  back_layer->insert(back);
  back->x = x, back->y = y;
  back->xScale = xScale, back->yScale = yScale;
}

// --- The mini-game ---

std::weak_ptr<TiresMinigame> TiresMinigame::weak_self() {
  return std::static_pointer_cast<TiresMinigame>(shared_from_this());
}

TirePtr TiresMinigame::new_tire(int color, int size) {
  auto r = room.lock();
  auto& d = app.rt.display();
  const std::string folder = r->module.folder + "tires/";
  auto t = std::make_shared<Tire>(app, color, size);
  t->shadow = d.new_image(t.get(), folder + "tire_1_shadow.png", 115, 57);
  t->shadow->y = 5;
  // Colours count from 1, the palette from 0.
  const auto& c = palette[static_cast<size_t>(color) - 1];
  auto half = [&](const std::string& name) {
    auto g = t->add_group(name, t.get());
    auto base = d.new_image(g.get(), folder + "tire_base.png", 115, 57);
    base->fill = {static_cast<float>(c[0]), static_cast<float>(c[1]), static_cast<float>(c[2]), 1};
    d.new_image(g.get(), folder + "tire_multiply.png", 115, 57)->blendMode = pf::BlendMode::Multiply;
    auto add = d.new_image(g.get(), folder + "tire_add.png", 115, 57);
    add->blendMode = pf::BlendMode::Add;
    add->alpha = 0.25;
    d.new_image(g.get(), folder + "tire_multiply.png", 115, 57)->blendMode = pf::BlendMode::Multiply;
    return g;
  };
  // The back half is made first so that the front half is drawn over it.
  t->back = half("back");
  t->front = half("front");
  r->set_thumb_mask(*t->front, folder + "tire_front_mask");
  // Size 1 gives a scale of 0.4, size 6 gives 0.9.
  t->xScale = t->yScale = size / 10.0 + 0.3;
  t->back_layer = layers["back"];
  return t;
}

void TiresMinigame::create(std::optional<int> wanted) {
  auto r = room.lock();
  const auto& e = r->module.screen;
  auto& d = app.rt.display();
  auto& rnd = app.rt.random();
  const auto& all = tire_levels();
  // A missing or out-of-range wish falls back to a random layout.
  layout_no = wanted && *wanted >= 1 && *wanted <= static_cast<int>(all.size())
                  ? *wanted
                  : static_cast<int>(rnd.range(1, static_cast<int64_t>(all.size())));
  // A copy, because the sizes and the stand order are changed below and the table is shared by all
  // plays.
  TireLayout layout = all[static_cast<size_t>(layout_no) - 1];
  const std::string folder = r->module.folder + "tires/";
  for (const char* l : {"back", "stands", "front", "touch"}) add_layer(l);
  auto bg = d.new_image(layers["back"].get(), folder + "tire_garage_bg.png", 704, 360);
  bg->x = e.cx, bg->y = e.cy;
  items[key("bg")] = bg;
  // At a width of 450, w is 100 and the stands lie 75, 175, 275 and 375 from the left edge: equal
  // margins, with touch columns that adjoin without overlapping.
  const double w = e.width / 4.5;
  std::weak_ptr<TiresMinigame> self = weak_self();
  for (int i = 1; i <= 4; ++i) {
    const double sx = e.left + (i - 0.25) * w;
    stand_x[i - 1] = sx;
    auto stand = d.new_image(layers["stands"].get(), folder + "tire_stand.png", 72, 193);
    stand->anchorX = 0.29;
    stand->x = sx, stand->y = e.bottom - 120;
    items[Key{"stand_" + std::to_string(i)}] = stand;
    auto col = d.new_rect(layers["touch"].get(), w, e.height);
    col->x = sx, col->y = e.cy;
    // Not drawn, yet still touchable through isHitTestable.
    col->isVisible = false;
    col->isHitTestable = true;
    items[Key{"col_" + std::to_string(i)}] = col;
    columns[i - 1].node = col;
    columns[i - 1].id = i;
    col->add_touch_listener([self, i](pf::TouchEvent& ev) {
      auto s = self.lock();
      return s && !s->destroyed() && s->touch_column(i, ev);
    });
  }
  // The colours of a play: two or three of the palette, at random.
  palette = tire_colors();
  // Half the time the last colour of the table is left out. Four remain at least, enough for the
  // three a layout can use.
  if (rnd.range(1, 2) == 1) palette.pop_back();
  for (size_t i = palette.size(); i >= 2; --i)
    std::swap(palette[i - 1], palette[static_cast<size_t>(rnd.upto(static_cast<int64_t>(i))) - 1]);
  // Each colour's sizes move down together by a shift of its own.
  for (int c = 1; c <= 3; ++c) {
    int m = std::numeric_limits<int>::max();
    for (const auto& stand : layout)
      for (const auto& t : stand)
        if (t.color == c) m = std::min(m, t.size);
    // The layout does not use this colour.
    if (m == std::numeric_limits<int>::max()) continue;
    // The shift stops short of the smallest size, so no tire falls below 1: sizes 4 to 6 may move
    // down by 0 to 3, at most to 1 to 3. Steps within the colour stay the same, and the rules
    // compare sizes only within a colour, so the solution is unaffected.
    const int dshift = static_cast<int>(rnd.range(0, m - 1));
    r->module.debug_log("Lower size " + std::to_string(m) + " by: " + std::to_string(dshift));
    for (auto& stand : layout)
      for (auto& t : stand)
        if (t.color == c) t.size -= dshift;
  }
  // Shuffles which stand gets which stack; the order within a stack is kept.
  for (size_t i = layout.size(); i >= 2; --i)
    std::swap(layout[i - 1], layout[static_cast<size_t>(rnd.upto(static_cast<int64_t>(i))) - 1]);
  for (int i = 0; i < 4; ++i) {
    for (const auto& def : layout[static_cast<size_t>(i)]) {
      auto t = new_tire(def.color, def.size);
      // The top tire so far, read before the new one is pushed, since stack_y measures from it.
      const Tire* below = stand_tires[static_cast<size_t>(i)].empty() ? nullptr : stand_tires[static_cast<size_t>(i)].back().get();
      layers["front"]->insert(t);
      // The position must be set before put_on, which copies it to the back half.
      t->set_coords(stand_x[static_cast<size_t>(i)], stack_y(*t, below, e.bottom - 27));
      t->put_on();
      stand_tires[static_cast<size_t>(i)].push_back(t);
      add_item(Key{static_cast<const pf::Node*>(t.get())}, t, layers["front"].get());
    }
  }
}

double TiresMinigame::stack_y(const Tire& tire, const Tire* below, double base) const {
  if (!below) return base - 27 * tire.yScale;
  return below->y - 30 * (below->yScale + tire.yScale) / 2 + (below->size > tire.size ? 1 : 0);
}

// Moves a tire by an offset, and its back half by the same offset when that lies in its own layer.
// Both tweens are keyed by node address, so they can be cancelled one by one.
void TiresMinigame::move_by(const TirePtr& t, double dx, double dy, double ms) {
  // A lift (dx 0) moves y alone, so that the finger keeps x.
  auto props = [&](const pf::Node& n) {
    pf::TweenProps p{{"y", n.y + dy}};
    if (dx != 0) p.push_back({"x", n.x + dx});
    return p;
  };
  start_transition(Key{static_cast<const pf::Node*>(t.get())}, t, props(*t), {.time = ms});
  if (t->on && t->back)
    start_transition(Key{static_cast<const pf::Node*>(t->back.get())}, t->back, props(*t->back), {.time = ms});
}

bool TiresMinigame::touch_column(int n, pf::TouchEvent& e) {
  // While a run falls its tires already belong to their new stand but are not at rest, and stack_y
  // would measure from a moving tire.
  if (busy) return false;
  auto r = room.lock();
  if (!r) return true;
  auto& col = columns[static_cast<size_t>(n) - 1];
  auto& stand = stand_tires[static_cast<size_t>(n) - 1];
  const auto& scr = r->module.screen;
  auto cancel = [this](const TirePtr& t) {
    cancel_transition(Key{static_cast<const pf::Node*>(t.get())});
    if (t->back) cancel_transition(Key{static_cast<const pf::Node*>(t->back.get())});
  };
  if (e.phase == "began") {
    if (stand.empty()) return true;
    app.rt.input().set_focus(col.node);
    r->set_active_tool(col.node);
    col.focused = true;
    // The offset keeps the run from jumping to the finger: with the stand at 100 and the press at
    // 110 it is -10, so a finger at 150 puts the tires at 140.
    col.x_start = col.node->x - e.x, col.y_start = col.node->y - e.y;
    // Counts down from the top while the tire below has the same colour and is exactly one size
    // larger. From the bottom up {1, 6}, {2, 5}, {2, 4} gives 2: size 5 continues size 4, then the
    // colour changes.
    size_t count = 1;
    while (count < stand.size()) {
      const auto& above = stand[stand.size() - count];
      const auto& below = stand[stand.size() - count - 1];
      if (below->color != above->color || below->size != above->size + 1) break;
      ++count;
    }
    r->module.debug_log("Tires to pick up: " + std::to_string(count));
    col.tires.assign(stand.end() - static_cast<std::ptrdiff_t>(count), stand.end());
    stand.resize(stand.size() - count);
    const auto& bottom = col.tires.front();
    // Worked out for the bottom tire and applied to the whole run, so the spacing is kept. A rise
    // of 100 makes dy -100 and the tween 150 ms.
    const double dy = stack_y(*bottom, nullptr, scr.bottom - 220) - bottom->y;
    for (const auto& t : col.tires) {
      // An old tween of the back half aims at layer coordinates and would drag it out of place
      // once take_off makes it a child.
      cancel(t);
      t->take_off();
      t->set_coords(e.x + col.x_start, t->y);
      move_by(t, 0, dy, 100 - dy / 2);
    }
    if (app.sounds) tire_sound = app.sounds->play_sound("tire_up").value_or(0);
    return true;
  }
  // A press on an empty stand never sets focused, so its later phases end here.
  if (!col.focused) return true;
  if (e.phase == "moved") {
    // Only x follows the finger; a rise under way goes on (it moves y alone).
    for (const auto& t : col.tires) t->x = e.x + col.x_start;
    return true;
  }
  if (e.phase != "ended" && e.phase != "cancelled") return true;
  app.rt.input().release_focus(col.node.get());
  col.focused = false;
  r->clear_active_tool();
  // The column gives up its run before the drop, leaving nothing held for the next press.
  auto run = std::move(col.tires);
  col.tires.clear();
  if (run.empty()) return true;
  const auto& bottom = run.front();
  const double fx = e.x + col.x_start;
  // The nearest stand to the run, not to the finger; on a tie the lower number wins.
  int target = 1;
  for (int i = 2; i <= 4; ++i)
    if (std::abs(stand_x[static_cast<size_t>(i) - 1] - fx) < std::abs(stand_x[static_cast<size_t>(target) - 1] - fx)) target = i;
  r->module.debug_log("On stand id: " + std::to_string(target));
  auto* dest = &stand_tires[static_cast<size_t>(target) - 1];
  // A run may land on an empty stand or on its own colour when the top tire is no smaller than the
  // run's bottom one. Size 4 may go on size 6, although check_solved will not count that gap as
  // sorted.
  if (!dest->empty() && (dest->back()->color != bottom->color || dest->back()->size < bottom->size)) {
    r->module.debug_log("Return to previous stand");
    target = n;
    dest = &stand;
  }
  busy = true;
  const double dx = stand_x[static_cast<size_t>(target) - 1] - bottom->x;
  // Measured before the run is added, while dest still ends with the tire to land on.
  const double dy = stack_y(*bottom, dest->empty() ? nullptr : dest->back().get(), scr.bottom - 27) - bottom->y;
  // A fall of 160 with 80 sideways takes 100 + (80 + 10) / 2 = 145 ms.
  const double t_ms = 100 + (dy / 2 + std::abs(dx) / 8) / 2;
  // From the bottom up, so that the stand keeps its order and each tire is drawn over the one
  // below it.
  for (const auto& t : run) {
    dest->push_back(t);
    cancel(t);
    t->put_on();
    if (auto* layer = t->parent()) layer->toFront(t.get());
    move_by(t, dx, dy, t_ms);
  }
  std::weak_ptr<TiresMinigame> self = weak_self();
  start_timer(key("busy"), std::max(0.0, t_ms), [self] {
    if (auto s = self.lock()) s->busy = false;
  });
  // Needs no wait for the fall, as it looks at the stands' contents and not at positions.
  check_solved();
  // Cuts off a lift sound still playing; 0 means none was started.
  if (tire_sound > 0) app.rt.audio().stop(tire_sound);
  if (app.sounds) tire_sound = app.sounds->play_sound("tire_fall").value_or(0);
  return true;
}

// True when no colour occurs on two stands and each stand holds one colour, every tire one size
// smaller than the one beneath. Sizes 5, 4, 3 pass; 5, 3 or 3, 4 do not. Empty stands are skipped.
bool TiresMinigame::check_solved() {
  std::vector<int> claimed;
  for (const auto& stand : stand_tires) {
    if (stand.empty()) continue;
    const int c = stand.front()->color;
    if (std::find(claimed.begin(), claimed.end(), c) != claimed.end()) return false;
    claimed.push_back(c);
    for (size_t k = 1; k < stand.size(); ++k)
      if (stand[k]->color != c || stand[k]->size != stand[k - 1]->size - 1) return false;
  }
  // The flag lets end_minigame be called only once, however often the check succeeds.
  if (solved) return true;
  solved = true;
  if (auto r = room.lock()) {
    r->module.debug_log("COMPLETED");
    r->end_minigame(id);
  }
  return true;
}

MinigameScenePtr new_tires_game(const std::shared_ptr<GarageRoom>& room, std::optional<int> layout) {
  auto game = std::make_shared<TiresMinigame>(room->app, room);
  // Called after make_shared, since create() takes a weak pointer to the game for its touch
  // listeners.
  game->create(layout);
  return game;
}

}  // namespace duster
