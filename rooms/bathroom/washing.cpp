// The washing machine: the garment tables, the build, the sorting into the
// baskets, the piles, the shampoo toy and the clothes line (washer.cpp holds
// the washer, the bottles and the wash).
#include "rooms/bathroom/washing.h"

#include <algorithm>
#include <cmath>

#include "core/app.h"
#include "core/sounds.h"
#include "game/lib_interface.h"
#include "platform/anim/particles.h"
#include "platform/display/display.h"
#include "platform/input/input.h"
#include "platform/runtime/runtime.h"
#include "rooms/bathroom/game_bathroom.h"

namespace duster {

namespace {
const char* kParticles = "images/particles/";
// These words are pasted into the clothespin image names in set_rope, so their spelling is part of
// a path. The random pick there runs from 0 to 4 and has to change if the list does.
const std::array<const char*, 5> kPinColors = {"blue", "green", "purple", "reed", "yelow"};

// Keys a tween or timer by the node's address, so a release handler can cancel what runs on that
// one garment without touching its neighbours.
Key under(const pf::Node& n) { return Key{&n}; }
void play(App& app, const std::string& name) {
  if (app.sounds) app.sounds->play_sound(name);
}
// Callers count on both ends being included: they pass size - 1, or 4 for the five pin colours, as
// the highest index.
int rnd(App& app, int lo, int hi) { return static_cast<int>(app.rt.random().range(lo, hi)); }
}  // namespace

// Each row gives the washed image with its size, the dirty image with its size, then the pin
// offsets from the garment's centre; a missing second offset means one pin. Jeans are 56x49
// washed, 48x63 dirty, with pins at -15 and 15. The table is static because chosen_clothes keeps
// pointers to its rows.
const std::vector<Garment>& clothes_color() {
  static const std::vector<Garment> t = {
      {"1_sock_color.png", 22, 30, "1_sock_color_dirty.png", 22, 30, 3, std::nullopt},
      {"2_sock_color.png", 17, 34, "2_sock_color_dirty.png", 17, 34, -4, std::nullopt},
      {"jeans_color.png", 56, 49, "jeans.png", 48, 63, -15, 15},
      {"leggings_color.png", 33, 74, "leggings_color_dirty.png", 33, 50, -9, 10},
      {"panties_color.png", 39, 24, "panties_color_dirty.png", 25, 21, -12, 12},
      {"shorts_color.png", 51, 51, "shorts_color_dirty.png", 55, 26, -14, 14},
      {"skirt_color.png", 54, 45, "skirt_color_dirty.png", 54, 45, -10, 10},
      {"skirt_a_color.png", 69, 70, "D_skirt_color_dirty.png", 49, 47, -8, 9},
      {"tshirt_color.png", 91, 70, "tshirt_color_dirty.png", 66, 51, -20, 20}};
  return t;
}

const std::vector<Garment>& clothes_white() {
  static const std::vector<Garment> t = {
      {"1_sock_white.png", 22, 30, "1_sock_white_dirty.png", 22, 30, 3, std::nullopt},
      {"2_sock_white.png", 17, 34, "2_sock_white_dirty.png", 17, 34, -4, std::nullopt},
      {"hat_color.png", 48, 44, "hat_color_dirty.png", 60, 26, 0, std::nullopt},
      {"panties_white.png", 39, 24, "panties_white_dirty.png", 25, 21, -12, 12},
      {"shorts_white.png", 51, 51, "shorts_white_dirty.png", 55, 26, -14, 14},
      {"skirt_a_white.png", 69, 70, "D_skirt_white_dirty.png", 49, 47, -8, 9},
      {"skirt_white.png", 54, 45, "skirt_white_dirty.png", 54, 45, -13, 13},
      {"towel_white.png", 43, 69, "towel_white_dirty.png", 53, 45, -13, 13},
      {"tshirt_white.png", 91, 70, "tshirt_white_dirty.png", 66, 51, -20, 20},
      {"underpants_white.png", 33, 38, "underpants_white_dirty.png", 33, 38, -10, 10},
      {"undershirt_white.png", 31, 56, "undershirt_white_dirty.png", 31, 56, -11, 8}};
  return t;
}

// Any kind other than "color" gets the white table, so a misspelt kind is not reported.
const std::vector<Garment>& clothes_of(const std::string& kind) {
  return kind == "color" ? clothes_color() : clothes_white();
}

// Returns one centre per size, in input order: first the back pile, then the front one. Neighbours
// sit 0.4 of their widths apart, so they overlap. With widths of 50 the back centres are cx-40, cx
// and cx+40; a fourth at cx+80 would reach cx+100, past the limit of cx+78, so it starts a new row
// at cx-25.
std::vector<Point> heap_layout(const std::vector<std::pair<double, double>>& sizes, size_t back_count, double cx,
                               double cy) {
  std::vector<Point> out;
  const double baseline = cy + 160;
  for (int part = 0; part < 2; ++part) {
    const bool back = part == 0;
    double s = back ? 60 : 50;
    // The front pile starts with a smaller half-width and 15 further left, so it does not cover
    // the back pile evenly.
    auto x0 = [&](double half) { return back ? cx - half : cx - half - 15; };
    double px = x0(s), pw = 0, bottom = baseline;
    const size_t from = back ? 0 : back_count, to = back ? back_count : sizes.size();
    for (size_t i = from; i < to; ++i) {
      const auto [w, h] = sizes[i];
      double x = px + 0.4 * pw + 0.4 * w;
      if (x + 0.4 * w > cx + 1.3 * s) {  // the row is full: a narrower one above
        s -= 15;
        x = x0(s) + 0.4 * w;
        // The row rises by only 0.4 of the new garment's height, so it rests on the one below
        // instead of standing clear of it.
        bottom -= 0.4 * h;
      }
      // Images are placed by their centre; taking off half the height lines up the bottom edges
      // within a row.
      out.push_back({x, bottom - h / 2});
      px = x, pw = w;
    }
  }
  return out;
}

// Spreads the garments over 470 points from x = 15 with equal gaps, counting one at each end.
// Widths 70 and 100 leave a gap of 300 / 3 = 100 and give x = 150 and 336. Seven garments of one
// kind total 395 at most, so the gap stays positive with the present tables.
std::vector<double> silhouette_xs(const std::vector<double>& widths) {
  double sum = 0;
  for (double w : widths) sum += w;
  const double gap = (470 - sum) / static_cast<double>(widths.size() + 1);
  std::vector<double> xs;
  double px = 15, pw = 0;
  for (double w : widths) {
    const double x = px + pw / 2 + w / 2 + gap;
    xs.push_back(x);
    px = x, pw = w + 2;  // the outline is a point wider on each side
  }
  return xs;
}

WashingMinigame::WashingMinigame(App& app, std::weak_ptr<BathroomRoom> r) : MinigameScene(app), room(std::move(r)) {
  // These counts are both the number of garments to draw and, later, the number to hang before a
  // rope is finished. They must stay below the table sizes, or draw_clothes could not find enough
  // different rows.
  clothes_number["color"] = rnd(app, 5, 7);
  clothes_number["white"] = rnd(app, 5, 7);
}

// Listeners and tween callbacks hold this weak pointer, so they neither keep the scene alive nor
// touch it once it is gone. It needs an existing shared owner, so it can't be used in the
// constructor.
std::weak_ptr<WashingMinigame> WashingMinigame::weak_self() {
  return std::static_pointer_cast<WashingMinigame>(shared_from_this());
}

void WashingMinigame::set_bar(double p) {
  auto r = room.lock();
  if (r && r->interface && r->interface->bottom_progress_bar) r->interface->bottom_progress_bar->set_progress(p);
}

// Both points are measured from the washer's position, so they are usable only after create() has
// built and placed it.
Point WashingMinigame::washer_mouth() const { return {washer->x, washer->y - 30}; }
Point WashingMinigame::drawer_point() const { return {washer->x - 35, washer->y - 45}; }

void WashingMinigame::on_destroy() {
  if (washer) washer->on_destroy();
  // A bottle's sound could outlast the scene, so its channel is stopped here; an unset channel or
  // one not above zero is skipped.
  for (auto& [kind, b] : bottles)
    if (b->sound_channel && *b->sound_channel > 0) app.rt.audio().stop(*b->sound_channel);
}

void WashingMinigame::create() {
  auto r = room.lock();
  const auto& e = r->module.screen;
  cx = e.cx, cy = e.cy, right = e.right, left = e.left;
  // Screens narrower than 570 shift the scene left by a sixth of the shortfall: a width of 480
  // gives -15, while 570 or more gives 0. touch_washed_laundry takes sx and sy off again when it
  // converts positions.
  sx = (e.width - std::max(570.0, e.width)) / 6;
  sy = -20 - e.top;
  x = sx, y = sy;
  folder_ = r->module.folder + "washing/";
  auto& d = app.rt.display();
  add_layer("back");
  add_layer("middle");
  add_layer("front");
  progress = 0;
  auto bg = d.new_image(layers["back"].get(), folder_ + "scene/washing_bg.png", 704, 360);
  bg->x = cx, bg->y = cy;
  items[key("bg")] = bg;
  washer = std::make_shared<Washer>(app, weak_self());
  washer->x = cx - 165, washer->y = cy + 69;
  add_item(key("washer"), washer, layers["back"].get());
  washer->create(folder_ + "washer/");
  make_basket("color", cx - 150, cy + 140);
  make_basket("white", cx + 120, cy + 140);
  make_bottle("color", cx + 70, cy + 16.5);
  make_bottle("white", cx + 10, cy + 16.5);
  // The order matters: lay_out_heap reads the garments drawn here while they are still sorted by
  // height, and only then may they be shuffled.
  draw_clothes();
  lay_out_heap();
  // From here the shuffled order decides the line and the washed ids.
  for (size_t i = chosen_clothes.size(); i >= 2; --i) {
    // j may equal i, which leaves a garment in place. After the shuffle heap[i] and
    // chosen_clothes[i] no longer match, which is why each heap entry carries its own kind and
    // size.
    const size_t j = static_cast<size_t>(app.rt.random().range(1, static_cast<int64_t>(i)));
    std::swap(chosen_clothes[i - 1], chosen_clothes[j - 1]);
  }
  make_decor();
  init_bottle_particles("color");
  init_bottle_particles("white");
  init_bubble_particles();
}

// The order of insertion is the drawing order: shadow, back wall, garments, front wall. The
// garments' group has to go in between the two walls for the clothes to look as if they lie
// inside.
void WashingMinigame::make_basket(const std::string& kind, double bx, double by) {
  auto& d = app.rt.display();
  auto g = add_group("basket_" + kind, std::string("middle"));
  g->x = bx, g->y = by;
  auto shadow = d.new_image(g.get(), folder_ + "scene/basket_shadow.png", 89, 13);
  shadow->x = 18, shadow->y = 14;
  auto back = d.new_image(g.get(), folder_ + "scene/basket_" + kind + "_back.png", 93, 37);
  back->y = -4;
  auto clothes = add_group("basket_" + kind + "_clothes", g.get());
  d.new_image(g.get(), folder_ + "scene/basket_" + kind + "_front.png", 125, 39);
  // Both baskets show their garments through the coloured basket's mask.
  if (auto r = room.lock()) r->set_thumb_mask(*clothes, folder_ + "scene/basket_color_mask");
  clothes->set_property("maskY", -38);
  baskets[kind] = {g, clothes};
}

void WashingMinigame::draw_clothes() {
  for (const char* kind : {"color", "white"}) {
    const auto& table = clothes_of(kind);
    for (int n = 0; n < clothes_number[kind]; ++n) {
      const Garment* row = nullptr;
      // Draws again until the row is new, comparing row addresses. It ends because at most 7 rows
      // are taken from tables of 9 and 11.
      do row = &table[static_cast<size_t>(rnd(app, 0, static_cast<int>(table.size()) - 1))];
      while (std::any_of(chosen_clothes.begin(), chosen_clothes.end(), [&](const ChosenCloth& c) { return c.row == row; }));
      chosen_clothes.push_back({row, kind});
    }
  }
  // The tallest first; garments of one height keep the draw's order.
  std::stable_sort(chosen_clothes.begin(), chosen_clothes.end(),
                   [](const ChosenCloth& a, const ChosenCloth& b) { return a.row->dh > b.row->dh; });
}

void WashingMinigame::lay_out_heap() {
  auto& d = app.rt.display();
  std::vector<std::pair<double, double>> sizes;
  for (const auto& c : chosen_clothes) sizes.push_back({c.row->dw, c.row->dh});
  // Rounds up, so the back pile gets the odd garment: 11 garments split into 6 behind and 5 in
  // front.
  const size_t back_count = (chosen_clothes.size() + 1) / 2;
  const auto at = heap_layout(sizes, back_count, cx, cy);
  auto self = weak_self();
  auto* middle = layers["middle"].get();
  for (size_t i = 0; i < chosen_clothes.size(); ++i) {
    const auto& c = chosen_clothes[i];
    const std::string file = folder_ + "clothes/" + c.row->dirty;
    // Each garment gets two equal images. The node is the one the player drags; the hidden twin
    // takes its place inside the masked basket, where the node could not be dragged freely.
    HeapCloth h{.node = d.new_image(middle, file, c.row->dw, c.row->dh),
                .twin = d.new_image(middle, file, c.row->dw, c.row->dh),
                .kind = c.kind,
                .w = c.row->dw,
                .h = c.row->dh};
    for (const auto& n : {h.node, h.twin}) n->x = at[i].x, n->y = at[i].y;
    h.twin->alpha = 0;
    const std::string n = std::to_string(i + 1);
    items[Key{"cloth_" + n}] = h.node;
    items[Key{"cloth_final_" + n}] = h.twin;
    // The listener keeps an index into heap, so entries must not be removed or reordered
    // afterwards.
    h.node->add_touch_listener([self, i](pf::TouchEvent& ev) {
      auto s = self.lock();
      return s ? s->touch_laundry(i, ev) : false;
    });
    heap.push_back(h);
  }
}

void WashingMinigame::make_decor() {
  auto& d = app.rt.display();
  auto* front = layers["front"].get();
  // On a narrow screen the props keep to at least 525 on the right and -45 on the left: with right
  // = 480 the shampoo stands at 460, not 415.
  const double edge_r = std::max(525.0, right), edge_l = std::min(-45.0, left);
  shampoo = add_group("shampoo", front);
  shampoo->x = edge_r - 65, shampoo->y = 215;
  // An invisible rectangle that still takes touches gives a 40x60 target around a picture of only
  // 22x12.
  auto grip = d.new_rect(shampoo.get(), 40, 60);
  grip->isVisible = false, grip->isHitTestable = true;
  items[key("shampoo_touch")] = grip;
  auto bottle = d.new_image(shampoo.get(), folder_ + "scene/1_shampoo.png", 22, 12);
  bottle->x = -6, bottle->y = -25, bottle->xScale = -1;
  items[key("shampoo")] = bottle;
  auto self = weak_self();
  shampoo->add_touch_listener([self](pf::TouchEvent& ev) {
    auto s = self.lock();
    if (s && ev.phase == "began" && !s->shampoo_busy) s->puff_shampoo();
    return true;
  });
  auto cabinet = d.new_image(front, folder_ + "scene/1_plan_cabinet.png", 101, 156);
  cabinet->x = edge_r - 101.0 / 2, cabinet->y = 340 - 156.0 / 2;
  items[key("cabinet")] = cabinet;
  auto cl = d.new_image(front, folder_ + "scene/1_plan_curtain_l.png", 77, 262);
  cl->x = edge_l + 77.0 / 2, cl->y = -20 + 262.0 / 2;
  items[key("curtain_l")] = cl;
  auto cr = d.new_image(front, folder_ + "scene/1_plan_curtain_r.png", 49, 164);
  cr->x = edge_r - 49.0 / 2, cr->y = -20 + 164.0 / 2;
  items[key("curtain_r")] = cr;
}

void WashingMinigame::puff_shampoo() {
  shampoo_busy = true;
  auto self = weak_self();
  // The move is relative and the easing returns to its start, so the bottle ends where it began.
  // The busy flag keeps a second tap from adding another bob before that.
  pf::TweenParams bob{.time = 500, .easing = pf::easing::continuousLoop, .delta = true};
  bob.onComplete = [self] {
    if (auto s = self.lock()) s->shampoo_busy = false;
  };
  start_transition(key("shampoo"), shampoo, {{"y", 5}}, bob);
  if (app.Particles) app.Particles->start_emitter("BubbleEmitter");
  play(app, "hand_washer");
}

void WashingMinigame::init_bubble_particles() {
  if (!app.Particles) return;
  auto& kit = *app.Particles;
  auto front = layers["front"];
  const std::array<std::pair<double, double>, 3> sizes = {{{11, 9}, {5, 6}, {8, 7}}};
  for (int i = 1; i <= 3; ++i) {
    const std::string type = "BubbleParticles_" + std::to_string(i);
    if (kit.has_particle_type(type)) continue;
    pf::ParticleSettings s;
    s.images = {std::string(kParticles) + "bubble_" + std::to_string(i) + ".png"};
    s.imageWidth = sizes[static_cast<size_t>(i - 1)].first, s.imageHeight = sizes[static_cast<size_t>(i - 1)].second;
    s.scaleStart = 0.25, s.scaleInSpeed = 0.2, s.scaleMax = 1;
    s.velocityStart = 30, s.velocityVariation = 50, s.directionVariation = 60;
    s.alphaStart = 0.5, s.alphaVariation = 0.5, s.fadeInSpeed = 5;
    // The fade starts a little earlier for each bubble type: at 1900, 1800 and 1700.
    s.fadeOutSpeed = -10, s.fadeOutDelay = 2000 - 100.0 * i;
    s.weight = 0.005;
    s.killOutsideScreen = true;
    s.lifeTime = 2500;
    s.drawGroup = front;
    kit.make_particle_type(type, s);
  }
  pf::EmitterSettings es;
  // Up and to the left, away from the cabinet: the bubbles rise over the room.
  es.x = -12, es.y = -23, es.rotation = -40, es.parent = shampoo;
  if (auto em = kit.make_emitter("BubbleEmitter", es)) items[key("BubbleEmitter")] = em;
  for (int i = 1; i <= 3; ++i) kit.attach("BubbleEmitter", "BubbleParticles_" + std::to_string(i), 20, 100);
  // Five separate pop emitters are made so that bubbles bursting close together need not share
  // one, which would have to move while its pop is still showing.
  for (int i = 1; i <= 5; ++i) {
    const std::string n = std::to_string(i);
    pf::ParticleSettings p;
    p.images = {std::string(kParticles) + "white_pixel.png"};
    p.imageWidth = 1, p.imageHeight = 10;
    p.tint = {1, 1, 1, 1};
    p.velocityStart = 30, p.velocityChange = -1;
    p.alphaStart = 0.75, p.fadeOutSpeed = -1, p.fadeOutDelay = 1;
    p.scaleStart = 0.5, p.scaleVariation = 0.5, p.scaleOutSpeed = -3, p.scaleOutDelay = 1;
    p.faceMotion = true, p.weight = 0.1, p.killOutsideScreen = true, p.lifeTime = 1000;
    p.directionVariation = 360;
    p.drawGroup = front;
    kit.make_particle_type("BubblePopParticles_" + n, p);
    pf::EmitterSettings pe;
    pe.shape = pf::EmissionShape::Circle, pe.radius = 5, pe.parent = front;
    if (auto em = kit.make_emitter("BubblePopEmitter_" + n, pe)) items[Key{"BubblePopEmitter_" + n}] = em;
    kit.attach("BubblePopEmitter_" + n, "BubblePopParticles_" + n, 7, 0);
  }
  auto self = weak_self();
  kit.set_emitter_listener("BubbleEmitter", [self](const pf::ParticleEnd& end) {
    auto s = self.lock();
    if (!s || !s->app.Particles) return;
    // Cycles through 1 to 5, matching the emitter names: 4 leads to 5, and 5 leads back to 1.
    s->pop_counter = s->pop_counter % 5 + 1;
    const std::string name = "BubblePopEmitter_" + std::to_string(s->pop_counter);
    if (auto em = s->app.Particles->emitter(name)) {
      em->x = end.x - 15, em->y = end.y;
      s->app.Particles->start_emitter(name);
    }
  });
}

// --- Sorting ---

bool WashingMinigame::touch_laundry(size_t i, pf::TouchEvent& e) {
  auto r = room.lock();
  if (!r || i >= heap.size()) return false;
  auto& c = heap[i];
  // A sorted garment refuses the touch, so it can't be dragged or counted twice while its tween is
  // still running.
  if (c.done) return false;
  auto& node = *c.node;
  auto& st = r->drag_state(node);
  if (e.phase == "began") {
    r->began(node, e, {.offset_x = OffsetAxis::no(), .offset_y = OffsetAxis::by(20)});
    layers["middle"]->toFront(&node);
    return true;
  }
  if (e.phase == "moved") {
    if (st.isFocus) r->moved(node, e);
    return true;
  }
  // What remains is the end or cancelling of a touch; without focus no drag is under way and there
  // is nothing to drop.
  if (!st.isFocus) return true;
  app.rt.input().release_focus(&node);
  st.isFocus = false;
  r->clear_active_tool();
  cancel_timer(under(node));
  cancel_transition(under(node));
  const auto& b = *baskets[c.kind].group;
  auto self = weak_self();
  // Only the basket of the garment's own kind is tested, so a drop on the wrong one sends it back.
  // For the colour basket at (cx-150, cy+140) the node must be between cx-200 and cx-100, and
  // between cy+70 and cy+170.
  if (!(std::abs(b.x - node.x) < 50 && std::abs(b.y - (node.y + 20)) < 50)) {
    pf::TweenParams back{.time = 500};
    back.onComplete = [self] {
      if (auto s = self.lock()) play(s->app, "hive_back");
    };
    start_transition(under(node), c.node, {{"x", st.original_x.value_or(node.x)}, {"y", st.original_y.value_or(node.y)}},
                     back);
    return true;
  }
  c.done = true;
  auto clothes = baskets[c.kind].clothes;
  // The twin takes the drop position before it changes parent, because the path to its resting
  // place is then measured in the basket's own coordinates.
  c.twin->x = node.x, c.twin->y = node.y;
  clothes->reparent_keep(c.twin);
  c.twin->alpha = 1;
  // Keeps the whole width within 45 of the basket's centre: a width of 66 allows -12 to 12. Clamp
  // needs a width of at most 90, or its limits would cross; the widest dirty garment is 66.
  const double rest_x = std::clamp(c.twin->x, -45 + c.w / 2, 45 - c.w / 2);
  const double rest_y = c.h / 5 - rnd(app, 10, 20);
  const double dx = rest_x - c.twin->x, dy = rest_y - c.twin->y;
  // Time grows with distance, so garments fall at a similar pace: 30 points take 350 ms.
  const double ms = 50 + 10 * std::hypot(dx, dy);
  start_transition(under(*c.twin), c.twin, {{"x", rest_x}, {"y", rest_y}},
                   {.time = ms, .easing = pf::easing::inSine});
  pf::TweenParams drop{.time = ms, .easing = pf::easing::inSine};
  drop.onComplete = [self] {
    auto s = self.lock();
    if (!s) return;
    // done is set at the drop, not on landing, so this can be true while another garment is still
    // falling. sorting_over keeps that later landing from ending the sorting again.
    const bool all = std::all_of(s->heap.begin(), s->heap.end(), [](const HeapCloth& h) { return h.done; });
    if (all && !s->sorting_over) s->end_sorting();
    play(s->app, "clothes_0" + std::to_string(rnd(s->app, 1, 6)));
  };
  // The node makes the same move as the twin while fading out, which hides the change from the
  // free image to the masked one.
  start_transition(under(node), c.node, {{"x", node.x + dx}, {"y", node.y + dy}, {"alpha", 0}}, drop);
  ++progress;
  set_bar(static_cast<double>(progress) / static_cast<double>(heap.size()));
  return true;
}

void WashingMinigame::end_sorting() {
  sorting_over = true;
  washer->open();
  create_piles();
  washing_step = true;
  // Only the bar is emptied here; the progress count starts again in set_rope.
  set_bar(0);
}

// Builds an invisible pile over each basket from the original nodes, while the twins stay visible
// in the basket. The pile is what the player will take hold of.
void WashingMinigame::create_piles() {
  auto& d = app.rt.display();
  auto self = weak_self();
  for (const char* kind : {"color", "white"}) {
    const auto& b = baskets[kind];
    auto pile = std::make_shared<LaundryPile>();
    pile->type = kind;
    pile->basket_clothes = b.clothes;
    pile->anchorChildren = true, pile->anchorX = 0.5, pile->anchorY = 0;
    pile->x = b.group->x, pile->y = b.group->y - 60;
    // With alpha 0 the pile would normally get no touches, so hit testing is switched on
    // explicitly.
    pile->alpha = 0, pile->isHitTestable = true;
    layers["front"]->insert(pile);
    groups[std::string(kind) + "_pile"] = pile;
    auto grip = d.new_rect(pile.get(), 120, 100);
    grip->isVisible = false, grip->isHitTestable = true;
    items[Key{std::string("touch_pile_") + kind}] = grip;
    for (const auto& twin : b.clothes->children()) {
      auto it = std::find_if(heap.begin(), heap.end(), [&](const HeapCloth& h) { return h.twin == twin; });
      if (it == heap.end()) continue;
      // The last garments may still be falling and fading; unless that tween is stopped, it would
      // pull alpha back to 0 and move the node inside the pile.
      cancel_transition(under(*it->node));
      it->node->alpha = 1;
      pile->insert(it->node);
      // Halving the basket positions makes a tighter bundle: a twin at (-20, 10) puts its node at
      // (-10, 5).
      it->node->x = twin->x / 2, it->node->y = twin->y / 2;
    }
    const std::string k = kind;
    pile->add_touch_listener([self, k](pf::TouchEvent& ev) {
      auto s = self.lock();
      return s ? s->touch_laundry_pile(k, ev) : false;
    });
    piles[kind] = pile;
  }
  hint_basket(true);
}

void WashingMinigame::hint_basket(bool on) {
  if (auto r = room.lock()) r->module.debug_log(std::string("Hint baskets ") + (on ? "true" : "false"));
  for (auto& [kind, b] : baskets) {
    const Key k{"basket_" + kind};
    cancel_transition(k);
    // Growing by 0.04 adds 0.04 of the height, half of it below the centre. Moving up by 0.02 of
    // the height therefore keeps the basket's bottom edge on the floor.
    const double h = b.group->local_bounds().height();
    if (on) {
      start_transition(k, b.group,
                       {{"xScale", b.group->xScale + 0.04}, {"yScale", b.group->yScale + 0.04}, {"y", b.group->y - 0.02 * h}},
                       {.time = 1500, .easing = pf::easing::continuousLoop, .iterations = 0});
    } else {
      // Undoes however much growth the stopped pulse had reached, with the matching share of the
      // lift. At the peak, 0.04, it takes 30 ms.
      const double grown = b.group->xScale - 1;
      start_transition(k, b.group, {{"xScale", 1}, {"yScale", 1}, {"y", b.group->y + grown * h / 2}},
                       {.time = 750 * grown});
    }
  }
}

// --- The clothes line ---

void WashingMinigame::clean_clothes(const std::string& kind) {
  auto& d = app.rt.display();
  auto self = weak_self();
  int k = 0;
  // Walks chosen_clothes in the same order as set_rope, so the k-th garment of a kind here belongs
  // to the k-th silhouette there. Changing the order in between would break the pairing.
  for (const auto& c : chosen_clothes) {
    if (c.kind != kind) continue;
    ++k;
    const auto& g = *c.row;
    const std::string file = folder_ + "clothes/" + g.washed;
    WashedCloth w{.node = d.new_image(washer->drum.get(), file, g.ww, g.wh),
                  .back = d.new_image(washer->drum.get(), file, g.ww, g.wh),
                  .kind = kind,
                  .id = k,
                  .w = g.ww,
                  .h = g.wh};
    // With the anchor at the bottom, y means the lower edge; the hanging code adds the height to a
    // silhouette's top for this reason.
    w.node->anchorY = w.back->anchorY = 1;
    w.node->xScale = w.node->yScale = 0.75;
    // Wider garments get less room to scatter: a width of 33 allows -19 to 19, and the widest, 91,
    // leaves just 0.
    w.node->x = rnd(app, static_cast<int>(-30 + g.ww / 3), static_cast<int>(30 - g.ww / 3));
    w.node->y = rnd(app, static_cast<int>(10 + g.wh / 3), 40);
    w.back->x = w.node->x, w.back->y = w.node->y;
    w.node->alpha = 0, w.back->alpha = 0;
    const std::string n = kind + "_" + std::to_string(k);
    items[Key{"washed_" + n}] = w.node;
    items[Key{"washed_back_" + n}] = w.back;
    start_transition(under(*w.node), w.node, {{"alpha", 1}}, {.time = 10000});
    // The listener keeps an index, not a reference, because the second wash adds to the same
    // vector and may move its contents.
    const size_t i = washed.size();
    w.node->add_touch_listener([self, i](pf::TouchEvent& ev) {
      auto s = self.lock();
      return s ? s->touch_washed_laundry(i, ev) : false;
    });
    washed.push_back(w);
  }
  // The dirty pile starts to fade after 10 seconds, just when the washed garments have become
  // fully visible.
  if (washer->pile) start_transition(key("hide_clothes"), washer->pile, {{"alpha", 0}}, {.time = 500, .delay = 10000});
}

void WashingMinigame::set_rope(const std::string& kind) {
  auto& d = app.rt.display();
  progress = 0;
  // Counts the kinds that have had a rope; kind_done uses it to tell the first wash from the
  // second.
  ropes_made.insert(kind);
  auto layer = add_layer("rope_" + kind);
  if (!layer) return;
  // The new rope layer would otherwise cover the curtains, cabinet and shampoo in the front layer.
  toFront(layers["front"].get());
  // Three groups set the depth: silhouettes at the back, hung garments in the middle, rope and
  // pins in front, so the pins appear to hold the cloth.
  auto back = add_group("rope_back_" + kind, layer.get());
  add_group("rope_middle_" + kind, layer.get());
  auto front = add_group("rope_front_" + kind, layer.get());
  auto rope = d.new_image(front.get(), folder_ + "scene/rope.png", 704, 15);
  rope->x = cx, rope->y = 50, rope->alpha = 0;
  items[Key{"rope_" + kind}] = rope;
  start_transition(under(*rope), rope, {{"alpha", 1}}, {.time = 250});
  std::vector<const Garment*> rows;
  for (const auto& c : chosen_clothes)
    if (c.kind == kind) rows.push_back(c.row);
  std::vector<double> widths;
  for (const auto* g : rows) widths.push_back(g->ww);
  const auto xs = silhouette_xs(widths);
  auto& sil = silhouettes[kind];
  sil.clear();
  for (size_t k = 0; k < rows.size(); ++k) {
    const auto& g = *rows[k];
    const int id = static_cast<int>(k) + 1;
    // Follows the sag of the rope: y is 60 at cx+25 and 55 at 150 points to either side.
    const double sx_k = xs[k], sy_k = 60 - std::abs(sx_k - (cx + 25)) / 30;
    auto s = add_group("sillhouette_" + kind + std::to_string(id), back.get());
    s->anchorChildren = true, s->anchorX = 0.5, s->anchorY = 0;
    s->x = sx_k, s->y = sy_k;
    fields(*s).params["id"] = id;
    const std::string file = folder_ + "white/sillhouette_" + g.washed;
    // Four half-transparent copies, each shifted by a point and stretched by two the other way,
    // form the outline around the body.
    for (const auto& [ox, oy, w, h] : std::vector<std::array<double, 4>>{{-1, 0, g.ww, g.wh + 2},
                                                                         {1, 0, g.ww, g.wh + 2},
                                                                         {0, -1, g.ww + 2, g.wh},
                                                                         {0, 1, g.ww + 2, g.wh}}) {
      auto o = d.new_image(s.get(), file, w, h);
      o->x = ox, o->y = oy, o->alpha = 0.5;
    }
    auto body = d.new_image(s.get(), file, g.ww, g.wh);
    body->fill = {13 / 255.f, 71 / 255.f, 190 / 255.f, 1};
    body->blendMode = pf::BlendMode::Multiply;
    s->alpha = 0;
    // The silhouettes appear one after another, each followed by its pins: the first waits 200 ms
    // and its pins 300 and 400, the second 300, 400 and 500.
    start_transition(under(*s), s, {{"alpha", 0.6}}, {.time = 300, .delay = 100.0 * id + 100});
    sil.push_back(s);
    auto pin = [&](double px, double delay) {
      const char* colour = kPinColors[static_cast<size_t>(rnd(app, 0, 4))];
      auto p = d.new_image(front.get(), folder_ + "clothespins/clothespins_" + colour + ".png", 7, 13);
      p->x = sx_k + px, p->y = sy_k - 1, p->alpha = 0;
      start_transition(under(*p), p, {{"alpha", 1}}, {.time = 200, .delay = delay});
    };
    pin(g.p1, 100.0 * id + 200);
    if (g.p2) pin(*g.p2, 100.0 * id + 300);
  }
}

bool WashingMinigame::touch_washed_laundry(size_t i, pf::TouchEvent& e) {
  auto r = room.lock();
  if (!r || i >= washed.size()) return false;
  auto& c = washed[i];
  if (c.done) return false;
  auto& node = *c.node;
  auto& st = r->drag_state(node);
  auto line = groups.find("rope_front_" + c.kind);
  if (e.phase == "began") {
    // Both are checked because hide_rope erases the layer but leaves the group's entry; without a
    // rope there is nowhere to hang the garment.
    if (line == groups.end() || !layers.count("rope_" + c.kind)) return false;
    if (node.parent() == washer->drum.get()) {  // not when caught flying home
      // The position has to be worked out while the node is still in the drum, since moving it to
      // the rope group changes what its coordinates mean. The rotation is cleared so it hangs
      // straight.
      const auto p = node.localToContent(-sx, 20 - sy);
      line->second->insert(c.node);
      node.x = p.x, node.y = p.y, node.rotation = 0;
    }
    // Scaling has its own key, so cancelling the node's move on release lets it finish; the way
    // back to the drum cancels it separately.
    start_transition(Key{"scale_" + std::to_string(i)}, c.node, {{"xScale", 1}, {"yScale", 1}}, {.time = 250});
    r->began(node, e, {.offset_x = OffsetAxis::no(), .offset_y = OffsetAxis::by(20)});
    line->second->toFront(&node);
    return true;
  }
  if (e.phase == "moved") {
    if (st.isFocus) r->moved(node, e);
    return true;
  }
  if (!st.isFocus) return true;
  app.rt.input().release_focus(&node);
  st.isFocus = false;
  r->clear_active_tool();
  cancel_timer(under(node));
  cancel_transition(under(node));
  auto self = weak_self();
  const auto& sil = silhouettes[c.kind];
  const auto& own = sil[static_cast<size_t>(c.id - 1)];
  // Compares the garment's top edge, y minus height, with the silhouette's top. For a 91x70 shirt
  // and a silhouette at y 55, x may be off by 65.5 and node.y must lie between 50 and 160.
  const bool taken =
      std::abs(own->x - node.x) < c.w / 2 + 20 && std::abs(own->y - node.y - 20 + c.h) < c.h / 2 + 20;
  if (!taken) {
    pf::TweenParams back{.time = 500};
    const std::string kind = c.kind;
    back.onComplete = [self, i] {
      auto s = self.lock();
      if (!s) return;
      // The node returns to the drum only after landing; until then it flies in the rope's
      // coordinates, in which its original position was stored.
      s->washer->drum->reparent_keep(s->washed[i].node);
      play(s->app, "hive_back");
    };
    cancel_transition(Key{"scale_" + std::to_string(i)});
    start_transition(under(node), c.node,
                     {{"x", st.original_x.value_or(node.x)}, {"y", st.original_y.value_or(node.y)}, {"xScale", 0.75},
                      {"yScale", 0.75}},
                     back);
    return true;
  }
  c.done = true;
  auto middle = groups["rope_middle_" + c.kind];
  // The second image is hung in the middle group, behind the rope and pins, while the dragged one
  // fades out in front of it.
  middle->insert(c.back);
  c.back->x = node.x, c.back->y = node.y, c.back->rotation = 0;
  // The garment may be dropped before it has grown to full size, so the copy starts from the
  // current scale to avoid a jump.
  c.back->xScale = c.back->yScale = node.xScale;
  c.back->alpha = 1;
  const double tx = own->x, ty = own->y + c.h;
  start_transition(under(node), c.node, {{"x", tx}, {"y", ty}, {"alpha", 0}}, {.time = 250});
  pf::TweenParams hang{.time = 250};
  hang.onComplete = [self] {
    if (auto s = self.lock()) play(s->app, "loudry_hook");
  };
  start_transition(under(*c.back), c.back, {{"x", tx}, {"y", ty}, {"xScale", 1}, {"yScale", 1}}, hang);
  ++progress;
  const int count = clothes_number[c.kind];
  set_bar(static_cast<double>(progress) / count);
  // progress counts only the current rope, as set_rope cleared it, so it is compared with the
  // number of this kind alone.
  if (progress == count) kind_done(c.kind);
  return true;
}

void WashingMinigame::kind_done(const std::string& kind) {
  auto r = room.lock();
  if (r) r->module.debug_log("Step finished");
  washing_step = true;
  auto self = weak_self();
  // Waits as long as the last garment takes to reach its place, so the rope does not leave before
  // it hangs.
  start_timer(key("hide_rope"), 250, [self] {
    if (auto s = self.lock()) s->hide_rope();
  });
  // After the first rope the game goes on with the other basket; only when both kinds have had one
  // does the room end it.
  if (ropes_made.size() < 2 || !r) return;
  r->end_minigame(id);
  if (r->basket) r->basket->alpha = 0;
}

void WashingMinigame::hide_rope() {
  hint_basket(true);
  set_bar(0);
  for (const char* kind : {"color", "white"}) {
    auto it = layers.find(std::string("rope_") + kind);
    if (it == layers.end()) continue;
    auto layer = it->second;
    const Key k{std::string("rope_") + kind};
    cancel_transition(k);
    auto self = weak_self();
    const std::string name = it->first;
    pf::TweenParams up{.time = 500};
    up.onComplete = [self, name] {
      auto s = self.lock();
      if (!s) return;
      // The layer is looked up again by name because the map may have changed during the half
      // second of the slide.
      auto l = s->layers.find(name);
      if (l == s->layers.end()) return;
      l->second->removeSelf();
      s->layers.erase(l);
    };
    start_transition(k, layer, {{"y", -200}}, up);
  }
}

MinigameScenePtr new_washing_game(const std::shared_ptr<BathroomRoom>& room) {
  // The shared pointer has to exist before create() runs, as create() hands out weak_self(), which
  // would throw without an owner.
  auto game = std::make_shared<WashingMinigame>(room->app, room);
  game->create();
  return game;
}

}  // namespace duster
