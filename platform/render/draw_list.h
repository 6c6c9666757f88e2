#pragma once
// The flat list of what one frame draws, built from the display tree
// without touching any graphics API: every visible leaf in drawing order
// (children in insertion order, depth first) with its final transform to
// target pixels, its effective alpha and its clip rectangle. Back ends draw
// the list; benchmarks build it alone to measure the engine's own share.
#include <vector>

#include "platform/display/look.h"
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
  int region = -1;   // mask markers: the clip of the mask's bounds
};

// The kinds of the two markers around what a masked node draws (the node
// itself when it is an image, else its subtree): back ends draw the items
// between them into a layer of their own and multiply it by the mask. Both
// markers carry the masked node, its transform, the clip outside and, as
// `region`, the clip of the mask's bounds (narrowed to what the items inside
// cover where that is known exactly: images and inner masks), which every
// item inside keeps to. A mask that shows nothing (a zero scale) or that lies out of sight
// leaves the node out, and a masked node with nothing to draw has no
// markers.
// Compared by address, like every kind: one definition each (draw_list.cpp).
extern const char kMaskBegin[];
extern const char kMaskEnd[];

struct DrawList {
  std::vector<DrawItem> items;
  // Axis-aligned clip rectangles in target pixels. A clipping container that
  // is rotated clips to the bounding box of its rotated rectangle.
  std::vector<PixelRect> clips;
  // Back ends that do not clip to a mask's bounds: the clip to use in place
  // of each (empty: every clip as it is).
  std::vector<int> unclipped;
  int target_w = 0, target_h = 0;  // pixels, as built for
  void clear() { items.clear(), clips.clear(), unclipped.clear(); }
};

// Appends `root` and its subtree. `to_target` maps the coordinates of
// root's parent (content points for the stage) to target pixels. Invisible
// nodes, nodes at alpha 0 and removed nodes are left out with their
// subtrees, and images that lie wholly outside the target, their clip or
// the bounds of a mask above them.
void build_draw_list(const Node& root, const Affine& to_target, int target_w, int target_h, DrawList& out);

}  // namespace pf

namespace pf {
// Target pixels -> the mask's pixel coordinates, for a mask on a node whose
// local space `m` maps to target pixels (all zeros when it shows nothing).
Affine target_to_mask(const MaskUse& use, const Affine& m);
}  // namespace pf
