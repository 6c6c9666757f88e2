/*
 * Builds a window onto a larger content group and moves that group by drag, by free glide and by
 * tween. touch() and takeFocus() both enter through start_drag(); a release either sets gliding_,
 * after which update() advances the content frame by frame, or goes straight to settle(). settle()
 * tweens content lying outside its range back in through scrollToPosition(). Offsets are zero or
 * negative within range, and place_bar() derives the scroll bar from them.
 */
#include "platform/widget/scroll_view.h"

#include <algorithm>
#include <cmath>

#include "platform/display/display.h"
#include "platform/display/on_frames.h"
#include "platform/input/input.h"
#include "platform/runtime/runtime.h"
#include "platform/tween/easing.h"

namespace pf {

namespace {

// At 1 point per ms, 60 such steps (one second) leave about 0.18, and kStopSpeed is reached after
// some 2.3 seconds.
constexpr double kFriction = 0.972;      // speed kept per 1000/60 ms of glide
constexpr double kStopSpeed = 0.02;      // points per ms
constexpr double kSpringMs = 400;        // back into range after a pull past an end
constexpr double kBarWidth = 4;

}  // namespace

std::shared_ptr<ScrollView> new_scroll_view(Runtime& rt, Group* parent, const ScrollViewOptions& o) {
  auto v = std::make_shared<ScrollView>(o.width, o.height);
  Display& d = rt.display();
  (parent ? *parent : *d.stage()).insert(v);
  v->rt_ = &rt;
  v->o_ = o;
  v->id_ = o.id;
  v->name = o.id;
  v->x = o.x, v->y = o.y;
  v->scroll_w_ = o.scrollWidth > 0 ? o.scrollWidth : o.width;
  v->scroll_h_ = o.scrollHeight > 0 ? o.scrollHeight : o.height;
  // The background takes touches also when hidden, so that the view can be
  // dragged where it shows nothing.
  v->background_ = d.new_rect(v.get(), o.width, o.height);
  v->background_->fill = o.backgroundColor;
  v->background_->isVisible = !o.hideBackground;
  v->background_->isHitTestable = true;
  v->frame_ = d.new_group(v.get());
  // The view's own origin is its centre, so the frame is shifted by half the size to put content
  // offset 0 at the top-left corner.
  v->frame_->x = -o.width / 2, v->frame_->y = -o.height / 2;
  v->content_ = d.new_group(v->frame_.get());
  v->bar_ = d.new_rect(v.get(), kBarWidth, kBarWidth);
  v->bar_->fill = {0, 0, 0, 0.4f};
  v->bar_->isVisible = false;
  std::weak_ptr<ScrollView> weak = v;
  v->add_touch_listener([weak](TouchEvent& e) {
    auto self = weak.lock();
    return self && self->touch(e);
  });
  update_on_frames(rt, v);
  return v;
}

void ScrollView::emit(const std::string& phase, double x, double y) {
  if (o_.listener) o_.listener(ScrollEvent{phase, x, y});
}

void ScrollView::setContentPosition(double x, double y) {
  // Two things can move the content: the tween in glide_ and the free run flagged by gliding_.
  // Both are stopped first, or they would overwrite the new position on a later frame.
  glide_.cancel();
  gliding_ = false;
  content_->x = std::clamp(x, min_x(), 0.0);
  content_->y = std::clamp(y, min_y(), 0.0);
  place_bar();
}

void ScrollView::scrollToPosition(double x, double y, double time, std::function<void()> onComplete) {
  glide_.cancel();
  gliding_ = false;
  // With a view 5050 wide and a scroll width of 7400, x is held to -2350..0. Content smaller than
  // the view has the single position 0.
  x = std::clamp(x, min_x(), 0.0), y = std::clamp(y, min_y(), 0.0);
  if (time <= 0) {
    setContentPosition(x, y);
    if (onComplete) onComplete();
    return;
  }
  TweenParams p;
  p.time = time;
  p.easing = easing::outQuad;
  p.onComplete = std::move(onComplete);
  glide_ = rt_->tweens().to(content_, {{"x", x}, {"y", y}}, p);
}

void ScrollView::setScrollWidth(double w) {
  scroll_w_ = std::max(w, 0.0);
  // A narrower content raises min_x(), so the present offset may now lie outside the range and is
  // pulled in.
  content_->x = std::clamp(content_->x, min_x(), 0.0);
}

void ScrollView::setScrollHeight(double h) {
  scroll_h_ = std::max(h, 0.0);
  content_->y = std::clamp(content_->y, min_y(), 0.0);
}

void ScrollView::takeFocus(const TouchEvent& e) {
  if (removed_) return;
  rt_->input().set_focus(shared_from_this());
  // The drag is measured from the finger's present place and the present offset, so the content
  // does not jump when the view takes over halfway through a touch.
  start_drag(e.x, e.y);
  emit("began", e.x, e.y);
}

void ScrollView::start_drag(double x, double y) {
  glide_.cancel();
  gliding_ = false;
  dragging_ = true;
  touch_x_ = last_x_ = x, touch_y_ = last_y_ = y;
  start_cx_ = content_->x, start_cy_ = content_->y;
  last_t_ = rt_->clock().now_ms();
  vx_ = vy_ = 0;
}

bool ScrollView::touch(const TouchEvent& e) {
  if (removed_) return false;
  if (e.phase == "began") {
    rt_->input().set_focus(shared_from_this());
    start_drag(e.x, e.y);
    emit("began", e.x, e.y);
    return true;
  }
  if (!dragging_) return true;
  if (e.phase == "moved") {
    // Past an end the content follows the finger at half the pace (bounce)
    // or not at all.
    auto follow = [this](double start, double delta, double lo) {
      // With lo = -100, a want of 30 gives 15 and -140 gives -120 when bounce is on; without
      // bounce they give 0 and -100.
      double want = start + delta;
      if (want >= lo && want <= 0) return want;
      if (!o_.isBounceEnabled) return std::clamp(want, lo, 0.0);
      double edge = want > 0 ? 0.0 : lo;
      return edge + (want - edge) / 2;
    };
    if (!o_.horizontalScrollDisabled) content_->x = follow(start_cx_, e.x - touch_x_, min_x());
    if (!o_.verticalScrollDisabled) content_->y = follow(start_cy_, e.y - touch_y_, min_y());
    // At least 1 ms is assumed, so two moves at the same clock reading do not divide by zero.
    // Speed comes from the latest move alone: 12 points in 16 ms is 0.75.
    double now = rt_->clock().now_ms(), dt = std::max(now - last_t_, 1.0);
    vx_ = o_.horizontalScrollDisabled ? 0 : (e.x - last_x_) / dt;
    vy_ = o_.verticalScrollDisabled ? 0 : (e.y - last_y_) / dt;
    last_x_ = e.x, last_y_ = e.y, last_t_ = now;
    place_bar();
    emit("moved", e.x, e.y);
    return true;
  }
  // "ended" or "cancelled".
  dragging_ = false;
  rt_->input().release_focus(this);
  // A finger held still before lifting leaves no speed.
  if (rt_->clock().now_ms() - last_t_ > 100) vx_ = vy_ = 0;
  gliding_ = std::abs(vx_) >= kStopSpeed || std::abs(vy_) >= kStopSpeed;
  // The first update() must count its time from the release, not from the last frame of an earlier
  // glide.
  last_frame_ = rt_->clock().now_ms();
  if (!gliding_) settle();
  emit("ended", e.x, e.y);
  return true;
}

void ScrollView::settle() {
  gliding_ = false;
  double x = std::clamp(content_->x, min_x(), 0.0), y = std::clamp(content_->y, min_y(), 0.0);
  if (x != content_->x || y != content_->y) scrollToPosition(x, y, kSpringMs);
  else bar_->isVisible = false;
}

void ScrollView::update() {
  if (!gliding_ || dragging_) return;
  double now = rt_->clock().now_ms(), dt = now - last_frame_;
  last_frame_ = now;
  if (dt <= 0) return;
  // The power makes the slowdown follow elapsed time: a frame of double length keeps 0.972
  // squared, about 0.945.
  double keep = std::pow(kFriction, dt / Clock::kFrameMs);
  auto glide = [&](double& pos, double& v, double lo) {
    pos += v * dt;
    v *= keep;
    if (pos > 0 || pos < lo) {
      // Without bounce the end stops the glide; with it the content runs
      // on a little and springs back.
      if (!o_.isBounceEnabled) pos = std::clamp(pos, lo, 0.0), v = 0;
      else v *= 0.5;
    }
  };
  glide(content_->x, vx_, min_x());
  glide(content_->y, vy_, min_y());
  place_bar();
  // Both axes must be slow before the glide ends; settle() then brings back whatever ran past an
  // end.
  if (std::abs(vx_) < kStopSpeed && std::abs(vy_) < kStopSpeed) settle();
}

void ScrollView::place_bar() {
  if (o_.hideScrollBar) return;
  bool vertical = o_.horizontalScrollDisabled || scroll_h_ > height();
  double view = vertical ? height() : width(), total = vertical ? scroll_h_ : scroll_w_;
  // Content that fits needs no bar, and leaving here also keeps total - view above zero for the
  // division below.
  if (total <= view) return;
  // For a view of 320 and a content of 1280 the bar is 80 long; at offset -480, half of the range
  // of 960, it starts 120 along the free 240.
  double len = view * view / total;
  double at = -(vertical ? content_->y : content_->x) / (total - view) * (view - len);
  // Content pulled past an end would push the bar out of the view.
  at = std::clamp(at, 0.0, view - len);
  bar_->isVisible = true;
  if (vertical) {
    bar_->set_size(kBarWidth, len);
    bar_->x = width() / 2 - kBarWidth, bar_->y = -height() / 2 + at + len / 2;
  } else {
    bar_->set_size(len, kBarWidth);
    bar_->x = -width() / 2 + at + len / 2, bar_->y = height() / 2 - kBarWidth;
  }
}

}  // namespace pf
