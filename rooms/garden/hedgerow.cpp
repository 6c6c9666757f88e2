// The hedgerow: the scissors trim the 40 overgrown parts of the hedge, the
// rakes clear the grass, the shovel digs N holes (shovel_seeds.cpp, with
// the seed bag), and the can waters the seeds until N flowers are grown.
// Pulsing hint markers show where the next action belongs.
#include <algorithm>
#include <cmath>

#include "core/app.h"
#include "core/sounds.h"
#include "game/lib_interface.h"
#include "platform/anim/particles.h"
#include "platform/audio/audio.h"
#include "platform/display/display.h"
#include "platform/input/input.h"
#include "platform/runtime/runtime.h"
#include "platform/tween/easing.h"
#include "rooms/garden/garden.h"

namespace duster {
// Whole sound names, so that the resource check can find each.
namespace {
// Picked with range(1, 6) - 1, so the array size and the range in cut_tick() must change together.
constexpr const char* kFoliage[6] = {"foliage_01", "foliage_02", "foliage_03", "foliage_04", "foliage_05", "foliage_06"};
constexpr const char* kRake[2] = {"rake_01", "rake_02"};
}  // namespace

namespace {
// These names tie the emitters made in init_particles() to the code that later starts, moves or
// stops them by name.
constexpr const char* kLeaves = "LeavesEmitter";
constexpr const char* kSoil = "SoilEmitter";
constexpr const char* kWater = "WaterEmitter";
constexpr double kCut = 0.8;  // a part at or below this vertical scale is cut
const char* const kFlowerColors[] = {"blue", "orange", "pink", "red", "white"};
// The height the scissors trim a bush part at (35 below its top).
double cut_line(const pf::Node& part) { return part.y - 47.5 + 35; }
}  // namespace

// Needs a shared owner, so it cannot be used in the constructor. Timers, tweens and listeners take
// this weak pointer and check it when they fire, since the scene may be gone by then.
std::weak_ptr<HedgerowMinigame> HedgerowMinigame::weak_self() {
  return std::static_pointer_cast<HedgerowMinigame>(shared_from_this());
}

// --- Hint markers ---

void Hint::show() {
  // A marker already shown is left alone, so repeated calls do not restart its fade.
  if (shown) return;
  shown = true;
  // Both directions share the key "fade"; a fade-out still running has to go first, or the two
  // tweens would pull alpha opposite ways.
  cancel_transition(key("fade"));
  start_transition(key("fade"), shared_from_this(), {{"alpha", 1}}, {.time = 400});
}

void Hint::hide() {
  if (!shown) return;
  // Cleared, so that a marker hidden once can be shown again.
  shown = false;
  cancel_transition(key("fade"));
  start_transition(key("fade"), shared_from_this(), {{"alpha", 0}}, {.time = 400});
}

// Runs one ring through two tweens: it grows from 0.4 to 1.2 in 1300 ms, then spreads to 1.5 and
// fades out in 600 ms. The ring stays busy for these 1900 ms, and calls in that time are ignored.
void Hint::animate_circle(int ring) {
  if (ring < 1 || ring > 3 || ring_busy[ring] || !rings[ring]) return;
  ring_busy[ring] = true;
  auto node = rings[ring];
  node->xScale = node->yScale = 0.4, node->alpha = 0.8;
  std::weak_ptr<Hint> self = std::static_pointer_cast<Hint>(shared_from_this());
  pf::TweenParams grow{.time = 1300};
  grow.onComplete = [self, ring, node] {
    auto h = self.lock();
    if (!h) return;
    pf::TweenParams out{.time = 600};
    out.onComplete = [self, ring] {
      if (auto h2 = self.lock()) h2->ring_busy[ring] = false;
    };
    h->start_transition(Key{"ring_" + std::to_string(ring)}, node, {{"xScale", 1.5}, {"yScale", 1.5}, {"alpha", 0}}, out);
  };
  start_transition(Key{"ring_" + std::to_string(ring)}, node, {{"xScale", 1.2}, {"yScale", 1.2}, {"alpha", 1}}, grow);
}

HintPtr HedgerowMinigame::new_hint(double x, double y, pf::Group* parent) {
  auto& d = app.rt.display();
  auto hint = std::make_shared<Hint>(app);
  hint->x = x, hint->y = y;
  hint->yScale = 0.5, hint->alpha = 0;
  auto circle = d.new_image(hint.get(), "images/hints/hint_circle.png", 35, 35);
  circle->set_property("xScale", 0.8), circle->set_property("yScale", 0.8);
  circle->alpha = 0.75;
  for (int i = 1; i <= 3; ++i) {
    hint->rings[i] = d.new_image(hint.get(), "images/hints/hint_ring.png", 55, 55);
    hint->rings[i]->alpha = 0;
  }
  parent->insert(hint);
  std::weak_ptr<Hint> weak = hint;
  // Ticks 1, 2, 3, 4 give rings 1, 2, 3, 1. A ring's turn comes round after 3 * 750 = 2250 ms,
  // longer than its 1900 ms run, so it is free again by then. The timer also runs while the marker
  // is hidden, because hiding only changes the group's alpha.
  hint->timers[key("animate_water")] = app.rt.timers().every(750, 0, [weak](int n) {
    if (auto h = weak.lock()) h->animate_circle((n - 1) % 3 + 1);
  });
  return hint;
}

// Shows the markers one after another, 200 ms apart, for the soil heaps or for the holes. A reveal
// still running is cancelled first, so the two kinds do not mix.
void HedgerowMinigame::show_hints(bool spots) {
  cancel_timer(key("show_hints"));
  std::weak_ptr<HedgerowMinigame> self = weak_self();
  timers[key("show_hints")] = app.rt.timers().every(200, holes_count, [self, spots](int n) {
    auto s = self.lock();
    if (!s || n > static_cast<int>(s->holes.size())) return;
    auto& h = s->holes[static_cast<size_t>(n - 1)];
    (spots ? h.spot_hint : h.hint)->show();
  });
}

// --- Building ---

void HedgerowMinigame::create() {
  // The room must be alive here: r is used without a check, in this method and in the make_
  // methods it calls.
  auto r = room.lock();
  auto& rnd = app.rt.random();
  // The shovel is listed twice because it digs before the seeds are sown and fills in after them.
  // touch_rakes() reads this list by name to learn which tool has become current.
  tools = {"scissors", "rakes", "shovel", "seeds", "shovel", "water"};
  // A count fixed beforehand serves one game only; it is cleared right after use, and the next
  // game draws 1 to 3 again.
  holes_count = r->next_holes.value_or(static_cast<int>(rnd.range(1, 3)));
  r->next_holes.reset();
  for (const char* layer : {"back", "lines", "middle", "front"}) add_layer(layer);
  // Stays hidden until the rakes are first touched, in touch_rakes().
  layers["lines"]->isVisible = false;
  make_scenery();
  make_bush();
  make_grass();
  make_holes();
  // Comes after the hole count is drawn, since the can's target is that count, and before
  // init_particles(), which attaches the water emitter to the can.
  make_tools();
  std::weak_ptr<HedgerowMinigame> self = weak_self();
  start_timer(key("began"), 0, [weak = room] {
    if (auto rm = weak.lock()) rm->next_tool();
  });
  init_particles();
}

void HedgerowMinigame::make_scenery() {
  auto r = room.lock();
  const auto& e = r->module.screen;
  auto& d = app.rt.display();
  auto& rnd = app.rt.random();
  const std::string folder = r->module.folder + "hedgerow/";
  auto* back = layers["back"].get();
  for (const char* file : {"bg_sky.png", "bg_trees.png", "bg_tree.png"}) {
    auto img = d.new_image(back, folder + file, 704, 360);
    img->x = e.cx, img->y = e.cy;
  }
  // Six hedge pictures exist; number 1 gets no shine picture, the others get the one with their
  // own number.
  const int n = static_cast<int>(rnd.range(1, 6));
  auto hedge = d.new_image(back, folder + "hedge_" + std::to_string(n) + ".png", 704, 292);
  hedge->x = e.cx, hedge->y = 194;
  if (n > 1) {
    auto shine = d.new_image(back, folder + "hedge_shine_" + std::to_string(n) + ".png", 704, 292);
    shine->x = e.cx, shine->y = 194;
  }
  // The foreground plants at the screen's corners.
  auto* front = layers["front"].get();
  // The plants hang on the screen's edges rather than its centre, so they stay in their corners on
  // wider screens.
  auto corner = [&](const std::string& file, double w, double h, double x, double y) {
    auto img = d.new_image(front, folder + file, w, h);
    img->x = x, img->y = y;
  };
  corner("1_plan_shadow.png", 704, 60, e.cx, e.bottom - 10);
  corner("1_plan_1.png", 150, 120, e.left + 40, e.bottom - 40);
  corner("1_plan_2.png", 120, 100, e.right - 30, e.bottom - 35);
  corner("1_plan_3.png", 110, 110, e.left + 20, e.top + 215);
}

// Lays out 10 columns by 4 rows, the lowest row first, so higher rows are added later. The total
// of 40 parts is also the scissors' target and the divisor of their bar.
void HedgerowMinigame::make_bush() {
  auto r = room.lock();
  const auto& e = r->module.screen;
  auto& d = app.rt.display();
  auto& rnd = app.rt.random();
  const std::string folder = r->module.folder + "hedgerow/";
  // This comes to a tenth of the screen's width: at 570 it is 50 + 7 = 57, which puts the first
  // column 28.5 from the left edge, give or take 1.
  const double s = 50 + (e.width - 500) / 10;
  std::array<double, 11> col_x{};
  for (int i = 1; i <= 10; ++i) col_x[i] = e.left + (i - 0.5) * s + static_cast<double>(rnd.range(-1, 1));
  int n = 0;
  for (int k = 1; k <= 4; ++k) {
    double left_y = 0;
    for (int i = 1; i <= 10; ++i) {
      const int hi = 10 * (k - 1) + 1;
      double centre = 0;
      // Redraws the height until the part differs enough from its left neighbour, by 3 * (k - 1):
      // nothing in the lowest row, 9 in the top one, where the random part spans 1 to 31. After
      // 101 draws the last one stands, so the loop ends in any case.
      for (int draws = 0; draws < 101; ++draws) {
        centre = e.cy + 33 - 20 * (k - 1) - static_cast<double>(rnd.range(1, hi));
        if (k == 1 || i == 1 || std::abs(centre - left_y) >= 3 * (k - 1)) break;
      }
      left_y = centre;
      auto part = d.new_image(layers["back"].get(), folder + "bush_part_" + std::to_string(rnd.range(1, 2)) + ".png", 105, 95);
      // Anchored at its bottom edge, a part shrinks from the top down when its yScale falls.
      // Adding half the height of 95 keeps its centre at the drawn value.
      part->anchorY = 1;
      part->x = col_x[i], part->y = centre + 47.5;
      // Mirroring is kept in the sign of xScale, so code that trims the width has to respect that
      // sign.
      if (rnd.range(1, 2) == 1) part->xScale = -1;
      items[Key{"bush_" + std::to_string(++n)}] = part;
      // k counts from the bottom and bush rows from the top: k = 1 goes to row 4, k = 4 to row 1.
      // cut_tick() relies on this when it looks at the part above.
      bush[i][5 - k] = part;
    }
  }
}

void HedgerowMinigame::make_grass() {
  auto r = room.lock();
  const auto& e = r->module.screen;
  auto& d = app.rt.display();
  auto& rnd = app.rt.random();
  const std::string folder = r->module.folder + "hedgerow/";
  grass = add_item(key("grass"), r->new_doodle(20), layers["middle"].get());
  grass->add_image(folder, "grass.png", 704, 94, e.cx, 293);
  std::vector<double> starts;
  for (int i = 1; i <= 4; ++i) {
    auto line = add_group("line_" + std::to_string(i), std::string("lines"));
    line->y = e.cy + 90 + 11 * i;
    double start = 0;
    for (int draws = 0; draws < 101; ++draws) {
      // Two pieces of 704 make a strip of 1408. At a width of 570 the start lies 1 to 838 left of
      // the screen, and even at 838 the strip ends exactly at the right edge, so no gap shows.
      start = e.left - static_cast<double>(rnd.range(1, static_cast<int64_t>(1408 - e.width)));
      bool clear = true;
      // Keeps a strip's start at least 100 from the strip just before it and 50 from older ones,
      // so that neighbouring lines do not look alike. As in make_bush(), the last of 101 draws is
      // taken if none fits.
      for (size_t j = 0; j < starts.size(); ++j)
        if (std::abs(start - starts[j]) < (j + 1 == starts.size() ? 100 : 50)) clear = false;
      if (clear) break;
    }
    starts.push_back(start);
    for (int half = 0; half < 2; ++half) {
      auto img = d.new_image(line.get(), folder + "soil_lines.png", 704, 19);
      // Inside the group x is relative to the screen's centre, which is where the group itself
      // stands; the grass below takes the same place in absolute coordinates.
      img->x = start + 352 + 704 * half - e.cx;
      line->x = e.cx;
      // With the first half mirrored, the same edge of the picture meets itself at the join.
      if (half == 0) img->xScale = -1;
      grass->add_image(folder, "soil_lines.png", 704, 19, start + 352 + 704 * half, line->y, 0);
    }
    if (rnd.range(1, 2) == 1) line->xScale = -1;
  }
}

void HedgerowMinigame::make_holes() {
  auto r = room.lock();
  const auto& e = r->module.screen;
  auto& d = app.rt.display();
  auto& rnd = app.rt.random();
  const std::string folder = r->module.folder + "hedgerow/";
  auto* middle = layers["middle"].get();
  // Spreads the holes over the usable width whatever their number. At a width of 480 with two
  // holes, h is 380 / 2.5 = 152, and the holes stand 149 and 301 from the left edge, give or take
  // 2.
  const double h = (e.width - (e.width - 480) / 2 - 100) / (holes_count + 0.5);
  for (int i = 1; i <= holes_count; ++i) {
    Hole hole;
    hole.group = add_group("hole_" + std::to_string(i), middle);
    hole.group->x = e.left + (i - 0.25) * h + 35 + (e.width - 480) / 3 + static_cast<double>(rnd.range(-2, 2));
    hole.group->y = e.cy + 112 + static_cast<double>(rnd.range(-1, 1));
    hole.dug = d.new_image(hole.group.get(), folder + "hole_hole.png", 114, 40);
    // Both the dug hole and its cover start invisible, the cover at half size as well.
    hole.dug->alpha = 0;
    hole.cover = d.new_image(hole.group.get(), folder + "hole_soil_1.png", 114, 40);
    hole.cover->alpha = 0;
    hole.cover->xScale = hole.cover->yScale = 0.5;
    // This marker lives inside the hole's group, so (1, 4) is relative to the hole. The heap's
    // marker below sits in the layer and takes layer coordinates.
    hole.hint = new_hint(1, 4, hole.group.get());
    hole.flower = d.new_image(hole.group.get(),
                              folder + "flower_" + kFlowerColors[rnd.range(0, 4)] + ".png", 123, 140);
    // Anchors the flower near the foot of its picture, so it grows upwards out of the hole.
    hole.flower->anchorX = 0.28, hole.flower->anchorY = 0.9;
    hole.flower->y = 8 + static_cast<double>(rnd.range(-1, 1));
    // Practically invisible; grow_flower() raises the scale to 1 from here.
    hole.flower->xScale = hole.flower->yScale = 0.0001;
    hole.spot = d.new_image(middle, folder + "hole_soil_2.png", 114, 40);
    hole.spot->anchorY = 0.7;
    hole.spot->x = hole.group->x - 40 + static_cast<double>(rnd.range(-2, 2));
    hole.spot->y = hole.group->y + 33 + static_cast<double>(rnd.range(-2, 2));
    hole.spot->xScale = hole.spot->yScale = 0.5;
    hole.spot->alpha = 0;
    hole.spot_hint = new_hint(hole.spot->x + 2, hole.spot->y - 10, middle);
    holes.push_back(hole);
  }
}

void HedgerowMinigame::make_tools() {
  auto r = room.lock();
  const auto& e = r->module.screen;
  auto& d = app.rt.display();
  const std::string folder = r->module.folder + "hedgerow/";
  auto* middle = layers["middle"].get();
  std::weak_ptr<HedgerowMinigame> self = weak_self();
  // Parks the tool 75 beyond the right edge. The can, the widest picture made here at 128, reaches
  // 64 to each side and so starts out of view.
  auto group_tool = [&](const std::string& name, double y, double needed) {
    auto t = std::make_shared<HedgeTool>(app);
    t->x = e.right + 75, t->y = y;
    t->progress_needed = needed;
    middle->insert(t);
    groups[name] = t;
    return t;
  };
  // The target of 40 is one for each bush part, as cut_tick() adds 1 per finished part.
  scissors = group_tool("scissors", e.cy - 50, 40);
  scissors->blade_1 = d.new_image(scissors.get(), folder + "scissors_part_1.png", 67, 49);
  // The two anchors mirror each other, 0.6 and 0.4, so both blades turn about a common pivot at
  // the tool's origin, where the centre piece is drawn.
  scissors->blade_1->anchorX = 0.6, scissors->blade_1->anchorY = 0.25;
  scissors->blade_2 = d.new_image(scissors.get(), folder + "scissors_part_2.png", 67, 49);
  scissors->blade_2->anchorX = 0.4, scissors->blade_2->anchorY = 0.25;
  d.new_image(scissors.get(), folder + "scissors_centre.png", 11, 8);
  scissors->add_touch_listener([self](pf::TouchEvent& ev) {
    auto s = self.lock();
    return s ? s->touch_scissors(ev) : false;
  });
  // The target is 1 because the rakes' progress is copied from the grass doodle.
  rakes = group_tool("rakes", e.cy - 50, 1);
  d.new_image(rakes.get(), folder + "rakes.png", 74, 172);
  rakes->add_touch_listener([self](pf::TouchEvent& ev) {
    auto s = self.lock();
    return s ? s->touch_rakes(ev) : false;
  });
  shovel = new_shovel();
  seeds = new_seeds();
  // Each flower contributes at most 1, so the can is done when the sum reaches the number of
  // holes.
  water = group_tool("water", e.cy - 50, holes_count);
  d.new_image(water.get(), folder + "watering_can.png", 128, 85);
  water->add_touch_listener([self](pf::TouchEvent& ev) {
    auto s = self.lock();
    return s ? s->touch_water(ev) : false;
  });
}

void HedgerowMinigame::init_particles() {
  // Particles are optional: without them no emitter is set up, and the burst and watering code
  // makes the same check.
  if (!app.Particles) return;
  auto& kit = *app.Particles;
  auto r = room.lock();
  const std::string folder = r->module.folder + "hedgerow/";
  auto middle = layers["middle"];
  pf::ParticleSettings leaves;
  for (int i = 1; i <= 5; ++i) leaves.images.push_back(folder + "leves_particle_" + std::to_string(i) + ".png");
  leaves.imageWidth = 15, leaves.imageHeight = 18;
  leaves.directionVariation = 90;
  leaves.velocityStart = 50, leaves.velocityVariation = 50, leaves.weight = 0.1;
  leaves.rotationVariation = 360, leaves.rotationChange = 180;
  leaves.alphaStart = 1, leaves.fadeOutSpeed = -1, leaves.fadeOutDelay = 250;
  leaves.scaleStart = 0.25, leaves.scaleVariation = 0.5, leaves.scaleInSpeed = 0.5, leaves.scaleMax = 1;
  leaves.lifeTime = 1250, leaves.killOutsideScreen = true;
  leaves.drawGroup = middle;
  kit.make_particle_type("LeavesParticles", leaves);
  kit.make_emitter(kLeaves, {.rotation = 5, .shape = pf::EmissionShape::Line, .radius = 20, .parent = middle});
  kit.attach(kLeaves, "LeavesParticles", 65, 10);

  // Starts as a copy of the leaves' settings, so values not set below, such as weight, rotation
  // and scale, are shared. The picture list must be emptied first, or leaves would fly among the
  // soil.
  pf::ParticleSettings soil = leaves;
  soil.images.clear();
  for (int i = 1; i <= 4; ++i) soil.images.push_back(folder + "soil_particle_" + std::to_string(i) + ".png");
  soil.imageWidth = 15, soil.imageHeight = 15;
  soil.directionVariation = 30;
  soil.velocityStart = 40, soil.velocityVariation = 20;
  soil.fadeOutSpeed = -2, soil.fadeOutDelay = 125, soil.lifeTime = 500;
  kit.make_particle_type("SoilParticles", soil);
  kit.make_emitter(kSoil, {.rotation = 190, .shape = pf::EmissionShape::Line, .radius = 15, .parent = middle});
  kit.attach(kSoil, "SoilParticles", 100, 50);

  pf::ParticleSettings drops;
  drops.images = {"images/particles/water_drop.png"};
  drops.imageWidth = 6, drops.imageHeight = 10;
  drops.directionVariation = 30;
  drops.velocityStart = 40, drops.velocityVariation = 20, drops.weight = 0.3;
  drops.rotationStart = 130, drops.rotationChange = -70;
  drops.alphaStart = 1, drops.fadeOutSpeed = -4, drops.fadeOutDelay = 750;
  drops.scaleStart = 0.25, drops.scaleVariation = 0.15, drops.scaleInSpeed = 1, drops.scaleMax = 1;
  drops.lifeTime = 1250, drops.killOutsideScreen = true;
  drops.drawGroup = middle;
  kit.make_particle_type("WaterParticles", drops);
  // Its parent is the can, so the position is in the can's own coordinates and the source of the
  // drops moves and tilts with it.
  kit.make_emitter(kWater, {.x = -65, .y = -35, .rotation = 290, .shape = pf::EmissionShape::Disc, .radius = 15,
                            .looping = true, .parent = water});
  kit.attach(kWater, "WaterParticles", 50, 1000);
  std::weak_ptr<HedgerowMinigame> self = weak_self();
  // Each drop reports where it ended. Drops and holes both live in the middle layer, so their
  // coordinates compare directly. The first hole within 30 gets the drop and the search stops, so
  // one drop never feeds two flowers.
  kit.set_emitter_listener(kWater, [self](const pf::ParticleEnd& end) {
    auto s = self.lock();
    if (!s || s->destroyed() || end.emitter != kWater) return;
    for (size_t i = 0; i < s->holes.size(); ++i) {
      const auto& g = *s->holes[i].group;
      if (pointInCircle(Point{end.x, end.y}, Point{g.x, g.y}, 30)) {
        s->grow_flower(static_cast<int>(i) + 1);
        break;
      }
    }
  });
}

// The emitter is moved before it is started, so the burst appears at the given point.
void HedgerowMinigame::leaves_burst(double x, double y) {
  if (!app.Particles) return;
  if (auto em = app.Particles->emitter(kLeaves)) em->x = x, em->y = y;
  app.Particles->start_emitter(kLeaves);
}

void HedgerowMinigame::soil_burst(double x, double y) {
  if (!app.Particles) return;
  if (auto em = app.Particles->emitter(kSoil)) em->x = x, em->y = y;
  app.Particles->start_emitter(kSoil);
}

// While the scissors rest, their loop is only faded to silence and keeps its channel, so it has to
// be stopped here.
void HedgerowMinigame::on_destroy() {
  if (scissors_loop && *scissors_loop > 0) app.rt.audio().stop(*scissors_loop);
  scissors_loop.reset();
}

// --- Tool 1: the scissors ---

void HedgerowMinigame::blades(bool snipping) {
  // Starts or stops the snipping. Stopping turns each blade back to 0 at 10 ms per degree, so a
  // blade at -20 takes 200 ms.
  auto b1 = scissors->blade_1, b2 = scissors->blade_2;
  // An endless swing would otherwise go on beside the new tween on the same blade.
  cancel_transition(key("blade_1"));
  cancel_transition(key("blade_2"));
  auto to_zero = [&](const char* name, const pf::NodePtr& b, std::function<void()> then) {
    pf::TweenParams p{.time = std::abs(b->rotation) * 10};
    p.onComplete = std::move(then);
    start_transition(key(name), b, {{"rotation", 0}}, p);
  };
  if (!snipping) {
    to_zero("blade_1", b1, nullptr);
    to_zero("blade_2", b2, nullptr);
    return;
  }
  std::weak_ptr<HedgerowMinigame> self = weak_self();
  // Makes a callback that starts one blade's endless swing. It finds the blade again when it runs
  // and does nothing if the scene is gone.
  auto loop = [self](const char* name, double angle) {
    return [self, name, angle] {
      auto s = self.lock();
      if (!s) return;
      auto b = std::string(name) == "blade_1" ? s->scissors->blade_1 : s->scissors->blade_2;
      s->start_transition(key(name), b, {{"rotation", angle}},
                          {.time = 750, .easing = pf::easing::continuousLoop, .iterations = 0});
    };
  };
  // The swing runs from the blade's present angle to the target and back, so it has to begin at 0.
  // Started from a leftover -20 it would swing between -20 and -35 and never close; hence the turn
  // to 0 first in the other branch.
  if (b1->rotation == 0 && b2->rotation == 0) {
    loop("blade_1", -35)();
    loop("blade_2", 35)();
  } else {
    to_zero("blade_1", b1, loop("blade_1", -35));
    to_zero("blade_2", b2, loop("blade_2", 35));
  }
}

bool HedgerowMinigame::touch_scissors(pf::TouchEvent& e) {
  auto r = room.lock();
  if (!r || scissors->done) return false;
  if (e.phase == "began") {
    r->began(*scissors, e, {.offset_y = OffsetAxis::by(40)});
    blades(true);
    // Drops a cut timer left from an earlier touch, so that two never trim at double speed.
    cancel_timer(key("cut_hedge"));
    std::weak_ptr<HedgerowMinigame> self = weak_self();
    // Cutting is driven by this timer, not by finger movement, so scissors held still over the
    // hedge go on cutting.
    timers[key("cut_hedge")] = app.rt.timers().every(30, 0, [self](int) {
      if (auto s = self.lock()) s->cut_tick();
    });
    return true;
  }
  if (!scissors->isFocus) return true;
  if (e.phase == "moved") {
    r->moved(*scissors, e);
    return true;
  }
  r->ended(*scissors, e);
  cancel_timer(key("cut_hedge"));
  blades(false);
  return true;
}

// Trims at most one part by one step per tick. It looks for a column near the scissors, then goes
// down its rows for a part whose cut line is in reach, that is not yet cut and whose upper
// neighbour is.
void HedgerowMinigame::cut_tick() {
  auto r = room.lock();
  const double sx = scissors->x, sy = scissors->y;
  for (int i = 1; i <= 10; ++i) {
    // The top part stands for its whole column, as the four rows share one x.
    if (!bush[i][1] || std::abs(bush[i][1]->x - sx) >= 30) continue;
    for (int row = 1; row <= 4; ++row) {
      auto& part = bush[i][row];
      // The cut line lies 12.5 above the part's bottom: for a part at y 200 it is 187.5, and the
      // scissors reach it from just over 157.5 to just under 217.5. The small tolerance absorbs
      // rounding from the repeated steps of 0.05.
      if (std::abs(cut_line(*part) - sy) >= 30 || part->yScale <= kCut + 1e-9) continue;
      // A part waits until the one above it is cut, so the hedge comes down from the top.
      if (row > 1 && bush[i][row - 1]->yScale > kCut + 1e-9) continue;
      // One trim step.
      part->yScale -= 0.05;
      // Brings the width towards 0 from either side: 1 becomes 0.95 and a mirrored -1 becomes
      // -0.95, so the part does not flip.
      part->xScale += part->xScale < 0 ? 0.05 : -0.05;
      // Reached on the fourth step, 0.95, 0.90, 0.85, 0.80. The part counts once, because from now
      // on the height test above skips it, while the tween shrinks it further to 0.64 and fades it
      // out.
      if (part->yScale <= kCut + 1e-9) {
        scissors->progress += 1;
        start_transition(Key{part.get()}, part,
                         {{"xScale", part->xScale * 0.8}, {"yScale", part->yScale * 0.8}, {"alpha", 0}}, {.time = 250});
      }
      leaves_burst(sx, sy - 10);
      if (app.sounds) {
        // A new rustle starts only when the last one has ended, since trims can follow each other
        // every 30 ms.
        if (!channel_playing(app, foliage_sound))
          foliage_sound = app.sounds->play_sound(kFoliage[app.rt.random().range(1, 6) - 1]);
        // The loop is started once and its channel kept; later trims just bring the volume back
        // up.
        if (!scissors_loop) {
          auto ch = app.sounds->play_sound("scissors_loop", std::nullopt, -1);
          if (ch && *ch > 0) scissors_loop = ch;
        } else {
          app.rt.audio().fade_to(*scissors_loop, 1, 50);
        }
      }
      std::weak_ptr<HedgerowMinigame> self = weak_self();
      // Silences the loop a moment after a trim without ending it, so the next trim can fade it in
      // again.
      start_timer(key("stop_loop"), 250, [self] {
        auto s = self.lock();
        if (s && s->scissors_loop) s->app.rt.audio().fade_to(*s->scissors_loop, 0, 200);
      });
      r->set_bar(scissors->progress / 40);
      return;
    }
    // Only the leftmost column in reach is tried. With columns 50 apart, scissors midway are 25
    // from two of them, and the left one is taken.
    break;
  }
  r->set_bar(scissors->progress / 40);
}

// --- Tool 2: the rakes ---

bool HedgerowMinigame::touch_rakes(pf::TouchEvent& e) {
  auto r = room.lock();
  if (!r || rakes->done) return false;
  // Passes the touch on to the grass as if it happened at the teeth: 80 below the middle of a
  // picture 172 tall, so 6 above its lower edge. Working on a copy leaves the finger's own
  // position intact for the room.
  auto at_teeth = [&] {
    pf::TouchEvent t = e;
    t.x = rakes->x - 10, t.y = rakes->y + 80;
    if (grass && grass->touch(t)) {
      rakes->progress = grass->progress;
      if (!channel_playing(app, rakes->sound) && app.sounds)
        rakes->sound = app.sounds->play_sound(kRake[app.rt.random().range(1, 2) - 1]);
    }
  };
  if (e.phase == "began") {
    r->began(*rakes, e);
    layers["lines"]->isVisible = true;
    at_teeth();
    return true;
  }
  if (!rakes->isFocus) return true;
  if (e.phase == "moved") {
    r->moved(*rakes, e);
    at_teeth();
    return true;
  }
  // Wipes once more before ended(), so the progress is up to date when the release is handled.
  at_teeth();
  r->ended(*rakes, e);
  // The current tool is read after ended(): if it is now the shovel, raking is over. The grass is
  // then taken out of the display, the item table and the member, and the holes' markers appear.
  // curr_tool counts from 1, hence the - 1.
  if (curr_tool && tools[static_cast<size_t>(*curr_tool - 1)] == "shovel" && grass) {
    grass->remove();
    items.erase(key("grass"));
    grass.reset();
    show_hints(false);
  }
  return true;
}

// --- Tool 6: the watering can ---

bool HedgerowMinigame::touch_water(pf::TouchEvent& e) {
  auto r = room.lock();
  if (!r || water->done) return false;
  if (e.phase == "began") {
    r->began(*water, e, {.offset = true});
    std::weak_ptr<HedgerowMinigame> self = weak_self();
    // Tilting takes 5 ms per degree: 225 ms from upright, less if the can is still partly tilted.
    pf::TweenParams tilt{.time = std::abs(-45 - water->rotation) * 5};
    // Water flows only once the can is tilted, and only if it is still held then; a quick tap
    // pours nothing.
    tilt.onComplete = [self] {
      auto s = self.lock();
      if (s && s->water->isFocus && s->app.Particles) s->app.Particles->start_emitter(kWater);
    };
    start_transition(Key{static_cast<const pf::Node*>(water.get())}, water, {{"rotation", -45}}, tilt);
    if (!water->sound && app.sounds) {
      auto ch = app.sounds->play_sound("watering_loop", std::nullopt, -1);
      if (ch && *ch > 0) water->sound = ch;
    }
    return true;
  }
  if (!water->isFocus) return true;
  if (e.phase == "moved") {
    r->moved(*water, e);
    // The higher the can, the later its drops fade: 100 above the hole gives 50 + 450 = 500 ms,
    // and the result is held between 200 and 1000. The first hole can stand for all, as their
    // heights differ by 2 at most.
    const double delay = std::min(1000.0, std::max(200.0, 50 + 4.5 * (holes.front().group->y - water->y)));
    if (app.Particles)
      app.Particles->change_particle_type("WaterParticles", [delay](pf::ParticleSettings& s) { s.fadeOutDelay = delay; });
    return true;
  }
  r->ended(*water, e);
  // Drops already in the air still land after this, so a flower can fill while nobody holds the
  // can; grow_flower() deals with that case.
  if (app.Particles) app.Particles->stop_emitter(kWater);
  start_transition(key("water_turn"), water, {{"rotation", 0}}, {.time = std::abs(water->rotation) * 5});
  if (water->sound && *water->sound > 0) app.rt.audio().fade_out(*water->sound, 250);
  water->sound.reset();
  return true;
}

// Runs from 0 to the number of holes, as each flower's progress is capped at 1.
double HedgerowMinigame::flowers_sum() const {
  double sum = 0;
  for (const auto& h : holes) sum += h.flower_progress;
  return sum;
}

// Credits one drop to hole i, counted from 1. The drop raises flower_progress at once, while a
// timer lets the picture's scale follow smoothly behind.
void HedgerowMinigame::grow_flower(int i) {
  if (i < 1 || i > static_cast<int>(holes.size())) return;
  auto& hole = holes[static_cast<size_t>(i - 1)];
  // A full flower takes no more drops, so extra water cannot make up for another flower.
  if (hole.flower_progress >= 1) return;
  // The hole's number is the timer's key, so each hole has its own timer, and drops that land
  // while it runs do not start another.
  const Key timer_key{int64_t{i}};
  if (!timers.count(timer_key) || !timers[timer_key].alive()) {
    std::weak_ptr<HedgerowMinigame> self = weak_self();
    timers[timer_key] = app.rt.timers().every(30, 0, [self, i](int) {
      auto s = self.lock();
      if (!s) return;
      auto& h = s->holes[static_cast<size_t>(i - 1)];
      auto& f = *h.flower;
      // Closes a 25th of the gap per tick plus a fixed 0.001, capped at the progress: from 0.5
      // towards 0.75 the next value is 0.511. Without the fixed part the scale would only creep
      // towards its goal and might never reach 1, where the timer stops.
      const double next = std::min(f.xScale + 0.001 + (h.flower_progress - f.xScale) / 25, h.flower_progress);
      f.xScale = f.yScale = next;
      if (next >= 1) s->cancel_timer(Key{int64_t{i}});
    });
  }
  hole.flower_progress += 0.005;
  // Full at 1 exactly (200 drops), when its marker hides.
  if (hole.flower_progress >= 1 - 1e-9) {
    hole.flower_progress = 1;
    hole.hint->hide();
  }
  const double sum = flowers_sum();
  water->progress = sum;
  if (auto r = room.lock()) r->set_bar(sum / holes_count);
  // While the can is held, the child's own release ends the tool, so this covers only an unheld
  // can. The done check keeps later drops from ending it again.
  if (sum >= holes_count - 1e-9 && !water->isFocus && !water->done) {
    // The last flower filled while the can is not held.
    water->progress = holes_count;
    // The handler is called before end_as_released() returns, so capturing plain this is enough
    // here.
    if (auto r = room.lock()) r->end_as_released(*water, [this](pf::TouchEvent& t) { return touch_water(t); });
  }
}

// create() follows construction as a separate step, because it takes weak pointers to the game,
// which exist only once a shared pointer owns it.
MinigameScenePtr GardenRoom::new_hedgerow_minigame() {
  module.debug_log("new_hedgerow_minigame()");
  auto game = std::make_shared<HedgerowMinigame>(app, std::static_pointer_cast<GardenRoom>(shared_from_this()));
  game->create();
  return game;
}

}  // namespace duster
