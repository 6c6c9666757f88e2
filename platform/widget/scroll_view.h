#pragma once
// Ready-made scroll views: a clipping window of width x height onto a
// content group of scrollWidth x scrollHeight, dragged by touch.
//
//   ScrollViewOptions o;
//   o.width = 5050; o.height = 320; o.scrollWidth = 7400;
//   o.verticalScrollDisabled = true; o.isBounceEnabled = false;
//   o.hideBackground = true; o.hideScrollBar = true;
//   auto v = new_scroll_view(rt, layer, o);
//   double s = v->getContentPosition().x;   // 0 .. -(7400 - 5050)
//
// The content offset runs from 0 (content's top-left corner at the view's
// top-left corner) down to -(scroll size - view size) on each axis. A drag
// moves it with the finger and, when released, it glides on and slows down;
// with bounce it may be pulled past an end and springs back, without it
// stops at the ends. A hidden background still takes touches, so an empty
// view can be dragged.
//
// Hand-off: a child that sees a drag calls takeFocus(event); the view then
// owns the touch and scrolls from that point on, and the child hears nothing
// more of it, not even "cancelled".
#include <functional>
#include <memory>
#include <string>

#include "platform/display/node.h"
#include "platform/tween/tweens.h"

namespace pf {

class Runtime;

struct ScrollEvent {
  std::string phase;  // "began", "moved", "ended"
  double x = 0, y = 0;
};

struct ScrollViewOptions {
  std::string id;
  double x = 0, y = 0;           // centre
  double width = 0, height = 0;  // the window
  double scrollWidth = 0, scrollHeight = 0;  // the content; 0: the window's size
  bool horizontalScrollDisabled = false;
  bool verticalScrollDisabled = false;
  bool isBounceEnabled = true;
  bool hideScrollBar = false;
  bool hideBackground = false;
  Color backgroundColor{1, 1, 1, 1};
  std::function<void(const ScrollEvent&)> listener;
};

class ScrollView : public Container {
 public:
  ScrollView(double w, double h) : Container(w, h) {}

  const std::string& id() const { return id_; }
  // Where children go; its top-left corner is the content's.
  const GroupPtr& content() const { return content_; }
  void insert_content(NodePtr n) { content_->insert(std::move(n)); }

  Point getContentPosition() const { return {content_->x, content_->y}; }
  // Moves the content at once (clamped to the scroll range).
  void setContentPosition(double x, double y);
  // Glides the content to (x, y) in `time` ms (0: at once); onComplete runs
  // at the end.
  void scrollToPosition(double x, double y, double time = 400, std::function<void()> onComplete = {});
  void setScrollWidth(double w);
  void setScrollHeight(double h);
  double scrollWidth() const { return scroll_w_; }
  double scrollHeight() const { return scroll_h_; }
  // Makes the view the owner of a touch under way (see above).
  void takeFocus(const TouchEvent& e);
  bool dragging() const { return dragging_; }
  // The glide after a release and the spring back; called on every runtime
  // frame.
  void update();

 private:
  friend std::shared_ptr<ScrollView> new_scroll_view(Runtime& rt, Group* parent, const ScrollViewOptions& o);
  bool touch(const TouchEvent& e);
  void start_drag(double x, double y);
  void settle();  // springs back into range (bounce) or stops at the end
  // The offset range on one axis (min .. 0).
  double min_x() const { return std::min(0.0, width() - scroll_w_); }
  double min_y() const { return std::min(0.0, height() - scroll_h_); }
  void place_bar();
  void emit(const std::string& phase, double x, double y);

  Runtime* rt_ = nullptr;
  std::string id_;
  ScrollViewOptions o_;
  GroupPtr content_;
  GroupPtr frame_;  // the window's top-left corner; holds the content
  std::shared_ptr<RectNode> background_, bar_;
  double scroll_w_ = 0, scroll_h_ = 0;
  bool dragging_ = false;
  double touch_x_ = 0, touch_y_ = 0, start_cx_ = 0, start_cy_ = 0;
  double vx_ = 0, vy_ = 0;         // points per ms, while gliding
  double last_x_ = 0, last_y_ = 0, last_t_ = 0, last_frame_ = 0;
  bool gliding_ = false;
  TweenHandle glide_;
};

// Builds a scroll view centred at (x, y) into `parent` (null: the stage).
std::shared_ptr<ScrollView> new_scroll_view(Runtime& rt, Group* parent, const ScrollViewOptions& o);

}  // namespace pf
