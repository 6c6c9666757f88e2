#pragma once
// A two-state button: an on view and an off view (images or texts), exactly
// one of them visible, flipping at the start of every touch. Every phase of
// every touch on it is swallowed; there is no pressed look.
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/display/node.h"
#include "platform/runtime/event_bus.h"

namespace duster {

class App;
class Toggle;

struct ToggleParams {
  // On unless false or the text "false"; absent: on.
  pf::Json state = nullptr;
  std::string on, off;  // image paths
  std::optional<double> onWidth, onHeight, offWidth, offHeight;
  std::optional<std::string> onText, offText;
  std::string font;
  double textSize = 12;
  std::array<float, 3> textColorOn{1, 1, 1};
  std::optional<std::array<float, 3>> textColorOff;  // default: textColorOn
  double referenceX = 0.5, referenceY = 0.5;          // anchor of both views
  std::function<void(Toggle&)> callback;
};

class Toggle : public pf::Group {
 public:
  const char* kind() const override { return "toggle"; }
  bool state = true;
  pf::NodePtr on_view, off_view;
  // Sets the state and the views; calls back when asked to.
  void setState(const pf::Json& state, bool fire_callback = false);

 private:
  friend std::shared_ptr<Toggle> new_toggle(App&, const ToggleParams*);
  void show_state();
  std::function<void(Toggle&)> callback_;
};

// Throws std::invalid_argument("You must supply parameters to make a new
// Toggle") without a parameter record: a caller's fault.
std::shared_ptr<Toggle> new_toggle(App& app, const ToggleParams* params);

// On unless the value is false or the text "false".
bool toggle_state_of(const pf::Json& v);

}  // namespace duster
