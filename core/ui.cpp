/*
 * Provides a push button and an aligned label, both drawn from a parameter record that they keep.
 * A button's touches run through UiButton::touch(), which ties the pressed look to the input focus
 * and reports presses and releases either to onEvent or to the separate callbacks. The factory
 * functions create the object, insert it into the given parent or the stage, and for buttons
 * connect the touch listener.
 */
#include "core/ui.h"

#include "core/app.h"
#include "platform/display/display.h"
#include "platform/input/input.h"
#include "platform/runtime/runtime.h"

namespace duster {

namespace {
constexpr const char* kBoldSystemFont = "SystemBold.ttf";

// Missing components become 1, so {255, 0, 0} is opaque red and an empty list is opaque white.
pf::Color from_255(const std::vector<double>& c) {
  auto at = [&](size_t i) { return float(i < c.size() ? c[i] / 255.0 : 1.0); };
  return {at(0), at(1), at(2), at(3)};
}
}  // namespace

// id is copied out of params, so it has to be initialised before p_ takes params over by move.
UiButton::UiButton(App& app, UiButtonParams params) : id(params.id), app_(app), p_(std::move(params)) {
  auto& d = app.rt.display();
  rest = d.new_image(this, p_.defaultSrc, p_.defaultX, p_.defaultY);
  if (!p_.overSrc.empty()) {
    over = d.new_image(this, p_.overSrc, p_.overX, p_.overY);
    over->isVisible = false;
  }
  if (p_.text) {
    // Drawn at double size and half scale, so it stays sharp on dense screens.
    const std::string font = p_.font.empty() ? kBoldSystemFont : p_.font;
    // Each shift yields one black copy under the coloured text. With p_.outline unset there are
    // the eight neighbouring positions plus the shadow, so label ends up with ten texts.
    std::vector<pf::Point> shifts;
    if (!p_.outline)
      for (int dx = -1; dx <= 1; ++dx)
        for (int dy = -1; dy <= 1; ++dy)
          if (dx || dy) shifts.push_back({double(dx), double(dy)});
    shifts.push_back({3, 2});  // the shadow
    for (const auto& s : shifts) {
      auto t = d.new_text(this, *p_.text, font, p_.size * 2);
      t->xScale = t->yScale = 0.5;
      t->fill = {0, 0, 0, 1};
      t->x = s.x, t->y = p_.offset + s.y;
      label.push_back(t);
    }
    // Added last so that it lies above the black copies.
    auto t = d.new_text(this, *p_.text, font, p_.size * 2);
    t->xScale = t->yScale = 0.5;
    t->fill = from_255(p_.textColor);
    t->y = p_.offset;
    label.push_back(t);
  }
  x = p_.x, y = p_.y;
}

// The outline and shadow are separate texts and must change along with the front one. A button
// made without text has none, and the call does nothing.
void UiButton::setText(const std::string& text) {
  for (auto& t : label) t->set_text(text);
}

bool UiButton::touch(pf::TouchEvent& e) {
  // After a release has switched listening off, the touch is reported as not handled.
  if (!listening_) return false;
  auto& input = app_.rt.input();
  // Holds the button for the whole call, since a callback may drop the last other reference to it.
  auto self = shared_from_this();
  const bool inside = contentBounds().contains(e.x, e.y);
  auto show_over = [&](bool on) {
    if (!over) return;
    over->isVisible = on;
    rest->isVisible = !on;
  };
  if (e.phase == "began") {
    input.set_focus(self);
    show_over(true);
    if (p_.onEvent) p_.onEvent("press", id);
    else if (p_.onPress) p_.onPress();
  } else if (e.phase == "moved") {
    // The focus check keeps the pressed look away from a touch that began elsewhere and slid onto
    // the button.
    show_over(inside && input.focus().get() == this);
  } else if (e.phase == "ended" || e.phase == "cancelled") {
    input.release_focus(this);
    show_over(false);
    // A touch that is cancelled or lifted outside only resets the look and the focus.
    if (e.phase == "ended" && inside) {
      if (p_.onEvent) {
        p_.onEvent("release", id);
      } else if (p_.onRelease) {
        // Cleared before the callback, so the button is already deaf while onRelease runs. The
        // onEvent path leaves it listening.
        if (!p_.multiClick) listening_ = false;
        p_.onRelease();
      }
    }
  }
  return true;
}

std::shared_ptr<UiButton> newButton(App& app, UiButtonParams params, pf::Group* parent) {
  auto b = std::make_shared<UiButton>(app, std::move(params));
  (parent ? parent : app.rt.display().stage().get())->insert(b);
  // A weak pointer, because the button owns this listener and would otherwise keep itself alive.
  std::weak_ptr<UiButton> weak = b;
  b->add_touch_listener([weak](pf::TouchEvent& e) {
    auto self = weak.lock();
    return self && self->touch(e);
  });
  return b;
}

UiLabel::UiLabel(App& app, UiLabelParams params) : p_(std::move(params)) {
  text = app.rt.display().new_text(this, p_.text, p_.font.empty() ? kBoldSystemFont : p_.font, p_.size);
  text->fill = from_255(p_.textColor);
  place();
}

// Anchor and x are chosen together, so the text grows away from its aligned edge. With left 10 and
// width 100, "right" puts the right edge at 110, and any value other than "left" or "right"
// centres the text on 60.
void UiLabel::place() {
  text->anchorY = 0;
  text->y = p_.top;
  if (p_.align == "left") {
    text->anchorX = 0;
    text->x = p_.left;
  } else if (p_.align == "right") {
    text->anchorX = 1;
    text->x = p_.left + p_.width;
  } else {
    text->anchorX = 0.5;
    text->x = p_.left + p_.width / 2;
  }
}

void UiLabel::setText(const std::string& t) {
  text->set_text(t);
  place();
}

void UiLabel::setFillColor(const std::vector<double>& colour) { text->fill = from_255(colour); }

std::shared_ptr<UiLabel> newLabel(App& app, UiLabelParams params, pf::Group* parent) {
  auto l = std::make_shared<UiLabel>(app, std::move(params));
  (parent ? parent : app.rt.display().stage().get())->insert(l);
  return l;
}

}  // namespace duster
