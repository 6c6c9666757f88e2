/*
 * Runs a puzzle on a five by five board in which lamps of equal colour are joined by drawn lines.
 * A touch picks the current colour, moves into neighbouring cells extend or shorten that colour's
 * path, and reaching the second lamp lights the path and tests whether the level is done. The path
 * is kept twice, as colour numbers in path_grid and as sticks in drawing order in path_sticks, and
 * both must change together. Lamps, glows and touch cells are found by names built from column and
 * row. Colour numbers count from 1, and 0 means none.
 */
#include "rooms/garage/electric.h"

#include <algorithm>
#include <cmath>

#include "core/app.h"
#include "core/sounds.h"
#include "game/lib_interface.h"
#include "platform/anim/particles.h"
#include "platform/display/display.h"
#include "platform/input/input.h"
#include "platform/runtime/runtime.h"
#include "platform/tween/easing.h"
#include "rooms/garage/game_garage.h"

namespace duster {

namespace {
// For "lamp_", 2 and 3 this gives "lamp_2_3". The text is the item's key and, for glows, also the
// key of the timer that shows them.
std::string cell_name(const char* prefix, int i, int j) {
  return std::string(prefix) + std::to_string(i) + "_" + std::to_string(j);
}
}  // namespace

// The name picks the lamp's picture files and the numbers tint its line and glows, so a new colour
// needs both pictures. Level numbers index this list from 1, so it may not be shorter than the
// highest number in the levels, 7.
const std::vector<LampColor>& lamp_colors() {
  static const std::vector<LampColor> c = {
      {"red", 255 / 255.0, 15 / 255.0, 30 / 255.0},    {"yellow", 255 / 255.0, 220 / 255.0, 25 / 255.0},
      {"blue", 0, 210 / 255.0, 255 / 255.0},           {"green", 39 / 255.0, 154 / 255.0, 77 / 255.0},
      {"pink", 255 / 255.0, 64 / 255.0, 129 / 255.0},  {"marine", 31 / 255.0, 78 / 255.0, 166 / 255.0},
      {"orange", 255 / 255.0, 108 / 255.0, 0}};
  return c;
}

// Each level as its five columns, top to bottom. Level 1 is the classic
// one; the others were made by laying random non-crossing paths and keeping
// their ends (tests/garage proves every level solvable).
const std::vector<ElectricLevel>& electric_levels() {
  // The outer index is the column. In the first level column 1 reads 0, 1, 2, 0, 0, so a lamp
  // numbered 1 stands at column 1, row 2, and its partner at column 3, row 3.
  static const std::vector<ElectricLevel> levels = {
    {{{0, 1, 2, 0, 0}, {0, 4, 0, 0, 0}, {0, 0, 1, 0, 0}, {0, 0, 0, 0, 0}, {4, 2, 0, 0, 0}}},
    {{{7, 6, 0, 1, 0}, {0, 0, 0, 0, 1}, {0, 0, 7, 6, 0}, {0, 0, 4, 0, 0}, {0, 4, 0, 0, 0}}},
    {{{0, 4, 1, 0, 0}, {0, 0, 0, 0, 1}, {4, 0, 7, 0, 7}, {0, 0, 0, 0, 0}, {2, 0, 0, 2, 0}}},
    {{{0, 1, 0, 4, 0}, {1, 0, 2, 0, 0}, {7, 0, 0, 2, 4}, {0, 0, 0, 0, 6}, {7, 0, 6, 0, 0}}},
    {{{0, 0, 0, 7, 0}, {0, 0, 0, 0, 0}, {0, 6, 2, 0, 7}, {1, 0, 6, 0, 2}, {0, 0, 1, 0, 0}}},
    {{{7, 1, 0, 0, 0}, {0, 4, 1, 0, 0}, {7, 0, 4, 0, 6}, {0, 0, 2, 6, 2}, {0, 0, 0, 0, 0}}},
    {{{1, 0, 0, 0, 1}, {0, 7, 0, 6, 0}, {7, 0, 0, 0, 6}, {0, 2, 0, 2, 4}, {0, 0, 0, 4, 0}}},
    {{{0, 0, 0, 4, 6}, {4, 0, 2, 6, 0}, {0, 0, 0, 1, 0}, {0, 0, 1, 0, 0}, {0, 2, 7, 0, 7}}},
    {{{7, 0, 0, 1, 2}, {4, 7, 6, 0, 0}, {0, 0, 0, 0, 2}, {0, 0, 6, 0, 0}, {4, 1, 0, 0, 0}}},
    {{{0, 2, 4, 0, 4}, {2, 0, 0, 0, 0}, {1, 0, 0, 6, 0}, {0, 0, 6, 0, 1}, {7, 0, 0, 7, 0}}},
    {{{0, 7, 0, 0, 7}, {0, 0, 4, 0, 0}, {0, 0, 0, 0, 0}, {4, 0, 0, 6, 0}, {0, 0, 6, 0, 0}}},
    {{{0, 6, 2, 0, 2}, {0, 0, 4, 0, 1}, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, {0, 0, 6, 4, 1}}},
    {{{0, 1, 7, 0, 7}, {0, 0, 2, 0, 0}, {1, 4, 0, 0, 2}, {6, 0, 0, 4, 0}, {0, 6, 0, 0, 0}}},
    {{{0, 0, 4, 0, 0}, {4, 0, 0, 7, 0}, {0, 7, 0, 0, 0}, {0, 2, 6, 0, 0}, {0, 0, 2, 6, 0}}},
    {{{0, 0, 0, 0, 2}, {0, 0, 6, 0, 0}, {0, 0, 0, 2, 4}, {0, 7, 6, 4, 0}, {7, 0, 0, 0, 0}}},
    {{{6, 0, 6, 0, 0}, {7, 0, 2, 0, 0}, {0, 2, 0, 0, 0}, {0, 0, 1, 0, 1}, {0, 0, 7, 0, 0}}},
    {{{1, 4, 0, 0, 0}, {0, 0, 0, 1, 4}, {7, 0, 0, 0, 2}, {0, 7, 2, 6, 0}, {6, 0, 0, 0, 0}}},
    {{{7, 0, 7, 0, 0}, {0, 0, 1, 4, 0}, {0, 6, 0, 6, 4}, {0, 2, 0, 0, 2}, {0, 1, 0, 0, 0}}},
    {{{0, 0, 2, 0, 0}, {0, 0, 7, 0, 0}, {0, 7, 2, 0, 0}, {0, 4, 1, 0, 0}, {4, 1, 0, 0, 0}}},
    {{{0, 0, 0, 1, 7}, {0, 0, 1, 7, 0}, {0, 0, 0, 0, 6}, {0, 0, 2, 6, 2}, {0, 0, 0, 0, 0}}},
    {{{0, 4, 0, 0, 0}, {0, 0, 0, 0, 4}, {0, 0, 6, 0, 1}, {6, 0, 0, 1, 0}, {7, 0, 0, 7, 0}}},
    {{{1, 0, 1, 0, 0}, {4, 0, 6, 0, 6}, {0, 0, 0, 4, 0}, {0, 0, 7, 0, 0}, {7, 0, 0, 0, 0}}},
    {{{1, 0, 0, 0, 7}, {0, 0, 7, 2, 0}, {1, 0, 0, 0, 0}, {0, 0, 6, 0, 0}, {6, 0, 0, 2, 0}}},
    {{{7, 0, 7, 6, 0}, {0, 1, 6, 0, 0}, {0, 0, 0, 2, 0}, {0, 0, 4, 0, 2}, {1, 4, 0, 0, 0}}},
    {{{7, 0, 0, 0, 0}, {0, 7, 0, 0, 0}, {0, 0, 0, 0, 4}, {4, 6, 2, 0, 0}, {6, 0, 0, 0, 2}}},
    {{{0, 7, 0, 0, 1}, {0, 6, 0, 0, 0}, {7, 0, 6, 4, 0}, {2, 0, 0, 0, 0}, {0, 0, 2, 4, 1}}},
    {{{1, 4, 0, 0, 0}, {0, 0, 0, 4, 0}, {0, 0, 0, 0, 0}, {1, 0, 6, 0, 0}, {0, 0, 0, 6, 0}}},
    {{{0, 0, 0, 0, 0}, {0, 0, 1, 0, 0}, {6, 2, 0, 0, 0}, {0, 0, 1, 4, 0}, {6, 0, 2, 0, 4}}},
    {{{4, 0, 0, 6, 7}, {0, 0, 0, 7, 0}, {4, 0, 0, 0, 0}, {6, 0, 2, 0, 2}, {0, 0, 0, 0, 0}}},
    {{{0, 0, 4, 1, 7}, {4, 2, 0, 0, 0}, {0, 0, 1, 0, 0}, {2, 0, 0, 0, 7}, {6, 0, 6, 0, 0}}},
  };
  return levels;
}

// Columns and rows count from 1 and (3, 3) is the middle cell, 2 right of and 11 below the given
// centre. Steps are 44 across and 42 down, so (1, 5) lies at cx - 86, cy + 95. Lamps, glows, touch
// areas and sticks all take their places from here and stay aligned.
pf::Point electric_cell_centre(double cx, double cy, int i, int j) {
  return {cx + (i - 3) * 44 + 2, cy + (j - 3) * 42 + 11};
}

// The flag changes at once and only the picture fades, so all_connected() can be asked straight
// afterwards. The old fade is cancelled first, or an on and an off fade could pull at the same
// alpha.
void Lamp::set_light(bool on) {
  connected = on;
  cancel_transition(key("light"));
  if (light) start_transition(key("light"), light, {{"alpha", on ? 1.0 : 0.0}}, {.time = 250});
}

std::weak_ptr<ElectricMinigame> ElectricMinigame::weak_self() {
  return std::static_pointer_cast<ElectricMinigame>(shared_from_this());
}

// Answers null for an absent name; the delayed glow callbacks rely on this to notice that their
// glow was removed in the meantime.
pf::NodePtr ElectricMinigame::named(const std::string& name) const {
  auto it = items.find(Key{name});
  return it == items.end() ? nullptr : it->second;
}

// A cell without a lamp counts as unconnected, which is why all_connected() skips the zeros before
// asking.
bool ElectricMinigame::connected(int i, int j) const {
  auto lamp = std::dynamic_pointer_cast<Lamp>(named(cell_name("lamp_", i, j)));
  return lamp && lamp->connected;
}

// Only the lamps are judged, so a level can be finished with cells still empty.
bool ElectricMinigame::all_connected() const {
  for (int i = 1; i <= 5; ++i)
    for (int j = 1; j <= 5; ++j)
      if (level[i - 1][j - 1] != 0 && !connected(i, j)) return false;
  return true;
}

// A level number counts from 1; with none given, or one outside the list, a random level is taken.
void ElectricMinigame::create(std::optional<int> wanted) {
  auto r = room.lock();
  const auto& e = r->module.screen;
  auto& d = app.rt.display();
  auto& rnd = app.rt.random();
  const auto& all = electric_levels();
  level_no = wanted && *wanted >= 1 && *wanted <= static_cast<int>(all.size())
                 ? *wanted
                 : static_cast<int>(rnd.range(1, static_cast<int64_t>(all.size())));
  level = all[static_cast<size_t>(level_no) - 1];
  const std::string folder = r->module.folder + "electric/";
  for (const char* l : {"back", "glow", "lines", "lamps", "front"}) add_layer(l);
  auto bg = d.new_image(layers["back"].get(), folder + "electric_cabinet_bg.png", 704, 360);
  bg->x = e.cx, bg->y = e.cy;
  items[key("bg")] = bg;
  touch_glow = d.new_image(layers["front"].get(), folder + "ff_glow.png", 70, 70);
  touch_glow->alpha = 0.5;
  touch_glow->isVisible = false;
  items[key("touch_glow")] = touch_glow;
  // A level's palette positions name random colours.
  palette = lamp_colors();
  // Shuffles from the end, swapping each place with a random one up to and including itself. This
  // must come before the lamps are built, because they read their colour from the palette.
  for (size_t i = palette.size(); i >= 2; --i) std::swap(palette[i - 1], palette[static_cast<size_t>(rnd.upto(static_cast<int64_t>(i))) - 1]);
  for (int i = 1; i <= 5; ++i) {
    for (int j = 1; j <= 5; ++j) {
      path_grid[i - 1][j - 1] = 0;
      new_cell(i, j);
      const auto c = electric_cell_centre(e.cx, e.cy, i, j);
      // One hidden glow per cell is made here and used again for each path; the glows between
      // cells are made only when a path lights up.
      auto glow = d.new_image(layers["glow"].get(), folder + "ff_glow.png", 70, 70);
      glow->x = c.x, glow->y = c.y;
      glow->alpha = 0.5;
      glow->isVisible = false;
      items[Key{cell_name("glow_", i, j)}] = glow;
      if (level[i - 1][j - 1] != 0) new_lamp(i, j, level[i - 1][j - 1]);
    }
  }
  init_star_particles();
}

void ElectricMinigame::new_cell(int i, int j) {
  auto r = room.lock();
  const auto& e = r->module.screen;
  auto cell = new_object(app);
  const auto c = electric_cell_centre(e.cx, e.cy, i, j);
  cell->x = c.x, cell->y = c.y;
  auto grid = app.rt.display().new_rect(cell.get(), 44, 42);
  // Invisible but still open to hits, since a hidden rectangle would otherwise get no touches. At
  // 44 by 42 it fills the whole step between centres, so the areas meet without gaps.
  grid->isVisible = false;
  grid->isHitTestable = true;
  cell->items[key("grid")] = grid;
  add_item(Key{cell_name("grid_", i, j)}, cell, layers["front"].get());
  std::weak_ptr<ElectricMinigame> self = weak_self();
  cell->add_touch_listener([self, i, j](pf::TouchEvent& ev) {
    auto s = self.lock();
    return !s || s->destroyed() || s->touch_cell({i, j}, ev);
  });
}

// k is a place in the shuffled palette and not a fixed colour: if its second entry is pink, both
// lamps numbered 2 come out pink. The lit picture lies over the unlit one at alpha 0 until
// set_light() fades it in.
void ElectricMinigame::new_lamp(int i, int j, int k) {
  auto r = room.lock();
  const auto& e = r->module.screen;
  auto& d = app.rt.display();
  const std::string folder = r->module.folder + "electric/";
  const std::string& colour = palette[static_cast<size_t>(k) - 1].name;
  auto lamp = std::make_shared<Lamp>(app, i, j, k);
  const auto c = electric_cell_centre(e.cx, e.cy, i, j);
  lamp->x = c.x, lamp->y = c.y;
  lamp->items[key("lamp")] = d.new_image(lamp.get(), folder + "electric_lamp_" + colour + ".png", 44, 41);
  lamp->light = d.new_image(lamp.get(), folder + "electric_light_" + colour + ".png", 44, 41);
  lamp->light->alpha = 0;
  lamp->items[key("light")] = lamp->light;
  add_item(Key{cell_name("lamp_", i, j)}, lamp, layers["lamps"].get());
}

void ElectricMinigame::init_star_particles() {
  if (!app.Particles) return;
  auto r = room.lock();
  auto& kit = *app.Particles;
  pf::ParticleSettings s;
  const std::string folder = r->module.folder + "electric/";
  s.images = {folder + "electric_sparkle_1.png", folder + "electric_sparkle_2.png"};
  s.imageWidth = s.imageHeight = 12;
  s.alphaStart = 0.9, s.fadeInSpeed = 2, s.fadeOutSpeed = -2, s.fadeOutDelay = 250;
  s.scaleStart = 0.5, s.scaleVariation = 0.5, s.scaleInSpeed = 0.1, s.scaleMax = 1;
  s.rotationVariation = 360, s.rotationChange = 130;
  s.velocityStart = 1, s.velocityVariation = 3, s.directionVariation = 360;
  s.lifeTime = 800;
  kit.make_particle_type("StarLine", s);
  pf::EmitterSettings es;
  es.shape = pf::EmissionShape::Disc, es.radius = 15;
  es.parent = layers["front"];
  if (auto em = kit.make_emitter("StarEmitter", es)) items[key("StarEmitter")] = em;
  kit.attach("StarEmitter", "StarLine", 70, 50);
}

// One emitter serves all glows, so it is moved to the spot before each start. Without a particle
// kit the puzzle runs on with no sparkles.
void ElectricMinigame::burst_at(double x, double y) {
  if (!app.Particles) return;
  if (auto em = app.Particles->emitter("StarEmitter")) em->x = x, em->y = y;
  app.Particles->start_emitter("StarEmitter");
}

// A stroke passes through several cells' listeners: check_bounds() lets go of one cell and the
// next one gets the moves, while last_cell and curr_color carry the stroke between them. With
// curr_color at 0 the moves are ignored.
bool ElectricMinigame::touch_cell(const Cell& cell, pf::TouchEvent& e) {
  auto node = named(cell_name("grid_", cell.first, cell.second));
  if (!node) return true;
  auto& input = app.rt.input();
  if (e.phase == "began") {
    input.set_focus(node);
    curr_color = 0;
    // The lamp is tested before the path because a lamp's cell can hold both. Starting on a lamp
    // drops that colour's whole line; starting on a line keeps it up to the touched cell and draws
    // on from there. An empty cell leaves curr_color at 0.
    if (const int k = at(cell); k != 0) {
      curr_color = k;
      remove_lines(cell, true);
    } else if (const int p = path(cell); p != 0) {
      curr_color = p;
      remove_lines(cell, false);
    }
    if (curr_color != 0) {
      last_cell = cell;
      const auto& c = palette[static_cast<size_t>(curr_color) - 1];
      touch_glow->fill = {static_cast<float>(c.r), static_cast<float>(c.g), static_cast<float>(c.b), 1};
      touch_glow->isVisible = true;
      touch_glow->x = e.x, touch_glow->y = e.y;
    }
    return true;
  }
  if (e.phase == "moved") {
    if (curr_color == 0) return true;
    touch_glow->x = e.x, touch_glow->y = e.y;
    touch_glow->isVisible = true;
    // Must follow the lines that show the glow, since it may hide it again.
    check_bounds(e.x, e.y, *node);
    const auto [i, j] = cell;
    const auto [a, b] = last_cell;
    const int di = std::abs(i - a), dj = std::abs(j - b);
    // Lets only a step to a side neighbour through. From (2, 3), cell (3, 3) differs by 1 and 0
    // and passes; (3, 4) is diagonal with 1 and 1, (4, 3) is too far, and the same cell gives 0
    // and 0.
    if (di > 1 || dj > 1 || di == dj) return true;
    const int p = path(cell), l = at(cell);
    // Free cells and lamps of the drawn colour accept the line. A cell of another colour changes
    // nothing, not even last_cell, so lines cannot cross.
    if ((p == 0 && l == 0) || l == curr_color) {
      // The starting lamp is marked only as the line leaves it, because no stick leads to it. The
      // count of joined lamps further down needs this mark.
      if (at(last_cell) == curr_color) path(last_cell) = curr_color;
      auto r = room.lock();
      const auto& scr = r->module.screen;
      const auto from = electric_cell_centre(scr.cx, scr.cy, a, b), to = electric_cell_centre(scr.cx, scr.cy, i, j);
      // A stick is 9 longer than its step, 44 + 9 = 53 across and 42 + 9 = 51 down. It thus
      // reaches 4.5 past both centres, half its thickness, and corners close without a notch.
      const bool across = j == b;
      auto stick = app.rt.display().new_image(layers["lines"].get(), r->module.folder + "electric/ff_stick.png",
                                              across ? 53 : 51, 9);
      stick->x = (from.x + to.x) / 2, stick->y = (from.y + to.y) / 2;
      if (!across) stick->rotation = 90;
      const auto& c = palette[static_cast<size_t>(curr_color) - 1];
      stick->fill = {static_cast<float>(c.r), static_cast<float>(c.g), static_cast<float>(c.b), 1};
      // Each stick is filed under the cell it leads to, in drawing order; both cutting and
      // lighting a path depend on this.
      path_sticks.push_back({stick, cell, curr_color});
      path(cell) = curr_color;
      last_cell = cell;
      if (l == curr_color) {
        // Counts the lamps of this colour that the line has touched, the present one included,
        // since its cell was marked just above. Two mean that both ends are joined.
        int marked = 0;
        for (int x = 1; x <= 5; ++x)
          for (int y = 1; y <= 5; ++y)
            if (level[x - 1][y - 1] == curr_color && path_grid[x - 1][y - 1] == curr_color) ++marked;
        if (marked >= 2) {
          const int color = curr_color;
          // Cleared before lighting, so the rest of this touch draws nothing more; the copy keeps
          // the colour for light_path().
          curr_color = 0;
          touch_glow->isVisible = false;
          light_path(true, color);
        } else {
          // Back on the lamp it started from: the path goes, drawing goes on.
          remove_lines(cell, true);
        }
      }
    } else if (p == curr_color) {
      // Stepping back onto its own line shortens it to this cell, and drawing goes on from here.
      remove_lines(cell, false);
      last_cell = cell;
    }
    return true;
  }
  if (e.phase == "ended" || e.phase == "cancelled") {
    // An unfinished line stays on the board, and a later touch on it can carry it on.
    touch_glow->isVisible = false;
    input.release_focus(node.get());
  }
  return true;
}

// Half a cell is 22 by 21, so at 20.5 the focus is given up just before the finger crosses the
// border and the next cell can take over. The glow is hidden only when the finger passes the
// centres of the outermost cells.
void ElectricMinigame::check_bounds(double x, double y, pf::Node& cell) {
  if (std::abs(x - cell.x) <= 20.5 && std::abs(y - cell.y) <= 20.5) return;
  app.rt.input().release_focus(&cell);
  auto r = room.lock();
  const auto& e = r->module.screen;
  const auto lo = electric_cell_centre(e.cx, e.cy, 1, 1), hi = electric_cell_centre(e.cx, e.cy, 5, 5);
  if (x < lo.x || x > hi.x || y < lo.y || y > hi.y) touch_glow->isVisible = false;
}

// curr_color must be set, because it names the path to cut. Sticks go newest first: with sticks to
// A, B, C and D and a cut at B, those to D and C are removed and the one to B ends the loop.
// Walking backwards also keeps the remaining indices right while erasing.
void ElectricMinigame::remove_lines(const Cell& c, bool whole) {
  const int color = curr_color;
  // Comes first because it finds the glows through the sticks that are removed below; afterwards
  // they could no longer be reached and would go on pulsing.
  light_path(false, color);
  for (size_t n = path_sticks.size(); n-- > 0;) {
    auto& s = path_sticks[n];
    if (s.color != color) continue;
    if (!whole && s.cell == c) {
      last_cell = c;
      break;
    }
    path(s.cell) = 0;
    if (s.node) s.node->removeSelf();
    path_sticks.erase(path_sticks.begin() + static_cast<std::ptrdiff_t>(n));
  }
  if (!whole) return;
  // Clears the starting lamp's mark too, which the loop over the sticks cannot reach.
  for (auto& col : path_grid)
    for (auto& v : col)
      if (v == color) v = 0;
}

// Timer and pulse are cancelled even when no glow is found, so one that has not yet appeared
// cannot pop up after its line was cut. Line glows are deleted, while cell glows get their resting
// size and opacity back for the next path.
void ElectricMinigame::stop_glow(const std::string& name, bool remove) {
  cancel_timer(Key{name});
  cancel_transition(Key{"pulse_" + name});
  auto glow = named(name);
  if (!glow) return;
  if (remove) {
    glow->removeSelf();
    items.erase(Key{name});
  } else {
    glow->isVisible = false;
    glow->alpha = 0.5;
    glow->xScale = glow->yScale = 1;
  }
}

// Switches a colour's lamps and then walks its sticks in drawing order, so the light runs from the
// first lamp to the second. Switching off stops the same glows and is harmless on a path that was
// never lit.
void ElectricMinigame::light_path(bool on, int color) {
  for (int i = 1; i <= 5; ++i)
    for (int j = 1; j <= 5; ++j)
      if (level[i - 1][j - 1] == color) {
        auto lamp = std::dynamic_pointer_cast<Lamp>(named(cell_name("lamp_", i, j)));
        if (lamp && lamp->connected != on) lamp->set_light(on);
      }
  auto r = room.lock();
  if (!r) return;
  const auto& pc = palette[static_cast<size_t>(color) - 1];
  const pf::Color tint{static_cast<float>(pc.r), static_cast<float>(pc.g), static_cast<float>(pc.b), 1};
  std::weak_ptr<ElectricMinigame> self = weak_self();
  // Grows twice per new stick, which spaces the glows 40 ms apart: the first stick's line glow
  // comes at 80 ms and its cell glow at 120, the second stick's at 160 and 200.
  int counter = 1;
  bool first = true;
  for (const auto& s : path_sticks) {
    if (s.color != color) continue;
    const std::string line = cell_name("line_glow_", s.cell.first, s.cell.second);
    const std::string cell = cell_name("glow_", s.cell.first, s.cell.second);
    if (!on) {
      stop_glow(line, true);
      stop_glow(cell, false);
      continue;
    }
    if (!named(line)) {
      ++counter;
      auto glow = app.rt.display().new_image(layers["glow"].get(), r->module.folder + "electric/ff_glow.png", 70, 70);
      glow->x = s.node->x, glow->y = s.node->y;
      glow->alpha = 0.5;
      glow->fill = tint;
      glow->isVisible = false;
      items[Key{line}] = glow;
      if (first && app.sounds) app.sounds->play_sound("connect_one");
      first = false;
      start_timer(Key{line}, 40.0 * counter, [self, line] {
        auto g = self.lock();
        auto n = g ? g->named(line) : nullptr;
        if (!n) return;
        n->isVisible = true;
        g->pulse_glow(line);
        g->burst_at(n->x, n->y);
      });
    }
    ++counter;
    start_timer(Key{cell}, 40.0 * counter, [self, cell, tint] {
      auto g = self.lock();
      auto n = g ? g->named(cell) : nullptr;
      if (!n) return;
      n->fill = tint;
      n->isVisible = true;
      g->pulse_glow(cell);
      g->burst_at(n->x, n->y);
    });
  }
  // The lamps were marked connected at the top of this call, so the level ends here while the last
  // glows are still waiting for their timers.
  if (!on || !all_connected()) return;
  r->module.debug_log("LEVEL DONE");
  r->end_minigame(id);
  r->lights_on();
}

// Swells the glow to between 1.05 and 1.20 of its size, lets it return and then calls itself with
// new random values, so neighbouring glows drift out of step. Hiding or removing the glow ends the
// chain at the next callback.
void ElectricMinigame::pulse_glow(const std::string& name) {
  auto glow = named(name);
  if (!glow) return;
  auto& rnd = app.rt.random();
  const Key k{"pulse_" + name};
  cancel_transition(k);
  const double sx = static_cast<double>(rnd.range(105, 120)) / 100, sy = static_cast<double>(rnd.range(105, 120)) / 100;
  const double a = static_cast<double>(rnd.range(40, 70)) / 100;
  const double t = static_cast<double>(rnd.range(500, 1000));
  std::weak_ptr<ElectricMinigame> self = weak_self();
  pf::TweenParams grow{.time = t};
  grow.onComplete = [self, name] {
    auto g = self.lock();
    auto n = g ? g->named(name) : nullptr;
    if (!n || !n->isVisible) return;
    pf::TweenParams back{.time = static_cast<double>(g->app.rt.random().range(500, 1000))};
    back.onComplete = [self, name] {
      auto g2 = self.lock();
      auto n2 = g2 ? g2->named(name) : nullptr;
      if (n2 && n2->isVisible) g2->pulse_glow(name);
    };
    g->start_transition(Key{"pulse_" + name}, n, {{"xScale", 1}, {"yScale", 1}, {"alpha", 0.5}}, back);
  };
  start_transition(k, glow, {{"xScale", sx}, {"yScale", sy}, {"alpha", a}}, grow);
}

// The game must have its shared owner before create() runs, as every cell's listener takes a weak
// pointer from it.
MinigameScenePtr new_electric_game(const std::shared_ptr<GarageRoom>& room, std::optional<int> level) {
  auto game = std::make_shared<ElectricMinigame>(room->app, room);
  game->create(level);
  return game;
}

}  // namespace duster
