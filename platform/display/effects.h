#pragma once
// Filter effects and colour filters, worked on the CPU.
//
// A filter effect is a named kernel that maps a pixel's texture coordinates
// (u, v from 0 to 1 across the image), the running time t in seconds and the
// node's four parameters to the coordinates at which the image is read. The
// renderer resamples the image through the kernel into a texture of its own
// whenever the parameters change, and on every frame when the effect is
// time dependent. Effects are registered under "category.group.name"
// ("filter.custom.flag_shader"); a node names one and sets its parameters
// by slot name.
//
// Colour filters: grey-scale and invert act on the tinted colour, so a
// black tint plus invert draws a white silhouette.
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "platform/display/look.h"
#include "platform/display/texture.h"

namespace pf {

class Log;

using EffectParams = std::array<double, 4>;
// (u, v, time in s, parameters) -> where to read the image, in 0..1.
using EffectKernel = std::function<Point(double u, double v, double t, const EffectParams& p)>;

struct EffectDef {
  std::string category = "filter", group = "custom", name;
  EffectKernel kernel;
  bool timeDependent = false;
  std::array<std::string, 4> paramNames;  // slot names; "" for an unused slot
  EffectParams defaults{};
  std::string full_name() const { return category + "." + group + "." + name; }
};

class FilterEffects {
 public:
  // Registers an effect; false (and a "DISPLAY" debug line) when it has no
  // name or kernel, or the full name is taken.
  bool define(EffectDef def, Log& log);
  // The effect of that full name, or null.
  const EffectDef* find(std::string_view full_name) const;

 private:
  std::map<std::string, EffectDef, std::less<>> defs_;
};

// Gives the node the named effect with its default parameters. The colour
// filters are there too under their own names ("filter.grayscale",
// "filter.greyscale", "filter.invert") and set the node's colour filter. An
// unknown name gives a debug line, leaves the node plain and answers false.
bool set_effect(Node& n, const FilterEffects& effects, std::string_view full_name, Log& log);
// Sets parameter `param` of the node's effect; false when the node has no
// effect or the effect no parameter of that name.
bool set_effect_param(Node& n, const FilterEffects& effects, std::string_view param, double value);
// Drops the node's effect (and colour filter).
void clear_effect(Node& n);

// ---- Pixel passes; `out` gets the size of `src`. ----
// Resamples `src` through the effect at time t (read coordinates clamped to
// the edge).
void apply_effect(const EffectDef& def, const EffectParams& params, double t, const Texture& src, Texture& out);
// The tinted colour through a colour filter; the tint is then already in
// the pixels (draw them untinted).
void apply_filter(ColorFilter f, const Color& tint, const Texture& src, Texture& out);
// Gaussian blur with a kernel `size` pixels wide (sigma = size / 6), in both
// directions; alpha-weighted so that transparent pixels do not darken edges,
// and pixels beyond the edges count as transparent. Its work per pixel is
// bounded whatever the size, so no size can freeze a frame: a kernel that
// reaches at most kExactBlurRadius pixels each way is applied as it is, a
// wider one as three box blurs of the same spread (a close likeness of the
// Gaussian, whose cost does not grow with its width). Answers the number of
// samples it read.
inline constexpr int kExactBlurRadius = 32;
size_t gaussian_blur(const Texture& src, double size, Texture& out);
// A solid rectangle of `w` x `h` points blurred by `blur` points (sigma =
// blur / 6), for drawing at `pixels_per_point`: a white picture whose alpha
// is the blur's coverage, spanning the rectangle and a margin of blur / 2
// (three sigmas) on each side. Made in closed form, one product a pixel, at
// the target's own resolution but at most 16 pixels a sigma and
// kMaxBlurredRectPixels a side, so no blur makes it cost more than that many
// pixels. Null for an empty rectangle, no blur, or sizes past any picture.
inline constexpr double kMaxBlurredRectPixels = 2048;
std::shared_ptr<Texture> blurred_rect_picture(double w, double h, double blur, double pixels_per_point);
// Colours multiplied by alpha, for blend modes that expect it.
void premultiply(const Texture& src, Texture& out);

}  // namespace pf
