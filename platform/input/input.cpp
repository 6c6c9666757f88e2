/*
 * Turns touch phases and key events into listener calls. touch() keeps the state of the one touch
 * and fills in an event, which dispatch() gives either to the focus owner alone or to the hit list
 * that collect() builds from the stage. key() walks a snapshot of the listeners instead. Both
 * paths run listeners through guarded(), which decides whether an exception goes to the sink or on
 * to the caller.
 */
#include "platform/input/input.h"

#include <algorithm>
#include <cmath>

namespace pf {

// Measures the whole path, then uses up that share of it segment by segment. For (0,0), (10,0),
// (10,10) and 0.75, the total is 20 and left is 15; the first segment takes 10, and the remaining
// 5 of 10 gives (10,5).
Point point_along(const std::vector<Point>& path, double fraction) {
  if (path.empty()) return {};
  double total = 0;
  for (size_t i = 1; i < path.size(); ++i) total += std::hypot(path[i].x - path[i - 1].x, path[i].y - path[i - 1].y);
  double left = std::max(0.0, fraction) * total;
  for (size_t i = 1; i < path.size(); ++i) {
    const double len = std::hypot(path[i].x - path[i - 1].x, path[i].y - path[i - 1].y);
    // Repeated points make segments of length 0; skipping them avoids 0 / 0.
    if (left <= len && len > 0) {
      const double f = left / len;
      return {path[i - 1].x + (path[i].x - path[i - 1].x) * f, path[i - 1].y + (path[i].y - path[i - 1].y) * f};
    }
    left -= len;
  }
  // Reached by a path of one point, by a fraction above 1, or when rounding leaves a tiny
  // remainder.
  return path.back();
}

Input::Input(GroupPtr stage, std::function<double()> now) : stage_(std::move(stage)), now_(std::move(now)) {}

void Input::touch(const std::string& phase, double x, double y) {
  if (phase == "began") {
    // Must come before the new start is stored, as the "cancelled" event still carries the old
    // touch's start point.
    if (active_) cancel_touch();
    active_ = true;
    x_start_ = x, y_start_ = y;
  } else if (!active_ || (phase != "moved" && phase != "ended" && phase != "cancelled")) {
    return;
  }
  last_x_ = x, last_y_ = y;
  // Cleared before the dispatch, so a listener that calls cancel_touch() while handling the end
  // does not cause a second ending.
  if (phase == "ended" || phase == "cancelled") active_ = false;
  TouchEvent e;
  e.phase = phase;
  e.x = x, e.y = y;
  e.xStart = x_start_, e.yStart = y_start_;
  e.time = now_ ? now_() : 0;
  dispatch(e);
}

void Input::cancel_touch() {
  if (active_) touch("cancelled", last_x_, last_y_);
}

void Input::dispatch(TouchEvent& e) {
  if (auto owner = focus()) {
    e.target = owner.get();
    guarded([&] { return owner->dispatch_touch(e); });
    return;
  }
  // The expired() test in the loop below relies on this: a removed owner that is still alive
  // elsewhere would look like a new focus and stop the dispatch after the first node.
  focus_.reset();  // an owner that was removed loses the focus
  std::vector<NodePtr> under;
  if (stage_ && stage_->isVisible) {
    collect(stage_, e.x, e.y, under);
    // collect() has already put the stage last when a descendant was hit; the test keeps it from
    // being asked twice.
    if (under.empty() || under.back() != stage_) under.push_back(stage_);  // the stage takes what nothing else did
  }
  for (const auto& node : under) {
    // An earlier listener in this same loop may have removed the node; the list's shared pointers
    // keep it valid to ask.
    if (node->removed() || !node->has_touch_listeners()) continue;
    e.target = node.get();
    if (guarded([&] { return node->dispatch_touch(e); })) return;
    if (!focus_.expired()) return;  // the touch was handed to a focus owner
  }
}

bool Input::collect(const NodePtr& node, double x, double y, std::vector<NodePtr>& out) const {
  if (auto* group = dynamic_cast<Group*>(node.get())) {
    // An invisible group hides every descendant from touches, and a group
    // has no area of its own.
    if (!group->isVisible) return false;
    if (auto* c = dynamic_cast<Container*>(group); c && c->clips) {
      const Affine m = c->content_transform();
      // A transform with determinant 0 has no inverse, so the point cannot be brought into the
      // container's space and nothing in it is hit.
      if (m.det() == 0) return false;
      const Point p = m.inverse().apply({x, y});
      if (!c->clip_rect().contains(p.x, p.y)) return false;
    }
    bool any = false;
    const auto& children = group->children();  // hit tests run no listeners: the tree holds still
    // collect() stands left of || on purpose: the other way round, the first hit would skip the
    // siblings behind it.
    for (auto it = children.rbegin(); it != children.rend(); ++it) any = collect(*it, x, y, out) || any;
    if (any) out.push_back(node);
    return any;
  }
  if (!node->takes_touches() || !node->hit(x, y)) return false;
  out.push_back(node);
  return true;
}

void Input::set_focus(const NodePtr& node) {
  if (node && !node->removed())
    focus_ = node;
  else
    focus_.reset();
}

void Input::release_focus(const Node* node) {
  if (node && focus_.lock().get() == node) focus_.reset();
}

NodePtr Input::focus() const {
  auto owner = focus_.lock();
  return owner && !owner->removed() ? owner : nullptr;
}

ListenerId Input::add_key_listener(KeyListener fn) {
  const ListenerId id = next_key_++;
  keys_.push_back(std::make_shared<KeyEntry>(KeyEntry{id, std::move(fn)}));
  return id;
}

void Input::remove_key_listener(ListenerId id) {
  std::erase_if(keys_, [id](const auto& k) { return k->id == id; });
}

bool Input::key(const std::string& name, const std::string& phase) {
  const KeyEvent e{name, phase};
  // The copy shares the entries, so a listener that removes itself stays alive until its call
  // returns. One added during the dispatch is first asked at the next key event.
  const auto snapshot = keys_;  // listeners may add or remove listeners
  for (auto it = snapshot.rbegin(); it != snapshot.rend(); ++it) {
    const auto& entry = *it;
    if (std::find(keys_.begin(), keys_.end(), entry) == keys_.end()) continue;  // removed meanwhile
    if (guarded([&] { return entry->fn(e); })) return true;
  }
  return false;
}

bool Input::guarded(const std::function<bool()>& fn) {
  try {
    return fn();
  } catch (...) {
    if (!sink_) throw;
    sink_(std::current_exception());
    return true;
  }
}

}  // namespace pf
