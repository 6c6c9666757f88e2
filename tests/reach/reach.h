#pragma once
// Where a child's hand can bring a tool's working part, for the reach table
// of every mini-game (reach_test.cpp).
//
// A hand takes the tool anywhere on its picture as it shows on the screen
// while the tool waits at its place (the opaque pixels of its images,
// `drawn_extremes`), and the finger goes anywhere on the
// screen (the layout's edges L, R, T, B). Taken, the tool keeps its origin at
// some offset from the finger (where it was held, or where the mini-game
// glides it); held anywhere, it can go where every such hold takes it
// (`origin_reach`: the holds at the picture's outermost pixels bound them
// all). A
// mini-game's own clamp then narrows that box, and the working part sits at
// a fixed offset from the origin.
#include <optional>
#include <string>
#include <vector>

#include "game/lib_interface.h"
#include "platform/display/node.h"

namespace duster::reach {

// The outermost of the tool's opaque pixels on the screen (content points):
// its leftmost, rightmost, topmost and bottommost. The holds there bound
// every other hold on the picture.
std::vector<pf::Point> drawn_extremes(const pf::Node& tool, const ScreenEdges& e);

// Where the tool's origin can go for every hold of `holds` (each the origin
// less the finger once the tool is taken, in the coordinates of the group
// `frame` it moves in while held): the finger anywhere on the screen.
pf::Bounds origin_reach(const pf::Node* frame, const ScreenEdges& e, const std::vector<pf::Point>& holds);

// A place the working part must come to: within `r` of the box (strictly).
struct Target {
  pf::Bounds box;
  double r = 0;
  std::string what;
};
inline Target disc(pf::Point c, double r, std::string what) { return {{c.x, c.y, c.x, c.y}, r, std::move(what)}; }
// Strictly inside |x - cx| < hw, |y - cy| < hh.
inline Target zone(pf::Point c, double hw, double hh, std::string what) {
  return {{c.x - hw, c.y - hh, c.x + hw, c.y + hh}, 0, std::move(what)};
}

// Whether a working part that can be anywhere in `region` meets the target.
bool meets(const pf::Bounds& region, const Target& t);

// The targets none of `region` meets.
std::vector<Target> missed(const pf::Bounds& region, const std::vector<Target>& targets);

}  // namespace duster::reach
