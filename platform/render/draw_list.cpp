#include "platform/render/draw_list.h"

#include <algorithm>
#include <cmath>

namespace pf {

const char kMaskBegin[] = "mask-begin";
const char kMaskEnd[] = "mask-end";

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

// The pixels of the mask that show, with a border of one pixel (where the
// bilinear edge fades out), in target pixels.
Bounds mask_box(const MaskUse& u, const Affine& m) {
  Affine to_target = m * u.local_to_mask().inverse();
  const Mask::Shown& shown = u.mask->shown();
  const double x0 = shown.x0 - 1, y0 = shown.y0 - 1, x1 = shown.x1 + 1, y1 = shown.y1 + 1;
  Bounds b{1e300, 1e300, -1e300, -1e300};
  for (Point p : {Point{x0, y0}, Point{x1, y0}, Point{x1, y1}, Point{x0, y1}}) {
    Point q = to_target.apply(p);
    b.xMin = std::min(b.xMin, q.x), b.yMin = std::min(b.yMin, q.y);
    b.xMax = std::max(b.xMax, q.x), b.yMax = std::max(b.yMax, q.y);
  }
  return b;
}

struct Builder {
  DrawList& out;
  PixelRect whole;

  void visit(const Node& n, const Affine& parent_m, double parent_alpha, int clip) {
    if (n.removed() || !n.isVisible) return;
    double alpha = parent_alpha * n.alpha;
    if (alpha <= 0) return;
    Affine m = parent_m * n.local_transform();
    const NodeLook* look = look_if(n);
    if (look && look->mask && look->mask->mask) {
      const MaskUse& u = *look->mask;
      if (u.scaleX == 0 || u.scaleY == 0 || m.det() == 0 || u.mask->shown().empty()) return;  // shows nothing
      PixelRect area = clip < 0 ? whole : out.clips[static_cast<size_t>(clip)];
      PixelRect r = intersect(area, outer_pixels(mask_box(u, m)));
      if (r.empty()) return;
      out.clips.push_back(r);
      const int region = static_cast<int>(out.clips.size()) - 1;
      const size_t begin = out.items.size();
      out.items.push_back({&n, kMaskBegin, m, static_cast<float>(alpha), clip, region});
      content(n, m, alpha, region);
      if (out.items.size() == begin + 1) {
        out.items.pop_back();
        return;
      }
      out.items.push_back({&n, kMaskEnd, m, static_cast<float>(alpha), clip, region});
      narrow(begin, region);
      return;
    }
    content(n, m, alpha, clip);
  }

  // A mask's region shrinks to what its items can cover, where that is known
  // exactly (images and the regions of masks inside it): the layer's work
  // is then the size of what is drawn, not of the mask.
  void narrow(size_t begin, int region) {
    PixelRect& r = out.clips[static_cast<size_t>(region)];
    int x0 = r.x + r.w, y0 = r.y + r.h, x1 = r.x, y1 = r.y;
    for (size_t i = begin + 1; i + 1 < out.items.size(); ++i) {
      const DrawItem& it = out.items[i];
      PixelRect b;
      if (it.kind == kMaskBegin || it.kind == kMaskEnd) b = out.clips[static_cast<size_t>(it.region)];
      else if (dynamic_cast<const ImageNode*>(it.node)) b = outer_pixels(it.node->bounds_through(it.m));
      else return;
      x0 = std::min(x0, b.x), y0 = std::min(y0, b.y), x1 = std::max(x1, b.x + b.w), y1 = std::max(y1, b.y + b.h);
    }
    if (x1 <= x0 || y1 <= y0) return;
    r = intersect(r, {x0 - 1, y0 - 1, x1 - x0 + 2, y1 - y0 + 2});
  }

  // The node's own drawing, or its children.
  void content(const Node& n, const Affine& m, double alpha, int clip) {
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
  out.target_w = target_w, out.target_h = target_h;
  Builder b{out, {0, 0, target_w, target_h}};
  b.visit(root, to_target, 1.0, -1);
}

}  // namespace pf

namespace pf {

Affine target_to_mask(const MaskUse& use, const Affine& m) {
  if (!use.mask || use.scaleX == 0 || use.scaleY == 0 || m.det() == 0) return {0, 0, 0, 0, 0, 0};
  return use.local_to_mask() * m.inverse();
}

}  // namespace pf
