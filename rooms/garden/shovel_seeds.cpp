// The hedgerow's middle tools: the shovel digs each hole and dumps its soil
// on the spot beside it (first pass), the seed bag hands out one seed per
// hole, and the shovel carries each heap back into its own hole (second
// pass).
#include <algorithm>
#include <cmath>

#include "core/app.h"
#include "core/sounds.h"
#include "game/lib_interface.h"
#include "platform/display/display.h"
#include "platform/display/look.h"
#include "platform/input/input.h"
#include "platform/runtime/runtime.h"
#include "rooms/garden/garden.h"

namespace duster {

namespace {
// The shovel's points, from its origin (the grip).
constexpr Point kDig{-30, 130}, kDump{-55, 140}, kCover{-30, 160}, kBurst{-35, 120};
// The glide chain and the shovel's trip home both run under this key.
constexpr const char* kAuto = "shovel_auto";

// Gives a tool point in the coordinates of the node's parent. Turn and scale are left out, so a
// shovel tilted by 10 degrees is still measured as if upright. With the grip at (200, 100), kDig
// gives (170, 230).
Point add(const pf::Node& n, Point d) { return {n.x + d.x, n.y + d.y}; }
}  // namespace

// Parks the shovel beyond the right edge with an invisible load as its child, so the soil travels
// and tilts with the blade.
HedgeToolPtr HedgerowMinigame::new_shovel() {
  auto r = room.lock();
  const auto& e = r->module.screen;
  auto& d = app.rt.display();
  const std::string folder = r->module.folder + "hedgerow/";
  auto shovel = std::make_shared<HedgeTool>(app);
  auto img = d.new_image(shovel.get(), folder + "shovel.png", 65, 190);
  img->anchorX = 0.75, img->anchorY = 0.25;
  auto load = d.new_image(shovel.get(), folder + "hole_soil_1.png", 51.3, 40);
  load->anchorY = 1;
  load->x = -27, load->y = 148;
  // Hidden until shovel_move digs or takes a heap; dumping hides it again.
  load->alpha = 0;
  // A trapezoid: the top wider, the bottom narrower, all of it a bit higher.
  auto& c = pf::corners_of(*load);
  c.x1 = -5, c.y1 = -5, c.x2 = 5, c.y2 = -5, c.x3 = -5, c.y3 = -5, c.x4 = 5, c.y4 = -5;
  shovel->load = load;
  shovel->x = e.right + 75, shovel->y = e.cy - 100;
  // Each hole counts twice in a pass: dig and dump in the first, take and cover in the second.
  // Three holes make 6.
  shovel->progress_needed = 2 * holes_count;
  add_item(key("shovel"), shovel, layers["middle"].get());
  // The listener is stored in the shovel, which the game owns, so a strong pointer here would keep
  // both alive for good.
  std::weak_ptr<HedgerowMinigame> self = weak_self();
  shovel->add_touch_listener([self](pf::TouchEvent& ev) {
    auto s = self.lock();
    return s ? s->touch_shovel(ev) : false;
  });
  return shovel;
}

// While the shovel is free the room's drag helpers move it. While it is snapped the tweens own its
// position, and a touch may only change the target in next.
bool HedgerowMinigame::touch_shovel(pf::TouchEvent& e) {
  auto r = room.lock();
  auto& t = *shovel;
  if (!r || t.done) return false;
  if (e.phase == "began") {
    // Keeps the gap between grip and finger. With the shovel at x 300 and the finger at 280 the
    // gap is 20, so a finger at 250 later asks for 270.
    t.follow_dx = t.x - e.x, t.follow_dy = t.y - e.y;
    if (t.snapped) {
      // Moving by itself: the touch only steers where it goes next.
      app.rt.input().set_focus(shovel);
      // Focus, flag and active tool are set by hand because this branch does not go through began.
      t.isFocus = true;
      r->set_active_tool(shovel);
      t.next = Point{e.x + t.follow_dx, e.y + t.follow_dy};
      return true;
    }
    r->began(t, e);
    return true;
  }
  if (!t.isFocus) return true;
  if (e.phase == "moved") {
    if (t.snapped) {
      t.next = Point{e.x + t.follow_dx, e.y + t.follow_dy};
      return true;
    }
    // The position must be updated before shovel_move tests it, and the bar comes last because
    // shovel_move may raise the progress.
    r->moved(t, e);
    shovel_move();
    r->set_bar(t.progress / (2.0 * holes_count));
    return true;
  }
  // Release or cancel.
  if (t.snapped) {
    // An empty next is the signal to go home. shovel_motion_ended and its follow timer both look
    // for it.
    t.next.reset();
    app.rt.input().release_focus(shovel.get());
    t.isFocus = false;
    r->clear_active_tool();
    return true;
  }
  // Read before ended runs, so the branches below judge the pass in which the finger was lifted.
  const bool first = t.first_step;
  r->ended(t, e);
  // curr_tool counts from 1. With no current tool the name stays empty and neither branch below
  // applies.
  const std::string now = curr_tool ? tools[static_cast<size_t>(*curr_tool - 1)] : "";
  if (first && now == "seeds") {
    show_hints(false);
    // Tweens under both keys are stopped first, so that neither can overwrite the rotation and x
    // set below.
    cancel_transition(Key{static_cast<const pf::Node*>(seeds.get())});
    cancel_transition(key("seeds_in"));
    seeds->rotation = 0;
    std::weak_ptr<HedgerowMinigame> self = weak_self();
    pf::TweenParams in{.time = 500};
    in.onComplete = [self] {
      auto s = self.lock();
      if (!s) return;
      auto rm = s->room.lock();
      // The seed is a child of the bag, so it is made once the bag has arrived. From here on
      // touch_seed asks for the next ones.
      s->new_seed();
      // The shovel may still be sliding out. That tween has to end before x is set, or it would
      // carry the shovel on.
      s->cancel_transition(key("shovel_out"));
      s->shovel->x = rm->module.screen.right + 65;
      s->shovel->progress = 0;
      // This switches shovel_move to the second pass. The progress restarts at 0 because the first
      // pass has used up the same count.
      s->shovel->first_step = false;
      s->shovel->done = false;
    };
    start_transition(key("seeds_in"), seeds, {{"x", r->module.screen.right - 200}}, in);
  } else if (!first && now == "water") {
    show_hints(false);
  }
  return true;
}

// Acts on one of four states, told apart by first_step and load_for: empty looks for a hole to
// dig, loaded looks for that hole's spot, and in the second pass empty looks for a heap and loaded
// for that heap's own hole.
void HedgerowMinigame::shovel_move() {
  auto& t = *shovel;
  std::weak_ptr<HedgerowMinigame> self = weak_self();
  // The finger is down where the shovel was: it is the follow target
  // until the finger moves or lets go.
  auto snap = [&t] {
    t.snapped = true;
    t.next = Point{t.x, t.y};
  };
  // Once the first glide has brought the shovel to the hole (first pass) or
  // the heap (second pass): the load is bound to spot or hole i, the second
  // pass counts the take, and the dig is heard.
  auto bind_load = [self](int i, bool count) {
    // load_for stays 0 during the first glide. No second hole can be taken meanwhile, because
    // touch_shovel does not call shovel_move while snapped is set.
    return [self, i, count] {
      auto s = self.lock();
      if (!s) return;
      s->shovel->load_for = i;
      if (count) s->shovel->progress += 1;
      if (s->app.sounds) s->app.sounds->play_sound("shovel_dig");
    };
  };
  if (t.first_step && t.load_for == 0) {
    for (int i = 1; i <= holes_count; ++i) {
      auto& h = holes[static_cast<size_t>(i - 1)];
      // A hole already dug is skipped, as is one 30 or more away from the blade. If two are in
      // reach, the lower number wins.
      if (h.dug->alpha > 0 || lengthOf(Point{h.group->x, h.group->y}, add(t, kDig)) >= 30) continue;
      h.hint->hide();
      h.spot_hint->show();
      t.progress += 1;
      snap();
      start_transition(Key{h.dug.get()}, h.dug, {{"alpha", 1}}, {.time = 250, .delay = 125});
      // An earlier dump shrank the load to half size, so the scale is restored before it fades in.
      t.load->xScale = t.load->yScale = 1;
      start_transition(key("load"), t.load, {{"alpha", 1}}, {.time = 250, .delay = 125});
      const double hx = h.group->x, hy = h.group->y;
      // The first glide puts kDig exactly on the hole, the second lifts and tilts the blade. A
      // hole at (200, 300) brings the grip to (230, 170), then to (235, 140).
      shovel_auto({{{{"x", hx + 30}, {"y", hy - 130}}, 250, bind_load(i, false)},
                   {{{"x", hx + 35}, {"y", hy - 160}, {"rotation", 10}}, 250, nullptr}});
      return;
    }
    return;
  }
  if (t.first_step) {
    auto& h = holes[static_cast<size_t>(t.load_for - 1)];
    // Only the spot of the hole just dug accepts the soil, and the reach is tighter here, 20
    // instead of 30.
    if (lengthOf(Point{h.spot->x, h.spot->y}, add(t, kDump)) >= 20) return;
    h.spot_hint->hide();
    start_transition(Key{h.spot.get()}, h.spot, {{"xScale", 1}, {"yScale", 1}, {"alpha", 1}}, {.time = 250, .delay = 125});
  } else if (t.load_for == 0) {
    for (int i = 1; i <= holes_count; ++i) {
      auto& h = holes[static_cast<size_t>(i - 1)];
      // A heap below full alpha is either taken already or still fading in, and cannot be picked
      // up.
      if (h.spot->alpha < 1 || lengthOf(Point{h.spot->x, h.spot->y}, add(t, kDump)) >= 30) continue;
      h.spot_hint->hide();
      h.hint->show();
      snap();
      start_transition(Key{h.spot.get()}, h.spot, {{"alpha", 0}}, {.time = 250});
      start_transition(key("load"), t.load, {{"alpha", 1}, {"xScale", 1}, {"yScale", 1}}, {.time = 250, .delay = 125});
      const double sx = h.spot->x, sy = h.spot->y;
      // The reach was measured from kDump, 55 left of the grip, but the grip stops only 30 right
      // of the heap. The glide so pushes the blade about 25 further left, into the soil.
      shovel_auto({{{{"x", sx + 30}, {"y", sy - 140}}, 250, bind_load(i, true)},
                   {{{"x", sx + 30}, {"y", sy - 160}, {"rotation", 10}}, 250, nullptr}});
      return;
    }
    return;
  } else {
    auto& h = holes[static_cast<size_t>(t.load_for - 1)];
    if (lengthOf(Point{h.group->x, h.group->y}, add(t, kCover)) >= 30) return;
    h.hint->hide();
    start_transition(Key{h.cover.get()}, h.cover, {{"xScale", 1}, {"yScale", 1}, {"alpha", 1}}, {.time = 250, .delay = 125});
  }
  // Dumped on its spot, or put back into its hole.
  start_transition(key("load"), t.load, {{"alpha", 0}, {"xScale", 0.5}, {"yScale", 0.5}}, {.time = 250});
  // Undoes the tilt of 10 degrees left by the second glide. The release sound waits for the end of
  // the turn.
  pf::TweenParams turn{.time = 250};
  turn.onComplete = [self] {
    auto s = self.lock();
    if (s && s->app.sounds) s->app.sounds->play_sound("shovel_release");
  };
  start_transition(key("shovel_turn"), shovel, {{"rotation", 0}}, turn);
  const auto burst = add(t, kBurst);
  soil_burst(burst.x, burst.y);
  // The shovel counts as empty at once, so the same drag can go on to the next hole or heap.
  t.load_for = 0;
  t.progress += 1;
}

// Plays the glides one after another, calling each one's follow-up before the next starts, then
// hands over to shovel_motion_ended. Two glides mean steps 0 and 1, with step 2 ending the chain.
void HedgerowMinigame::shovel_auto(std::vector<Glide> glides) {
  std::weak_ptr<HedgerowMinigame> self = weak_self();
  auto run = std::make_shared<std::function<void(size_t)>>();
  // The function refers to itself weakly, as a strong pointer inside its own closure would never
  // be freed. The strong one sits in the running tween's callback.
  std::weak_ptr<std::function<void(size_t)>> weak_run = run;
  *run = [self, glides, weak_run](size_t k) {
    auto s = self.lock();
    auto next = weak_run.lock();
    if (!s || !next) return;
    if (k >= glides.size()) {
      s->shovel_motion_ended();
      return;
    }
    pf::TweenParams p{.time = glides[k].ms};
    p.onComplete = [next, k, then = glides[k].then] {
      if (then) then();
      (*next)(k + 1);
    };
    s->start_transition(key(kAuto), s->shovel, glides[k].to, p);
  };
  // The chain keeps itself alive through its tweens' callbacks.
  (*run)(0);
}

void HedgerowMinigame::shovel_motion_ended() {
  auto r = room.lock();
  const auto& e = r->module.screen;
  auto& t = *shovel;
  std::weak_ptr<HedgerowMinigame> self = weak_self();
  // The screen bounds are copied into the closure, because the follow timer may call it after this
  // function has returned.
  auto home = [self, e] {
    auto s = self.lock();
    if (!s) return;
    s->cancel_timer(key("shovel_follow"));
    pf::TweenParams back{.time = 500};
    back.onComplete = [self] {
      if (auto s2 = self.lock()) s2->shovel->snapped = false;
    };
    s->start_transition(key(kAuto), s->shovel, {{"x", e.right - 40}, {"y", e.cy - 90}}, back);
  };
  if (!t.next) {
    home();
    return;
  }
  // Closes the gap to the finger in seven steps, dividing what remains by the steps left. A gap of
  // 70 shrinks by 10 each time, and the last step divides by 1 and lands exactly, even if the
  // target moved meanwhile.
  timers[key("shovel_follow")] = app.rt.timers().every(5, 7, [self, home](int k) {
    auto s = self.lock();
    if (!s) return;
    auto& sh = *s->shovel;
    // The finger was lifted during the follow, so the shovel turns back instead.
    if (!sh.next) {
      home();
      return;
    }
    sh.x += (sh.next->x - sh.x) / (8 - k);
    sh.y += (sh.next->y - sh.y) / (8 - k);
    if (k == 7) {
      sh.snapped = false;
      // The drag goes on from here with the offset of its start.
      auto& st = s->room.lock()->drag_state(sh);
      st.x_start = sh.follow_dx, st.y_start = sh.follow_dy;
    }
  });
}

// --- The seed bag ---

HedgeToolPtr HedgerowMinigame::new_seeds() {
  auto r = room.lock();
  const auto& e = r->module.screen;
  auto& d = app.rt.display();
  const std::string folder = r->module.folder + "hedgerow/";
  auto bag = std::make_shared<HedgeTool>(app);
  d.new_image(bag.get(), folder + "seed_bag.png", 137, 71);
  bag->x = e.right + 75, bag->y = e.cy + 67;
  bag->set_scale(0.9);
  bag->progress_needed = holes_count;
  add_item(key("seeds"), bag, layers["middle"].get());
  return bag;
}

// The seed rises out of the bag while it grows from a tenth to full size, and cannot be picked up
// before that has ended.
void HedgerowMinigame::new_seed() {
  auto r = room.lock();
  auto& d = app.rt.display();
  auto seed = d.new_image(seeds.get(), r->module.folder + "hedgerow/seed_particle.png", 15, 21);
  seed->x = -15, seed->y = -22;
  seed->xScale = seed->yScale = 0.1;
  fields(*seed).params["ready"] = false;
  std::weak_ptr<pf::Node> weak = seed;
  pf::TweenParams pop{.time = 400};
  pop.onComplete = [weak] {
    if (auto s = weak.lock()) fields(*s).params["ready"] = true;
  };
  start_transition(Key{seed.get()}, seed, {{"y", -50}, {"xScale", 1}, {"yScale", 1}}, pop);
  std::weak_ptr<HedgerowMinigame> self = weak_self();
  seed->add_touch_listener([self, weak](pf::TouchEvent& ev) {
    auto s = self.lock();
    auto sd = weak.lock();
    return s && sd ? s->touch_seed(sd, ev) : false;
  });
  // The entry names the newest seed only; earlier ones live on in their parent or their hole.
  items[key("seed")] = seed;
}

bool HedgerowMinigame::touch_seed(const pf::NodePtr& seed, pf::TouchEvent& e) {
  auto r = room.lock();
  auto& f = fields(*seed).params;
  if (!r || f.value("done", false) || f.value("spent", false)) return false;
  // Touches on a seed still popping out are swallowed without effect.
  if (!f.value("ready", false)) return true;
  auto& st = r->drag_state(*seed);
  if (e.phase == "began") {
    if (seed->parent() == seeds.get()) {
      layers["middle"]->reparent_keep(seed);
      // Outside the bag the seed loses the bag's scale of 0.9. Starting from that value avoids a
      // visible jump before it grows to 1.
      seed->xScale = seed->yScale = seeds->xScale;
      start_transition(key("seed_grow"), seed, {{"xScale", 1}, {"yScale", 1}}, {.time = 250});
    }
    r->began(*seed, e, {.offset_y = OffsetAxis::by(30)});
    if (app.sounds) app.sounds->play_sound("button_sound");
    return true;
  }
  if (!st.isFocus) return true;
  if (e.phase == "moved") {
    r->moved(*seed, e);
    return true;
  }
  app.rt.input().release_focus(seed.get());
  st.isFocus = false;
  r->clear_active_tool();
  cancel_timer(Key{static_cast<const pf::Node*>(seed.get())});
  auto& rnd = app.rt.random();
  int taker = 0;
  for (int i = 1; i <= holes_count; ++i) {
    const auto& h = holes[static_cast<size_t>(i - 1)];
    if (h.seed) continue;
    // The test point lies 30 below the seed, matching the drag offset. A seed at (200, 250) fits a
    // hole at (215, 310): 15 aside and 30 down, within 30 and 40.
    if (std::abs(h.group->x - seed->x) < 30 && std::abs(h.group->y - (seed->y + 30)) < 40) {
      taker = i;
      break;
    }
  }
  if (taker) {
    auto& h = holes[static_cast<size_t>(taker - 1)];
    // The hole is claimed before the flight starts, so another seed cannot choose it during those
    // 250 ms.
    h.seed = seed;
    h.hint->hide();
    f["done"] = true;
    seeds->progress += 1;
    std::weak_ptr<HedgerowMinigame> self = weak_self();
    pf::TweenParams fly{.time = 250};
    fly.onComplete = [self, taker] {
      auto s = self.lock();
      if (!s) return;
      auto& hole = s->holes[static_cast<size_t>(taker - 1)];
      // Above the dug hole, under the covering soil.
      auto pos = hole.group->contentToLocal(hole.seed->localToContent(0, 0).x, hole.seed->localToContent(0, 0).y);
      hole.group->insert(1, hole.seed);
      // The position was worked out while the seed was still in its old parent, and is written
      // again in the group's coordinates.
      hole.seed->x = pos.x, hole.seed->y = pos.y;
    };
    start_transition(Key{seed.get()}, seed,
                     {{"x", h.group->x + 3 + static_cast<double>(rnd.range(-1, 1))},
                      {"y", h.group->y + 6},
                      {"rotation", static_cast<double>(rnd.range(50, 80))},
                      {"alpha", 0.9},
                      {"xScale", 0.7},
                      {"yScale", 0.7}},
                     fly);
    if (app.sounds) app.sounds->play_sound("garden_seed_in");
  } else {
    f["spent"] = true;
    start_transition(Key{seed.get()}, seed,
                     {{"y", seed->y + 30},
                      {"rotation", static_cast<double>(rnd.range(25, 40))},
                      {"alpha", 0},
                      {"xScale", 0.5},
                      {"yScale", 0.5}},
                     {.time = 250});
  }
  r->set_bar(seeds->progress / holes_count);
  // Hit or miss, a new seed follows until every hole has one. A missed seed therefore costs
  // nothing but time.
  if (seeds->progress < holes_count) {
    new_seed();
    return true;
  }
  show_hints(true);
  r->next_tool();
  return true;
}

}  // namespace duster
