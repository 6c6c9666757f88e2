#pragma once
// Draws the top alert of a Native facility in the app itself: a dimmed
// backdrop that swallows every touch, a panel with the title, the message and
// one button per label (left to right in the given order). A tap on a button
// answers with its 1-based index; the back key cancels the alert. The
// overlay stays above everything else on the stage.
#include "platform/core/ids.h"
#include "platform/display/node.h"

namespace pf {

class Native;
class Display;
class Input;

class AlertView {
 public:
  AlertView(Native& native, Display& display, Input& input);
  ~AlertView();
  AlertView(const AlertView&) = delete;
  AlertView& operator=(const AlertView&) = delete;

  // Rebuilds the overlay for the top alert (removes it when none is open).
  void refresh();
  // Moves the overlay back on top when the app added nodes above it.
  void keep_on_top();
  // The overlay group while an alert shows (buttons are named
  // "alert_button_1", ...), else null.
  const GroupPtr& overlay() const { return overlay_; }

 private:
  void build();
  void listen_keys(bool on);

  Native& native_;
  Display& display_;
  Input& input_;
  GroupPtr overlay_;
  ListenerId key_listener_ = 0;
};

}  // namespace pf
