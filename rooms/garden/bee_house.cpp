// The bee house: four honeycomb pieces are dragged from the tray onto the
// 5 x 5 hive; any covering of the 25 cells solves it, and the ten bees that
// fly across the scene then fly into ten different cells.
#include <algorithm>
#include <cmath>
#include <set>

#include "core/app.h"
#include "core/sounds.h"
#include "game/lib_interface.h"
#include "platform/audio/audio.h"
#include "platform/display/display.h"
#include "platform/display/sprite.h"
#include "platform/input/input.h"
#include "platform/runtime/runtime.h"
#include "platform/tween/easing.h"
#include "rooms/garden/garden.h"

namespace duster {
// Whole sound names, so that the resource check can find each.
namespace {
// Fills a square grid with four draggable pieces and keeps ten animated bees in the air meanwhile.
// Setup runs in a fixed order: a level is drawn and mirrored, then the grid, the pieces, their
// tray places and the bees are made, each step reading what the earlier ones left. Touches run
// through touch_tile() into drop(), which marks cells in occupied; when 25 are marked the game
// ends and bees_to_hive() hands every bee a target. The bees fly in legs that start one another,
// so each takes up its target when its next leg begins.
constexpr const char* kBeeFly[3] = {"bee_fly_01", "bee_fly_02", "bee_fly_03"};
}  // namespace

namespace {
constexpr double kPitch = 37;    // between cell centres, in the hive and in a piece
constexpr double kTray = 0.75;   // a piece's scale while it rests in the tray
// Just under half of kPitch (18.5), so at that pitch the windows of neighbouring cells do not
// overlap and a point matches one grid cell at most. A point exactly midway between two centres
// matches neither.
constexpr double kWindow = 18;   // a cell matches a grid cell closer than this on both axes

// Shuffles in place from the end: each step swaps the last open slot with one drawn from the slots
// up to and including it. With i = 4 the draw 1..4 gives index 0..3, swapped with index 3. Vectors
// of no or one element skip the loop.
template <class T>
void shuffle(std::vector<T>& v, pf::Random& rnd) {
  for (size_t i = v.size(); i >= 2; --i) std::swap(v[i - 1], v[static_cast<size_t>(rnd.range(1, static_cast<int64_t>(i))) - 1]);
}
}  // namespace

// Each number is the piece that owns the cell. The table is built on the first call and lives
// until the program ends, so the reference may be kept. Levels are numbered from 1, so level 10 is
// entry 9.
const std::vector<HiveLevel>& hive_levels() {
  static const std::vector<HiveLevel> levels = {
      // 1..5: tall pieces, the tray two by two
      HiveLevel{{{1, 1, 2, 3, 3}, {1, 1, 2, 3, 3}, {1, 2, 2, 4, 3}, {1, 2, 4, 4, 3}, {1, 2, 4, 4, 3}}},
      HiveLevel{{{1, 1, 1, 2, 2}, {1, 3, 3, 3, 2}, {1, 3, 4, 4, 2}, {1, 3, 4, 4, 2}, {1, 3, 4, 4, 2}}},
      HiveLevel{{{1, 2, 2, 2, 3}, {1, 2, 4, 2, 3}, {1, 1, 4, 3, 3}, {1, 4, 4, 4, 3}, {1, 1, 4, 3, 3}}},
      HiveLevel{{{1, 1, 2, 2, 2}, {1, 3, 3, 2, 4}, {1, 3, 2, 2, 4}, {1, 3, 3, 4, 4}, {1, 3, 4, 4, 4}}},
      HiveLevel{{{1, 2, 2, 2, 3}, {1, 1, 2, 3, 3}, {1, 4, 2, 3, 3}, {1, 4, 4, 4, 3}, {1, 1, 4, 4, 3}}},
      // 6..10: wide pieces, the tray one column
      HiveLevel{{{1, 1, 1, 2, 2}, {1, 1, 2, 2, 2}, {3, 3, 3, 4, 4}, {3, 3, 4, 4, 4}, {3, 3, 3, 3, 4}}},
      HiveLevel{{{1, 1, 1, 2, 2}, {1, 1, 2, 2, 2}, {3, 1, 4, 4, 2}, {3, 3, 4, 4, 4}, {3, 3, 3, 4, 4}}},
      HiveLevel{{{1, 1, 1, 1, 2}, {1, 2, 2, 2, 2}, {3, 3, 2, 4, 4}, {3, 3, 3, 4, 4}, {3, 3, 4, 4, 4}}},
      HiveLevel{{{1, 1, 1, 2, 2}, {1, 1, 1, 1, 2}, {3, 3, 2, 2, 2}, {3, 4, 4, 4, 4}, {3, 3, 3, 4, 4}}},
      HiveLevel{{{1, 1, 2, 2, 2}, {1, 1, 1, 2, 2}, {3, 3, 3, 3, 4}, {3, 4, 4, 4, 4}, {3, 3, 4, 4, 4}}},
  };
  return levels;
}

// Returns an empty string for a usable level, else a text on the first rule it breaks. The width
// and height rules matter to lay_out_tray(), which picks its arrangement from the largest width
// and height alone.
std::string check_hive_level(const HiveLevel& level, bool tall) {
  int tallest = 0;
  for (int p = 1; p <= 4; ++p) {
    std::vector<std::pair<int, int>> cells;
    for (int r = 0; r < 5; ++r)
      for (int c = 0; c < 5; ++c)
        if (level[r][c] == p) cells.emplace_back(r, c);
    const std::string name = "piece " + std::to_string(p);
    // Has to come before the flood, which reads cells[0]: a number absent from the level leaves
    // the list empty.
    if (cells.size() < 4 || cells.size() > 9) return name + " has " + std::to_string(cells.size()) + " cells";
    // Joined through edges: a flood from the first cell reaches them all.
    std::set<std::pair<int, int>> seen{cells[0]};
    std::vector<std::pair<int, int>> todo{cells[0]};
    while (!todo.empty()) {
      // Copies the pair, so r and c stay valid after pop_back() removes it from the list.
      auto [r, c] = todo.back();
      todo.pop_back();
      for (auto [dr, dc] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
        const int nr = r + dr, nc = c + dc;
        // The bounds are tested first, so the level is not read outside its 5 x 5 cells.
        if (nr < 0 || nr > 4 || nc < 0 || nc > 4 || level[nr][nc] != p || seen.count({nr, nc})) continue;
        seen.insert({nr, nc});
        todo.emplace_back(nr, nc);
      }
    }
    if (seen.size() != cells.size()) return name + " is not joined";
    // The limits start inside out, so the first cell replaces all four.
    int r0 = 5, r1 = -1, c0 = 5, c1 = -1;
    for (auto [r, c] : cells) r0 = std::min(r0, r), r1 = std::max(r1, r), c0 = std::min(c0, c), c1 = std::max(c1, c);
    const int w = c1 - c0 + 1, h = r1 - r0 + 1;
    tallest = std::max(tallest, h);
    if (tall && w > 3) return name + " is " + std::to_string(w) + " columns wide";
    // A wide level has a piece at least 3 columns wide and none above 3 rows, so the largest
    // height cannot exceed the largest width and the tray becomes one column.
    if (!tall && (w < 3 || w > 4)) return name + " is " + std::to_string(w) + " columns wide";
    if (!tall && h > 3) return name + " is " + std::to_string(h) + " rows high";
  }
  // The loop over the pieces looks for 1..4 and would pass over a stray 0 or 5, hence this
  // separate check.
  for (const auto& row : level)
    for (int v : row)
      if (v < 1 || v > 4) return "a cell holds " + std::to_string(v);
  // With a piece 5 rows high and none wider than 3 columns, height wins over width and the tray is
  // laid two by two.
  if (tall && tallest != 5) return "no piece is 5 rows high";
  return "";
}

// Callbacks hold this weak pointer, so a pending tween or timer does not keep the scene alive. It
// needs a shared_ptr that already owns the scene, so it cannot be used in the constructor.
std::weak_ptr<BeeHouseMinigame> BeeHouseMinigame::weak_self() {
  return std::static_pointer_cast<BeeHouseMinigame>(shared_from_this());
}

// Expects the room to be alive and the scene to be owned by a shared_ptr, as the helpers called
// below ask for weak_self().
void BeeHouseMinigame::create() {
  auto r = room.lock();
  const auto& e = r->module.screen;
  auto& d = app.rt.display();
  auto& rnd = app.rt.random();
  const std::string folder = r->module.folder + "bees/";
  // Added from back to front. The house and the pieces share "middle", and fly() changes a bee's
  // depth by moving it between the two bee layers around it.
  for (const char* layer : {"back", "bees_back", "middle", "bees_front", "front"}) add_layer(layer);
  auto image = [&](const char* layer, const std::string& file, double w, double h, double x, double y) {
    auto img = d.new_image(layers[layer].get(), folder + file, w, h);
    img->x = x, img->y = y;
    return img;
  };
  image("back", "beehouse_bg_sky.png", 704, 360, e.cx, e.cy);
  image("back", "beehouse_bg_trees.png", 704, 229, e.cx, e.bottom - 229.0 / 2);
  items[key("house")] = image("middle", "beehouse_house.png", 340, 360, e.cx - 51, e.cy);
  image("front", "beehouse_bg_leafs_1.png", 122, 222, e.left + 44, e.bottom - 111);

  r->module.debug_log("Shuffling colors");
  shuffle(tile_colors, rnd);
  // A level preset on the room counts for one game: it is read here and cleared on the next line.
  // It must lie in 1..10, as it is used as an index without a check.
  level = r->next_hive_level.value_or(static_cast<int>(rnd.range(1, 10)));
  r->next_hive_level.reset();
  grid_level = hive_levels()[static_cast<size_t>(level - 1)];
  // Reversing the order of the rows mirrors the level top to bottom. Neither this flip nor the
  // next changes a piece's width or height, so the tray arrangement stays the one the level was
  // designed for.
  if (rnd.range(1, 2) == 1) {
    r->module.debug_log("Flipping level horizontaly");
    std::reverse(grid_level.begin(), grid_level.end());
  }
  // Reversing within each row mirrors left to right. With both draws independent, a level appears
  // in four forms.
  if (rnd.range(1, 2) == 1) {
    r->module.debug_log("Flipping level verticaly");
    for (auto& row : grid_level) std::reverse(row.begin(), row.end());
  }
  build_grid();
  make_pieces();
  lay_out_tray();
  make_bees();
  if (app.sounds) {
    auto ch = app.sounds->play_sound("bee_amb", std::nullopt, -1);
    // The channel is kept on the room, where bees_to_hive() finds it for the fade. Only a positive
    // channel number counts as playing.
    if (ch && *ch > 0) r->bee_loop = ch;
  }
}

// Sets the cell centres that both the pieces and the bees aim at. The box is given relative to the
// screen centre: with the default one, column 1 lies at -134.5 + 0.5 * 37 = -116 and column 5 at
// -134.5 + 4.5 * 37 = 32.
void BeeHouseMinigame::build_grid() {
  auto r = room.lock();
  const auto& e = r->module.screen;
  r->module.debug_log("Building grid");
  // The hive's grid, the rectangle the house picture is painted around.
  GeoRect box{-134.5, -78.5, 5 * kPitch, 5 * kPitch};
  // A rectangle from the room's geometry replaces the default. Its width alone sets the pitch for
  // both axes, so the cells stay square whatever its height.
  if (const auto& rects = r->geo.rects("hive_grid"); !rects.empty()) box = rects.front();
  const double pitch = box.width / 5;
  for (int row = 1; row <= 5; ++row)
    for (int c = 1; c <= 5; ++c) {
      auto& g = grid[row - 1][c - 1];
      g.x = e.cx + box.x + (c - 0.5) * pitch;
      g.y = e.cy + box.y + (row - 0.5) * pitch;
      // Two separate marks: used is set when a bee claims the cell, occupied when a piece covers
      // it.
      g.used = false;
      occupied[row - 1][c - 1] = false;
    }
}

// Cuts the level into four groups of cell pictures. Each group has its origin at the centre of the
// piece's bounding box, which the tray and the snapping in drop() both build on. The pieces get
// their places afterwards, in lay_out_tray().
void BeeHouseMinigame::make_pieces() {
  auto r = room.lock();
  auto& d = app.rt.display();
  const std::string folder = r->module.folder + "bees/";
  r->module.debug_log("Getting tiles min and max values");
  r->module.debug_log("Making tile groups");
  r->module.debug_log("Creating rects in tiles");
  std::weak_ptr<BeeHouseMinigame> self = weak_self();
  for (int p = 1; p <= 4; ++p) {
    // Finds the bounding box, in rows and columns counted from 1. A number missing from the level
    // would leave the limits inside out.
    int c_min = 5, c_max = 0, r_min = 5, r_max = 0;
    for (int row = 1; row <= 5; ++row)
      for (int c = 1; c <= 5; ++c)
        if (grid_level[row - 1][c - 1] == p)
          c_min = std::min(c_min, c), c_max = std::max(c_max, c), r_min = std::min(r_min, row), r_max = std::max(r_max, row);
    auto piece = std::make_shared<HivePiece>(app);
    piece->number = p;
    piece->name = "tile_" + std::to_string(p);
    piece->width = c_max - c_min + 1, piece->height = r_max - r_min + 1;
    piece->set_scale(kTray);
    for (int row = 1; row <= 5; ++row)
      for (int c = 1; c <= 5; ++c) {
        if (grid_level[row - 1][c - 1] != p) continue;
        auto img = d.new_image(piece.get(), folder + "beehouse_boxses_" + tile_colors[static_cast<size_t>(p - 1)] + ".png",
                               36, 36);
        // Centres the cells on the group's origin: for a piece 3 wide they lie at -37, 0 and 37,
        // for one 2 wide at -18.5 and 18.5.
        img->x = (c - c_min - piece->width / 2.0 + 0.5) * kPitch;
        img->y = (row - r_min - piece->height / 2.0 + 0.5) * kPitch;
        // The two zeros are the matched grid row and column; since those count from 1, 0 means no
        // match.
        piece->cells.push_back({img, row, c, 0, 0});
      }
    // The piece holds its own listener, so a shared pointer captured in it would keep the piece
    // alive for good.
    std::weak_ptr<HivePiece> weak_piece = piece;
    piece->add_touch_listener([self, weak_piece](pf::TouchEvent& ev) {
      auto s = self.lock();
      auto pc = weak_piece.lock();
      return s && pc ? s->touch_tile(*pc, ev) : false;
    });
    layers["middle"]->insert(piece);
    groups[piece->name] = piece;
    pieces[static_cast<size_t>(p - 1)] = piece;
  }
}

// Places the shuffled pieces along the right side, in one column or two by two, at their tray
// scale. These places become the return points that touch_tile() records on the first touch.
void BeeHouseMinigame::lay_out_tray() {
  auto r = room.lock();
  const auto& e = r->module.screen;
  r->module.debug_log("Getting max values");
  int max_w = 0, max_h = 0;
  for (const auto& p : pieces) max_w = std::max(max_w, p->width), max_h = std::max(max_h, p->height);
  r->module.debug_log("Shuffling tiles");
  std::vector<HivePiecePtr> order(pieces.begin(), pieces.end());
  shuffle(order, app.rt.random());
  if (max_h <= max_w) {
    r->module.debug_log("Possitioning tiles verticaly");
    int sum = 0;
    for (const auto& p : order) sum += p->height;
    // Four pieces in a column leave five gaps, so each gets a fifth of the free height. Heights 2,
    // 2, 3 and 3 on a screen 360 high take 27.75 * 10 = 277.5, which leaves gaps of 16.5.
    const double gap = 0.2 * (e.height - kPitch * kTray * sum);
    double y = e.top;
    double prev_h = 0;
    for (size_t k = 0; k < order.size(); ++k) {
      const double h = order[k]->height * kPitch;
      // Steps from centre to centre: half the previous piece, half this one, and a gap. With
      // heights 2 then 3 and a gap of 16.5, the centres come at 44.25 and 130.125 below the top.
      y += (k == 0 ? h / 2 : (prev_h + h) / 2) * kTray + gap;
      order[k]->x = e.right - 79, order[k]->y = y;
      prev_h = h;
    }
    return;
  }
  r->module.debug_log("Sorting by width");
  // Puts the two narrowest pieces in the left column and the two widest in the right. The sort is
  // stable, so pieces of equal width keep their shuffled order.
  std::stable_sort(order.begin(), order.end(), [](const HivePiecePtr& a, const HivePiecePtr& b) { return a->width < b->width; });
  r->module.debug_log("Possitioning tiles on grid");
  auto half_w = [](const HivePiecePtr& p) { return p->width * kPitch * kTray / 2; };
  auto half_h = [](const HivePiecePtr& p) { return p->height * kPitch * kTray / 2; };
  auto &p1 = order[0], &p2 = order[1], &p3 = order[2], &p4 = order[3];
  // Starts from the corners: p1 top left, p2 bottom left, p3 bottom right, p4 top right, each with
  // its outer edges on the tray's border.
  p1->x = e.right - 145 + half_w(p1), p1->y = e.top + half_h(p1);
  p2->x = e.right - 145 + half_w(p2), p2->y = e.bottom - half_h(p2);
  p3->x = e.right - 13 - half_w(p3), p3->y = e.bottom - half_h(p3);
  p4->x = e.right - 13 - half_w(p4), p4->y = e.top + half_h(p4);
  r->module.debug_log("Applying spaces between tiles");
  // Each piece moves in by a quarter of the space to its neighbour, so half stays between them and
  // a quarter outside each: a gap of 20 becomes 5, 10 and 5. The pairs copy the pointers, but
  // these still refer to the same pieces.
  for (auto [left, right] : {std::pair{p1, p4}, std::pair{p2, p3}}) {
    const double gap = (right->x - half_w(right)) - (left->x + half_w(left));
    left->x += gap / 4, right->x -= gap / 4;
  }
  for (auto [upper, lower] : {std::pair{p1, p2}, std::pair{p4, p3}}) {
    const double gap = (lower->y - half_h(lower)) - (upper->y + half_h(upper));
    upper->y += gap / 4, lower->y -= gap / 4;
  }
}

int BeeHouseMinigame::occupied_count() const {
  int n = 0;
  for (const auto& row : occupied)
    for (bool b : row) n += b;
  return n;
}

bool BeeHouseMinigame::touch_tile(HivePiece& piece, pf::TouchEvent& e) {
  auto r = room.lock();
  if (!r) return false;
  // The piece's address is the key, so each piece has its own transition, and drop() uses the same
  // key to replace the one started here.
  const Key under{static_cast<const pf::Node*>(&piece)};
  if (e.phase == "began") {
    auto self = piece.shared_from_this();
    app.rt.input().set_focus(self);
    piece.isFocus = true;
    r->set_active_tool(self);
    layers["middle"]->toFront(&piece);
    // Recorded on the first touch alone, while the piece still rests in the tray. Later touches
    // may catch it on the hive or on its way back, and must not change where it returns to.
    if (!piece.original_x) piece.original_x = piece.x, piece.original_y = piece.y;
    // Keeps the distance between finger and centre, so the piece does not jump under the finger.
    piece.x_start = piece.x - e.x, piece.y_start = piece.y - e.y;
    cancel_transition(under);
    start_transition(under, std::static_pointer_cast<pf::Tweenable>(self), {{"xScale", 1}, {"yScale", 1}}, {.time = 250});
    // Frees the piece's own cells, or they would block it in the next drop(). The test of placed
    // matters: a failed drop can leave some cells with a match, and another piece may have covered
    // those grid cells since.
    if (piece.placed)
      for (const auto& c : piece.cells)
        if (c.i > 0) occupied[c.i - 1][c.j - 1] = false;
    piece.placed = false;
    if (app.sounds) app.sounds->play_sound("hive_touch");
    return true;
  }
  // Events without a preceding "began" on this piece are swallowed and change nothing.
  if (!piece.isFocus) return true;
  if (e.phase == "moved") {
    piece.x = e.x + piece.x_start, piece.y = e.y + piece.y_start;
    return true;
  }
  // Every phase other than "began" and "moved" lands here, so a cancelled touch drops the piece
  // just as a lifted finger does.
  app.rt.input().release_focus(&piece);
  piece.isFocus = false;
  r->clear_active_tool();
  drop(piece);
  return true;
}

// Matches each cell picture with a free grid cell near it. The piece is placed if all its cells
// match; otherwise it glides back to the tray. Expects touch_tile() to have freed the cells it
// covered before.
void BeeHouseMinigame::drop(HivePiece& piece) {
  auto r = room.lock();
  const Key under{static_cast<const pf::Node*>(&piece)};
  int matched = 0;
  for (auto& cell : piece.cells) {
    const auto at = cell.image->localToContent(0, 0);
    // Clears the match of the previous drop; the row loop also stops on cell.i, once the inner
    // loop has found one.
    cell.i = cell.j = 0;
    for (int row = 1; row <= 5 && !cell.i; ++row)
      for (int c = 1; c <= 5; ++c) {
        const auto& g = grid[row - 1][c - 1];
        if (occupied[row - 1][c - 1] || std::abs(g.x - at.x) >= kWindow || std::abs(g.y - at.y) >= kWindow) continue;
        cell.i = row, cell.j = c;
        break;
      }
    if (cell.i) ++matched;
  }
  r->module.debug_log("Placed: " + std::to_string(matched));
  cancel_transition(under);
  auto self = std::static_pointer_cast<pf::Tweenable>(piece.shared_from_this());
  std::weak_ptr<BeeHouseMinigame> weak = weak_self();
  if (matched == static_cast<int>(piece.cells.size())) {
    r->module.debug_log("Placed on grid");
    piece.placed = true;
    // Marked after the whole piece has matched, so a piece that does not fit leaves no marks
    // behind.
    for (const auto& c : piece.cells) occupied[c.i - 1][c.j - 1] = true;
    const auto& first = piece.cells.front();
    const auto& g = grid[first.i - 1][first.j - 1];
    // At scale 1 the first cell lies on its grid cell, and so does every other.
    const double tx = g.x - first.image->x, ty = g.y - first.image->y;
    const double dist = lengthOf(Point{piece.x, piece.y}, Point{tx, ty});
    // The glide lasts longer the farther the piece is off: 10 units take 150 ms.
    pf::TweenParams snap{.time = 100 + 5 * dist};
    snap.onComplete = [weak] {
      auto s = weak.lock();
      if (s && s->app.sounds) s->app.sounds->play_sound("hive_release");
    };
    start_transition(under, self, {{"x", tx}, {"y", ty}, {"xScale", 1}, {"yScale", 1}}, snap);
    // Pieces are distinct covers of the grid, so the count alone decides and the arrangement need
    // not be the level's own. The solved flag keeps the ending from running twice should a piece
    // be lifted and set down again.
    if (occupied_count() == 25 && !solved) {
      solved = true;
      r->module.debug_log("LEVEL COMPLETED");
      r->end_minigame();
      bees_to_hive();
      if (auto it = r->items.find(Key{"beehouse_color"}); it != r->items.end()) it->second->alpha = 1;
    }
    return;
  }
  pf::TweenParams back{.time = 350};
  back.onComplete = [weak] {
    auto s = weak.lock();
    if (s && s->app.sounds) s->app.sounds->play_sound("hive_back");
  };
  start_transition(under, self,
                   {{"x", piece.original_x.value_or(piece.x)}, {"y", piece.original_y.value_or(piece.y)},
                    {"xScale", kTray}, {"yScale", kTray}},
                   back);
}

// --- Bees ---

void BeeHouseMinigame::make_bees() {
  auto r = room.lock();
  const auto& e = r->module.screen;
  const std::string folder = r->module.folder + "bees/";
  std::weak_ptr<BeeHouseMinigame> self = weak_self();
  for (int i = 1; i <= 10; ++i) {
    auto bee = std::make_shared<Bee>(app);
    // Starts the bees on a falling diagonal, from 480 left and 160 above the centre to 600 right
    // and 200 below it.
    bee->x = e.cx - 600 + 120 * i, bee->y = e.cy - 200 + 40 * i;
    auto sprite = make_sprite(app, folder + "bees_flying.png", "images.garden.bees.bees_flying", "flying", bee.get());
    if (sprite) sprite->play();
    bee->sprite = sprite;
    std::weak_ptr<Bee> weak_bee = bee;
    bee->add_touch_listener([self, weak_bee](pf::TouchEvent& ev) {
      auto s = self.lock();
      auto b = weak_bee.lock();
      if (!s || !b || ev.phase != "began") return true;
      if (s->app.sounds) s->app.sounds->play_sound(kBeeFly[s->app.rt.random().range(1, 3) - 1]);
      s->fly(*b, true);
      return true;
    });
    add_item(Key{"bee_" + std::to_string(i)}, bee, layers["bees_back"].get());
    bees.push_back(bee);
    // Starts the endless chain of legs; this first call also draws the bee's layer and size.
    fly(*bee, false);
  }
}

// Flies one leg, whose end calls this again until the bee is done. A tap cuts the current leg
// short and starts another from where the bee is.
void BeeHouseMinigame::fly(Bee& bee, bool tapped) {
  auto r = room.lock();
  const auto& e = r->module.screen;
  auto& rnd = app.rt.random();
  r->module.debug_log("fly");
  bee.cancel_transition(key("fly"));
  bee.cancel_transition(key("scale_out"));
  // Depth is redrawn between legs and not on a tap, so a tapped bee does not change size or layer
  // in mid-flight. One leg in four runs in front, at scale 0.90 to 1.00, the others behind at 0.65
  // to 0.75. Bees bound for the hive go in front.
  if (!tapped) {
    const bool front = bee.to_hive || rnd.range(1, 100) <= 25;
    auto layer = layers[front ? "bees_front" : "bees_back"];
    if (bee.parent() != layer.get()) layer->insert(bee.shared_from_this());
    bee.set_scale(static_cast<double>(front ? rnd.range(90, 100) : rnd.range(65, 75)) / 100);
  }
  Point target;
  if (bee.to_hive) {
    target = *bee.to_hive;
    // Keeps the end of this leg from starting another one.
    bee.done = true;
    r->module.debug_log("to_hive");
  } else {
    const double d = static_cast<double>(rnd.range(300, 350));
    // A bee right of the centre heads left. One left of it heads right, unless it was tapped while
    // flying right, when it turns back.
    const bool left = bee.x > e.cx || (tapped && !bee.left);
    target.x = left ? e.cx - d : e.cx + d;
    bee.left = left;
    target.y = e.cy + static_cast<double>(rnd.range(-200, 200));
  }
  bee.rotation = angleBetweenPoints(Point{bee.x, bee.y}, target) - 90;
  // Speed grows with scale, so bees in front pass faster. The time comes from the horizontal
  // distance alone: 640 across at speed 200 takes 3200 ms, however steep the path.
  const double speed = (200 + static_cast<double>(rnd.range(-10, 10))) * bee.xScale;
  const double time = 1000 * std::abs(target.x - bee.x) / speed;
  std::weak_ptr<BeeHouseMinigame> self = weak_self();
  std::weak_ptr<Bee> weak_bee = std::static_pointer_cast<Bee>(bee.shared_from_this());
  pf::TweenParams leg{.time = time};
  leg.onComplete = [self, weak_bee] {
    auto s = self.lock();
    auto b = weak_bee.lock();
    if (s && b && !b->done) s->fly(*b, false);
  };
  auto node = std::static_pointer_cast<pf::Tweenable>(bee.shared_from_this());
  bee.start_transition(key("fly"), node, {{"x", target.x}, {"y", target.y}}, leg);
  if (bee.to_hive) {
    // Runs as long as the flight, but the easing holds most of the shrinking back until the bee is
    // close to its cell. Then the bee fades out.
    pf::TweenParams shrink{.time = time, .easing = pf::easing::inQuart};
    shrink.onComplete = [weak_bee, node] {
      if (auto b = weak_bee.lock()) b->start_transition(key("scale_out"), node, {{"alpha", 0}, {"xScale", 0.01}, {"yScale", 0.01}}, {.time = 250});
    };
    bee.start_transition(key("scale_out"), node, {{"xScale", 0.15}, {"yScale", 0.15}}, shrink);
  }
}

// Gives each bee a target without interrupting it: fly() reads to_hive when the current leg ends
// or the bee is tapped.
void BeeHouseMinigame::bees_to_hive() {
  auto r = room.lock();
  auto& rnd = app.rt.random();
  for (auto& bee : bees) {
    int row, c;
    // Draws again until the cell is free. Ten bees share 25 cells, so there is always one left to
    // find.
    do row = static_cast<int>(rnd.range(1, 5)), c = static_cast<int>(rnd.range(1, 5));
    while (grid[row - 1][c - 1].used);
    grid[row - 1][c - 1].used = true;
    bee->to_hive = Point{grid[row - 1][c - 1].x, grid[row - 1][c - 1].y - 13};
  }
  if (r->bee_loop) {
    app.rt.audio().fade_out(*r->bee_loop, 7000);
    std::weak_ptr<GardenRoom> weak_room = room;
    // Forgets the channel once the fade of the same length is over.
    start_timer(key("end_sound"), 7000, [weak_room] {
      if (auto rm = weak_room.lock()) rm->bee_loop.reset();
    });
  }
}

MinigameScenePtr GardenRoom::new_bees_minigame() {
  module.debug_log("new_bees_minigame()");
  auto game = std::make_shared<BeeHouseMinigame>(app, std::static_pointer_cast<GardenRoom>(shared_from_this()));
  // Called after make_shared, not from the constructor, because create() needs weak_self().
  game->create();
  return game;
}

}  // namespace duster
