#pragma once
// Ready-made image buttons.
//
//   ButtonOptions o;
//   o.defaultFile = "images/ui/play.png"; o.width = o.height = 35;
//   o.onEvent = [](ButtonEvent& e) { if (e.phase == "ended") start(); return true; };
//   auto b = new_image_button(rt, parent, o);
//
// A touch that begins on the button takes the touch focus and shows the
// pressed image; while the finger is off the button the default image shows
// again. "ended" reaches onEvent only for a touch that began on the button
// and ends on it (its bounds, edges included): that is the release. A touch
// that ends off the button, or is cancelled, reports "cancelled". Moves
// report "moved". The button swallows every phase of its own touches.
#include <functional>
#include <memory>
#include <string>

#include "platform/display/node.h"

namespace pf {

class Runtime;
class ImageButton;

struct ButtonEvent {
  std::string phase;  // "began", "moved", "ended" (the release), "cancelled"
  ImageButton* target = nullptr;
  double x = 0, y = 0;
};

struct ButtonOptions {
  std::string id;
  double x = 0, y = 0;
  double width = 0, height = 0;  // points
  std::string defaultFile;       // image at rest
  std::string overFile;          // image while pressed; defaultFile when empty
  // Optional text on the button (debug panels), in `font` at `fontSize`.
  std::string label;
  std::string font = "Chalkboard";
  double fontSize = 14;
  Color labelColor{0, 0, 0, 1};
  std::function<void(ButtonEvent&)> onEvent;
};

class ImageButton : public Group {
 public:
  const std::string& id() const { return id_; }
  bool pressed() const { return pressed_; }
  // False: the button ignores touches (they pass on to what lies below).
  bool enabled = true;
  const std::shared_ptr<ImageNode>& default_image() const { return default_; }
  const std::shared_ptr<ImageNode>& over_image() const { return over_; }

 private:
  friend std::shared_ptr<ImageButton> new_image_button(Runtime& rt, Group* parent, const ButtonOptions& o);
  bool touch(Runtime& rt, TouchEvent& e);
  void show(bool pressed);
  void report(const std::string& phase, const TouchEvent& e);

  std::string id_;
  std::shared_ptr<ImageNode> default_, over_;
  std::function<void(ButtonEvent&)> on_event_;
  bool tracking_ = false;  // a touch began on the button and is not over
  bool pressed_ = false;
};

// Builds a button at (x, y) (its centre) into `parent` (null: the stage).
std::shared_ptr<ImageButton> new_image_button(Runtime& rt, Group* parent, const ButtonOptions& o);

}  // namespace pf
