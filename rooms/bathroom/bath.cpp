/*
 * Builds the bath mini-game and drives it through touch listeners, which hand control from one
 * tool to the next by calling the room's next_tool(). create() lays out the tub, trash, bin and
 * tools; the number of pieces really placed becomes the bin's target. The mop and the sponge each
 * wipe the doodle whose index equals their id. The sponge also fills the foam map, and its running
 * count of puffs becomes the shower's target. While the shower is dragged, the share of puffs
 * rinsed sets how far a repeating timer lets the water rise.
 */
#include "rooms/bathroom/bath.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/app.h"
#include "core/sounds.h"
#include "game/lib_interface.h"
#include "platform/anim/particles.h"
#include "platform/audio/audio.h"
#include "platform/display/display.h"
#include "platform/display/look.h"
#include "platform/display/sprite.h"
#include "platform/input/input.h"
#include "platform/runtime/runtime.h"
#include "rooms/bathroom/game_bathroom.h"

namespace duster {

namespace {
constexpr int kTrashTries = 500;
constexpr int kPuffTries = 20;
const char* kParticles = "images/particles/";

// A channel that is unset, zero or negative counts as silent, so callers may dereference the
// channel once this has returned true.
bool playing(App& app, const std::optional<int>& ch) { return ch && *ch > 0 && app.rt.audio().is_playing(*ch); }
// Keys a timer or transition by the node's address, so each piece, puff or tool has its own slot
// and cancelling one leaves the others running.
Key under(const pf::Node& n) { return Key{&n}; }
}  // namespace

// The numbers of a row are x0, x1, y0, y1, then the polygon and the lowest and highest count.
// Together the rows ask for 4 to 9 pieces (1-3, 2-5 and exactly 1), though place_trash() may end
// up with fewer.
const std::vector<TrashArea>& bath_trash_areas() {
  static const std::vector<TrashArea> a = {{120, 467, 240, -1, "trash_area_1", 1, 3},
                                           {18, 343, 87, 250, "trash_area_2", 2, 5},
                                           {378, 449, 178, 245, "trash_area_3", 1, 1}};
  return a;
}

std::weak_ptr<BathMinigame> BathMinigame::weak_self() {
  return std::static_pointer_cast<BathMinigame>(shared_from_this());
}

// Does nothing when the room, its interface or the bar is gone, so callbacks that fire late can
// call it unchecked.
void BathMinigame::set_bar(double p) {
  auto r = room.lock();
  if (r && r->interface && r->interface->bottom_progress_bar) r->interface->bottom_progress_bar->set_progress(p);
}

// Rounds to the nearest multiple of 30, so a cell is centred on its grid point: (400, 170) gives
// 13.33 and 5.67, hence cell (13, 6). rinse_at() must use the same 30 unit grid or it would look
// up the wrong puffs.
std::pair<int, int> BathMinigame::cell_of(double x, double y) {
  return {static_cast<int>(std::lround(x / 30)), static_cast<int>(std::lround(y / 30))};
}

// The loop plays on a channel of the app's audio, which outlives this scene, so it has to be
// stopped here or it would go on sounding after the game is gone.
void BathMinigame::on_destroy() {
  if (playing(app, loop)) app.rt.audio().stop(*loop);
  loop.reset();
}

// The order matters: the layers come before anything drawn into them, the trash before its count
// is read for bin_needed, and the tools before the emitter that hangs on the sponge. It needs a
// live room, which it uses without a check.
void BathMinigame::create() {
  auto r = room.lock();
  const auto& e = r->module.screen;
  auto& d = app.rt.display();
  const std::string folder = r->module.folder + "bathtube/";
  tools = {"moco", "sponge", "shower"};
  add_layer("back");
  add_layer("middle");
  add_layer("front");
  for (const char* f : {"bathtube_bg.png", "bathtube_light_2.png", "bathtube_shadow.png"}) {
    auto img = d.new_image(layers["back"].get(), folder + f, 704, 360);
    img->x = e.cx, img->y = e.cy;
    if (std::string(f) == "bathtube_shadow.png") img->blendMode = pf::BlendMode::Multiply;
  }
  auto* front = layers["front"].get();
  // The faint film the sponge leaves in the tub, washed out by the water.
  bath_stain = d.new_image(front, folder + "bathtube_sink_bathtube_stain.png", 704, 360);
  bath_stain->x = e.cx, bath_stain->y = e.cy;
  bath_stain->fill = {1, 1, 1, 1};
  bath_stain->alpha = 0.5;
  r->set_thumb_mask(*bath_stain, folder + "bathtube_mask");
  bath_stain->set_property("maskX", -88);
  bath_stain->set_property("maskY", -1);
  items[key("bath_stain")] = bath_stain;
  water = add_group("bath_water", front);
  water->x = e.cx + 26, water->y = e.cy - 26;
  // The water is the tub's whole inside, painted in the frame of the other
  // bath pictures (704 x 360 about the screen's centre) and hung from the
  // group's place: it spreads from there as the tub fills and covers the
  // tub at full scale.
  auto w = d.new_image(water.get(), folder + "bathtube_water.png", 704, 360);
  // The anchor is the group's own offset from the picture's centre, (+26, -26), as a fraction of
  // its size: 378 / 704 and 154 / 360. At scale 1 the picture's centre therefore falls back on
  // (cx, cy), in line with the other bath pictures.
  w->anchorX = (352.0 + 26) / 704, w->anchorY = (180.0 - 26) / 360;
  // Starts almost at nothing rather than at zero; fill_tick() reads this scale back as the current
  // water level and grows it from here.
  water->xScale = water->yScale = 0.001;
  water->alpha = 0.25;
  const std::vector<std::vector<std::string>> dirt = {
      {}, {"bathtube_floor_stain", "flor_bathtube_stain"}, {"bathtube_sink_bathtube_stain"}};
  // Index 0 of both dirt and doodles stays empty so that a tool's id can be used as the index
  // directly: 1 for the mop, 2 for the sponge.
  for (int i = 1; i <= 2; ++i) {
    auto doodle = r->new_doodle(25);
    doodle->progress_needed_factor = 0.75;
    add_item(Key{"doodle_" + std::to_string(i)}, doodle, front);
    for (const auto& img : dirt[static_cast<size_t>(i)]) doodle->add_image(folder, img, 704, 360, e.cx, e.cy);
    doodles[i] = doodle;
  }
  place_trash();
  bin = add_group("bin", front);
  // Starts 120 below its resting height, and the transition further down brings it up to bottom -
  // 58 after a delay of 750 ms.
  bin->x = e.left + 57 + r->safe_offset, bin->y = e.bottom - 58 + 120;
  const std::string bins = "images/garden/doghouse/";
  auto back = d.new_image(bin.get(), bins + "waste_bin_back.png", 101, 13);
  back->y = -44;
  d.new_image(bin.get(), bins + "waste_bin_front.png", 103, 99);
  // Counts the pieces that found a place, not those asked for; a piece that was left out would
  // otherwise keep the bin from ever filling.
  bin_needed = static_cast<int>(trash.size());
  make_tools();
  start_transition(key("bin"), bin, {{"y", e.bottom - 58}}, {.time = 500, .delay = 750});
  init_bubble_particles();
  // With every piece left out the bin is full from the start.
  if (bin_needed == 0) {
    std::weak_ptr<BathMinigame> self = weak_self();
    // bin_full() is otherwise reached from the last piece's lift, so without this timer an empty
    // floor would never lead on to the mop. Going through a timer lets create() return before the
    // next tool is asked for.
    start_timer(key("begin"), 0, [self] {
      if (auto s = self.lock()) s->bin_full();
    });
  }
}

// Each area draws a count, then for each piece a picture and a random spot in the area's box that
// must also lie in its polygon. The lists of used pictures and placed points are kept per area, so
// two areas can show the same picture.
void BathMinigame::place_trash() {
  auto r = room.lock();
  const auto& e = r->module.screen;
  auto& rnd = app.rt.random();
  auto& d = app.rt.display();
  const auto& items_t = trash_items();
  std::weak_ptr<BathMinigame> self = weak_self();
  int area_no = 0;
  for (const auto& area : bath_trash_areas()) {
    ++area_no;
    const auto& poly = r->geo.polygon(area.polygon);
    // A negative y1 means the lower limit follows the screen: with a bottom of 320 it is 297, and
    // from 335 on it stays at 312.
    const int y1 = area.y1 < 0 ? static_cast<int>(std::min(e.bottom, 335.0) - 23) : area.y1;
    const int count = static_cast<int>(rnd.range(area.count_lo, area.count_hi));
    std::vector<size_t> used;
    std::vector<Point> placed;
    for (int k = 1; k <= count; ++k) {
      size_t row = 0;
      // Draws again while the picture is already used in this area. The size test ends the loop
      // once as many draws are recorded as there are pictures, which would otherwise spin forever.
      do row = static_cast<size_t>(rnd.range(0, static_cast<int64_t>(items_t.size()) - 1));
      while (std::find(used.begin(), used.end(), row) != used.end() && used.size() < items_t.size());
      used.push_back(row);
      const double rotation = static_cast<double>(rnd.range(-20, 20));
      const bool mirror = rnd.range(1, 2) == 1;
      std::optional<Point> at;
      for (int t = 0; t < kTrashTries && !at; ++t) {
        const Point p{static_cast<double>(rnd.range(area.x0, area.x1)), static_cast<double>(rnd.range(area.y0, y1))};
        if (p.x < e.left + 122 && p.y > e.bottom - 123) continue;  // the bin's corner
        // The required distance shrinks as tries fail, so a crowded area still fills: 30 on the
        // first try, 20 at t = 250 and about 10 on the last, t = 499.
        const double gap = 30 - t / 25.0;
        if (std::any_of(placed.begin(), placed.end(), [&](const Point& q) { return lengthOf(p, q) < gap; })) continue;
        if (pointInPolygon(poly, p)) at = p;
      }
      if (!at) {
        r->module.debug_log("OUT OF POLYGON");
        continue;
      }
      placed.push_back(*at);
      const auto& it = items_t[row];
      auto img = d.new_image(layers["front"].get(), r->base + it.image, it.width, it.height);
      img->x = at->x, img->y = at->y, img->rotation = rotation;
      if (mirror) img->xScale = -1;
      items[Key{"trash_" + std::to_string(area_no) + "_" + std::to_string(k)}] = img;
      trash.push_back(img);
      // The listener is stored on the piece itself, so a strong pointer to it here would form a
      // cycle and keep the piece alive for good.
      std::weak_ptr<pf::Node> weak_piece = img;
      img->add_touch_listener([self, weak_piece](pf::TouchEvent& ev) {
        auto s = self.lock();
        auto p = weak_piece.lock();
        return s && p ? s->touch_trash(p, ev) : false;
      });
    }
  }
}

void BathMinigame::make_tools() {
  auto r = room.lock();
  const auto& e = r->module.screen;
  auto& d = app.rt.display();
  const std::string folder = r->module.folder + "bathtube/";
  auto* front = layers["front"].get();
  std::weak_ptr<BathMinigame> self = weak_self();
  // Each tool starts beyond the right screen edge and is filed in groups under the same name that
  // create() put into the tools list.
  auto make = [&](const std::string& name, double x, double y) {
    auto t = std::make_shared<BathTool>(app);
    t->x = x, t->y = y;
    front->insert(t);
    groups[name] = t;
    return t;
  };
  moco = make("moco", e.right + 60, e.cy);
  // doodle_x and doodle_y are the offset from the tool's origin to the part that wipes;
  // touch_wiper() adds them to the tool's position before it touches the doodle.
  moco->id = 1, moco->doodle_x = -35, moco->doodle_y = 125;
  auto mop = d.new_image(moco.get(), folder + "moco.png", 304, 135);
  mop->rotation = -100;
  sponge = make("sponge", e.right + 65, e.cy - 50);
  sponge->xScale = sponge->yScale = 0.75;
  sponge->id = 2, sponge->doodle_x = -20, sponge->doodle_y = -25;
  for (const char* f : {"sponge_shadow.png", "sponge_sponge.png"}) {
    auto img = d.new_image(sponge.get(), std::string("images/kitchen/sink/") + f, 102, 109);
    img->anchorX = 0.8, img->anchorY = 0.7;
    if (std::string(f) == "sponge_shadow.png") img->x = -10, img->y = 20;
  }
  for (const auto& t : {moco, sponge}) {
    std::weak_ptr<BathTool> weak_t = t;
    t->add_touch_listener([self, weak_t](pf::TouchEvent& ev) {
      auto s = self.lock();
      auto tool = weak_t.lock();
      return s && tool ? s->touch_wiper(*tool, ev) : false;
    });
  }
  shower = make("shower", e.right + 60, e.cy);
  // The jet leaves the head's sprinkler face, 19 left of the head's middle,
  // and fans out to the left over the block the shower rinses.
  auto [jet, sheet] = add_image({.image = folder + "shower_water.png",
                                 .sprite_data = "images.bathroom.bathtube.shower_water",
                                 .sequence = "shower_water",
                                 .no_autoplay = true,
                                 .anchor_x = 1,
                                 .anchor_y = 0.6,
                                 .x = -19,
                                 .y = 0,
                                 .alpha = 0},
                                shower.get());
  // Kept on the tool because touch_shower() shows, plays and hides the jet; it starts with alpha 0
  // and its animation stopped.
  shower->jet = jet;
  auto head = d.new_image(shower.get(), folder + "shower.png", 467, 249);
  head->anchorX = 0.1, head->anchorY = 0.3;
  shower->add_touch_listener([self](pf::TouchEvent& ev) {
    auto s = self.lock();
    return s ? s->touch_shower(ev) : false;
  });
}

// --- Trash ---

BathMinigame::Lift BathMinigame::lift_for(double x, double y) const {
  Lift l;
  l.inside = std::abs(bin->x - x) < 40 && std::abs(bin->y - 50 - y) < 60;
  if (!l.inside) return l;
  l.y = std::min(y, bin->y - 60);
  l.x = x + (bin->x - x) * std::abs(y - l.y) / 50;
  l.ms = std::abs(y - l.y) * 5;
  return l;
}

// Phases other than began and moved are handled as a release. Dropped outside the bin, the piece
// glides back to where it was picked up; inside, it is lifted, handed over to the bin and counted.
// A piece in the bin is marked done, and its later touches are refused.
bool BathMinigame::touch_trash(const pf::NodePtr& piece, pf::TouchEvent& e) {
  auto r = room.lock();
  if (!r) return false;
  auto& st = r->drag_state(*piece);
  if (st.done) return false;
  if (e.phase == "began") {
    r->began(*piece, e, {.offset_x = OffsetAxis::no(), .offset_y = OffsetAxis::by(30), .dont_rotate = true});
    layers["front"]->toFront(piece.get());
    if (app.sounds) app.sounds->play_sound("bathroom_trash_grab");
    return true;
  }
  if (e.phase == "moved") {
    if (st.isFocus) r->moved(*piece, e);
    return true;
  }
  if (!st.isFocus) return true;
  app.rt.input().release_focus(piece.get());
  st.isFocus = false;
  r->clear_active_tool();
  cancel_timer(under(*piece));
  cancel_transition(under(*piece));
  const Lift l = lift_for(piece->x, piece->y);
  if (!l.inside) {
    start_transition(under(*piece), piece, {{"x", st.original_x.value_or(piece->x)}, {"y", st.original_y.value_or(piece->y)}},
                     {.time = 500});
    return true;
  }
  std::weak_ptr<BathMinigame> self = weak_self();
  std::weak_ptr<pf::Node> weak_piece = piece;
  pf::TweenParams lift{.time = l.ms, .easing = pf::easing::linear};
  lift.onComplete = [self, weak_piece] {
    auto s = self.lock();
    auto p = weak_piece.lock();
    auto rm = s ? s->room.lock() : nullptr;
    if (!s || !p || !rm) return;
    // Into the bin, between its back and its front, where it is on the screen.
    const auto at = p->parent()->localToContent(p->x, p->y);
    // The screen position has to be converted before the insert, since p->x and p->y are still
    // measured in the old parent; set afterwards, it keeps the piece from jumping when the parent
    // changes.
    const auto in_bin = s->bin->contentToLocal(at.x, at.y);
    s->bin->insert(1, p);
    p->x = in_bin.x, p->y = in_bin.y;
    rm->drag_state(*p).done = true;
    // Counted when the lift ends, not when the fall does, so the bar moves as the piece enters:
    // the third of six pieces sets it to 0.5. The max() guards the division against a target of
    // zero.
    ++s->bin_progress;
    s->set_bar(static_cast<double>(s->bin_progress) / std::max(1, s->bin_needed));
    pf::TweenParams fall{.time = 500};
    fall.onComplete = [self] {
      auto s2 = self.lock();
      if (s2 && s2->app.sounds) {
        char name[32];
        std::snprintf(name, sizeof name, "bathroom_trash_%02d", static_cast<int>(s2->app.rt.random().range(1, 6)));
        s2->app.sounds->play_sound(name);
      }
    };
    // In the bin's coordinates x = 0 is its middle, so halving x draws the piece inwards while it
    // drops: from (20, -60) it falls to (10, 10).
    s->start_transition(under(*p), p, {{"x", in_bin.x / 2}, {"y", in_bin.y + 70}}, fall);
    if (s->bin_progress == s->bin_needed) s->bin_full();
  };
  start_transition(under(*piece), piece, {{"x", l.x}, {"y", l.y}}, lift);
  return true;
}

void BathMinigame::bin_full() {
  auto r = room.lock();
  if (!r) return;
  const double left = r->module.screen.left;
  std::weak_ptr<BathMinigame> self = weak_self();
  // The wait equals the 500 ms fall of the last piece, which thus lands before the bin slides off
  // to the left. The next tool is asked for at the moment the bin starts to leave.
  start_timer(key("bin_out"), 500, [self, left] {
    auto s = self.lock();
    if (!s) return;
    s->start_transition(key("bin"), s->bin, {{"x", left - 70}}, {.time = 500});
    if (auto rm = s->room.lock()) rm->next_tool();
  });
}

// --- Mop and sponge ---

void BathMinigame::keep_loop(const std::string& name) {
  if (!playing(app, loop) && app.sounds) loop = app.sounds->play_sound(name, std::nullopt, -1);
  std::weak_ptr<BathMinigame> self = weak_self();
  start_timer(key("loop_stop"), 100, [self] {
    auto s = self.lock();
    if (s && playing(s->app, s->loop)) s->app.rt.audio().fade_out(*s->loop, 100);
    if (s) s->loop.reset();
  });
}

// Shared by the mop and the sponge, told apart by id. On release, a doodle short of progress 1
// sends the tool back to its starting place with its rotation undone; otherwise the tool is done,
// the doodle is removed and the next tool is called. A missing doodle counts as finished, so it
// can't block the game.
bool BathMinigame::touch_wiper(BathTool& tool, pf::TouchEvent& e) {
  auto r = room.lock();
  if (!r || tool.done) return false;
  auto& doodle = doodles[tool.id];
  if (e.phase == "began") {
    r->began(tool, e);
  } else if (e.phase == "moved") {
    if (!tool.isFocus) return true;
    r->moved(tool, e);
  } else {
    if (!tool.isFocus) return true;
    app.rt.input().release_focus(&tool);
    tool.isFocus = false;
    r->clear_active_tool();
    cancel_timer(under(tool));
    cancel_transition(under(tool));
    if (doodle && doodle->progress < 1) {
      start_transition(under(tool), tool.shared_from_this(),
                       {{"x", tool.original_x.value_or(tool.x)}, {"y", tool.original_y.value_or(tool.y)}, {"rotation", 0}},
                       {.time = 500});
    } else {
      tool.done = true;
      set_bar(0);
      if (doodle) doodle->remove();
      r->next_tool();
    }
  }
  // Wipe where the tool's pad or sponge is.
  bool cleared = false;
  // The release itself also wipes, unless it has just finished the doodle and its removal is under
  // way. The event is copied because only the position given to the doodle moves to the pad, not
  // the one the caller holds.
  if (doodle && !doodle->removing()) {
    pf::TouchEvent at = e;
    at.x = tool.x + tool.doodle_x, at.y = tool.y + tool.doodle_y;
    cleared = doodle->touch(at);
  }
  keep_loop(tool.id == 1 ? "bathroom_wash_loop" : "kitchen_dish_bubbles_loop");
  if (tool.id == 2) {
    auto rm = room.lock();
    // Foam depends on the sponge's position alone, not on whether dirt came off, so rubbing a
    // clean part of the tub still adds puffs. The result of add_puff() is ignored: a crowded spot
    // just gets no new one.
    if (rm && pointInPolygon(rm->geo.polygon("tub_polygon"), {tool.x, tool.y})) {
      add_puff(tool.x, tool.y);
    } else if (cleared && app.Particles) {
      // Outside the tub the sponge leaves no foam to rinse, only a burst.
      app.Particles->start_emitter("SpongeEmitter");
    }
  }
  return true;
}

void BathMinigame::init_bubble_particles() {
  // The emitter takes the sponge as its parent so that bursts follow it, which is why make_tools()
  // has to run first. Without a particle system the game goes on without bursts.
  if (!app.Particles || !sponge) return;
  auto& kit = *app.Particles;
  pf::ParticleSettings s;
  s.images = {std::string(kParticles) + "bubbles_foam.png"};
  s.imageWidth = 54, s.imageHeight = 50;
  s.scaleStart = 0.25, s.scaleInSpeed = 0.2, s.scaleMax = 1;
  s.velocityStart = 2, s.velocityVariation = 2, s.directionVariation = 360;
  s.alphaStart = 0.5, s.alphaVariation = 0.5, s.fadeInSpeed = 10;
  s.fadeOutSpeed = -1, s.fadeOutDelay = 1500;
  s.killOutsideScreen = true;
  s.lifeTime = 2500;
  s.drawGroup = layers["middle"];
  // Made once and kept: a later visit draws into its own middle layer.
  if (!kit.make_particle_type("SpongeParticles", s))
    kit.change_particle_type("SpongeParticles", [&](pf::ParticleSettings& t) { t.drawGroup = s.drawGroup; });
  pf::EmitterSettings es;
  es.shape = pf::EmissionShape::Disc, es.radius = 25, es.parent = sponge;
  if (auto em = kit.make_emitter("SpongeEmitter", es)) items[key("SpongeEmitter")] = em;
  kit.attach("SpongeEmitter", "SpongeParticles", 25, 100);
}

// Tries random spots up to 20 away on each axis until one falls in a free cell. One puff per cell
// limits how dense the foam gets and lets rinse_at() find puffs by cell instead of searching them
// all.
bool BathMinigame::add_puff(double x, double y) {
  auto& rnd = app.rt.random();
  for (int t = 0; t < kPuffTries; ++t) {
    const double px = x + static_cast<double>(rnd.range(-20, 20)), py = y + static_cast<double>(rnd.range(-20, 20));
    const auto cell = cell_of(px, py);
    if (foam.count(cell)) continue;
    auto puff = app.rt.display().new_image(layers["middle"].get(), std::string(kParticles) + "bubbles_foam.png", 40.5, 37.5);
    puff->x = px, puff->y = py;
    puff->alpha = 0, puff->xScale = puff->yScale = 0.5;
    puff->rotation = static_cast<double>(rnd.range(1, 360));
    const double a = static_cast<double>(rnd.range(50, 90)) / 100;
    const double sx = static_cast<double>(rnd.range(80, 130)) / 100, sy = static_cast<double>(rnd.range(80, 130)) / 100;
    start_transition(under(*puff), puff, {{"alpha", a}, {"xScale", sx}, {"yScale", sy}},
                     {.time = 500, .easing = pf::easing::inSine});
    foam[cell] = puff;
    // Never lowered when puffs are rinsed; the shower compares its own rinsed total with this
    // number.
    ++puffs;
    return true;
  }
  return false;
}

// --- Shower ---

int BathMinigame::rinse_at(double x, double y) {
  // The block lies about 200 left of and 50 above the shower's origin, where the jet lands. It
  // spans six columns and three rows: with the shower at (350, 110) the centre is (5, 2), so
  // columns 3 to 8 and rows 1 to 3 are cleared.
  const int c = static_cast<int>(std::lround((x - 200) / 30)), row = static_cast<int>(std::lround((y - 50) / 30));
  int rinsed = 0;
  for (int i = c - 2; i <= c + 3; ++i) {
    for (int j = row - 1; j <= row + 1; ++j) {
      auto it = foam.find({i, j});
      if (it == foam.end()) continue;
      // The pointer is copied before the erase, which destroys the map's own. Erasing at once,
      // while the puff still fades for 500 ms, makes sure that it is counted a single time.
      auto puff = it->second;
      foam.erase(it);
      start_transition(under(*puff), puff,
                       {{"alpha", 0}, {"xScale", 0.5}, {"yScale", 0.5}, {"y", puff->y + 20},
                        {"rotation", puff->rotation + static_cast<double>(app.rt.random().range(-10, 10))}},
                       {.time = 500});
      ++rinsed;
    }
  }
  return rinsed;
}

void BathMinigame::fill_tick() {
  // Nothing to rinse counts as rinsed: the tub fills all the way.
  const double f = shower->progress_needed > 0 ? shower->progress / shower->progress_needed : 1;
  const double s = water->xScale;
  // Closes a 25th of the distance to the target each step, plus 0.001 so that the level reaches it
  // instead of creeping up forever. With half the puffs rinsed and a level of 0.25, the next is
  // 0.25 + 0.001 + 0.01 = 0.261; min() stops it at 0.5.
  const double next = std::min(f, s + 0.001 + (f - s) / 25);
  water->xScale = water->yScale = next;
  bath_stain->alpha = 1 - next;
  water->alpha = 0.25 + 0.75 * next;
  if (next >= 1) cancel_timer(key("fill"));
}

// The start of a touch opens the jet and sets the target, a move rinses and runs the fill timer,
// and a release closes the jet and decides whether the game is over. Rinsed puffs add up over
// several grabs, so letting go early loses no progress.
bool BathMinigame::touch_shower(pf::TouchEvent& e) {
  auto r = room.lock();
  if (!r || shower->done) return false;
  auto& jet = shower->jet;
  std::weak_ptr<BathMinigame> self = weak_self();
  if (e.phase == "began") {
    r->began(*shower, e);
    if (jet) {
      jet->xScale = 0.01, jet->yScale = 0.5;
      std::weak_ptr<pf::Node> weak_jet = jet;
      pf::TweenParams grow{.time = 500};
      grow.onComplete = [weak_jet] {
        if (auto sp = std::dynamic_pointer_cast<pf::Sprite>(weak_jet.lock())) sp->play();
      };
      start_transition(key("jet"), jet, {{"xScale", 1}, {"yScale", 1}, {"alpha", 1}}, grow);
    }
    // The sponge is finished by the time the shower is in use, so puffs no longer grows and a
    // second grab sets the same target again.
    shower->progress_needed = puffs;
    if (!playing(app, loop) && app.sounds) {
      loop = app.sounds->play_sound("bathroom_shower", 0.0, -1);
      if (playing(app, loop)) app.rt.audio().fade_to(*loop, 1, 500);
    }
    return true;
  }
  if (!shower->isFocus) return true;
  if (e.phase == "moved") {
    r->moved(*shower, e);
    // The head's picture reaches 0.9 x 467, about 420, to the right of its origin, so this limit
    // keeps its right end from being dragged into view. It comes before rinse_at(), which must use
    // the position really shown.
    shower->x = std::max(shower->x, r->module.screen.right - 420);
    shower->progress += rinse_at(shower->x, shower->y);
    set_bar(shower->progress_needed > 0 ? shower->progress / shower->progress_needed : 0);
    // Moves arrive many times a second; the check keeps them from stacking timers, which would
    // make the tub fill faster the more the finger moves.
    if (!timers.count(key("fill")) || !timers[key("fill")].alive())
      timers[key("fill")] = app.rt.timers().every(30, 0, [self](int) {
        if (auto s = self.lock()) s->fill_tick();
      });
    return true;
  }
  app.rt.input().release_focus(shower.get());
  shower->isFocus = false;
  r->clear_active_tool();
  cancel_timer(under(*shower));
  cancel_transition(under(*shower));
  // Freezes the water at its present level. It must also stop before the final drain below, or
  // fill_tick() would keep setting the scale that the transition is shrinking.
  cancel_timer(key("fill"));
  if (jet) {
    if (auto sp = std::dynamic_pointer_cast<pf::Sprite>(jet)) sp->pause();
    start_transition(key("jet"), jet, {{"xScale", 0.75}, {"yScale", 0.5}, {"alpha", 0}}, {.time = 250});
  }
  if (playing(app, loop)) app.rt.audio().fade_out(*loop, 250);
  loop.reset();
  // With no puffs at all both sides are 0, so the first release already finishes the game.
  if (shower->progress < shower->progress_needed) {
    start_transition(under(*shower), shower,
                     {{"x", shower->original_x.value_or(shower->x)}, {"y", shower->original_y.value_or(shower->y)}, {"rotation", 0}},
                     {.time = 500});
    return true;
  }
  shower->done = true;
  set_bar(0);
  start_transition(key("shower_out"), shower, {{"x", r->module.screen.right + 70}}, {.time = 500});
  start_transition(key("water_out"), water, {{"alpha", 0}, {"xScale", 0.01}, {"yScale", 0.01}}, {.time = 2000});
  r->end_minigame(id);
  return true;
}

// create() can't be part of the constructor: it calls shared_from_this(), which works only once a
// shared_ptr owns the object.
MinigameScenePtr new_bath_game(const std::shared_ptr<BathroomRoom>& room) {
  auto game = std::make_shared<BathMinigame>(room->app, room);
  game->create();
  return game;
}

}  // namespace duster
