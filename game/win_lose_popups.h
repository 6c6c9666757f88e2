#pragma once
// The popups that end a visit to a room or ask before leaving: the win
// popup (customer and fox celebrate, the town follows 3000 ms after it was
// built), the lose popup (both are sad, the town follows 2500 ms after they
// have arrived) and the exit confirmation, which hands the child's answer
// to its caller and never closes itself (the answer calls close_popup).
//
// The exit confirmation and the end-of-mini-game popup are the interface's
// item "dialog" (at most one); the win and lose popups are plain interface
// items on top of the layer "popups".
#include <functional>
#include <memory>
#include <string>

#include "game/lib_interface.h"

namespace duster {

// A toggle of a popup: the image "images/ui/store/<image>.png" at 90 x 50
// in its layer "front"; pressed (mode on) it shrinks to 0.9.
class PopupToggle : public Object {
 public:
  PopupToggle(App& app, const std::string& image);
  std::string type;  // "confirm", "cancel"
  bool mode = false;
  void activate(bool on);
};
std::shared_ptr<PopupToggle> new_toggle_button(App& app, const std::string& image);

// Whether a touch at content (x, y) lies within half the node's width of
// its centre (the press area of popup buttons).
bool within_press_area(const pf::Node& node, double x, double y);
// The popups' press bounce: 100, 50, 50, 50, 50 ms to 1.2, 0.9, 1.1, 0.95, 1.
void press_bounce(App& app, const pf::NodePtr& node, std::function<void()> done);

class ExitPopup : public Popup {
 public:
  explicit ExitPopup(App& app) : Popup(app) {}
  const std::string type = "exit_game_dialog";
  bool is_touch = false;  // a button's press animation runs
  std::function<void(bool confirmed)> callback;
  bool touch(pf::TouchEvent& e);
};

// Destroys the interface's item "dialog" when there is one.
void close_popup(Interface& ui);
// The exit confirmation as the interface's dialog (replacing an earlier one).
void new_want_to_exit_popup(Interface& ui, std::function<void(bool confirmed)> callback);
// The win popup: one more customer served, the room finished, the rate
// dialog allowed; the town 3000 ms later. Without a customer list only the
// fox shows.
PopupPtr new_win_popup(Interface& ui);
// The lose popup; the town 2500 ms after the characters have arrived.
PopupPtr new_lose_popup(Interface& ui);

// Makes the interface's exit confirmation and close_popup these (run by
// every new room).
void provide_room_popups(App& app);

}  // namespace duster
