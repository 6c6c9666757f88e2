/*
 * Shows the newest open alert as a group of nodes on the stage and sends the user's answer back to
 * Native. refresh() drops the old overlay and builds a new one from the last entry of
 * native_.alerts(), so it has to run after each change of that list. A button press or the back
 * key calls into Native, which closes the alert and calls refresh() again, while the listener that
 * started it is still running.
 */
#include "platform/native/alert_view.h"

#include <algorithm>

#include "platform/display/display.h"
#include "platform/input/input.h"
#include "platform/native/native.h"

namespace pf {

namespace {
constexpr double kWidth = 280, kPad = 16, kGap = 8, kButtonHeight = 36;
constexpr Color kInk{0.13f, 0.13f, 0.13f, 1};
}  // namespace

AlertView::AlertView(Native& native, Display& display, Input& input)
    : native_(native), display_(display), input_(input) {}

AlertView::~AlertView() {
  // The key listener captures this, so it must not outlive the view.
  listen_keys(false);
  if (overlay_) overlay_->removeSelf();
}

void AlertView::listen_keys(bool on) {
  // Ids from Input start at 1, which leaves 0 free to mean no listener.
  if (key_listener_) input_.remove_key_listener(key_listener_);
  key_listener_ = 0;
  if (!on) return;
  // Added anew for each alert, so it is asked before the app's listeners.
  key_listener_ = input_.add_key_listener([this](const KeyEvent& e) {
    // While an alert is open, both phases of "back" are kept from older listeners, but only "down"
    // cancels, so one press does not close two alerts.
    if (e.keyName != "back" || native_.alerts().empty()) return false;
    if (e.phase == "down") native_.cancel_alert(native_.alerts().back().id);
    return true;
  });
}

void AlertView::refresh() {
  if (overlay_) overlay_->removeSelf();
  overlay_.reset();
  listen_keys(!native_.alerts().empty());
  if (!native_.alerts().empty()) build();
}

void AlertView::keep_on_top() {
  const GroupPtr& stage = display_.stage();
  // The overlay is moved only when something else is last, as this runs on every Native::update().
  if (overlay_ && stage->numChildren() > 0 && stage->children().back() != overlay_) stage->toFront(overlay_.get());
}

void AlertView::build() {
  const Alert& alert = native_.alerts().back();
  overlay_ = display_.new_group();
  overlay_->name = "native_alert";
  const double cx = (display_.visibleLeft() + display_.visibleRight()) / 2;
  const double cy = (display_.visibleTop() + display_.visibleBottom()) / 2;

  auto backdrop = display_.new_rect(overlay_.get(), display_.actualContentWidth(), display_.actualContentHeight());
  backdrop->x = cx, backdrop->y = cy;
  backdrop->fill = {0, 0, 0, 0.5f};
  backdrop->add_touch_listener([](TouchEvent&) { return true; });

  // Created before the texts so that it is drawn behind them; the height of 1 holds only until
  // they have been measured.
  auto panel = display_.new_rounded_rect(overlay_.get(), kWidth, 1, 6);
  auto text = [&](const std::string& s, double size) {
    auto t = display_.new_text(overlay_.get(), "", "", size);
    t->align = TextAlign::Left;
    t->wrap_width = kWidth - 2 * kPad;
    t->anchorX = 0, t->anchorY = 0;
    t->fill = kInk;
    t->set_text(s);
    return t;
  };
  auto title = text(alert.title, 16);
  auto message = text(alert.message, 12);
  // With a title 20 high and a message 30 high this is 16 + 20 + 8 + 30 + 16 + 36 = 126.
  const double height = kPad + title->height() + kGap + message->height() + kPad + kButtonHeight;
  const double left = cx - kWidth / 2, top = cy - height / 2;
  panel->set_size(kWidth, height);
  panel->x = cx, panel->y = cy;
  title->x = left + kPad, title->y = top + kPad;
  message->x = left + kPad, message->y = title->y + title->height() + kGap;

  // At least 1, so an alert without buttons does not divide by zero. Two buttons get 140 each:
  // they are drawn 136 wide, centred 70 and 210 from the left edge.
  const size_t n = std::max<size_t>(alert.buttons.size(), 1);
  const double bw = kWidth / static_cast<double>(n);
  for (size_t i = 0; i < alert.buttons.size(); ++i) {
    auto button = display_.new_rect(overlay_.get(), bw - 4, kButtonHeight - 4);
    button->name = "alert_button_" + std::to_string(i + 1);
    button->x = left + bw * (static_cast<double>(i) + 0.5);
    button->y = top + height - kButtonHeight / 2;
    button->fill = {0.9f, 0.9f, 0.9f, 1};
    auto label = display_.new_text(overlay_.get(), alert.buttons[i], "", 13);
    label->x = button->x, label->y = button->y;
    label->fill = {0.1f, 0.4f, 0.8f, 1};
    const int index = static_cast<int>(i) + 1;
    // A plain pointer, because a shared one held by the button's own listener would keep the
    // button alive for good.
    Node* self = button.get();
    // A press is a touch that both began and ended on the button: a sweep
    // that only passes over it and is lifted there answers nothing.
    button->add_touch_listener([this, index, self](TouchEvent& e) {
      const Bounds b = self->contentBounds();
      // The press takes down this overlay and may build the next one, so nothing of the button is
      // used after it.
      if (e.phase == "ended" && b.contains(e.xStart, e.yStart) && b.contains(e.x, e.y))
        native_.press_alert_button(index);
      return true;
    });
  }
}

}  // namespace pf
