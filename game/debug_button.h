#pragma once
// The look of the buttons of the development panels (the remote
// configuration's, the ad library's and the providers' test panels): the
// plain ready-made button, 30 points high, label size 12. Nothing a player
// sees uses it.
#include <memory>
#include <string>

#include "platform/display/node.h"
#include "platform/widget/button.h"

namespace duster {

inline pf::ButtonOptions debug_button_look(const std::string& label, double width = 150) {
  pf::ButtonOptions o;
  o.id = label;
  o.label = label;
  o.width = width, o.height = 30, o.fontSize = 12;
  o.defaultFile = "images/parental_gate/button_inactive.png";
  o.overFile = "images/parental_gate/button_active.png";
  return o;
}

// Changes the label of a button made with one.
inline void relabel_debug_button(pf::ImageButton& button, const std::string& text) {
  for (const auto& c : button.children())
    if (auto t = std::dynamic_pointer_cast<pf::TextNode>(c)) t->set_text(text);
}

}  // namespace duster
