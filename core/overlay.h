#pragma once
// The design area and its letterbox: layouts read the screen origin and the
// visible edges; the overlay clamps that origin so that edge-anchored
// elements never move beyond a design area of 704 x 360 points (landscape),
// and covers whatever the screen shows beyond it with black bars. Loaded
// once, just before the first scene; the bars lie above every scene.
#include <vector>

#include "platform/display/node.h"

namespace duster {

class App;

struct DesignArea {
  double width = 0, height = 0;  // W, H
  double left = 0, top = 0;      // bounds of the origin
  double right = 0, bottom = 0;  // the far edges
};
// The design area from the settings (`design_game_width` 360 and
// `design_game_height` 704 when set; 360 and 570 when absent).
DesignArea design_area(const App& app);

// Clamps the display's screen origin and draws the bars on the stage, and
// does both again whenever the window's size changes. Returns the bars
// (none when the screen fits the design area).
std::vector<pf::NodePtr> install_overlay(App& app);

}  // namespace duster
