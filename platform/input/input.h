#pragma once
// Touch and key input.
//
// Touches (single touch) come from the mouse or SDL touch events, or from
// tests in content points. Without a focus owner, a touch goes to the nodes
// under its point, topmost first (children in reverse drawing order, depth
// first, a group after its children, the stage last), until a listener
// answers handled. Which nodes take touches is Node::takes_touches (visible
// with every ancestor and effective alpha above 0, or hit-testable with every
// ancestor visible). A group is hit where one of its descendants is; a
// clipping container's descendants are hit only inside its rectangle.
//
// Focus: while a node holds the focus every phase goes to it alone, wherever
// the point is. Focus can move at any time, also from inside a listener: the
// touch then belongs to the new owner, the dispatch under way stops, and the
// former owner hears nothing more of it (no "cancelled"). This is how a
// scroll view takes a drag over from a child.
//
// Keys: phases "down" and "up"; names "back" (Escape, Backspace, the
// device's back key), letters and digits as themselves, "enter", "space",
// "tab", "up", "down", "left", "right", "volumeUp", "volumeDown", "menu";
// other keys by SDL's name in lower case without spaces. Listeners are asked
// newest first; the first that answers handled ends the dispatch.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/ids.h"
#include "platform/display/node.h"

union SDL_Event;

namespace pf {

struct KeyEvent {
  std::string keyName;
  std::string phase;  // "down" or "up"
};
// Answers true when the key was handled.
using KeyListener = std::function<bool(const KeyEvent&)>;

// The point `fraction` (0..1) of the way along the polyline `path`, by
// length: where a finger stroking the path at even speed is (the first
// point at 0, the last from 1 on).
Point point_along(const std::vector<Point>& path, double fraction);

class Input {
 public:
  // `stage` is the root of the display tree; `now` the runtime clock in ms.
  Input(GroupPtr stage, std::function<double()> now);

  // Maps window coordinates (as SDL reports them) to content points; the
  // display's letterbox. Identity until set.
  void set_window_mapping(std::function<Point(double wx, double wy)> fn) { window_to_content_ = std::move(fn); }

  // Delivers one touch phase at content point (x, y): "began", "moved",
  // "ended" or "cancelled". Moves and ends without a touch in progress are
  // ignored; a "began" during a touch ends the earlier one first.
  void touch(const std::string& phase, double x, double y);
  // Ends the touch in progress, if any, with "cancelled" at its last point.
  void cancel_touch();
  bool touch_active() const { return active_; }

  // Gives every later phase of touches to `node` (null releases).
  void set_focus(const NodePtr& node);
  // Releases the focus when `node` holds it; does nothing otherwise.
  void release_focus(const Node* node);
  // Releases the focus whoever holds it.
  void release_all_focus() { focus_.reset(); }
  // The focus owner, or null (also once the owner was removed).
  NodePtr focus() const;

  // Key listeners (newest first). Removal is safe at any time.
  ListenerId add_key_listener(KeyListener fn);
  void remove_key_listener(ListenerId id);
  // Delivers a key event; returns true when a listener handled it.
  bool key(const std::string& name, const std::string& phase);

  // Window mode: turns one SDL event into touches or keys. Returns true when
  // the event was an input event.
  bool handle_sdl_event(const SDL_Event& e);
  // The key name for an SDL key code (see above).
  static std::string key_name(int sdl_keycode);

  // Every exception that escapes a listener goes here (the runtime's error
  // handler); the event counts as handled. Without a sink it propagates.
  void set_error_sink(std::function<void(std::exception_ptr)> sink) { sink_ = std::move(sink); }

 private:
  struct KeyEntry {
    ListenerId id;
    KeyListener fn;
  };
  // Appends the nodes under the point below `node`, topmost first; returns
  // true when `node` itself is under it.
  bool collect(const NodePtr& node, double x, double y, std::vector<NodePtr>& out) const;
  void dispatch(TouchEvent& e);
  // Runs a listener call; an exception is reported and counts as handled.
  bool guarded(const std::function<bool()>& fn);
  void window_touch(const std::string& phase, double wx, double wy);

  GroupPtr stage_;
  std::function<double()> now_;
  std::function<Point(double, double)> window_to_content_;
  std::weak_ptr<Node> focus_;
  bool active_ = false;
  double x_start_ = 0, y_start_ = 0, last_x_ = 0, last_y_ = 0;
  int64_t finger_ = -1;  // SDL finger that owns the touch; -1: the mouse
  std::vector<std::shared_ptr<KeyEntry>> keys_;
  ListenerId next_key_ = 1;
  std::function<void(std::exception_ptr)> sink_;
};

}  // namespace pf
