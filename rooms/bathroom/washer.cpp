// The washing machine's washer, its loading, the detergent bottles and the
// wash cycle.
#include <algorithm>
#include <cmath>

#include "core/app.h"
#include "core/sounds.h"
#include "core/ui_effects.h"
#include "game/lib_interface.h"
#include "platform/anim/particles.h"
#include "platform/audio/audio.h"
#include "platform/display/display.h"
#include "platform/input/input.h"
#include "platform/runtime/runtime.h"
#include "rooms/bathroom/game_bathroom.h"
#include "rooms/bathroom/washing.h"

namespace duster {

namespace {
// Keys a transition by the node's address, so that different piles, bottles, caps and shadows move
// independently. Such a key means nothing once the node is freed.
Key under(const pf::Node& n) { return Key{&n}; }
// Gives no channel when the app has no sounds, so callers test the result with channel before
// using it.
std::optional<int> play(App& app, const std::string& name, std::optional<double> volume = std::nullopt, int loops = 0) {
  return app.sounds ? app.sounds->play_sound(name, volume, loops) : std::nullopt;
}
bool channel(const std::optional<int>& ch) { return ch && *ch > 0; }

// The shake's amplitude as a property that a tween can swell and ease off.
class ShakeAmplitude : public pf::Tweenable {
 public:
  // Held weakly, so a tween on the amplitude does not keep the washer alive.
  explicit ShakeAmplitude(std::weak_ptr<pf::Node> node) : node_(std::move(node)) {}
  // Answers for "angle" alone, and only while the node lives and has shake parameters; otherwise
  // it reports failure and leaves out untouched.
  bool get_property(std::string_view name, double& out) const override {
    auto n = node_.lock();
    auto* s = n ? shake_params(*n) : nullptr;
    if (name != "angle" || !s) return false;
    out = s->angle;
    return true;
  }
  bool set_property(std::string_view name, double value) override {
    auto n = node_.lock();
    auto* s = n ? shake_params(*n) : nullptr;
    if (name != "angle" || !s) return false;
    s->angle = value;
    return true;
  }
  // Tells a running tween that its target has gone, also when the node still exists but was
  // removed from the display.
  bool tween_target_gone() const override {
    auto n = node_.lock();
    return !n || n->removed();
  }

 private:
  std::weak_ptr<pf::Node> node_;
};
}  // namespace

// --- The washer ---

std::weak_ptr<Washer> Washer::weak() { return std::static_pointer_cast<Washer>(shared_from_this()); }

// The order of creation is the order of drawing: the drum lies at the back, so laundry later moved
// into it shows behind the front and the cover. The particles group comes before the drawer, so
// drops fall behind the drawer's pictures.
void Washer::create(const std::string& folder) {
  auto& d = app.rt.display();
  drum = add_layer("inside");
  drum->y = 3;
  d.new_image(drum.get(), folder + "washer_drum.png", 85, 85);
  auto shadow = d.new_image(this, folder + "washer_drum_shadow.png", 83, 83);
  shadow->y = 13;
  items[key("shadow")] = shadow;
  items[key("front")] = d.new_image(this, folder + "washer_front.png", 121, 145);
  cover = d.new_image(this, folder + "cover_closed.png", 86, 89);
  // Sums the left edge and half the width of 86: the closed cover spans -42 to 44. The opened one
  // below has its right edge at -37, so it hangs to the left of the opening.
  cover->x = -42 + 43, cover->y = 8;
  items[key("cover")] = cover;
  cover_opened = d.new_image(this, folder + "cover_opened.png", 86, 89);
  cover_opened->x = -37 - 43, cover_opened->y = 12;
  cover_opened->isVisible = false;
  items[key("cover_opened")] = cover_opened;
  particles = add_group("particles", this);
  drawer = add_group("drawer", this);
  drawer->x = -32, drawer->y = -40.5;
  auto slot = d.new_image(drawer.get(), folder + "drawer_in.png", 48, 23);
  slot->xScale = slot->yScale = 0.9, slot->alpha = 0.5;
  tray = d.new_image(drawer.get(), folder + "drawer_out.png", 48, 23);
  // Anchored at its top left corner and placed half a picture up and left of the drawer's centre,
  // so the tray grows right and down as it slides out.
  tray->anchorX = 0, tray->anchorY = 0;
  tray->x = -24, tray->y = -11.5;
  tray->xScale = tray->yScale = 0.3, tray->alpha = 0;
  drawer_front = d.new_image(drawer.get(), folder + "drawer_drawer.png", 48, 23);
  drawer_front->xScale = drawer_front->yScale = 0.9;
  button = add_group("button", this);
  button->x = 47, button->y = -52;
  // The lit picture lies under the unlit one, so the lamp is switched by fading button_off alone.
  d.new_image(button.get(), folder + "button_on.png", 19, 19);
  button_off = d.new_image(button.get(), folder + "button_off.png", 19, 19);
  auto self = weak();
  button->add_touch_listener([self](pf::TouchEvent& e) {
    auto s = self.lock();
    return s ? s->touch(e) : false;
  });
}

void Washer::open() {
  // close uses the same two keys, so both must be cancelled or a half-finished closing would go on
  // moving the covers.
  cancel_transition(key("cover"));
  cancel_transition(key("cover_opened"));
  play(app, "washer_open");
  auto self = weak();
  pf::TweenParams squeeze{.time = 200};
  // At a tenth of its width the closed cover is swapped for the opened one, which then widens: two
  // halves of 200 ms that look like one swing. The hidden cover gets its full scale back for its
  // next showing.
  squeeze.onComplete = [self] {
    auto s = self.lock();
    if (!s) return;
    s->cover->isVisible = false;
    s->cover->xScale = s->cover->yScale = 1;
    s->cover_opened->isVisible = true;
    s->cover_opened->xScale = 0.1, s->cover_opened->yScale = 1.1;
    s->start_transition(key("cover_opened"), s->cover_opened, {{"xScale", 1}, {"yScale", 1}}, {.time = 200});
  };
  start_transition(key("cover"), cover, {{"xScale", 0.1}, {"yScale", 1.1}}, squeeze);
}

// Mirrors open with the two covers exchanged; the swap again happens when the visible one is at
// its narrowest.
void Washer::close() {
  cancel_transition(key("cover"));
  cancel_transition(key("cover_opened"));
  play(app, "washer_close");
  auto self = weak();
  pf::TweenParams squeeze{.time = 200};
  squeeze.onComplete = [self] {
    auto s = self.lock();
    if (!s) return;
    s->cover_opened->isVisible = false;
    s->cover_opened->xScale = s->cover_opened->yScale = 1;
    s->cover->isVisible = true;
    s->cover->xScale = 0.1, s->cover->yScale = 1.1;
    s->start_transition(key("cover"), s->cover, {{"xScale", 1}, {"yScale", 1}}, {.time = 200});
  };
  start_transition(key("cover_opened"), cover_opened, {{"xScale", 0.1}, {"yScale", 1.1}}, squeeze);
}

void Washer::out() {
  play(app, "washer_lid_open");
  start_transition(key("tray"), tray, {{"alpha", 0.5}, {"xScale", 1}, {"yScale", 1}}, {.time = 350});
  start_transition(key("drawer_front"), drawer_front, {{"xScale", 1}, {"yScale", 1}}, {.time = 350});
}

void Washer::inside() {
  start_transition(key("tray"), tray, {{"alpha", 0}, {"xScale", 0.3}, {"yScale", 0.3}}, {.time = 350});
  start_transition(key("drawer_front"), drawer_front, {{"xScale", 0.9}, {"yScale", 0.9}}, {.time = 350});
}

void Washer::enable() {
  // Lets touch accept a press. The button pulses without end until that press cancels the
  // transition.
  enabled = true;
  start_transition(key("button"), button, {{"xScale", 1.2}, {"yScale", 1.2}},
                   {.time = 1500, .easing = pf::easing::continuousLoop, .iterations = 0});
}

bool Washer::touch(pf::TouchEvent& e) {
  if (e.phase != "began" || !enabled) return false;
  // Cleared before anything else, so a second tap during the bounce cannot start another wash.
  enabled = false;
  cancel_transition(key("button"));
  cancel_transition(key("button_off"));
  // The cancelled pulse may have stopped anywhere up to 1.2, so the bounce needs a fresh start
  // from 1.
  button->xScale = button->yScale = 1;
  start_transition(key("button_off"), button_off, {{"alpha", 0}}, {.time = 250});
  play(app, "washer_button");
  auto self = weak();
  BounceParams b{.times = {75, 75, 75, 50, 50}, .scales = {1.2, 0.9, 1.15, 0.95, 1}};
  b.callback = [self] {
    // The wash starts when the bounce ends, after 75 + 75 + 75 + 50 + 50 = 325 ms, unless the
    // washer was destroyed meanwhile.
    if (auto s = self.lock(); s && !s->destroyed()) s->wash();
  };
  bounce(app, button, b);
  return true;
}

void Washer::wash() {
  auto g = game.lock();
  // Needs the pile that touch_laundry_pile handed over; with an empty drum nothing starts.
  if (!g || !pile) return;
  washing = true;
  g->clean_clothes(pile->type);
  drum->rotation = 0;
  shake(true);
  wash_channel = play(app, "wash_machine");
  auto self = weak();
  // The time grows with the number of turns, so kTurnMs is the average for one turn, while the
  // easing makes the drum start and stop gently.
  pf::TweenParams run{.time = kTurns * kTurnMs, .easing = pf::easing::inOutQuad};
  run.onComplete = [self] {
    auto s = self.lock();
    if (!s) return;
    s->drum->rotation = 0;
    s->shake(false);
    // After half a second's rest second_run turns the drum the other way. The rotation was set
    // back to 0 first, so that run covers the same angle in the negative direction.
    s->start_timer(key("wash_pause"), 500, [self] {
      if (auto s2 = self.lock()) s2->second_run();
    });
  };
  start_transition(key("wash"), drum, {{"rotation", kTurns * 360.0}}, run);
}

void Washer::second_run() {
  shake(true);
  wash_channel = play(app, "wash_machine");
  auto self = weak();
  pf::TweenParams run{.time = kTurns * kTurnMs, .easing = pf::easing::inOutQuad};
  run.onComplete = [self] {
    if (auto s = self.lock()) s->end_of_wash();
  };
  start_transition(key("wash"), drum, {{"rotation", -kTurns * 360.0}}, run);
}

void Washer::end_of_wash() {
  drum->rotation = 0;
  shake(false);
  washing = false;
  auto g = game.lock();
  // Must come before the pile is dropped, since its type tells the game which laundry goes on the
  // rope.
  if (g && pile) g->set_rope(pile->type);
  if (pile) {
    pile->removeSelf();
    // Leaves the washer empty, so wash does nothing until another pile is loaded.
    pile.reset();
  }
  auto self = weak();
  pf::TweenParams lit{.time = 250};
  // The door opens after the lamp has gone out.
  lit.onComplete = [self] {
    if (auto s = self.lock()) s->open();
  };
  start_transition(key("button_off"), button_off, {{"alpha", 1}}, lit);
}

void Washer::shake(bool on) {
  auto self = shared_from_this();
  // The effect is added once, at the first shake, and reused by later runs. Its loop count fills
  // one drum run with 50 ms steps. The amplitude object is made here too, as it has nothing to
  // read before the parameters exist.
  if (!shake_params(*self)) {
    add_shake_effect(app, self, {.angle = 0, .time_min = 50, .loops = static_cast<int>(kTurns * kTurnMs / 50), .name = "transition"});
    amplitude_ = std::make_shared<ShakeAmplitude>(self);
  }
  // Needed for both cases: a tween left running would go on writing the angle after a stop or
  // against a new start.
  cancel_transition(key("shake_angle"));
  if (!on) {
    stop_shake(app, self);
    return;
  }
  // The angle swells from 0 to 0.25 and eases back within one drum run, so the shaking is
  // strongest in the middle, when the drum turns fastest.
  shake_params(*self)->angle = 0;
  start_shake(app, self);
  start_transition(key("shake_angle"), amplitude_, {{"angle", 0.25}},
                   {.time = kTurns * kTurnMs, .easing = pf::easing::continuousLoop});
}

void Washer::on_destroy() {
  // The washing sound plays on its own channel and would outlast the scene if it were not stopped
  // here.
  if (channel(wash_channel) && app.rt.audio().is_playing(*wash_channel)) app.rt.audio().stop(*wash_channel);
  wash_channel.reset();
}

// --- Loading a pile ---

bool WashingMinigame::touch_laundry_pile(const std::string& kind, pf::TouchEvent& e) {
  auto r = room.lock();
  auto pit = piles.find(kind);
  // Laundry can be grabbed only during the washing step. The lookup uses find, so an unknown kind
  // adds no empty pile.
  if (!r || !washing_step || pit == piles.end()) return false;
  auto pile = pit->second;
  auto& st = r->drag_state(*pile);
  if (e.phase == "began") {
    hint_basket(false);
    r->began(*pile, e);
    layers["front"]->toFront(pile.get());
    // The pile and the clothes drawn in the basket stand for the same laundry, so one is shown
    // while the other is hidden.
    pile->alpha = 1;
    pile->basket_clothes->alpha = 0;
    start_transition(Key{"pile_scale_" + kind}, pile, {{"xScale", 0.75}, {"yScale", 0.75}}, {.time = 250});
    return true;
  }
  if (e.phase == "moved") {
    if (st.isFocus) r->moved(*pile, e);
    return true;
  }
  if (!st.isFocus) return true;
  app.rt.input().release_focus(pile.get());
  st.isFocus = false;
  r->clear_active_tool();
  // Stops movement still keyed to the pile before a new one is started from its present place.
  cancel_timer(under(*pile));
  cancel_transition(under(*pile));
  const auto mouth = washer_mouth();
  const double dist = std::hypot(pile->x - mouth.x, pile->y - mouth.y);
  auto self = weak_self();
  if (dist >= 50) {
    // Farther drops take longer to fly back, up to a limit: 175 ms from 50 points, 400 ms from 200
    // points or more.
    pf::TweenParams back{.time = 100 + std::min(300.0, 1.5 * dist)};
    std::weak_ptr<LaundryPile> weak_pile = pile;
    back.onComplete = [weak_pile] {
      auto p = weak_pile.lock();
      if (!p) return;
      // The basket's clothes reappear when the pile has arrived, so the laundry is not seen twice
      // on its way back.
      p->alpha = 0;
      p->basket_clothes->alpha = 1;
    };
    start_transition(under(*pile), pile, {{"x", st.original_x.value_or(pile->x)}, {"y", st.original_y.value_or(pile->y)}},
                     back);
    return true;
  }
  // Blocks other piles from being grabbed while this one is washed.
  washing_step = false;
  auto basket = baskets[kind].group;
  start_transition(Key{"basket_out_" + kind}, basket, {{"y", basket->y + 100}}, {.time = 500});
  pf::TweenParams in{.time = 500};
  // Runs as a chain: 500 ms of flight, then the pile joins the drum so that it turns with it and
  // the door closes; 500 ms later the drawer comes out, and another 500 ms later the bottle is
  // offered. Handing over washer->pile here is what lets wash run later.
  in.onComplete = [self, kind] {
    auto s = self.lock();
    if (!s) return;
    auto p = s->piles[kind];
    s->washer->drum->reparent_keep(p);
    s->washer->pile = p;
    s->washer->close();
    s->start_timer(key("washer_out"), 500, [self, kind] {
      auto s2 = self.lock();
      if (!s2) return;
      s2->washer->out();
      s2->start_timer(key("hint_bottle"), 500, [self, kind] {
        if (auto s3 = self.lock()) s3->hint_bottle(kind);
      });
    });
  };
  start_transition(under(*pile), pile, {{"x", mouth.x}, {"y", mouth.y}}, in);
  return true;
}

// --- Bottles and detergent ---

void WashingMinigame::make_bottle(const std::string& kind, double bx, double by) {
  auto& d = app.rt.display();
  const std::string folder = folder_ + "bottle/";
  auto b = std::make_shared<Bottle>(app);
  b->type = kind;
  b->x = bx, b->y = by;
  layers["middle"]->insert(b);
  groups["bottle_" + kind] = b;
  // Shadow, bottle and cap are stacked in this order. The cap's height of -21.5 is repeated in
  // touch_bottle, which lifts it from there and puts it back.
  b->shadow = d.new_image(b.get(), folder + "bottle_shadow.png", 37, 46);
  b->shadow->x = 9, b->shadow->y = -1;
  d.new_image(b.get(), folder + "bottle_" + kind + ".png", 37, 46);
  b->cap = d.new_image(b.get(), folder + "cover_" + kind + ".png", 14, 9);
  b->cap->y = -21.5;
  auto self = weak_self();
  b->add_touch_listener([self, kind](pf::TouchEvent& e) {
    auto s = self.lock();
    return s ? s->touch_bottle(kind, e) : false;
  });
  bottles[kind] = b;
}

// The height dy sets the lifetime in ms: at 50 points it is 500 + 20 * 40 = 1300, at -20 the sum
// is -100 and the limit of 1 applies.
double WashingMinigame::drop_life(double dy) {
  // About the time a drop takes to fall from the neck to the drawer; a bottle
  // held below the drawer would make it negative, which no drop can live.
  return std::max(1.0, 500 + 20 * (dy - 10));
}

void WashingMinigame::hint_bottle(const std::string& kind) {
  if (auto r = room.lock()) r->module.debug_log("Hint bottle " + kind);
  auto b = bottles[kind];
  const double h = b->local_bounds().height();
  // The bottle rises by a twentieth of its height while it grows, pulsing until a later movement
  // under the same key takes over.
  start_transition(under(*b), b, {{"xScale", b->xScale + 0.1}, {"yScale", b->yScale + 0.1}, {"y", b->y - 0.05 * h}},
                   {.time = 1500, .easing = pf::easing::continuousLoop, .iterations = 0});
  // touch_bottle ignores the bottle until this is set, so it cannot be poured before the drawer is
  // out.
  b->ready = true;
}

void WashingMinigame::init_bottle_particles(const std::string& kind) {
  // Without a particle kit no drops are made; the bottle can still be dragged and tipped.
  if (!app.Particles) return;
  auto& kit = *app.Particles;
  const std::string type = kind + "Particles", emitter = kind + "Emitter";
  pf::ParticleSettings s;
  s.images = {folder_ + "bottle/dtergent_drop_white.png"};
  s.imageWidth = 10, s.imageHeight = 9;
  s.tint = kind == "white" ? pf::Color{119 / 255.f, 241 / 255.f, 1, 1} : pf::Color{1, 197 / 255.f, 222 / 255.f, 1};
  // Weight and direction are set so that a drop poured from the neck lands on
  // the drawer point at the end of its lifetime (drop_life).
  s.weight = 0.033;
  s.velocityStart = 9, s.velocityVariation = 2;
  s.rotationStart = -60, s.rotationChange = -20;
  s.alphaStart = 1;
  s.scaleStart = 0.25, s.scaleVariation = 0.15, s.scaleInSpeed = 1, s.scaleMax = 1;
  s.killOutsideScreen = true;
  s.lifeTime = 1250;
  s.drawGroup = washer->particles;
  // The area is reckoned from the washer's position and has to cover the way from a held bottle
  // down to the drawer.
  s.drawArea = pf::Bounds{washer->x - 85, washer->y - 200 + sy, washer->x + 15, washer->y - 45 + sy};
  // Removes a type of the same name first, so the settings can be made again when this runs more
  // than once.
  kit.delete_particle_type(type);
  kit.make_particle_type(type, s);
  pf::EmitterSettings es;
  // The neck: with the bottle turned to -110 the stream leaves down and left.
  es.x = -3, es.y = -22, es.rotation = 335, es.looping = true, es.parent = bottles[kind];
  if (auto em = kit.make_emitter(emitter, es)) items[Key{emitter}] = em;
  kit.attach(emitter, type, 20, 1000);
  auto self = weak_self();
  kit.set_emitter_listener(emitter, [self, kind](const pf::ParticleEnd& end) {
    if (auto s2 = self.lock()) s2->drop_ended(kind, end.x, end.y);
  });
}

void WashingMinigame::drop_ended(const std::string& kind, double px, double py) {
  auto b = bottles[kind];
  if (std::hypot(px + 35, py + 45) >= 20) return;  // away from the drawer point (-35, -45)
  // Fifty drops that end near the drawer fill the bar.
  b->progress += 0.02;
  set_bar(b->progress);
  // The tolerance absorbs the rounding of fifty additions of 0.02. Drops still in the air after
  // completion stop here because of done.
  if (b->progress < 1 - 1e-9 || b->done) return;
  // Held or not, the bottle is let go as by lifting the finger.
  const auto at = b->parent()->localToContent(b->x, b->y);
  pf::TouchEvent up{.phase = "ended", .x = at.x, .y = at.y, .xStart = at.x, .yStart = at.y, .target = b.get()};
  // Must come before done is set, as touch_bottle turns away a finished bottle and would leave it
  // tipped, pouring and in focus. If no finger holds it, the call changes nothing.
  touch_bottle(kind, up);
  b->done = true;
  auto self = weak_self();
  const std::string emitter = kind + "Emitter";
  cancel_timer(key("washer_in"));
  // Polls every 100 ms until this emitter has no drop left and fewer than 10 particles live in
  // total, so the drawer does not shut on falling detergent. Then the tray goes in, and 100 ms
  // later the button is enabled and the bar emptied.
  timers[key("washer_in")] = app.rt.timers().every(100, 0, [self, emitter](int) {
    auto s = self.lock();
    if (!s || !s->app.Particles) return;
    auto& kit = *s->app.Particles;
    bool own = false;
    for (size_t i = 0; i < kit.live_count() && !own; ++i) own = kit.particle_emitter(i) == emitter;
    if (kit.live_count() >= 10 || own) return;
    s->cancel_timer(key("washer_in"));
    s->washer->inside();
    s->start_timer(key("washer_enable"), 100, [self] {
      auto s2 = self.lock();
      if (!s2) return;
      s2->washer->enable();
      s2->set_bar(0);
    });
  });
}

bool WashingMinigame::touch_bottle(const std::string& kind, pf::TouchEvent& e) {
  auto r = room.lock();
  auto b = bottles[kind];
  // The null test matters because indexing bottles with an unknown kind yields an empty pointer.
  if (!r || !b || b->done || !b->ready) return false;
  auto& st = r->drag_state(*b);
  auto* kit = app.Particles.get();
  const std::string emitter = kind + "Emitter", rotate = "rotate_" + kind;
  auto self = weak_self();
  if (e.phase == "began") {
    r->module.debug_log("touch bottle began");
    r->began(*b, e, {.offset_x = OffsetAxis::by(20), .offset_y = OffsetAxis::by(20)});
    layers["middle"]->toFront(b.get());
    start_transition(under(*b->shadow), b->shadow, {{"alpha", 0}}, {.time = 250});
    start_transition(under(*b->cap), b->cap, {{"alpha", 0}, {"y", -21.5 - 5}}, {.time = 250, .delay = 100});
    return true;
  }
  if (!st.isFocus) return true;
  if (e.phase == "moved") {
    r->moved(*b, e);
    const auto dp = drawer_point();
    // Height of the bottle above the drawer point; it decides whether pouring is possible and how
    // long a drop lives.
    const double dy = dp.y - b->y;
    // It tips over within 13 points of its pouring place, and a tipped
    // bottle keeps pouring while a child's wobbling hand keeps it within
    // 40: leaving and tipping again would take its half-second turn each
    // time, and no drop would ever fall.
    const bool over = std::abs(dp.x + 30 - b->x) < (b->drawer ? 40 : 13) && dy > 20 && dy < 100;
    if (over && !b->drawer) {
      b->drawer = true;
      // Turns at 5 ms a degree, so 550 ms from upright and 300 ms from -50. The emitter starts
      // when the turn is complete, as its direction fits a bottle at -110.
      pf::TweenParams turn{.time = (b->rotation + 110) * 5};
      turn.onComplete = [self, emitter] {
        auto s = self.lock();
        if (s && s->app.Particles) s->app.Particles->start_emitter(emitter);
      };
      start_transition(Key{rotate}, b, {{"rotation", -110}}, turn);
    }
    if (over) {
      std::weak_ptr<Bottle> wb = b;
      // Waits out the rest of the turn so that sound and stream begin together; once the bottle is
      // fully tipped the delay is 0. The first time it starts an endless loop, later it brings the
      // same channel back to full volume.
      start_timer(key("pour_sound"), (b->rotation + 110) * 5, [self, wb] {
        auto s = self.lock();
        auto bottle = wb.lock();
        if (!s || !bottle) return;
        if (!channel(bottle->sound_channel)) {
          bottle->sound_channel = play(s->app, "shampoo_pour", std::nullopt, -1);
        } else {
          s->app.rt.audio().fade_to(*bottle->sound_channel, 1, 50);
        }
        bottle->fade = "in";
      });
    } else if (b->drawer) {
      b->drawer = false;
      if (kit) kit->stop_emitter(emitter);
      start_transition(Key{rotate}, b, {{"rotation", 0}}, {.time = -b->rotation * 5});
      // A bottle pulled away in mid-turn must not start its pouring sound afterwards.
      cancel_timer(key("pour_sound"));
      // Fades to silence but keeps the channel for the next tip. The "in" mark prevents fading a
      // sound that is already going out.
      if (channel(b->sound_channel) && b->fade == "in") {
        app.rt.audio().fade_to(*b->sound_channel, 0, 100);
        b->fade = "out";
      }
    }
    const double life = drop_life(dy);
    // Follows the height on each move, so drops from a bottle held higher live longer and still
    // reach the drawer.
    if (kit) kit->change_particle_type(kind + "Particles", [life](pf::ParticleSettings& s) { s.lifeTime = life; });
    return true;
  }
  // Ended or cancelled.
  app.rt.input().release_focus(b.get());
  st.isFocus = false;
  r->clear_active_tool();
  cancel_timer(under(*b));
  cancel_timer(key("pour_sound"));
  if (channel(b->sound_channel)) app.rt.audio().fade_out(*b->sound_channel, 100);
  // The faded channel is forgotten, so the next pour starts a new loop.
  b->sound_channel.reset();
  // Degrees still to turn back, read before the transitions start because their times depend on
  // it.
  const double tilt = -b->rotation;
  start_transition(under(*b->shadow), b->shadow, {{"alpha", 1}}, {.time = 200, .delay = 250});
  // The cap returns after 4 ms a degree while the turn takes 5, so from a full tilt it starts at
  // 440 of 550 ms, when the bottle is nearly upright. The flight home below waits equally long.
  start_transition(under(*b->cap), b->cap, {{"alpha", 1}, {"y", -21.5}}, {.time = 250, .delay = tilt * 4});
  b->drawer = false;
  if (kit) kit->stop_emitter(emitter);
  start_transition(Key{rotate}, b, {{"rotation", 0}}, {.time = tilt * 5});
  start_transition(under(*b), b, {{"x", st.original_x.value_or(b->x)}, {"y", st.original_y.value_or(b->y)}},
                   {.time = 500, .delay = tilt * 4});
  return true;
}

}  // namespace duster
