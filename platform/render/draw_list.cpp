#include "platform/render/draw_list.h"

#include <algorithm>
#include <cmath>

namespace pf {

namespace {

PixelRect intersect(const PixelRect& a, const PixelRect& b) {
  int x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
  int x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
  return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

// Whole pixels covering `b`; empty for coordinates that are not numbers.
PixelRect outer_pixels(const Bounds& b) {
  auto px = [](double v) { return static_cast<int>(std::clamp(v, -1e8, 1e8)); };
  if (!std::isfinite(b.xMin + b.yMin + b.xMax + b.yMax)) return {};
  int x0 = px(std::floor(b.xMin)), y0 = px(std::floor(b.yMin));
  int x1 = px(std::ceil(b.xMax)), y1 = px(std::ceil(b.yMax));
  return {x0, y0, x1 - x0, y1 - y0};
}

struct Builder {
  DrawList& out;
  PixelRect whole;

  void visit(const Node& n, const Affine& parent_m, double parent_alpha, int clip) {
    if (n.removed() || !n.isVisible) return;
    double alpha = parent_alpha * n.alpha;
    if (alpha <= 0) return;
    Affine m = parent_m * n.local_transform();
    PixelRect area = clip < 0 ? whole : out.clips[static_cast<size_t>(clip)];
    if (auto* g = dynamic_cast<const Group*>(&n)) {
      auto* c = dynamic_cast<const Container*>(g);
      if (c && c->clips) {
        PixelRect r = intersect(area, outer_pixels(c->bounds_through(m)));
        if (r.empty()) return;
        out.clips.push_back(r);
        clip = static_cast<int>(out.clips.size()) - 1;
      }
      for (auto& child : g->children()) visit(*child, m, alpha, clip);
      return;
    }
    // Images are the many small things of a frame: skip those out of sight.
    if (dynamic_cast<const ImageNode*>(&n) && intersect(area, outer_pixels(n.bounds_through(m))).empty()) return;
    out.items.push_back({&n, n.kind(), m, static_cast<float>(alpha), clip});
  }
};

}  // namespace

void build_draw_list(const Node& root, const Affine& to_target, int target_w, int target_h, DrawList& out) {
  Builder b{out, {0, 0, target_w, target_h}};
  b.visit(root, to_target, 1.0, -1);
}

}  // namespace pf
