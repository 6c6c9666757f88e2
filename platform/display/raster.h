#pragma once
// Drawing on the CPU into a texture's pixels: what an off-screen canvas
// (snapshot) needs, and the pixel work behind filters and masks. Pixels are
// straight-alpha RGBA (see texture.h). Every operation touches only the
// pixels under what it draws, so its cost follows the drawn object's size,
// never the canvas size.
#include <functional>

#include "platform/display/node.h"
#include "platform/display/texture.h"

namespace pf {

// How a source colour meets the canvas.
enum class PixelBlend {
  Normal,  // source over destination
  Erase,   // source factor 0, destination factor 1 - source alpha: clears
};

// Colour 0..1 per channel, straight alpha.
struct Rgbaf {
  float r = 0, g = 0, b = 0, a = 0;
};

// Bilinear sample at pixel coordinates (pixel centres at +0.5), clamped to
// the edge.
Rgbaf sample(const Texture& t, double x, double y);
Rgba to_rgba(const Rgbaf& c);
Rgbaf to_rgbaf(Rgba c);

// Sets every pixel to `c`.
void fill_all(Texture& dst, Rgba c);
// Blends `src` onto pixel (x, y); `cover` 0..1 scales the source alpha
// (edge coverage). Ignores points outside.
void blend_pixel(Texture& dst, int x, int y, Rgbaf src, float cover, PixelBlend mode);

// A filled circle of `radius` pixels centred at (cx, cy), edges smoothed
// over one pixel.
void fill_circle(Texture& dst, double cx, double cy, double radius, Rgbaf color, PixelBlend mode);
// A filled parallelogram: the unit square through `m` (unit -> pixels),
// each pixel coloured by `shade(u, v)` with (u, v) in 0..1 of the square.
void fill_mapped(Texture& dst, const Affine& m, const std::function<Rgbaf(double u, double v)>& shade,
                 PixelBlend mode);
// Draws `node` and its subtree: `to_pixels` maps the coordinates of the
// node's parent to dst pixels, `alpha` is the parents' alpha. Groups,
// images (texture, source rectangle, tint), rectangles and circles are
// drawn (a missing picture as a magenta and grey checker); other kinds are
// skipped, and blend modes other than the erasing one draw as normal. A node
// whose look asks for the erasing blend erases what it covers.
void draw_tree(Texture& dst, const Node& node, const Affine& to_pixels, double alpha = 1);

}  // namespace pf
