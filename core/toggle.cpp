/*
 * Builds a two-state button whose state lives in one bool, with the visibility of both views
 * derived from it by show_state(). A touch and setState() both change the bool first, then the
 * views, then call back, so a callback sees the finished state. new_toggle() picks an image or a
 * text for each view and attaches the touch listener either to the toggle itself or to a separate
 * hit area.
 */
#include "core/toggle.h"

#include <stdexcept>

#include "core/app.h"
#include "platform/display/display.h"
#include "platform/runtime/runtime.h"

namespace duster {

// Only these two values mean off; a text such as "no" or "False" counts as on.
bool toggle_state_of(const pf::Json& v) { return !(v == false || v == "false"); }

namespace {
// An image at the given size, or at its natural size when none is given.
pf::NodePtr make_image_view(pf::Display& d, pf::Group* parent, const std::string& path, std::optional<double> w,
                            std::optional<double> h) {
  // A width or a height given alone is ignored and the natural size is used.
  if (w && h) return d.new_image(parent, path, *w, *h);
  double nw = 0, nh = 0;
  if (auto tex = d.texture(path)) {
    const std::string file = d.resolve_image(path);
    // Pixels are halved for files marked "-hd.": a 200 by 100 texture gives a 100 by 50 view.
    // Without a texture the size stays 0 by 0.
    const double density = file.find("-hd.") != std::string::npos ? 2.0 : 1.0;
    nw = tex->width / density;
    nh = tex->height / density;
  }
  return d.new_image(parent, path, nw, nh);
}

pf::NodePtr make_text_view(pf::Display& d, pf::Group* parent, const std::string& text, const ToggleParams& p,
                           const std::array<float, 3>& colour) {
  auto t = d.new_text(parent, text, p.font, p.textSize);
  t->fill = pf::Color{colour[0], colour[1], colour[2], 1};
  return t;
}
}  // namespace

void Toggle::show_state() {
  if (on_view) on_view->isVisible = state;
  if (off_view) off_view->isVisible = !state;
}

// The callback is off by default, so code can bring the toggle in line with a stored value without
// triggering the action behind it.
void Toggle::setState(const pf::Json& s, bool fire_callback) {
  state = toggle_state_of(s);
  show_state();
  if (fire_callback && callback_) callback_(*this);
}

std::shared_ptr<Toggle> new_toggle(App& app, const ToggleParams* params) {
  if (!params) throw std::invalid_argument("You must supply parameters to make a new Toggle");
  const ToggleParams& p = *params;
  auto& d = app.rt.display();
  auto t = std::make_shared<Toggle>();
  t->state = p.state.is_null() ? true : toggle_state_of(p.state);
  t->callback_ = p.callback;
  const bool texts = !(p.onWidth && p.onHeight) && p.onText;
  // The on view lies below the off view.
  t->on_view = (p.onWidth && p.onHeight) || !p.onText ? make_image_view(d, t.get(), p.on, p.onWidth, p.onHeight)
                                                      : make_text_view(d, t.get(), *p.onText, p, p.textColorOn);
  t->off_view = (p.offWidth && p.offHeight) || !p.offText
                    ? make_image_view(d, t.get(), p.off, p.offWidth, p.offHeight)
                    : make_text_view(d, t.get(), *p.offText, p, p.textColorOff.value_or(p.textColorOn));
  // Anchors must be set before the hit rectangles are made, since those copy the position of each
  // view.
  for (auto* v : {t->on_view.get(), t->off_view.get()}) {
    v->anchorX = p.referenceX;
    v->anchorY = p.referenceY;
  }
  t->show_state();

  // The toggle owns its listener, so a shared pointer captured there would form a cycle and keep
  // the toggle alive for good.
  std::weak_ptr<Toggle> weak = t;
  auto on_touch = [weak](pf::TouchEvent& e) {
    auto self = weak.lock();
    if (self && e.phase == "began") {
      self->state = !self->state;
      self->show_state();
      if (self->callback_) self->callback_(*self);
    }
    return true;
  };
  if (texts) {
    // Text views take touches only on a band a little wider and lower than
    // the text: two transparent rectangles, grouped and moved down.
    auto hit = d.new_group(t.get());
    for (auto* v : {t->on_view.get(), t->off_view.get()}) {
      // A text measuring 100 by 20 gets a rectangle of 125 by 12.
      auto r = d.new_rect(hit.get(), v->width() * 1.25, v->height() * 0.6);
      r->x = v->x;
      r->y = v->y;
      // Hidden objects get touches here only because isHitTestable is set as well.
      r->isVisible = false;
      r->isHitTestable = true;
    }
    // For a group 12 high this is a shift of 2.4.
    hit->y += 0.2 * hit->contentBounds().height();
    hit->add_touch_listener(on_touch);
  } else {
    t->add_touch_listener(on_touch);
  }
  return t;
}

}  // namespace duster
