#pragma once
// The flat list of what one frame draws, built from the display tree
// without touching any graphics API: every visible leaf in drawing order
// (children in insertion order, depth first) with its final transform to
// target pixels, its effective alpha and its clip rectangle. Back ends draw
// the list; benchmarks build it alone to measure the engine's own share.
#include <vector>

#include "platform/display/node.h"

namespace pf {

struct PixelRect {
  int x = 0, y = 0, w = 0, h = 0;
  bool empty() const { return w <= 0 || h <= 0; }
};

struct DrawItem {
  const Node* node;
  const char* kind;  // node->kind(), looked up once
  Affine m;          // node local coordinates -> target pixels
  float alpha;       // alpha of the node and every ancestor
  int clip;          // index into DrawList::clips; -1: the whole target
};

struct DrawList {
  std::vector<DrawItem> items;
  // Axis-aligned clip rectangles in target pixels. A clipping container that
  // is rotated clips to the bounding box of its rotated rectangle.
  std::vector<PixelRect> clips;
  void clear() { items.clear(), clips.clear(); }
};

// Appends `root` and its subtree. `to_target` maps the coordinates of
// root's parent (content points for the stage) to target pixels. Invisible
// nodes, nodes at alpha 0 and removed nodes are left out with their
// subtrees, and images that lie wholly outside the target or their clip.
void build_draw_list(const Node& root, const Affine& to_target, int target_w, int target_h, DrawList& out);

}  // namespace pf
