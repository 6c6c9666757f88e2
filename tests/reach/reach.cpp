/*
 * Works out by plain geometry whether a dragged tool can get to its targets. The outermost visible
 * pixels of the tool give the extreme holds, those holds narrow the screen to a box of possible
 * origins, and the targets are then measured against such a box. Nothing is kept between calls.
 */
#include "tests/reach/reach.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/display/texture.h"

namespace duster::reach {

namespace {

// Walks the tree depth first, with `out` and `any` shared by the whole recursion so that the
// extremes span all images. A hidden node drops its entire subtree.
void add_drawn(const pf::Node& tool, const pf::Node& n, const ScreenEdges& e, std::vector<pf::Point>& out, bool& any) {
  if (!n.isVisible || n.alpha <= 0) return;
  if (const auto* g = dynamic_cast<const pf::Group*>(&n)) {
    for (const auto& c : g->children()) add_drawn(tool, *c, e, out, any);
    return;
  }
  const auto* img = dynamic_cast<const pf::ImageNode*>(&n);
  if (!img || !img->texture) return;
  const auto& t = *img->texture;
  const int sx = img->src_x, sy = img->src_y;
  // A source size of 0 means the whole texture.
  const int sw = img->src_w > 0 ? img->src_w : t.width, sh = img->src_h > 0 ? img->src_h : t.height;
  const double w = img->width(), h = img->height();
  for (int py = 0; py < sh; ++py) {
    for (int px = 0; px < sw; ++px) {
      if (t.pixel(sx + px, sy + py).a < 128) continue;
      // Maps the pixel's centre to local units: with sw 10, w 20 and anchorX 0.5, px 0 gives 0.5 /
      // 10 * 20 - 10 = -9.5 + 0.5 = -9.
      const double lx = (px + 0.5) / sw * w - img->anchorX * w, ly = (py + 0.5) / sh * h - img->anchorY * h;
      const auto c = img->localToContent(lx, ly);
      if (c.x < e.left || c.x > e.right || c.y < e.top || c.y > e.bottom) continue;
      if (!tool.hit(c.x, c.y)) continue;  // masked off: a finger there does not take it
      // The first accepted pixel seeds all four slots, so the result has either no points or
      // exactly four, possibly repeated.
      if (!any) out.assign(4, c);
      any = true;
      if (c.x < out[0].x) out[0] = c;
      if (c.x > out[1].x) out[1] = c;
      if (c.y < out[2].y) out[2] = c;
      if (c.y > out[3].y) out[3] = c;
    }
  }
}

}  // namespace

std::vector<pf::Point> drawn_extremes(const pf::Node& tool, const ScreenEdges& e) {
  std::vector<pf::Point> out;
  bool any = false;
  add_drawn(tool, tool, e, out, any);
  return out;
}

// Each hold shifts the screen box by its offset, and the result is the overlap of them all. With a
// screen of 0..100 and offsets -10 and 20, the ranges -10..90 and 20..120 leave 20..90. Without
// holds the box stays infinite; with holds too far apart min exceeds max, which callers must
// check.
pf::Bounds origin_reach(const pf::Node* frame, const ScreenEdges& e, const std::vector<pf::Point>& holds) {
  pf::Point tl{e.left, e.top}, br{e.right, e.bottom};
  if (frame) tl = frame->contentToLocal(tl.x, tl.y), br = frame->contentToLocal(br.x, br.y);
  const double inf = std::numeric_limits<double>::infinity();
  pf::Bounds o{-inf, -inf, inf, inf};
  for (const auto& d : holds) {
    o.xMin = std::max(o.xMin, tl.x + d.x), o.xMax = std::min(o.xMax, br.x + d.x);
    o.yMin = std::max(o.yMin, tl.y + d.y), o.yMax = std::min(o.yMax, br.y + d.y);
  }
  return o;
}

bool meets(const pf::Bounds& region, const Target& t) {
  // The gap between the two boxes on each axis (negative: they overlap).
  const double gx = std::max(t.box.xMin - region.xMax, region.xMin - t.box.xMax);
  const double gy = std::max(t.box.yMin - region.yMax, region.yMin - t.box.yMax);
  // Without a radius the boxes must truly overlap; touching edges give a gap of 0 and fail.
  if (t.r <= 0) return gx < 0 && gy < 0;
  // Negative gaps are raised to 0, or a deep overlap on one axis would count as distance. Gaps of
  // 3 and 4 make 5, which misses a radius of 5.
  return std::hypot(std::max(0.0, gx), std::max(0.0, gy)) < t.r;
}

std::vector<Target> missed(const pf::Bounds& region, const std::vector<Target>& targets) {
  std::vector<Target> out;
  for (const auto& t : targets)
    if (!meets(region, t)) out.push_back(t);
  return out;
}

}  // namespace duster::reach
