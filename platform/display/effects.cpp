#include "platform/display/effects.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <vector>

#include "platform/core/log.h"
#include "platform/display/raster.h"

namespace pf {

namespace {

ColorFilter builtin_filter(std::string_view name) {
  if (name == "filter.grayscale" || name == "filter.greyscale") return ColorFilter::Greyscale;
  if (name == "filter.invert") return ColorFilter::Invert;
  return ColorFilter::None;
}

// Runs `fn(x, y, in, out)` over every pixel of `src` into `out` (same size).
template <class F>
void each_pixel(const Texture& src, Texture& out, F fn) {
  for (int y = 0; y < src.height; ++y) {
    const uint8_t* s = src.row(y);
    uint8_t* d = out.row(y);
    if (!d) return;
    for (int x = 0; x < src.width; ++x, s += 4, d += 4) fn(x, y, s, d);
  }
  out.changed();
}

uint8_t byte(double v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0, 255.0))); }

}  // namespace

bool FilterEffects::define(EffectDef def, Log& log) {
  std::string full = def.full_name();
  if (def.name.empty() || !def.kernel || defs_.count(full)) {
    log.debug("DISPLAY", "filter effect not registered: \"" + full + "\"");
    return false;
  }
  defs_.emplace(std::move(full), std::move(def));
  return true;
}

const EffectDef* FilterEffects::find(std::string_view full_name) const {
  auto it = defs_.find(full_name);
  return it == defs_.end() ? nullptr : &it->second;
}

bool set_effect(Node& n, const FilterEffects& effects, std::string_view full_name, Log& log) {
  if (ColorFilter f = builtin_filter(full_name); f != ColorFilter::None) {
    clear_effect(n);
    set_filter(n, f);
    return true;
  }
  const EffectDef* def = effects.find(full_name);
  if (!def) {
    log.debug("DISPLAY", "unknown filter effect \"" + std::string(full_name) + "\"; drawn plain");
    clear_effect(n);
    return false;
  }
  look_of(n).effect = EffectUse{std::string(full_name), def->defaults};
  return true;
}

bool set_effect_param(Node& n, const FilterEffects& effects, std::string_view param, double value) {
  if (!n.look || !n.look->effect) return false;
  const EffectDef* def = effects.find(n.look->effect->name);
  if (!def || param.empty()) return false;
  auto it = std::find(def->paramNames.begin(), def->paramNames.end(), param);
  if (it == def->paramNames.end()) return false;
  n.look->effect->params[static_cast<size_t>(it - def->paramNames.begin())] = value;
  return true;
}

void clear_effect(Node& n) {
  if (!n.look) return;
  n.look->effect.reset();
  n.look->filter = ColorFilter::None;
}

void apply_effect(const EffectDef& def, const EffectParams& params, double t, const Texture& src, Texture& out) {
  each_pixel(src, out, [&](int x, int y, const uint8_t*, uint8_t* d) {
    Point uv = def.kernel((x + 0.5) / src.width, (y + 0.5) / src.height, t, params);
    Rgba c = to_rgba(sample(src, uv.x * src.width, uv.y * src.height));
    d[0] = c.r, d[1] = c.g, d[2] = c.b, d[3] = c.a;
  });
}

void apply_filter(ColorFilter f, const Color& tint, const Texture& src, Texture& out) {
  each_pixel(src, out, [&](int, int, const uint8_t* s, uint8_t* d) {
    double r = s[0] * tint.r, g = s[1] * tint.g, b = s[2] * tint.b;
    if (f == ColorFilter::Greyscale) r = g = b = 0.299 * r + 0.587 * g + 0.114 * b;
    else if (f == ColorFilter::Invert) r = 255 - r, g = 255 - g, b = 255 - b;
    d[0] = byte(r), d[1] = byte(g), d[2] = byte(b), d[3] = byte(s[3] * tint.a);
  });
}

namespace {
// Widths of three box blurs whose sum has the spread of a Gaussian of
// `sigma`: each box is an odd width, the smaller one `m` times.
std::array<int, 3> box_widths(double sigma) {
  const double ideal = std::sqrt(12 * sigma * sigma / 3 + 1);
  int lower = static_cast<int>(std::floor(ideal));
  if (lower % 2 == 0) --lower;
  const double m = std::round((12 * sigma * sigma - 3.0 * lower * lower - 12.0 * lower - 9) / (-4.0 * lower - 4));
  std::array<int, 3> w{};
  for (int i = 0; i < 3; ++i) w[static_cast<size_t>(i)] = i < m ? lower : lower + 2;
  return w;
}

// Sigma of a blur of `size` pixels over a picture `longest` pixels long. A
// sigma past 256 times the picture's length makes every byte of the result
// 0, as any larger one does: the bound only keeps the kernel's numbers in
// range.
double blur_sigma(double size, int longest) { return std::clamp(size / 6.0, 0.1, 256.0 * std::max(longest, 1)); }
int blur_radius(double sigma) { return std::max(1, static_cast<int>(std::ceil(3 * sigma))); }
}  // namespace

namespace {
// A line of `n` pixels whose span lo .. hi (in pixels, fractions allowed)
// is solid, blurred by a Gaussian of `sigma` pixels: each pixel is the
// share of the kernel about its centre that falls in the span. Closed form,
// so any sigma costs the same.
std::vector<double> blurred_span(int n, double lo, double hi, double sigma) {
  const double s = std::max(sigma, 1e-3) * std::numbers::sqrt2;
  std::vector<double> out(static_cast<size_t>(std::max(n, 0)));
  for (int x = 0; x < n; ++x) {
    const double c = x + 0.5;
    out[static_cast<size_t>(x)] = 0.5 * (std::erf((hi - c) / s) - std::erf((lo - c) / s));
  }
  return out;
}
}  // namespace

std::shared_ptr<Texture> blurred_rect_picture(double w, double h, double blur, double pixels_per_point) {
  const double outer_w = w + blur, outer_h = h + blur;
  if (!(w > 0 && h > 0 && blur > 0 && pixels_per_point > 0) || !std::isfinite(outer_w) || !std::isfinite(outer_h))
    return nullptr;
  const double fit = std::min(1.0, kMaxBlurredRectPixels / (std::max(outer_w, outer_h) * pixels_per_point));
  // A blur holds no detail finer than its sigma: 16 pixels a sigma, drawn
  // stretched with the target's filtering, look as the target's own would.
  const double px = std::min(pixels_per_point * fit, 16 / (blur / 6));
  const int W = std::max(1, static_cast<int>(std::lround(outer_w * px)));
  const int H = std::max(1, static_cast<int>(std::lround(outer_h * px)));
  // Each axis at its own scale once rounded, so the rectangle's edges fall
  // where they belong, between pixels or not.
  const double sx = W / outer_w, sy = H / outer_h, margin = blur / 2;
  const auto across = blurred_span(W, margin * sx, (margin + w) * sx, blur / 6 * sx);
  const auto down = blurred_span(H, margin * sy, (margin + h) * sy, blur / 6 * sy);
  auto out = Texture::blank(W, H);
  for (int y = 0; y < H; ++y) {
    uint8_t* row = out->row(y);
    for (int x = 0; x < W; ++x, row += 4) {
      const double a = across[static_cast<size_t>(x)] * down[static_cast<size_t>(y)];
      row[0] = row[1] = row[2] = 255;
      row[3] = byte(a * 255);
    }
  }
  out->changed();
  return out;
}

size_t gaussian_blur(const Texture& src, double size, Texture& out) {
  const int W = src.width, H = src.height;
  const double sigma = blur_sigma(size, std::max(W, H));
  const int radius = blur_radius(sigma);
  // Premultiplied floats; the passes go across, then down.
  std::vector<double> a(static_cast<size_t>(W) * H * 4), b(a.size());
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      Rgba p = src.pixel(x, y);
      double al = p.a / 255.0;
      double* q = &a[(static_cast<size_t>(y) * W + x) * 4];
      q[0] = p.r * al, q[1] = p.g * al, q[2] = p.b * al, q[3] = p.a;
    }
  size_t samples = 0;
  if (radius <= kExactBlurRadius) {
    std::vector<double> w(static_cast<size_t>(2 * radius + 1));
    for (int i = -radius; i <= radius; ++i) w[static_cast<size_t>(i + radius)] = std::exp(-i * i / (2 * sigma * sigma));
    auto pass = [&](const std::vector<double>& in, std::vector<double>& res, int dx, int dy) {
      for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
          double acc[4] = {0, 0, 0, 0}, wsum = 0;
          for (int i = -radius; i <= radius; ++i) {
            int sx = x + i * dx, sy = y + i * dy;
            double wi = w[static_cast<size_t>(i + radius)];
            wsum += wi;  // pixels beyond the edge count as transparent
            if (sx < 0 || sy < 0 || sx >= W || sy >= H) continue;
            const double* q = &in[(static_cast<size_t>(sy) * W + sx) * 4];
            for (int k = 0; k < 4; ++k) acc[k] += q[k] * wi;
            ++samples;
          }
          double* r = &res[(static_cast<size_t>(y) * W + x) * 4];
          for (int k = 0; k < 4; ++k) r[k] = acc[k] / wsum;
        }
    };
    pass(a, b, 1, 0);
    pass(b, a, 0, 1);
  } else {
    // A running sum along each line: every pixel enters and leaves the
    // window once, however wide the box.
    auto box = [&](const std::vector<double>& in, std::vector<double>& res, int width, bool across) {
      const int r = width / 2, len = across ? W : H, lines = across ? H : W;
      const double scale = 1.0 / width;
      for (int l = 0; l < lines; ++l) {
        auto at = [&](int i) { return (across ? static_cast<size_t>(l) * W + i : static_cast<size_t>(i) * W + l) * 4; };
        double acc[4] = {0, 0, 0, 0};
        for (int i = 0; i < std::min(r, len); ++i)
          for (int k = 0; k < 4; ++k) acc[k] += in[at(i) + k];
        for (int i = 0; i < len; ++i) {
          if (i + r < len)
            for (int k = 0; k < 4; ++k) acc[k] += in[at(i + r) + k];
          if (i - r - 1 >= 0)
            for (int k = 0; k < 4; ++k) acc[k] -= in[at(i - r - 1) + k];
          for (int k = 0; k < 4; ++k) res[at(i) + k] = acc[k] * scale;
        }
        samples += 2 * static_cast<size_t>(len);
      }
    };
    for (bool across : {true, false})
      for (int width : box_widths(sigma)) {
        box(a, b, width, across);
        std::swap(a, b);
      }
  }
  each_pixel(src, out, [&](int x, int y, const uint8_t*, uint8_t* d) {
    const double* q = &a[(static_cast<size_t>(y) * W + x) * 4];
    double al = q[3] / 255.0;
    for (int k = 0; k < 3; ++k) d[k] = al > 0 ? byte(q[k] / al) : 0;
    d[3] = byte(q[3]);
  });
  return samples;
}

void premultiply(const Texture& src, Texture& out) {
  each_pixel(src, out, [](int, int, const uint8_t* s, uint8_t* d) {
    for (int k = 0; k < 3; ++k) d[k] = static_cast<uint8_t>((s[k] * s[3] + 127) / 255);
    d[3] = s[3];
  });
}

}  // namespace pf
