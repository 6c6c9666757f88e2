/*
 * Software drawing straight into a texture's RGBA bytes. draw_tree walks a node tree, multiplying
 * transforms and alpha on the way down, and turns each node it can draw into a call to fill_circle
 * or fill_mapped. Both of these clip to the target first, then pass the covered pixels to
 * blend_at, which mixes or erases and has no bounds check of its own. Nothing here calls changed()
 * on the texture, so callers do that once their drawing is complete, as Snapshot does.
 */
#include "platform/display/raster.h"

#include <algorithm>
#include <cmath>

#include "platform/display/look.h"

namespace pf {

namespace {

// Pixel span [lo, hi) of the target that covers [a, b], clipped to 0..n.
void span(double a, double b, int n, int& lo, int& hi) {
  // A range wholly outside the target gives lo >= hi, so the callers' loops run zero times.
  // Example: -1.3 to 4.2 with n = 10 gives 0..5.
  lo = std::max(0, static_cast<int>(std::floor(a)));
  hi = std::min(n, static_cast<int>(std::ceil(b)));
}

Rgbaf tinted(Rgbaf c, const Color& tint, double alpha) {
  return {c.r * tint.r, c.g * tint.g, c.b * tint.b, static_cast<float>(c.a * tint.a * alpha)};
}

}  // namespace

Rgba to_rgba(const Rgbaf& c) {
  // Rounds to nearest instead of truncating, so a byte that went through to_rgbaf comes back
  // unchanged.
  auto q = [](float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
  return {q(c.r), q(c.g), q(c.b), q(c.a)};
}

Rgbaf to_rgbaf(Rgba c) { return {c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f}; }

Rgbaf sample(const Texture& t, double x, double y) {
  // Taking off 0.5 puts pixel centres on whole numbers. Example: x = 2.25 gives fx = 1.75, so
  // pixel 1 weighs 0.25 and pixel 2 weighs 0.75. The texture must be at least one pixel each way
  // for the clamp range to be valid.
  double fx = std::clamp(x - 0.5, 0.0, t.width - 1.0), fy = std::clamp(y - 0.5, 0.0, t.height - 1.0);
  int x0 = static_cast<int>(fx), y0 = static_cast<int>(fy);
  int x1 = std::min(x0 + 1, t.width - 1), y1 = std::min(y0 + 1, t.height - 1);
  float tx = static_cast<float>(fx - x0), ty = static_cast<float>(fy - y0);
  // Weighted in premultiplied form so that transparent neighbours do not
  // bleed their (meaningless) colour into the edge.
  float w[4] = {(1 - tx) * (1 - ty), tx * (1 - ty), (1 - tx) * ty, tx * ty};
  Rgba p[4] = {t.pixel(x0, y0), t.pixel(x1, y0), t.pixel(x0, y1), t.pixel(x1, y1)};
  float r = 0, g = 0, b = 0, a = 0;
  for (int i = 0; i < 4; ++i) {
    float pa = p[i].a / 255.0f * w[i];
    r += p[i].r / 255.0f * pa, g += p[i].g / 255.0f * pa, b += p[i].b / 255.0f * pa, a += pa;
  }
  // Four transparent neighbours give transparent black here, which also keeps the division below
  // from being 0 / 0.
  if (a <= 0) return {};
  // Back to straight alpha: halfway between opaque red and a transparent pixel the sums are r =
  // 0.5, a = 0.5, giving full red at half alpha.
  return {r / a, g / a, b / a, a};
}

void fill_all(Texture& dst, Rgba c) {
  for (int y = 0; y < dst.height; ++y) {
    uint8_t* p = dst.row(y);
    for (int x = 0; x < dst.width; ++x, p += 4) p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = c.a;
  }
}

namespace {

// Blends onto the pixel at p (4 bytes, RGBA).
inline void blend_at(uint8_t* p, const Rgbaf& s, float cover, PixelBlend mode) {
  float sa = std::clamp(s.a * cover, 0.0f, 1.0f);
  // Besides saving work, this keeps oa above zero for the division in mix.
  if (sa <= 0) return;
  if (mode == PixelBlend::Erase) {
    // Straight alpha: the colour stays, the alpha shrinks.
    p[3] = static_cast<uint8_t>(p[3] * (1 - sa) + 0.5f);
    return;
  }
  float da = p[3] / 255.0f;
  // Source over destination: half alpha over half alpha gives 0.5 + 0.5 * 0.5 = 0.75.
  float oa = sa + da * (1 - sa);
  auto mix = [&](float sc, uint8_t dc) {
    float v = (sc * sa + dc / 255.0f * da * (1 - sa)) / oa;
    return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255));
  };
  p[0] = mix(s.r, p[0]), p[1] = mix(s.g, p[1]), p[2] = mix(s.b, p[2]);
  p[3] = static_cast<uint8_t>(std::lround(oa * 255));
}

}  // namespace

void blend_pixel(Texture& dst, int x, int y, Rgbaf s, float cover, PixelBlend mode) {
  uint8_t* row = dst.row(y);
  if (row && x >= 0 && x < dst.width) blend_at(row + 4 * x, s, cover, mode);
}

void fill_circle(Texture& dst, double cx, double cy, double radius, Rgbaf color, PixelBlend mode) {
  if (radius <= 0) return;
  int x0, x1, y0, y1;
  // The margin of one pixel takes in the soft ring, which reaches half a pixel past the radius.
  span(cx - radius - 1, cx + radius + 1, dst.width, x0, x1);
  span(cy - radius - 1, cy + radius + 1, dst.height, y0, y1);
  // Inside r - 0.5 a pixel is covered whole, beyond r + 0.5 not at all;
  // only the ring between needs a square root.
  double inner = std::max(0.0, radius - 0.5), outer = radius + 0.5;
  double inner2 = inner * inner, outer2 = outer * outer;
  for (int y = y0; y < y1; ++y) {
    double dy = y + 0.5 - cy;
    uint8_t* row = dst.row(y);
    for (int x = x0; x < x1; ++x) {
      double dx = x + 0.5 - cx, d2 = dx * dx + dy * dy;
      if (d2 >= outer2) continue;
      // Coverage falls in a straight line across the ring: with radius 10, a pixel centre 10.2
      // away gets 10.5 - 10.2 = 0.3.
      float cover = d2 <= inner2 ? 1.0f : static_cast<float>(std::clamp(outer - std::sqrt(d2), 0.0, 1.0));
      blend_at(row + 4 * x, color, cover, mode);
    }
  }
}

// Goes over the bounding box of the mapped square and takes each pixel centre back through the
// inverse, so rotation or scaling leaves no holes.
void fill_mapped(Texture& dst, const Affine& m, const std::function<Rgbaf(double, double)>& shade, PixelBlend mode) {
  Affine inv = m.inverse();
  if (inv.det() == 0) return;
  Point c[4] = {m.apply({0, 0}), m.apply({1, 0}), m.apply({0, 1}), m.apply({1, 1})};
  double xa = c[0].x, xb = c[0].x, ya = c[0].y, yb = c[0].y;
  for (auto& p : c) xa = std::min(xa, p.x), xb = std::max(xb, p.x), ya = std::min(ya, p.y), yb = std::max(yb, p.y);
  int x0, x1, y0, y1;
  span(xa, xb, dst.width, x0, x1);
  span(ya, yb, dst.height, y0, y1);
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      Point uv = inv.apply({x + 0.5, y + 0.5});
      // The upper bounds are exclusive so that two squares sharing an edge do not both paint a
      // pixel centred on it. Pixels are covered whole or not at all, so these edges are not
      // smoothed.
      if (uv.x < 0 || uv.x >= 1 || uv.y < 0 || uv.y >= 1) continue;
      blend_at(dst.row(y) + 4 * x, shade(uv.x, uv.y), 1, mode);
    }
}

void draw_tree(Texture& dst, const Node& node, const Affine& to_pixels, double alpha) {
  if (node.removed() || !node.isVisible) return;
  double a = alpha * node.alpha;
  if (a <= 0) return;
  // The node's own transform applies first, then its parent's; swapping the factors would misplace
  // children of scaled or rotated groups.
  Affine m = to_pixels * node.local_transform();
  const NodeLook* look = look_if(node);
  // Read from each node by itself: an erasing look on a group is not handed down to its children.
  PixelBlend mode = look && look->erase ? PixelBlend::Erase : PixelBlend::Normal;
  if (auto* g = dynamic_cast<const Group*>(&node)) {
    for (auto& c : g->children()) draw_tree(dst, *c, m, a);
    return;
  }
  if (auto* c = dynamic_cast<const CircleNode*>(&node)) {
    Bounds b = c->local_bounds();
    Point centre = m.apply({b.xMin + c->radius, b.yMin + c->radius});
    // The radius grows by the square root of the area scale, so the circle stays round under
    // uneven scaling: 2 by 8 has determinant 16 and the radius grows 4 times.
    fill_circle(dst, centre.x, centre.y, c->radius * std::sqrt(std::abs(m.det())), tinted({1, 1, 1, 1}, c->fill, a),
                mode);
    return;
  }
  Bounds b = node.local_bounds();
  Affine unit = m * Affine::translate(b.xMin, b.yMin) * Affine::scale(b.width(), b.height());
  if (auto* img = dynamic_cast<const ImageNode*>(&node)) {
    if (!img->texture) {
      // A missing picture shows as the renderer's placeholder does: a
      // magenta and grey checker of the asked size (8 pixels a square).
      double cw = b.width() * std::sqrt(std::abs(m.det())) / 8, ch = b.height() * std::sqrt(std::abs(m.det())) / 8;
      // cw and ch count squares across and down. At 64 pixels wide cw is 8, so u = 0.2 falls in
      // column 1, which is odd and magenta in the top row.
      fill_mapped(dst, unit, [&](double u, double v) {
        bool odd = (static_cast<int>(u * cw) + static_cast<int>(v * ch)) & 1;
        return tinted(odd ? Rgbaf{1, 0, 1, 1} : Rgbaf{0.25f, 0.25f, 0.25f, 1}, img->fill, a);
      }, mode);
      return;
    }
    const Texture& t = *img->texture;
    // src_w alone decides: zero or less means the whole picture, and the other source fields are
    // then ignored.
    bool whole = img->src_w <= 0;
    double sx = whole ? 0 : img->src_x, sy = whole ? 0 : img->src_y;
    double sw = whole ? t.width : img->src_w, sh = whole ? t.height : img->src_h;
    fill_mapped(dst, unit, [&](double u, double v) { return tinted(sample(t, sx + u * sw, sy + v * sh), img->fill, a); },
                mode);
  } else if (dynamic_cast<const RectNode*>(&node)) {
    Rgbaf flat = tinted({1, 1, 1, 1}, node.fill, a);
    fill_mapped(dst, unit, [&](double, double) { return flat; }, mode);
  }
}

}  // namespace pf
