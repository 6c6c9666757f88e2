/*
 * Asks for the answer to a two-term sum before it runs a success callback. The gate makes a
 * dialog, which draws the sum, puts itself on the stage and from then on is driven by touches and
 * the back key. Digits collect in `input`; the continue button compares them with `n` and either
 * reports success after a pause or shakes the dialog and lets the user try again. `enabled` is the
 * shared lock that keeps touches out while an outcome plays. Listeners, timers and tweens hold the
 * dialog weakly, and on_destroy undoes its ties to the app and the gate.
 */
#include "core/parental_gate.h"

#include <string>

#include "core/app.h"
#include "platform/display/display.h"
#include "platform/display/sprite.h"
#include "platform/input/input.h"
#include "platform/runtime/runtime.h"

namespace duster {

namespace {
constexpr const char* kTag = "PARENTRAL_GATE";
constexpr const char* kDir = "images/parental_gate/";
constexpr const char* kFont = "OpenSans-Bold.ttf";
const pf::Color kSumGrey{59 / 255.f, 59 / 255.f, 59 / 255.f, 1};
const pf::Color kAnswerGrey{161 / 255.f, 161 / 255.f, 161 / 255.f, 1};

// Keypad: row, column, key.
struct KeyPos {
  int row, col;
  const char* key;
};
constexpr KeyPos kKeys[] = {{1, 1, "1"}, {1, 2, "2"}, {1, 3, "3"}, {2, 1, "4"}, {2, 2, "5"}, {2, 3, "6"},
                            {3, 1, "7"}, {3, 2, "8"}, {3, 3, "9"}, {4, 2, "0"}, {4, 3, "back"}};
}  // namespace

// The setting is read here, when the gate is made, and not again when a dialog is asked for.
ParentalGate::ParentalGate(App& app) : app_(app), parental_gate_on_(app.setting("parental_gate")) {}
ParentalGate::~ParentalGate() = default;

void ParentalGate::show_dialog(const GateOptions& options) {
  // One dialog at a time: while `open_` still finds one, the request is dropped and neither of its
  // callbacks runs. `open_` is weak; the stage, where build inserts the dialog, keeps it alive.
  if (open_.lock()) return;
  open_ = new_dialog(options);
}

std::shared_ptr<GateDialog> ParentalGate::new_dialog(const GateOptions& options) {
  // With the gate off, success is reported at once, before this returns, and the caller gets null.
  if (!parental_gate_on_) {
    if (options.success_callback) options.success_callback();
    return nullptr;
  }
  auto d = std::make_shared<GateDialog>(app_, *this, options);
  // Building is a separate step because it uses shared_from_this, which works only once a
  // shared_ptr owns the dialog.
  d->build();
  return d;
}

// The dialog keeps a reference to the gate and uses it in on_destroy, so the gate must outlive it.
GateDialog::GateDialog(App& app, ParentalGate& gate, GateOptions options)
    : Object(app, false, 0, 0), gate_(gate), options_(std::move(options)) {}

// Reads the digits from left to right: 4 then 7 gives 4 * 10 + 7 = 47. No digits gives no value,
// which equals no number, so continuing with an empty field counts as wrong.
std::optional<int> GateDialog::answer() const {
  if (input.empty()) return std::nullopt;
  int v = 0;
  for (int d : input) v = v * 10 + d;
  return v;
}

void GateDialog::build() {
  auto& rt = app.rt;
  auto& d = rt.display();
  auto& rnd = rt.random();
  // A target with a units digit of 2 or more, split without a carry so that
  // neither term ends in 0.
  do n = int(rnd.range(15, 99));
  while (n % 10 < 2);
  const int tens = n / 10, units = n - 10 * tens;
  // For n = 47, tens is 4 and units 7; drawing 2 and 3 gives a = 23 and b = 24. Stopping at units
  // - 1 leaves b a units digit of at least 1; when the first draw equals tens, b is a single
  // digit.
  a = 10 * int(rnd.range(1, tens)) + int(rnd.range(1, units - 1));
  b = n - a;
  app.log(kTag, std::to_string(a) + " + " + std::to_string(b) + " = " + std::to_string(n));

  d.stage()->insert(shared_from_this());
  x = d.contentWidth() / 2;
  y = d.contentHeight() / 2;
  // The shake moves the dialog to offsets from this x, so it has to be taken after centring.
  rest_x_ = x;
  // A new layer goes on top, so this order puts the keys over the background and the texts and
  // buttons over both.
  auto back = add_layer("back");
  auto middle = add_layer("middle");
  auto front = add_layer("front");

  auto fog = add_item("fog", d.new_rect(nullptr, d.actualContentWidth() + 20, d.actualContentHeight()), back.get());
  fog->fill = pf::Color{0, 0, 0, 0.35f};
  // Returning true marks the touch as handled, so touches beside the keys and buttons do not reach
  // the screen below.
  fog->add_touch_listener([](pf::TouchEvent&) { return true; });
  auto bg = add_item("bg", d.new_image(nullptr, std::string(kDir) + "bg.png", 183, 265), back.get());
  bg->add_touch_listener([](pf::TouchEvent&) { return true; });

  for (const auto& k : kKeys) {
    const std::string key = k.key;
    auto g = add_group("button_" + key, middle.get());
    // Offsets from the dialog's centre, with column 2 in the middle: "1" sits at (-58, -14) and
    // "back" at (58, 76).
    g->x = (k.col - 2) * 58;
    g->y = (k.row - 2) * 30 + 16;
    auto rest = d.new_image(g.get(), std::string(kDir) + (key == "back" ? "button_back.png" : "button_inactive.png"), 58, 30);
    auto active = d.new_image(g.get(), std::string(kDir) + "button_active.png", 58, 30);
    active->isVisible = false;
    d.new_image(g.get(), std::string(kDir) + key + ".png", 58, 30);
    wire_key(key, g, rest, active);
  }

  // make_sprite gives null when the sheet data is missing, and the dialog then goes without the
  // animation. It has already inserted the sprite in the layer, so only the record in `items` is
  // added.
  if (auto anim = make_sprite(app, std::string(kDir) + "age_gate.png", "images.parental_gate.age_gate", "age_gate",
                              front.get())) {
    anim->x = -44;
    anim->y = -97;
    anim->play();
    items["parents_animation"] = anim;
  }
  // The same text in black, one point lower and inserted first, so that it shows as a shadow
  // behind the label.
  auto shadow = add_item("parents_only_shadow", d.new_text(nullptr, "FOR\nPARENTS", kFont, 13), front.get());
  shadow->fill = pf::Color{0, 0, 0, 1};
  shadow->x = 32;
  shadow->y = -94.5;
  auto label = add_item("parents_only", d.new_text(nullptr, "FOR\nPARENTS", kFont, 13), front.get());
  label->x = 32;
  label->y = -95.5;

  auto sum = add_item("text", d.new_text(nullptr, std::to_string(a) + " + " + std::to_string(b) + " = ", kFont, 25),
                      front.get());
  sum->fill = kSumGrey;
  sum->anchorX = 0;
  // With the anchor at the left edge, x is where the text begins: a width of 100 gives -67, and
  // the answer then starts at 33. The answer grows to the right without moving the sum.
  sum->x = -(sum->width() / 2) - 17;
  sum->y = -50;
  auto in = add_item("input_text", d.new_text(nullptr, "", kFont, 25), front.get());
  in->fill = kAnswerGrey;
  in->anchorX = 0;
  in->x = sum->x + sum->width();
  in->y = -50;

  auto cancel = add_item("cancel", d.new_image(nullptr, std::string(kDir) + "cancel.png", 85, 30), front.get());
  cancel->x = -42.5;
  cancel->y = 110;
  auto cont = add_item("continue", d.new_image(nullptr, std::string(kDir) + "continue.png", 85, 30), front.get());
  cont->x = 42.5;
  cont->y = 110;
  auto close = add_item("close", d.new_image(nullptr, std::string(kDir) + "cancel_big.png", 41, 41), front.get());
  close->x = 83;
  close->y = -115;
  wire_button(cancel, &GateDialog::press_cancel);
  wire_button(cont, &GateDialog::press_continue);
  wire_button(close, &GateDialog::press_cancel);

  key_claim_ = app.KEY_EVENT_BLOCKED.claim("parental_gate");
  auto weak = weak_self();
  // Both phases of the back key are consumed, but only the press closes. It goes straight to
  // destroy, even while `enabled` is false, so neither callback runs.
  key_listener_ = rt.input().add_key_listener([weak](const pf::KeyEvent& e) {
    auto self = weak.lock();
    if (!self) return false;
    self->app.log(kTag, "key pressed - phase: " + e.phase + ", keyName: " + e.keyName);
    if (!self->app.is_back_key(e)) return false;
    if (e.phase == "down") self->destroy();
    return true;
  });
}

void GateDialog::wire_key(const std::string& key, const pf::GroupPtr& group, const pf::NodePtr& rest,
                          const pf::NodePtr& active) {
  // The group owns this listener, so a strong pointer to the group or the dialog held in it would
  // form a cycle and keep them from being freed.
  std::weak_ptr<pf::Group> wg = group;
  std::weak_ptr<pf::Node> wrest = rest, wactive = active;
  auto wself = weak_self();
  group->add_touch_listener([wself, key, wg, wrest, wactive](pf::TouchEvent& e) {
    auto g = wg.lock();
    auto self = wself.lock();
    if (!g || !self || !self->enabled) return true;
    auto& input = self->app.rt.input();
    auto show = [&](bool pressed) {
      if (auto r = wrest.lock()) r->isVisible = !pressed;
      if (auto a = wactive.lock()) a->isVisible = pressed;
    };
    const bool focused = input.focus().get() == g.get();
    if (e.phase == "began") {
      input.set_focus(g);
      show(true);
    } else if (e.phase == "moved") {
      // Sliding off the key gives up the focus, so lifting the finger later finds `focused` false
      // and types nothing.
      if (focused && !g->contentBounds().contains(e.x, e.y)) {
        input.release_focus(g.get());
        show(false);
      }
    } else if (focused) {  // ended or cancelled
      input.release_focus(g.get());
      show(false);
      self->press_key(key);
    }
    return true;
  });
}

std::weak_ptr<GateDialog> GateDialog::weak_self() {
  return std::static_pointer_cast<GateDialog>(shared_from_this());
}

// Unlike a key, a button decides at release: the action runs only if the touch ends inside its
// bounds. The locked `self` keeps the dialog alive while the action destroys it.
void GateDialog::wire_button(const pf::NodePtr& button, void (GateDialog::*action)()) {
  std::weak_ptr<pf::Node> wb = button;
  auto wself = weak_self();
  button->add_touch_listener([wself, wb, action](pf::TouchEvent& e) {
    auto btn = wb.lock();
    auto self = wself.lock();
    if (!btn || !self || !self->enabled) return true;
    auto& input = self->app.rt.input();
    if (e.phase == "began") {
      input.set_focus(btn);
    } else if (e.phase == "ended" || e.phase == "cancelled") {
      input.release_focus(btn.get());
      if (btn->contentBounds().contains(e.x, e.y)) (self.get()->*action)();
    }
    return true;
  });
}

void GateDialog::refresh_answer() {
  std::string text;
  for (int d : input) text += std::to_string(d);
  if (auto t = std::dynamic_pointer_cast<pf::TextNode>(items[key("input_text")])) t->set_text(text);
}

void GateDialog::set_texts_colour(float r, float g, float b) {
  for (const char* name : {"text", "input_text"})
    if (auto it = items.find(key(name)); it != items.end() && it->second) it->second->fill = pf::Color{r, g, b, 1};
}

void GateDialog::press_key(const std::string& k) {
  if (!enabled || destroyed()) return;
  if (k == "back") {
    if (!input.empty()) input.pop_back();
  } else if (input.size() < 2) {
    input.push_back(std::stoi(k));
  }
  refresh_answer();
}

void GateDialog::press_cancel() {
  if (!enabled || destroyed()) return;
  // Locked before the callback, so a press arriving from inside it does nothing. The dialog is
  // still open at that point, so a callback that calls show_dialog gets no new one.
  enabled = false;
  app.log(kTag, "FAILED");
  if (options_.fail_callback) options_.fail_callback();
  destroy();
}

void GateDialog::press_continue() {
  if (!enabled || destroyed()) return;
  enabled = false;
  if (answer() == n) {
    app.log(kTag, "SUCCESS");
    set_texts_colour(150 / 255.f, 216 / 255.f, 126 / 255.f);
    cancel_timer();
    // `enabled` stays false through this second, so the answer cannot be sent twice. The main
    // timer is cancelled by destroy, so closing the dialog earlier also drops the success
    // callback.
    f().timer = app.rt.timers().after(1000, [weak = weak_self()] {
      auto self = weak.lock();
      if (!self || self->destroyed()) return;
      if (self->options_.success_callback) self->options_.success_callback();
      self->destroy();
    });
    return;
  }
  app.log(kTag, "WRONG");
  set_texts_colour(1, 0, 0);
  cancel_transition();
  shake_step(0);
}

// Plays one leg of the shake and starts the next from its completion. Offsets count from the
// resting x, not from the last position: at rest 180 the dialog visits 175, 185, 175, 183, 177 and
// 180 in 380 ms. The two tables must stay equally long, and the last offset must be 0 to end at
// rest.
void GateDialog::shake_step(size_t i) {
  static constexpr double kOffsets[] = {-5, 5, -5, 3, -3, 0};
  static constexpr double kTimes[] = {40, 80, 80, 70, 70, 40};
  pf::TweenParams tp;
  tp.time = kTimes[i];
  tp.onComplete = [weak = weak_self(), i] {
    auto self = weak.lock();
    if (!self || self->destroyed()) return;
    if (i + 1 < std::size(kTimes)) return self->shake_step(i + 1);
    // Only the last leg unlocks input and empties the answer, so the wrong digits stay visible in
    // red while the dialog shakes.
    self->enabled = true;
    self->input.clear();
    self->set_texts_colour(kSumGrey.r, kSumGrey.g, kSumGrey.b);
    // set_texts_colour has just painted both texts in the sum's grey; the answer gets its lighter
    // one back.
    if (auto it = self->items.find(key("input_text")); it != self->items.end() && it->second) it->second->fill = kAnswerGrey;
    self->refresh_answer();
  };
  f().transition = app.rt.tweens().to(shared_from_this(), {{"x", rest_x_ + kOffsets[i]}}, std::move(tp));
}

void GateDialog::on_destroy() {
  key_claim_.release();
  // Zeroing the id keeps a second destroy from removing the listener again.
  if (key_listener_) {
    app.rt.input().remove_key_listener(key_listener_);
    key_listener_ = 0;
  }
  // Cleared only if it points to this dialog, since one made directly by new_dialog is not the one
  // the gate tracks.
  if (gate_.open_.lock().get() == this) gate_.open_.reset();
}

}  // namespace duster
