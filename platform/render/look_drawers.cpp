#include "platform/render/look_drawers.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <unordered_map>

#include "platform/display/distort.h"
#include "platform/display/effects.h"
#include "platform/display/fill.h"
#include "platform/display/look.h"
#include "platform/display/raster.h"
#include "platform/render/sdl_renderer.h"

namespace pf {

namespace {

Uint8 byte(double v) { return static_cast<Uint8>(std::lround(std::clamp(v, 0.0, 1.0) * 255)); }

double as_number(const void* p) { return static_cast<double>(reinterpret_cast<uintptr_t>(p)); }

// The most pixels a blurred image is worked at: a megapixel, a blur of
// which costs a fraction of a second however wide it is.
constexpr double kMaxBlurredPixels = 1024 * 1024;

// The pictures made from one source under one look; shared by every node
// that draws the same source the same way (the same key).
struct Derived {
  std::weak_ptr<const Texture> source;
  std::vector<double> key;
  std::shared_ptr<Texture> straight;  // what most modes draw
  std::shared_ptr<Texture> inverted;  // screen: 1 - premultiplied picture
  bool tint_baked = false;            // the colour filter took the tint in
};

// One drawing of a picture: the texture, the SDL blend mode and the tint
// (whose alpha the item's alpha multiplies).
struct Pass {
  Texture* tex;
  SDL_BlendMode mode;
  Color tint;
};

class LookPass {
 public:
  explicit LookPass(SdlRenderer& r) : r_(r) {}

  bool draw_image(const DrawItem& item);
  bool draw_rect(const DrawItem& item);
  // A solid rectangle with a blur: its picture (white, with a margin for
  // the soft edge; blurred_rect_picture) made once per size and drawn
  // tinted by its fill.
  bool draw_blurred_rect(const DrawItem& item, const RectNode& r, const Bounds& box, double blur);

 private:
  // The worked picture, or null when the plain one serves.
  // `points_wide`: how many points the picture's width stands for (the
  // blur is given in points).
  Derived* derive(const Node& n, const std::shared_ptr<Texture>& source, const SDL_Rect& rect, double points_wide,
                  Color tint);
  // The drawings that make the node's blend mode: one, or two for screen.
  std::vector<Pass> passes(const DrawItem& item, Texture& straight, Texture* inverted, Color tint,
                           bool premultiplied) const;
  // One drawing of `mesh` (local points, uv 0..1 of the pass's texture).
  void geometry(const UvMesh& mesh, const DrawItem& item, const Pass& p);
  void prune();

  SdlRenderer& r_;
  // What each node draws now, and every picture by its key while some node
  // holds it.
  struct Held {
    std::weak_ptr<const Node> who;
    std::shared_ptr<Derived> derived;
  };
  std::unordered_map<const Node*, Held> held_;
  std::map<std::vector<double>, std::weak_ptr<Derived>> by_key_;
  // Blurred solid rectangles, one picture per node and size.
  std::unordered_map<const Node*, Held> blurred_rects_;
  size_t prune_at_ = 64;
  std::vector<SDL_Vertex> vertices_;
};

// The `rect` pixels of `src` averaged down into the smaller `dst`: each
// pixel of `dst` is the alpha-weighted mean of the source pixels it covers.
void shrink_rect(const Texture& src, const SDL_Rect& rect, Texture& dst) {
  for (int y = 0; y < dst.height; ++y) {
    const int y0 = rect.y + int(int64_t(y) * rect.h / dst.height);
    const int y1 = std::max(y0 + 1, rect.y + int(int64_t(y + 1) * rect.h / dst.height));
    uint8_t* d = dst.row(y);
    for (int x = 0; x < dst.width; ++x, d += 4) {
      const int x0 = rect.x + int(int64_t(x) * rect.w / dst.width);
      const int x1 = std::max(x0 + 1, rect.x + int(int64_t(x + 1) * rect.w / dst.width));
      double c[4] = {0, 0, 0, 0};
      for (int sy = y0; sy < y1; ++sy) {
        const uint8_t* s = src.row(sy) + 4 * x0;
        for (int sx = x0; sx < x1; ++sx, s += 4) {
          c[0] += s[0] * s[3], c[1] += s[1] * s[3], c[2] += s[2] * s[3], c[3] += s[3];
        }
      }
      for (int k = 0; k < 3; ++k) d[k] = c[3] > 0 ? static_cast<uint8_t>(std::lround(c[k] / c[3])) : 0;
      d[3] = static_cast<uint8_t>(std::lround(c[3] / (double(x1 - x0) * (y1 - y0))));
    }
  }
}

// Copies the `rect` pixels of `src` into `dst`, resampled when `dst` is
// larger and averaged down when it is smaller.
void copy_rect(const Texture& src, const SDL_Rect& rect, Texture& dst) {
  if (dst.width < rect.w || dst.height < rect.h) return shrink_rect(src, rect, dst);
  bool same = dst.width == rect.w && dst.height == rect.h;
  for (int y = 0; y < dst.height; ++y) {
    uint8_t* d = dst.row(y);
    if (same) {
      if (const uint8_t* s = src.row(rect.y + y)) std::memcpy(d, s + 4 * rect.x, static_cast<size_t>(4 * rect.w));
      continue;
    }
    for (int x = 0; x < dst.width; ++x, d += 4) {
      Rgba c = to_rgba(sample(src, rect.x + (x + 0.5) * rect.w / dst.width, rect.y + (y + 0.5) * rect.h / dst.height));
      d[0] = c.r, d[1] = c.g, d[2] = c.b, d[3] = c.a;
    }
  }
}

std::shared_ptr<Texture> sized(std::shared_ptr<Texture> t, int w, int h) {
  return t && t->width == w && t->height == h ? t : Texture::blank(w, h);
}

Derived* LookPass::derive(const Node& n, const std::shared_ptr<Texture>& source, const SDL_Rect& rect,
                          double points_wide, Color tint) {
  const Texture& src = *source;
  const NodeLook* look = look_if(n);
  const EffectDef* effect = look && look->effect ? r_.effects().find(look->effect->name) : nullptr;
  ColorFilter filter = look ? look->filter : ColorFilter::None;
  double blur_points = look ? look->blur : 0;
  BlendMode blend = n.blendMode;
  bool premultiply_it = blend == BlendMode::Multiply, screen = blend == BlendMode::Screen;
  if (!effect && filter == ColorFilter::None && blur_points <= 0 && !premultiply_it && !screen) return nullptr;

  // A blurred picture is worked at no more than 16 pixels a sigma and
  // kMaxBlurredPixels in all (a blur holds no finer detail, and its work
  // follows its pixels), the source averaged down to that first.
  int W = rect.w, H = rect.h;
  if (blur_points > 0) {
    const double sigma = blur_points * W / std::max(points_wide, 1e-9) / 6;  // in source pixels
    const double k = std::min({1.0, 16 / sigma, std::sqrt(kMaxBlurredPixels / (double(W) * H))});
    W = std::max(1, static_cast<int>(W * k)), H = std::max(1, static_cast<int>(H * k));
  }
  const double blur = blur_points * W / std::max(points_wide, 1e-9);  // in worked pixels
  std::vector<double> key = {as_number(&src), static_cast<double>(src.version), double(rect.x), double(rect.y),
                             double(rect.w), double(rect.h), as_number(effect), double(filter), blur, double(blend)};
  if (effect) {
    key.insert(key.end(), look->effect->params.begin(), look->effect->params.end());
    if (effect->timeDependent) key.push_back(r_.running_time);
  }
  if (filter != ColorFilter::None || screen) key.insert(key.end(), {tint.r, tint.g, tint.b, tint.a});
  Held& held = held_[&n];
  auto self = n.weak_from_this();
  const bool same_node = !held.who.owner_before(self) && !self.owner_before(held.who) && !held.who.expired();
  if (!same_node) held = {self, nullptr};
  auto from = [&source](const Derived& d) {
    return !d.source.expired() && !d.source.owner_before(source) && !source.owner_before(d.source);
  };
  if (held.derived && held.derived->key == key && from(*held.derived)) return held.derived.get();
  // Another node's picture of the same source under the same look.
  if (auto it = by_key_.find(key); it != by_key_.end()) {
    if (auto shared = it->second.lock(); shared && from(*shared)) {
      held.derived = std::move(shared);
      return held.derived.get();
    }
  }
  // A picture no other node shares is worked again in place.
  if (held.derived && held.derived.use_count() == 1) {
    if (auto it = by_key_.find(held.derived->key); it != by_key_.end() && it->second.lock() == held.derived)
      by_key_.erase(it);
  } else {
    held.derived = std::make_shared<Derived>();
  }
  Derived& d = *held.derived;
  d.source = source;
  d.key = key;
  by_key_[std::move(key)] = held.derived;

  auto cur = sized(d.straight, W, H);
  copy_rect(src, rect, *cur);
  if (effect) {
    auto out = Texture::blank(W, H);
    apply_effect(*effect, look->effect->params, r_.running_time, *cur, *out);
    cur = out;
  }
  if (blur > 0) {
    auto out = Texture::blank(W, H);
    gaussian_blur(*cur, blur, *out);
    cur = out;
  }
  d.tint_baked = filter != ColorFilter::None;
  if (d.tint_baked) apply_filter(filter, tint, *cur, *cur);
  if (screen) {
    // 1 - colour x alpha (x tint), opaque: what the background is
    // multiplied by in the first pass.
    Color t = d.tint_baked ? Color{1, 1, 1, 1} : tint;
    d.inverted = sized(d.inverted, W, H);
    for (int y = 0; y < H; ++y) {
      const uint8_t* s = cur->row(y);
      uint8_t* o = d.inverted->row(y);
      for (int x = 0; x < W; ++x, s += 4, o += 4) {
        double a = s[3] / 255.0;
        o[0] = byte(1 - s[0] / 255.0 * a * t.r), o[1] = byte(1 - s[1] / 255.0 * a * t.g);
        o[2] = byte(1 - s[2] / 255.0 * a * t.b), o[3] = 255;
      }
    }
    d.inverted->changed();
  }
  if (premultiply_it) premultiply(*cur, *cur);
  cur->changed();
  d.straight = cur;
  prune();
  return &d;
}

void LookPass::prune() {
  if (held_.size() + by_key_.size() < prune_at_) return;
  std::erase_if(held_, [](const auto& e) { return e.second.who.expired(); });
  std::erase_if(by_key_, [](const auto& e) { return e.second.expired(); });
  prune_at_ = std::max<size_t>(64, 2 * (held_.size() + by_key_.size()));
}

void LookPass::geometry(const UvMesh& mesh, const DrawItem& item, const Pass& p) {
  SDL_Texture* t = r_.gpu_texture(*p.tex);
  if (!t) return;
  SDL_SetTextureBlendMode(t, p.mode);
  SDL_SetTextureColorMod(t, 255, 255, 255);
  SDL_SetTextureAlphaMod(t, 255);
  SDL_Color col{byte(p.tint.r), byte(p.tint.g), byte(p.tint.b), byte(p.tint.a * item.alpha)};
  vertices_.clear();
  for (size_t i = 0; i < mesh.pos.size(); ++i) {
    Point q = item.m.apply(mesh.pos[i]);
    vertices_.push_back({{static_cast<float>(q.x), static_cast<float>(q.y)},
                         col,
                         {static_cast<float>(mesh.uv[i].x), static_cast<float>(mesh.uv[i].y)}});
  }
  SDL_RenderGeometry(r_.sdl(), t, vertices_.data(), static_cast<int>(vertices_.size()), mesh.indices.data(),
                     static_cast<int>(mesh.indices.size()));
}

std::vector<Pass> LookPass::passes(const DrawItem& item, Texture& straight, Texture* inverted, Color tint,
                                   bool premultiplied) const {
  float a = static_cast<float>(tint.a * item.alpha);
  if (item.node->blendMode == BlendMode::Screen && inverted)
    return {{inverted, SDL_BLENDMODE_MUL, {a, a, a, tint.a}}, {&straight, SDL_BLENDMODE_ADD, tint}};
  if (item.node->blendMode == BlendMode::Multiply && premultiplied)
    return {{&straight, SDL_BLENDMODE_MUL, {tint.r * a, tint.g * a, tint.b * a, tint.a}}};
  return {{&straight, r_.sdl_blend(item.node->blendMode), tint}};
}

bool LookPass::draw_image(const DrawItem& item) {
  const auto& img = static_cast<const ImageNode&>(*item.node);
  const NodeLook* look = look_if(img);
  bool special_blend = img.blendMode == BlendMode::Multiply || img.blendMode == BlendMode::Screen;
  if (!img.texture || (!look && !special_blend)) return false;
  Texture& t = *img.texture;
  SDL_Rect rect{0, 0, t.width, t.height};
  if (img.src_w > 0) rect = {img.src_x, img.src_y, img.src_w, img.src_h};
  rect.w = std::clamp(rect.w, 1, t.width), rect.h = std::clamp(rect.h, 1, t.height);
  rect.x = std::clamp(rect.x, 0, t.width - rect.w), rect.y = std::clamp(rect.y, 0, t.height - rect.h);
  Bounds box = img.local_bounds();
  Derived* d = derive(img, img.texture, rect, box.width(), img.fill);

  Color tint = d && d->tint_baked ? Color{1, 1, 1, 1} : img.fill;
  auto ps = d ? passes(item, *d->straight, d->inverted.get(), tint, img.blendMode == BlendMode::Multiply)
              : passes(item, t, nullptr, tint, false);
  Corners corners = look ? look->corners : Corners{};
  if (!corners.any()) {
    // A plain quad: the renderer's copy, much faster than triangles on the
    // software renderer.
    for (const Pass& p : ps)
      r_.draw_textured(r_.gpu_texture(*p.tex), d ? SDL_Rect{0, 0, p.tex->width, p.tex->height} : rect, box, item,
                       p.tint, p.mode);
    return true;
  }
  UvMesh mesh;
  Point uv0{0, 0}, uv1{1, 1};
  if (!d) uv0 = {double(rect.x) / t.width, double(rect.y) / t.height},
          uv1 = {double(rect.x + rect.w) / t.width, double(rect.y + rect.h) / t.height};
  corner_mesh(box, corners, 8, uv0, uv1, mesh);
  for (const Pass& p : ps) geometry(mesh, item, p);
  return true;
}

bool LookPass::draw_rect(const DrawItem& item) {
  const auto& r = static_cast<const RectNode&>(*item.node);
  const NodeLook* look = look_if(r);
  if (!look) return false;
  Bounds box = r.local_bounds();
  const Corners& c = look->corners;
  if (look->fill && look->fill->texture) {
    Texture& t = *look->fill->texture;
    SDL_Rect whole{0, 0, t.width, t.height};
    Derived* d = derive(r, look->fill->texture, whole, t.width, r.fill);
    UvMesh mesh;
    for (const FillPiece& p : fill_pieces(box, *look->fill)) {
      int base = static_cast<int>(mesh.pos.size());
      const Point at[4] = {{p.rect.xMin, p.rect.yMin}, {p.rect.xMax, p.rect.yMin}, {p.rect.xMax, p.rect.yMax},
                           {p.rect.xMin, p.rect.yMax}};
      const Point uv[4] = {{p.uv.xMin, p.uv.yMin}, {p.uv.xMax, p.uv.yMin}, {p.uv.xMax, p.uv.yMax}, {p.uv.xMin, p.uv.yMax}};
      for (int i = 0; i < 4; ++i) mesh.pos.push_back(bend(box, c, at[i])), mesh.uv.push_back(uv[i]);
      mesh.indices.insert(mesh.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    }
    Color tint = d && d->tint_baked ? Color{1, 1, 1, 1} : r.fill;
    auto ps = d ? passes(item, *d->straight, d->inverted.get(), tint, r.blendMode == BlendMode::Multiply)
                : passes(item, t, nullptr, tint, false);
    for (const Pass& p : ps) geometry(mesh, item, p);
    return true;
  }
  if (look->blur > 0) return draw_blurred_rect(item, r, box, look->blur);
  if (!c.any()) return false;
  Mesh bent;
  for (Point p : {Point{box.xMin, box.yMin}, Point{box.xMax, box.yMin}, Point{box.xMax, box.yMax}, Point{box.xMin, box.yMax}})
    bent.points.push_back(bend(box, c, p));
  bent.indices = {0, 1, 2, 0, 2, 3};
  r_.draw_mesh(bent, item, r.fill);
  return true;
}

bool LookPass::draw_blurred_rect(const DrawItem& item, const RectNode& r, const Bounds& box, double blur) {
  // Pixels per point of the target, so the soft edge is as fine as the rest.
  const double ps = std::max(std::sqrt(std::abs(item.m.det())), 1e-3);
  std::vector<double> key = {box.width(), box.height(), blur, ps};
  Held& held = blurred_rects_[&r];
  auto self = r.weak_from_this();
  bool same_node = !held.who.owner_before(self) && !self.owner_before(held.who) && !held.who.expired();
  if (!same_node || !held.derived || held.derived->key != key) {
    held.who = self;
    held.derived = std::make_shared<Derived>();
    held.derived->key = std::move(key);
    held.derived->straight = blurred_rect_picture(box.width(), box.height(), blur, ps);
    if (blurred_rects_.size() >= prune_at_)
      std::erase_if(blurred_rects_, [](const auto& e) { return e.second.who.expired(); });
  }
  if (!held.derived->straight) return true;
  const Derived& d = *held.derived;
  const double margin = blur / 2;  // three sigmas of the kernel
  const Bounds outer{box.xMin - margin, box.yMin - margin, box.xMax + margin, box.yMax + margin};
  const Corners& c = look_if(r)->corners;
  // The soft edge reaches out with the blur. A quad far larger than the
  // target goes as triangles, which every renderer cuts to the target: SDL's
  // software renderer works every pixel of a scaled copy, seen or not.
  int tw = 0, th = 0;
  SDL_GetRendererOutputSize(r_.sdl(), &tw, &th);
  const bool huge = outer.width() * ps > 2.0 * tw || outer.height() * ps > 2.0 * th;
  if (!c.any() && !huge) {
    r_.draw_textured(r_.gpu_texture(*d.straight), SDL_Rect{0, 0, d.straight->width, d.straight->height}, outer, item,
                     r.fill);
    return true;
  }
  UvMesh mesh;
  corner_mesh(outer, c, 8, {0, 0}, {1, 1}, mesh);
  geometry(mesh, item, {d.straight.get(), r_.sdl_blend(r.blendMode), r.fill});
  return true;
}

}  // namespace

void install_look_drawers(SdlRenderer& r) {
  auto pass = std::make_shared<LookPass>(r);
  for (const char* kind : {"image", "rect"}) {
    SdlRenderer::Drawer plain = r.drawer(kind);
    bool image = std::strcmp(kind, "image") == 0;
    r.set_drawer(kind, [pass, plain, image](SdlRenderer& sr, const DrawItem& item) {
      bool done = image ? pass->draw_image(item) : pass->draw_rect(item);
      if (!done && plain) plain(sr, item);
    });
  }
}

}  // namespace pf
