/*
 * Builds an image button from two stacked pictures and turns raw touches into the phases its owner
 * hears. The listener hands each touch to touch(), which takes the focus on "began", swaps the
 * pictures through show() and passes the phase on through report(). tracking_ marks a touch that
 * began here; later phases without it are swallowed unreported.
 */
#include "platform/widget/button.h"

#include "platform/display/display.h"
#include "platform/input/input.h"
#include "platform/runtime/runtime.h"

namespace pf {

std::shared_ptr<ImageButton> new_image_button(Runtime& rt, Group* parent, const ButtonOptions& o) {
  auto b = std::make_shared<ImageButton>();
  Display& d = rt.display();
  (parent ? *parent : *d.stage()).insert(b);
  b->id_ = o.id;
  b->name = o.id;
  b->x = o.x, b->y = o.y;
  b->on_event_ = o.onEvent;
  b->default_ = d.new_image(b.get(), o.defaultFile, o.width, o.height);
  b->over_ = d.new_image(b.get(), o.overFile.empty() ? o.defaultFile : o.overFile, o.width, o.height);
  b->over_->isVisible = false;
  if (!o.label.empty()) {
    auto t = d.new_text(b.get(), o.label, o.font, o.fontSize);
    t->fill = o.labelColor;
  }
  // The button holds this listener, so a strong pointer inside it would keep the button alive for
  // ever. rt is captured by reference and must outlive the button.
  std::weak_ptr<ImageButton> weak = b;
  b->add_touch_listener([&rt, weak](TouchEvent& e) {
    auto self = weak.lock();
    return self && self->touch(rt, e);
  });
  return b;
}

void ImageButton::show(bool pressed) {
  pressed_ = pressed;
  default_->isVisible = !pressed;
  over_->isVisible = pressed;
}

void ImageButton::report(const std::string& phase, const TouchEvent& e) {
  if (!on_event_) return;
  ButtonEvent be{phase, this, e.x, e.y};
  auto keep = shared_from_this();  // the callback may remove the button
  on_event_(be);
}

bool ImageButton::touch(Runtime& rt, TouchEvent& e) {
  if (!enabled || removed_) return false;
  bool on = contentBounds().contains(e.x, e.y);
  if (e.phase == "began") {
    tracking_ = true;
    rt.input().set_focus(shared_from_this());
    show(true);
    report("began", e);
    return true;
  }
  if (!tracking_) return true;  // a touch that began elsewhere
  if (e.phase == "moved") {
    show(on);
    report("moved", e);
    return true;
  }
  // "ended" or "cancelled".
  tracking_ = false;
  // Focus, tracking and picture are all reset before the report, so the callback meets a button
  // already at rest.
  rt.input().release_focus(this);
  show(false);
  report(e.phase == "ended" && on ? "ended" : "cancelled", e);
  return true;
}

}  // namespace pf
