#pragma once
// What a node may wear beyond position, alpha, tint and blend mode: a bitmap
// mask, a colour filter, a named filter effect, a blur, an image fill (for
// rectangles) and offsets of its four corners (images and rectangles).
// Everything lives in the node's `look`, made on first use; the renderer
// reads it, the hit test reads the mask.
//
//   set_mask(*group, Mask::from_texture(*tex));   // white shows, black hides
//   group->set_property("maskScaleX", 0.5);        // also through tweens
//   set_filter(*img, ColorFilter::Invert);
//   corners_of(*img).x1 = -30;                     // or tween "x1".."y4"
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/display/node.h"
#include "platform/display/texture.h"

namespace pf {

class Display;

// A mask image reduced to how much it shows: 0 hides, 255 shows. The value
// is the pixel's luminance times its alpha, so a transparent pixel hides.
// It is a compact copy of its own (one byte a pixel): the image it was read
// from is not kept.
struct Mask {
  // Null for a texture without pixels.
  static std::shared_ptr<Mask> from_texture(const Texture& t);
  int width = 0, height = 0;  // pixels
  std::vector<uint8_t> value;
  // What a renderer draws the mask with, made by it on first use.
  mutable std::shared_ptr<Texture> picture;
  // The pixels that show something, [x0, x1) x [y0, y1) (empty: none);
  // worked out on first use.
  struct Shown {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool empty() const { return x1 <= x0 || y1 <= y0; }
  };
  const Shown& shown() const;
  // 0 outside the image: what lies beyond a mask is hidden.
  uint8_t at(int x, int y) const {
    return x < 0 || y < 0 || x >= width || y >= height ? 0 : value[static_cast<size_t>(y) * width + x];
  }
  // Bilinear coverage 0..1 at a point in pixel units (pixel centres at +0.5).
  double sample(double x, double y) const;

 private:
  mutable std::optional<Shown> shown_;
};

// A mask placed on a node. Its centre sits at the node's origin (for groups
// the origin of their children) moved by (x, y); one mask pixel covers
// scaleX x scaleY local points.
struct MaskUse {
  std::shared_ptr<const Mask> mask;
  double x = 0, y = 0, scaleX = 1, scaleY = 1, rotation = 0;
  // Touches land only where the mask shows (at least half).
  bool hitTest = true;
  // How much the mask shows at a point of the node's local space, 0..1.
  double coverage(Point local) const;
  // Local points -> the mask's pixel coordinates (for many points at once:
  // mask->sample(local_to_mask().apply(p)) is coverage(p)).
  Affine local_to_mask() const;
};

enum class ColorFilter { None, Greyscale, Invert };

// A named filter effect on a node, with its four parameter slots.
struct EffectUse {
  std::string name;  // full name: "filter.custom.flag_shader"
  std::array<double, 4> params{};
};

// A rectangle's image fill. The image spans the rectangle at scale 1;
// scaleX/scaleY shrink or grow it, x/y shift it by that fraction of the
// rectangle; with `repeat` the image tiles instead of stretching to the edge.
struct ImageFill {
  std::shared_ptr<Texture> texture;  // null: a missing image (placeholder)
  std::string path;
  double scaleX = 1, scaleY = 1, x = 0, y = 0;
  bool repeat = false;
};

// Offsets in local points of the corners: 1 top-left, 2 bottom-left,
// 3 bottom-right, 4 top-right.
struct Corners {
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0, x3 = 0, y3 = 0, x4 = 0, y4 = 0;
  bool any() const { return x1 || y1 || x2 || y2 || x3 || y3 || x4 || y4; }
  // Corner i (1..4) of the box with those offsets applied.
  Point corner(const Bounds& box, int i) const;
};

struct NodeLook {
  std::optional<MaskUse> mask;
  ColorFilter filter = ColorFilter::None;
  double blur = 0;  // Gaussian blur size in points; 0: none
  std::optional<EffectUse> effect;
  std::optional<ImageFill> fill;
  Corners corners;
  // Drawn into a canvas with source factor 0 and destination factor
  // 1 - source alpha: what the node covers becomes transparent.
  bool erase = false;
};

// The node's look, made when it has none.
NodeLook& look_of(Node& n);
// The node's look, or null.
inline const NodeLook* look_if(const Node& n) { return n.look.get(); }

// Puts a mask on the node (null removes it). Placement starts afresh.
void set_mask(Node& n, std::shared_ptr<const Mask> mask);
// Loads the image `path` (a resource path, "-hd" where it applies) as a
// mask; null with a "DISPLAY" debug line when it is missing or unreadable,
// which leaves a node unmasked.
std::shared_ptr<Mask> load_mask(Display& display, const std::string& path);
void set_filter(Node& n, ColorFilter f);
void set_blur(Node& n, double size);
// Fills a rectangle with an image (texture null: drawn as a placeholder).
ImageFill& set_image_fill(RectNode& r, std::shared_ptr<Texture> texture, std::string path);
Corners& corners_of(Node& n);
// The clearing blend (see NodeLook::erase) on or off.
void set_erase_blend(Node& n, bool on);

// Node properties added by the look: "maskX", "maskY", "maskScaleX",
// "maskScaleY", "maskRotation" (only while a mask is set) and the corner
// offsets "x1".."y4". Called by Node::get_property / set_property.
bool look_get_property(const Node& n, std::string_view name, double& out);
bool look_set_property(Node& n, std::string_view name, double value);

}  // namespace pf
