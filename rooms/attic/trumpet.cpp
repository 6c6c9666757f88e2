/*
 * Plays the trumpet game: fifteen coloured notes wait on a staff, and the player presses the valve
 * that matches the current note. build draws the colours and lays out valves and notes, then hints
 * at the first note. A right press in touch_valve sends that note off, moves the remaining ones
 * up, hints at the next and blows a bubble of the same colour. busy holds back further presses
 * until the valve is up again, and current counts the notes from 1 to 15. At 16 the game plays its
 * closing sound and ends.
 */
#include <algorithm>
#include <cmath>

#include "core/app.h"
#include "core/sounds.h"
#include "core/ui_effects.h"
#include "game/lib_interface.h"
#include "platform/display/display.h"
#include "platform/runtime/runtime.h"
#include "platform/tween/easing.h"
#include "rooms/attic/attic.h"

namespace duster {

// Red, green and blue from 0 to 255, one row for each colour id. Ids run from 1 to 5, so id 2 is
// the second row.
const int kNoteColors[5][3] = {{125, 35, 235}, {255, 30, 15}, {20, 235, 70}, {80, 240, 255}, {245, 10, 230}};

namespace {

// Scales the bytes to the range 0 to 1: id 2 gives 1.0, about 0.12 and about 0.06. An id outside 1
// to 5 would read past the table.
pf::Color color_of(int id, float alpha = 1) {
  const auto& c = kNoteColors[id - 1];
  return {c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f, alpha};
}

void play(App& app, const std::string& name) {
  if (app.sounds) app.sounds->play_sound(name);
}

// The amplitude of a note's wobble, moved by a tween from 0 to 3 and back
// while the shake effect rocks the note by it.
class WobbleAngle : public pf::Tweenable {
 public:
  // The note is held weakly, so a running tween doesn't keep it alive.
  explicit WobbleAngle(std::weak_ptr<pf::Node> note) : note_(std::move(note)) {}
  bool get_property(std::string_view name, double& out) const override {
    if (name != "angle") return false;
    auto n = note_.lock();
    auto* s = n ? shake_params(*n) : nullptr;
    // Reads 0 when the note or its shake data is gone, so a tween still gets a usable start value.
    out = s ? s->angle : 0;
    return true;
  }
  bool set_property(std::string_view name, double v) override {
    if (name != "angle") return false;
    if (auto n = note_.lock())
      if (auto* s = shake_params(*n)) s->angle = v;
    return true;
  }
  bool tween_target_gone() const override { return note_.expired(); }

 private:
  std::weak_ptr<pf::Node> note_;
};

// Sways `node` sideways three times by a random `lo`..`hi` points (either
// side), each sway `t_lo`..`t_hi` ms, as tweens of `owner` under `name`.
void sway(Object& owner, const pf::NodePtr& node, const std::string& name, int left, double lo, double hi, double t_lo,
          double t_hi) {
  if (left == 0) return;
  auto& rnd = owner.app.rt.random();
  const double d = rnd.real(lo, hi) * (rnd.range(0, 1) ? 1 : -1);
  // With delta the distance is relative to where the node is, and continuousLoop brings it back
  // there, so repeated sways don't add up to a drift.
  pf::TweenParams p{.time = rnd.real(t_lo, t_hi), .easing = pf::easing::continuousLoop, .delta = true};
  std::weak_ptr<Object> weak = std::static_pointer_cast<Object>(owner.shared_from_this());
  std::weak_ptr<pf::Node> weak_node = node;
  p.onComplete = [weak, weak_node, name, left, lo, hi, t_lo, t_hi] {
    auto o = weak.lock();
    auto n = weak_node.lock();
    if (o && n && !o->destroyed()) sway(*o, n, name, left - 1, lo, hi, t_lo, t_hi);
  };
  owner.start_transition(Key{name}, node, {{"x", d}}, p);
}

}  // namespace

// Draws fifteen colour ids from 1 to 5, with no id more than four times and no more than two of
// the same in a row. The retry loop can't get stuck: at most 14 draws are used up out of 20, so
// two or more colours are still open, and the rule on repeats blocks just one of them.
std::vector<int> draw_note_colors(pf::Random& random) {
  std::vector<int> out;
  int used[6] = {0, 0, 0, 0, 0, 0};
  int prev = 0, repeats = 0;
  for (int i = 0; i < 15; ++i) {
    int c;
    do c = static_cast<int>(random.range(1, 5));
    while (used[c] >= 4 || (c == prev && repeats == 1));
    ++used[c];
    // Counts repeats after the first: for 3, 3 it is 1, so a third 3 is turned down, and another
    // colour sets it back to 0.
    repeats = c == prev ? repeats + 1 : 0;
    prev = c;
    out.push_back(c);
  }
  return out;
}

// A note of the staff: an invisible 60 x 80 rectangle for its size, the glow
// and the note, tinted with the note's colour.
class Note : public Object {
 public:
  Note(App& app, int color_id) : Object(app, false, 0, 0), color_id(color_id), color(color_of(color_id)) {}
  void build(const std::string& folder) {
    auto& d = app.rt.display();
    auto size = d.new_rect(this, 60, 80);
    size->isVisible = false;
    // Rectangle, glow and note share one anchor, so they stay lined up when the glow is scaled.
    size->anchorX = 0.36, size->anchorY = 0.79;
    glow = d.new_image(this, folder + "glow_music.png", 44, 68);
    glow->anchorX = 0.36, glow->anchorY = 0.79;
    glow->alpha = 0;
    glow->xScale = glow->yScale = 0.9;
    image = d.new_image(this, folder + "note_music.png", 37, 61);
    image->anchorX = 0.36, image->anchorY = 0.79;
    items[key("size")] = size;
    items[key("glow")] = glow;
    items[key("note")] = image;
    tint();
    add_touch_listener([](pf::TouchEvent&) { return true; });
    // Needs shared_from_this, so build must run once the note is owned by a shared_ptr.
    wobble_angle = std::make_shared<WobbleAngle>(weak());
    add_shake_effect(app, shared_from_this(), {.angle = 0, .time_min = 100, .loops = 10});
  }
  void tint() { glow->fill = image->fill = color; }
  void glow_on() {
    // Stops a fade or pulse still running on the glow before its scale is set back.
    cancel_transition(key("glow"));
    glow->xScale = glow->yScale = 0.9;
    pf::TweenParams in{.time = 250};
    in.onComplete = [w = weak()] {
      auto n = w.lock();
      if (!n || n->destroyed()) return;
      n->start_transition(key("glow"), n->glow, {{"alpha", 0.6}, {"xScale", 1.1}, {"yScale", 1.1}},
                          {.time = 1000, .easing = pf::easing::continuousLoop, .iterations = 0});
    };
    start_transition(key("glow"), glow, {{"alpha", 0.7}, {"xScale", 1}, {"yScale", 1}}, in);
  }
  void hint() {
    glow_on();
    // The first wobble comes after 500 ms, the next ones every 1500 ms, at 2000, 3500 and so on.
    start_timer(key("hint"), 500, [w = weak()] {
      auto n = w.lock();
      if (!n || n->destroyed()) return;
      n->shake();
      // The repeating timer takes the place of the one-shot under the same key, so the single
      // cancel_timer in unhint works both before and after the first wobble.
      n->timers[key("hint")] = n->app.rt.timers().every(1500, 0, [w](int) {
        if (auto m = w.lock(); m && !m->destroyed()) m->shake();
      });
    });
  }
  // The wobble: ten 100 ms cycles whose angle rises to 3 degrees and back.
  void shake() {
    start_shake(app, shared_from_this());
    // Runs for 1000 ms, the length of the ten 100 ms loops of the shake.
    start_transition(key("wobble"), wobble_angle, {{"angle", 3}},
                     {.time = 1000, .easing = pf::easing::continuousLoop});
  }
  void stop_wobble() {
    cancel_transition(key("wobble"));
    stop_shake(app, shared_from_this());
  }
  void unglow() {
    start_transition(key("glow"), glow, {{"alpha", 0}, {"xScale", 1.1}, {"yScale", 1.1}}, {.time = 1000});
  }
  // The note leaves: the glow fades, one last wobble, then it flies up.
  void unhint(double top) {
    unglow();
    cancel_timer(key("hint"));
    shake();
    // Lets the last wobble show for 300 ms, then stops it before the flight begins.
    start_timer(key("leave"), 300, [w = weak(), top] {
      auto n = w.lock();
      if (!n || n->destroyed()) return;
      n->stop_wobble();
      // The time grows with the distance at 10 ms a point, so notes from different heights average
      // the same speed: from y 126 with a top of -20 it is 196 points in 1960 ms. The max keeps
      // the time from going negative for a note that is already higher.
      n->start_transition(key("fly"), n, {{"y", top - 50}}, {.time = 10 * std::max(0.0, n->y - (top - 50))});
      // Sways the pictures inside the note, not the note, whose own position is being moved by the
      // flight. Picture and glow get separate draws and so drift apart a little.
      sway(*n, n->image, "sway", 3, 2, 3, 700, 800);
      sway(*n, n->glow, "sway_glow", 3, 2, 3, 700, 800);
    });
  }

  const int color_id;
  const pf::Color color;
  // The x this note is heading for after its latest shift, or empty until the first one.
  std::optional<double> last_x;
  std::shared_ptr<pf::ImageNode> glow, image;
  std::shared_ptr<WobbleAngle> wobble_angle;

 private:
  std::weak_ptr<Note> weak() { return std::static_pointer_cast<Note>(shared_from_this()); }
};

// A soap bubble of a note's colour; a tap bursts it once.
class SoapBubble : public Object {
 public:
  SoapBubble(App& app, int color) : Object(app, false, 0, 0), color_id(color) {}
  // Stacks three layers: the whole bubble, and two burst pictures that stay at alpha 0 until pop
  // fades them in. The backs take the bubble's colour, while the fronts keep their own.
  void build(const std::string& folder) {
    auto& d = app.rt.display();
    auto img = [&](const char* layer, const char* name, std::optional<float> tint) {
      auto i = d.new_image(layers[layer].get(), folder + name, 158, 160);
      i->anchorY = 0.65;
      if (tint) i->fill = color_of(color_id, *tint);
      return i;
    };
    add_layer("bubble");
    add_layer("burst_1");
    add_layer("burst_2");
    img("bubble", "bubble_back_2.png", 1.0f);
    img("bubble", "bubble_front_2.png", std::nullopt);
    img("burst_1", "bubble_burst_1.png", 0.3f);
    img("burst_1", "bubble_burst_1_front.png", std::nullopt);
    img("burst_2", "bubble_burst_2.png", 0.3f);
    img("burst_2", "bubble_burst_2_front.png", std::nullopt);
    auto& b1 = *layers["burst_1"];
    b1.alpha = 0, b1.xScale = b1.yScale = 0.9, b1.x = -1, b1.y = 2;
    auto& b2 = *layers["burst_2"];
    b2.alpha = 0, b2.xScale = b2.yScale = 0.8, b2.x = -1, b2.y = 4;
    set_scale(0.75);
    add_touch_listener([w = weak()](pf::TouchEvent& e) {
      auto b = w.lock();
      // A burst bubble no longer takes touches, so they can go on to what lies beneath it.
      if (!b || b->poped) return false;
      if (e.phase == "began") b->pop();
      return true;
    });
  }
  // Rises out of the bell, sways, and rises out of view in the front layer.
  void grow(pf::Group* front) {
    std::weak_ptr<pf::Group> weak_front = std::static_pointer_cast<pf::Group>(front->shared_from_this());
    pf::TweenParams first{.time = 500};
    first.onComplete = [w = weak(), weak_front] {
      auto b = w.lock();
      if (!b || b->destroyed()) return;
      // Each layer gets its own random sway under its own key, leaving the bubble's y to the rise.
      sway(*b, b->layers["bubble"], "sway", 3, 4, 6, 1000, 1250);
      sway(*b, b->layers["burst_1"], "sway_1", 3, 4, 6, 1000, 1250);
      sway(*b, b->layers["burst_2"], "sway_2", 3, 4, 6, 1000, 1250);
      pf::TweenParams second{.time = 500};
      second.onComplete = [w, weak_front] {
        auto c = w.lock();
        auto f = weak_front.lock();
        if (!c || !f || c->destroyed() || c->poped) return;
        // Leaves the masked bubbles layer, which would cut the bubble off on its way up.
        f->insert(c);
        c->start_transition(key("rise"), c, {{"y", c->y - 240}}, {.time = 1500});
      };
      b->start_transition(key("rise"), b, {{"y", b->y - 80}}, second);
    };
    start_transition(key("rise"), shared_from_this(), {{"xScale", 1}, {"yScale", 1}, {"y", y - 60}}, first);
    front_ = weak_front;
  }
  // Bubble and bursts overlap in time. The bubble fades by 150 ms; the first burst is full at 100
  // and the second at 200, and both fade from 200 to 350 ms, when the swelling ends too.
  void pop() {
    play(app, "bubble_pop");
    poped = true;
    // A bubble tapped early is still in the masked layer, so it moves to the front for its burst
    // to show whole.
    if (auto f = front_.lock()) f->insert(shared_from_this());
    // Cancelling the rise also keeps its later steps from starting.
    cancel_transition(key("rise"));
    start_transition(key("pop"), shared_from_this(), {{"xScale", 1.2}, {"yScale", 1.2}, {"y", y - 7}}, {.time = 350});
    start_transition(key("bubble_out"), layers["bubble"], {{"alpha", 0}}, {.time = 150});
    pf::TweenParams in1{.time = 100};
    in1.onComplete = [w = weak()] {
      if (auto b = w.lock(); b && !b->destroyed())
        b->start_transition(key("burst_1"), b->layers["burst_1"], {{"alpha", 0}}, {.time = 150, .delay = 100});
    };
    start_transition(key("burst_1"), layers["burst_1"], {{"alpha", 1}}, in1);
    pf::TweenParams in2{.time = 100, .delay = 100};
    in2.onComplete = [w = weak()] {
      if (auto b = w.lock(); b && !b->destroyed())
        b->start_transition(key("burst_2"), b->layers["burst_2"], {{"alpha", 0}}, {.time = 150, .delay = 0});
    };
    start_transition(key("burst_2"), layers["burst_2"], {{"alpha", 1}}, in2);
  }

  const int color_id;
  bool poped = false;

 private:
  std::weak_ptr<SoapBubble> weak() { return std::static_pointer_cast<SoapBubble>(shared_from_this()); }
  std::weak_ptr<pf::Group> front_;
};

Trumpet::Trumpet(App& app, std::weak_ptr<Room> room, RoomModule m)
    : MinigameScene(app), room_(std::move(room)), m_(std::move(m)) {}

void Trumpet::build() {
  const auto& e = m_.screen;
  const std::string folder = m_.folder + "trumpet/";
  auto& d = app.rt.display();
  // Moves the whole scene down, so positions inside it are relative to this y.
  y = 20 + e.top;
  for (const char* l : {"back", "middle", "front", "bubbles"}) add_layer(l);
  auto bg = d.new_image(layers["back"].get(), folder + "scene_bg.png", 704, 360);
  bg->x = e.cx, bg->y = e.cy;
  items[key("bg")] = bg;

  auto trumpet = add_group("trumpet", layers["middle"].get());
  trumpet->x = e.cx + 5, trumpet->y = e.cy + 76;
  items[key("trumpet")] = trumpet;
  const double valves[5][2] = {{-206, -18}, {-126, -2}, {-56, -42}, {25, -2}, {93, -27}};
  std::weak_ptr<Trumpet> weak = std::static_pointer_cast<Trumpet>(shared_from_this());
  for (int i = 1; i <= 5; ++i) {
    auto v = d.new_image(trumpet.get(), folder + "trumpet_handle_" + std::to_string(i) + ".png", 42, 35);
    v->x = valves[i - 1][0], v->y = valves[i - 1][1];
    // touch_valve reads this id back from the event's target; it is also the colour the valve
    // stands for.
    fields(*v).params["id"] = i;
    v->add_touch_listener([weak](pf::TouchEvent& ev) {
      auto t = weak.lock();
      return !t || t->destroyed() || t->touch_valve(ev);
    });
    items[Key{"handle_" + std::to_string(i)}] = v;
  }
  // Added after the valves, so the body is drawn over their lower ends.
  auto body = d.new_image(trumpet.get(), folder + "trumpet_body.png", 477, 135);
  items[key("trumpet_body")] = body;

  auto staff = d.new_image(layers["front"].get(), folder + "scene_music.png", 704, 360);
  staff->x = e.cx, staff->y = e.cy;
  items[key("note_lines")] = staff;
  auto clef = d.new_image(layers["front"].get(), folder + "key_music.png", 38, 94);
  clef->x = 40 + 0.7 * e.left, clef->y = e.cy - 84;
  items[key("note_key")] = clef;

  const auto colors = draw_note_colors(app.rt.random());
  for (int i = 1; i <= 15; ++i) {
    auto note = std::make_shared<Note>(app, colors[i - 1]);
    add_item(Key{"note_" + std::to_string(i)}, note, layers["front"].get());
    note->build(folder);
    note->x = clef->x + 60 * i + 10;
    // The colour sets the height on the staff: each id is 17.5 points higher than the one before,
    // so id 1 sits 30 below the clef's y and id 5 sits 40 above it.
    note->y = clef->y + 30 - 17.5 * (note->color_id - 1);
    notes.push_back(note);
  }

  // Bubbles show only where they leave the bell.
  auto bubbles_layer = layers["bubbles"];
  if (auto r = room_.lock()) r->set_thumb_mask(*bubbles_layer, folder + "trumpet_mask");
  if (bubbles_layer->look) {
    bubbles_layer->set_property("maskX", e.cx + 171.5);
    bubbles_layer->set_property("maskY", e.cy - 39);
  }
  notes[0]->hint();
}

// Acts on the start of a touch and claims the other phases without effect. A press on the wrong
// valve changes nothing.
bool Trumpet::touch_valve(pf::TouchEvent& e) {
  if (e.phase != "began" || !e.target) return true;
  auto* f = fields_if(*e.target);
  const int id = f ? f->params.value("id", 0) : 0;
  // The range check comes before the lookup, since current is 16 after the last note and notes has
  // no such entry. A target without an id counts as 0, which matches no colour.
  if (busy || current > 15 || id != notes[current - 1]->color_id) return true;
  auto room = room_.lock();
  if (!room) return true;
  const auto& edges = m_.screen;
  const int k = current;
  room->interface->bottom_progress_bar->set_progress(k / 15.0);
  auto note = notes[k - 1];
  // Turns the screen's top edge into the scene's coordinates. With y set to 20 + top this is -20,
  // so the note flies to -70.
  note->unhint(edges.top - y);
  layers["front"]->toFront(note.get());
  current = k + 1;
  if (current <= 15) {
    notes[current - 1]->hint();
    for (int i = current; i <= 15; ++i) {
      auto& n = *notes[i - 1];
      // Counts from the last target, not from where the note is now, so a shift that is cut short
      // adds no error: a note at 350 on its way to 340 next goes to 280, not 290.
      const double x = n.x, to = n.last_x.value_or(n.x) - 60;
      n.last_x = to;
      // Notes further right take longer, so the row closes up from the left: from 310 to 250 takes
      // 850 ms, from 910 to 850 takes 1450 ms.
      n.start_transition(key("move"), notes[i - 1], {{"x", to}}, {.time = 300 + 5 * (x - to) + to});
    }
  }
  static const char* const kNotes[] = {"trumpet_01", "trumpet_02", "trumpet_03", "trumpet_04", "trumpet_05"};
  play(app, kNotes[id - 1]);
  if (current == 16) room->interface->disable_touch();
  busy = true;
  auto valve = e.target->shared_from_this();
  // busy was false on entry, so no valve is moving and this is the resting height to return to.
  const double y0 = valve->y;
  std::weak_ptr<Trumpet> weak = std::static_pointer_cast<Trumpet>(shared_from_this());
  pf::TweenParams down{.time = 200};
  down.onComplete = [weak, valve, y0] {
    auto t = weak.lock();
    if (!t || t->destroyed()) return;
    pf::TweenParams up{.time = 200, .delay = 50};
    up.onComplete = [weak] {
      auto t2 = weak.lock();
      if (!t2 || t2->destroyed()) return;
      // The valve is up again after 450 ms and frees the next press. After the last note busy
      // stays set, and the game ends 750 ms after the closing sound starts.
      if (t2->current <= 15) {
        t2->busy = false;
        return;
      }
      play(t2->app, "trumpet_done");
      t2->start_timer(key("end"), 750, [weak] {
        auto t3 = weak.lock();
        auto r = t3 ? t3->room_.lock() : nullptr;
        if (r && !r->destroyed()) r->end_minigame();
      });
    };
    // The valve's address is the key, so going up follows going down under the same key, apart
    // from the other valves.
    t->start_transition(Key{static_cast<const pf::Node*>(valve.get())}, valve, {{"y", y0}}, up);
  };
  start_transition(Key{static_cast<const pf::Node*>(valve.get())}, valve, {{"y", y0 + 11}}, down);
  auto bubble = new_bubble(id);
  // The position is set before grow, which works out its first target from y.
  bubble->x = edges.cx + 170, bubble->y = edges.cy + 75;
  bubble->grow(layers["front"].get());
  return true;
}

// Notes are numbered from 1; a number outside 1 to 15 makes at() throw.
int Trumpet::note_color(int k) const { return notes.at(static_cast<size_t>(k - 1))->color_id; }
pf::NodePtr Trumpet::bubble(size_t i) const { return bubbles.at(i - 1); }

// Keys follow the size of the list, starting at 1, and bubbles stay in it after bursting, so no
// key is used twice.
std::shared_ptr<SoapBubble> Trumpet::new_bubble(int color) {
  auto b = std::make_shared<SoapBubble>(app, color);
  add_item(Key{static_cast<int64_t>(bubbles.size() + 1)}, b, layers["bubbles"].get());
  b->build(m_.folder + "trumpet/");
  bubbles.push_back(b);
  return b;
}

}  // namespace duster
