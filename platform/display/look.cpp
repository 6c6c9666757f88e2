/*
 * Stores and answers for the optional look of a node. Setters go through look_of, which makes the
 * look on demand, while readers use look_if and treat a missing look as defaults. Masks are
 * reduced once from a texture to one byte a pixel, then sampled through MaskUse, which maps local
 * points to mask pixels; Node::inside_masks applies that up the tree for touches. The property
 * functions at the end are where Node::get_property and Node::set_property turn for names they
 * don't know.
 */
#include "platform/display/look.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/core/log.h"
#include "platform/display/display.h"

namespace pf {

// ---- Mask ----

std::shared_ptr<Mask> Mask::from_texture(const Texture& t) {
  if (t.width <= 0 || t.height <= 0) return nullptr;
  auto m = std::make_shared<Mask>();
  m->width = t.width, m->height = t.height;
  m->value.resize(static_cast<size_t>(t.width) * t.height);
  for (int y = 0; y < t.height; ++y) {
    const uint8_t* p = t.row(y);
    for (int x = 0; x < t.width; ++x, p += 4) {
      // Rec. 601 luma, times alpha.
      int lum = (299 * p[0] + 587 * p[1] + 114 * p[2]) / 1000;
      // Integer division rounds down twice: pure red at alpha 128 gives 76, then 76 * 128 / 255 =
      // 38.
      m->value[static_cast<size_t>(y) * t.width + x] = static_cast<uint8_t>(lum * p[3] / 255);
    }
  }
  return m;
}

// The result is cached on the first call, so later changes to `value` would not show in it.
const Mask::Shown& Mask::shown() const {
  if (shown_) return *shown_;
  // Starts inside out, so the first showing pixel sets all four edges; if none is found it stays
  // empty and is reset to zeros.
  Shown b{width, height, 0, 0};
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      if (value[static_cast<size_t>(y) * width + x]) {
        b.x0 = std::min(b.x0, x), b.y0 = std::min(b.y0, y);
        b.x1 = std::max(b.x1, x + 1), b.y1 = std::max(b.y1, y + 1);
      }
  if (b.empty()) b = {};
  return *(shown_ = b);
}

// Pixel centres sit at +0.5, so x = 1.5 reads column 1 alone, while x = 0 mixes column 0 half and
// half with the hidden outside. Mask edges therefore fade out.
double Mask::sample(double x, double y) const {
  double fx = x - 0.5, fy = y - 0.5;
  int x0 = static_cast<int>(std::floor(fx)), y0 = static_cast<int>(std::floor(fy));
  double tx = fx - x0, ty = fy - y0;
  double top = at(x0, y0) * (1 - tx) + at(x0 + 1, y0) * tx;
  double bottom = at(x0, y0 + 1) * (1 - tx) + at(x0 + 1, y0 + 1) * tx;
  return (top * (1 - ty) + bottom * ty) / 255.0;
}

// `place` takes centred mask pixels to local points; its inverse goes back, and the shift moves
// the origin to the mask's corner. With a mask 100 wide, x = 10 and scaleX = 2, local x 30 becomes
// (30 - 10) / 2 + 50 = 60. Needs a mask and non-zero scales, which coverage checks first.
Affine MaskUse::local_to_mask() const {
  Affine place = Affine::translate(x, y) * Affine::rotate(rotation) * Affine::scale(scaleX, scaleY);
  return Affine::translate(mask->width / 2.0, mask->height / 2.0) * place.inverse();
}

double MaskUse::coverage(Point local) const {
  if (!mask || scaleX == 0 || scaleY == 0) return 0;
  Point m = local_to_mask().apply(local);
  return mask->sample(m.x, m.y);
}

bool Node::inside_masks(double cx, double cy) const {
  for (const Node* n = this; n; n = n->parent()) {
    const NodeLook* l = look_if(*n);
    if (!l || !l->mask || !l->mask->hitTest) continue;
    Affine inv = n->content_transform().inverse();
    // inverse() answers all zeros for a singular transform, so a node scaled to nothing is never
    // inside.
    if (inv.det() == 0) return false;
    if (l->mask->coverage(inv.apply({cx, cy})) < 0.5) return false;
  }
  return true;
}

// ---- Corners ----

Point Corners::corner(const Bounds& b, int i) const {
  switch (i) {
    case 1: return {b.xMin + x1, b.yMin + y1};
    case 2: return {b.xMin + x2, b.yMax + y2};
    case 3: return {b.xMax + x3, b.yMax + y3};
    default: return {b.xMax + x4, b.yMin + y4};
  }
}

// ---- Setting ----

NodeLook& look_of(Node& n) {
  if (!n.look) n.look = std::make_shared<NodeLook>();
  return *n.look;
}

void set_mask(Node& n, std::shared_ptr<const Mask> mask) {
  if (!mask) {
    if (n.look) n.look->mask.reset();
    return;
  }
  // A fresh MaskUse also puts hitTest back to true, along with the placement.
  MaskUse use;
  use.mask = std::move(mask);
  look_of(n).mask = use;
}

std::shared_ptr<Mask> load_mask(Display& display, const std::string& path) {
  auto t = display.texture(path);
  auto m = t ? Mask::from_texture(*t) : nullptr;
  if (!m) {
    display.log().debug("DISPLAY", "no mask from " + path);
    return nullptr;
  }
  return m;
}

void set_filter(Node& n, ColorFilter f) {
  if (f == ColorFilter::None && !n.look) return;
  look_of(n).filter = f;
}

void set_blur(Node& n, double size) {
  // Written as a negation so that NaN counts as no blur too.
  if (!(size > 0) && !n.look) return;
  // Infinity is no size a picture can be worked at.
  look_of(n).blur = std::isfinite(size) ? std::max(0.0, size) : 0;
}

ImageFill& set_image_fill(RectNode& r, std::shared_ptr<Texture> texture, std::string path) {
  ImageFill f;
  f.texture = std::move(texture);
  f.path = std::move(path);
  // The reference points into the node's look and lasts until the fill is replaced or removed.
  return look_of(r).fill.emplace(std::move(f));
}

Corners& corners_of(Node& n) { return look_of(n).corners; }

void set_erase_blend(Node& n, bool on) {
  if (on || n.look) look_of(n).erase = on;
}

// ---- Properties ----

namespace {

double* mask_field(MaskUse& m, std::string_view name) {
  if (name == "maskX") return &m.x;
  if (name == "maskY") return &m.y;
  if (name == "maskScaleX") return &m.scaleX;
  if (name == "maskScaleY") return &m.scaleY;
  if (name == "maskRotation") return &m.rotation;
  return nullptr;
}

// Slot 0..7 of "x1", "y1" .. "x4", "y4"; -1 for any other name.
int corner_slot(std::string_view name) {
  if (name.size() != 2 || (name[0] != 'x' && name[0] != 'y') || name[1] < '1' || name[1] > '4') return -1;
  // "y3" gives 2 * 2 + 1 = 5. The order must match the array in corner_ref.
  return 2 * (name[1] - '1') + (name[0] == 'y');
}

double& corner_ref(Corners& c, int slot) {
  double* f[] = {&c.x1, &c.y1, &c.x2, &c.y2, &c.x3, &c.y3, &c.x4, &c.y4};
  return *f[slot];
}

// Only images and rectangles have corners to move.
bool has_corners(const Node& n) {
  return dynamic_cast<const ImageNode*>(&n) || dynamic_cast<const RectNode*>(&n);
}

}  // namespace

bool look_get_property(const Node& n, std::string_view name, double& out) {
  const NodeLook* l = look_if(n);
  if (l && l->mask) {
    // mask_field hands out writable pointers, so a const node is read through a copy.
    MaskUse m = *l->mask;
    if (double* f = mask_field(m, name)) return out = *f, true;
  }
  int slot = corner_slot(name);
  if (slot < 0 || !has_corners(n)) return false;
  // Without a look the offsets read as 0, so reading a corner doesn't create one.
  Corners c = l ? l->corners : Corners{};
  out = corner_ref(c, slot);
  return true;
}

bool look_set_property(Node& n, std::string_view name, double value) {
  if (n.look && n.look->mask)
    if (double* f = mask_field(*n.look->mask, name)) return *f = value, true;
  int slot = corner_slot(name);
  if (slot < 0 || !has_corners(n)) return false;
  // The first write to a corner makes the look, even when the value is 0.
  corner_ref(corners_of(n), slot) = value;
  return true;
}

}  // namespace pf
