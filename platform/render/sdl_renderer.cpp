#include "platform/render/sdl_renderer.h"

#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/core/log.h"
#include "platform/display/display.h"
#include "platform/display/look.h"

namespace pf {

namespace {

constexpr const char* kTag = "RENDER";

Uint8 to_byte(double v) { return static_cast<Uint8>(std::lround(std::clamp(v, 0.0, 1.0) * 255)); }

// A magenta and grey checker, 8 x 8 pixels: what a missing image shows.
std::shared_ptr<Texture> make_checker() {
  auto t = Texture::blank(8, 8);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x)
      t->set_pixel(x, y, ((x + y) & 1) ? Rgba{255, 0, 255, 255} : Rgba{64, 64, 64, 255});
  return t;
}

}  // namespace

// What this renderer made for a texture or a text node: its SDL texture and
// what it was made from.
struct SdlRenderer::GpuTexture : RenderCache {
  SDL_Texture* tex = nullptr;
  std::weak_ptr<int> alive;  // the renderer that made it
  uint64_t version = 0;      // of the Texture it copies
  std::string text_key;      // of the text it shows
  ~GpuTexture() override {
    if (tex && !alive.expired()) SDL_DestroyTexture(tex);
  }
};

SdlRenderer::SdlRenderer(const RendererOptions& options, Display& display, Log& log) : Renderer(display, log) {
  bool offscreen = options.mode == RendererMode::Offscreen;
  if (offscreen && !SDL_WasInit(SDL_INIT_VIDEO)) {
    // Only for this initialisation: the driver that needs no display.
    const char* before = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    std::string saved = before ? before : "";
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    video_ = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    SDL_SetHint(SDL_HINT_VIDEODRIVER, before ? saved.c_str() : nullptr);
  } else {
    video_ = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
  }
  if (!video_) {
    log_.debug(kTag, std::string("no video: ") + SDL_GetError());
    return;
  }
  Uint32 flags = offscreen ? SDL_WINDOW_HIDDEN : (SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE);
  window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             display.window_width(), display.window_height(), flags);
  if (!window_) {
    log_.debug(kTag, std::string("no window: ") + SDL_GetError());
    return;
  }
  // Off-screen, SDL's software renderer would otherwise show its frames
  // through a texture of a GL context made for the purpose, which loads the
  // whole GL stack (over 60 MB resident) for frames nobody sees.
  const char* accel_before = SDL_GetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION);
  const std::string accel_saved = accel_before ? accel_before : "";
  if (offscreen) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (!options.software)
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | (options.vsync ? SDL_RENDERER_PRESENTVSYNC : 0));
  if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  if (offscreen) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, accel_before ? accel_saved.c_str() : nullptr);
  if (!renderer_) {
    log_.debug(kTag, std::string("no renderer: ") + SDL_GetError());
    return;
  }
  follow_window_ = !offscreen;
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(renderer_, &info) == 0) name_ = info.name;
  software_ = name_ == "software";
  if (name_ == "opengl" || name_ == "opengles2") {
    void* f = SDL_GL_GetProcAddress("glFramebufferTexture2D");
    if (!f) f = SDL_GL_GetProcAddress("glFramebufferTexture2DEXT");
    attach_texture_ = reinterpret_cast<AttachTexture>(f);
  }
  log_.debug(kTag, "drawing with " + name_ + " at " + std::to_string(display.window_width()) + "x" +
                       std::to_string(display.window_height()));

  SDL_BlendMode screen = SDL_ComposeCustomBlendMode(SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE_MINUS_SRC_COLOR,
                                                    SDL_BLENDOPERATION_ADD, SDL_BLENDFACTOR_ONE,
                                                    SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA, SDL_BLENDOPERATION_ADD);
  if (SDL_SetRenderDrawBlendMode(renderer_, screen) == 0) screen_blend_ = screen;

  // Masks multiply the layer's colour and alpha by the mask's alpha; the
  // layer, premultiplied by then, is laid over with "one, one minus alpha".
  mask_blend_ = SDL_ComposeCustomBlendMode(SDL_BLENDFACTOR_ZERO, SDL_BLENDFACTOR_SRC_ALPHA, SDL_BLENDOPERATION_ADD,
                                           SDL_BLENDFACTOR_ZERO, SDL_BLENDFACTOR_SRC_ALPHA, SDL_BLENDOPERATION_ADD);
  over_blend_ = SDL_ComposeCustomBlendMode(SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA,
                                           SDL_BLENDOPERATION_ADD, SDL_BLENDFACTOR_ONE,
                                           SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA, SDL_BLENDOPERATION_ADD);
  gpu_masks_ = SDL_SetRenderDrawBlendMode(renderer_, mask_blend_) == 0 &&
               SDL_SetRenderDrawBlendMode(renderer_, over_blend_) == 0;
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);

  placeholder_ = make_checker();
  if (SDL_Texture* t = gpu_texture(*placeholder_)) SDL_SetTextureScaleMode(t, SDL_ScaleModeNearest);

  set_drawer("image", &SdlRenderer::draw_image);
  set_drawer("rect", &SdlRenderer::draw_rect);
  set_drawer("circle", &SdlRenderer::draw_circle);
  set_drawer("line", &SdlRenderer::draw_line);
  set_drawer("polygon", &SdlRenderer::draw_polygon);
  set_drawer("text", &SdlRenderer::draw_text);
}

SdlRenderer::~SdlRenderer() {
  placeholder_.reset();
  for (Layer& l : layers_) destroy_target(l.tex);
  alive_.reset();  // caches left on nodes and textures no longer destroy anything
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (window_) SDL_DestroyWindow(window_);
  if (video_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void SdlRenderer::destroy_target(SDL_Texture* t) {
  if (!t) return;
  if (attach_texture_) {
    // Made the target (which flushes what is queued and makes this
    // renderer's context current), its framebuffer is bound with it
    // attached: detach it there. The current target is set again first,
    // since setting the target it already is does nothing.
    SDL_Texture* before = SDL_GetRenderTarget(renderer_);
    if (before == t) SDL_SetRenderTarget(renderer_, before = nullptr);
    if (SDL_SetRenderTarget(renderer_, t) == 0) {
      constexpr unsigned kFramebuffer = 0x8D40, kColorAttachment0 = 0x8CE0, kTexture2D = 0x0DE1;
      attach_texture_(kFramebuffer, kColorAttachment0, kTexture2D, 0, 0);
      SDL_SetRenderTarget(renderer_, before);
    }
  }
  SDL_DestroyTexture(t);
}

// ---- Frame ----

void SdlRenderer::begin() {
  if (!renderer_) return;
  SDL_SetRenderTarget(renderer_, nullptr);
  if (follow_window_) {
    int w = 0, h = 0;
    if (SDL_GetRendererOutputSize(renderer_, &w, &h) == 0 && (w != display_.window_width() || h != display_.window_height()))
      display_.set_window_size(w, h);
  }
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
}

void SdlRenderer::draw(const Node& root) {
  if (renderer_) draw_tree(root, display_.content_to_window(), nullptr);
}

void SdlRenderer::present() {
  if (renderer_) SDL_RenderPresent(renderer_);
}

std::shared_ptr<Texture> SdlRenderer::capture() {
  if (!renderer_) return nullptr;
  begin();
  draw(*display_.stage());
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(renderer_, &w, &h);
  auto shot = Texture::blank(w, h);
  bool read = shot && SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGBA32, shot->surface->pixels,
                                           shot->surface->pitch) == 0;
  present();
  if (!read) {
    log_.debug(kTag, std::string("cannot read the frame: ") + SDL_GetError());
    return nullptr;
  }
  return shot;
}

void SdlRenderer::draw_tree(const Node& root, const Affine& to_target, SDL_Texture* target) {
  // A drawer may draw another tree into a texture of its own in the middle
  // of this one: every call has its own list, and restores the target.
  SDL_Texture* before = SDL_GetRenderTarget(renderer_);
  SDL_SetRenderTarget(renderer_, target);
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(renderer_, &w, &h);
  if (target) SDL_QueryTexture(target, nullptr, nullptr, &w, &h);
  if (lists_.size() <= depth_) lists_.push_back(std::make_unique<DrawList>());
  DrawList& list = *lists_[depth_++];
  list.clear();
  build_draw_list(root, to_target, w, h, list);
  int clip = -2;  // none set yet
  const size_t open_before = open_.size();
  if (!gpu_masks_) {
    // SDL's software renderer drops an image scaled up a lot whose copy is
    // clipped to a small rectangle (its source shrinks below one pixel), so
    // a mask's bounds do not clip what is drawn into its layer: only the
    // bounds are cleared, masked and laid over.
    list.unclipped.resize(list.clips.size());
    for (size_t i = 0; i < list.clips.size(); ++i) list.unclipped[i] = static_cast<int>(i);
    for (const DrawItem& item : list.items)
      if (item.kind == kMaskBegin) list.unclipped[static_cast<size_t>(item.region)] = item.clip < 0 ? -1 : list.unclipped[static_cast<size_t>(item.clip)];
  }
  for (const DrawItem& item : list.items) {
    if (item.kind == kMaskBegin || item.kind == kMaskEnd) {
      if (item.kind == kMaskBegin) begin_mask(item, list, w, h);
      else end_mask(item, list);
      clip = -2;  // a change of target drops the clip
      continue;
    }
    const Drawer* d = drawer_for(item.kind);
    if (!d) continue;
    if (item.clip != clip) set_clip(list, clip = item.clip);
    uint64_t trees = trees_drawn_;
    (*d)(*this, item);
    if (trees != trees_drawn_) clip = -2;  // a nested tree reset the clip
  }
  while (open_.size() > open_before) {  // a list always closes its layers; be safe
    layers_[open_.back().layer].busy = false;
    open_.pop_back();
  }
  --depth_;
  ++trees_drawn_;
  SDL_RenderSetClipRect(renderer_, nullptr);
  SDL_SetRenderTarget(renderer_, before);
}

void SdlRenderer::set_drawer(const std::string& kind, Drawer fn) {
  drawers_[kind] = std::move(fn);
  drawer_cache_.clear();
}

SdlRenderer::Drawer SdlRenderer::drawer(const std::string& kind) const {
  auto it = drawers_.find(kind);
  return it == drawers_.end() ? Drawer{} : it->second;
}

const SdlRenderer::Drawer* SdlRenderer::drawer_for(const char* kind) {
  // Kinds are string literals: look each pointer up by name once.
  auto [it, fresh] = drawer_cache_.try_emplace(kind, nullptr);
  if (fresh) {
    auto d = drawers_.find(kind);
    if (d != drawers_.end()) it->second = &d->second;
    else log_.debug(kTag, std::string("no drawer for nodes of kind ") + kind);
  }
  return it->second;
}

void SdlRenderer::set_clip(const DrawList& list, int clip) {
  if (clip >= 0 && static_cast<size_t>(clip) < list.unclipped.size()) clip = list.unclipped[static_cast<size_t>(clip)];
  if (clip < 0) {
    SDL_RenderSetClipRect(renderer_, nullptr);
    return;
  }
  const PixelRect& r = list.clips[static_cast<size_t>(clip)];
  SDL_Rect rect{r.x, r.y, r.w, r.h};
  SDL_RenderSetClipRect(renderer_, &rect);
}

// ---- Masks ----

void SdlRenderer::begin_mask(const DrawItem& item, const DrawList& list, int w, int h) {
  size_t i = 0;
  while (i < layers_.size() && (layers_[i].busy || layers_[i].w != w || layers_[i].h != h)) ++i;
  if (i == layers_.size()) {
    Layer fresh{SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h), w, h};
    if (!fresh.tex) log_.debug(kTag, std::string("cannot make a layer for a mask: ") + SDL_GetError());
    layers_.push_back(fresh);
  }
  Layer& layer = layers_[i];
  layer.busy = true;
  open_.push_back({i, SDL_GetRenderTarget(renderer_)});
  if (!layer.tex) return;  // draws unmasked onto the target below
  SDL_SetRenderTarget(renderer_, layer.tex);
  const PixelRect& r = list.clips[static_cast<size_t>(item.region)];
  SDL_Rect rect{r.x, r.y, r.w, r.h};
  SDL_RenderSetClipRect(renderer_, &rect);
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 0);
  SDL_RenderFillRect(renderer_, &rect);
}

void SdlRenderer::end_mask(const DrawItem& item, const DrawList& list) {
  if (open_.empty()) return;
  OpenLayer open = open_.back();
  open_.pop_back();
  Layer& layer = layers_[open.layer];
  layer.busy = false;
  if (!layer.tex) return;
  const PixelRect& r = list.clips[static_cast<size_t>(item.region)];
  SDL_Rect rect{r.x, r.y, r.w, r.h};
  SDL_RenderSetClipRect(renderer_, &rect);
  if (gpu_masks_) mask_on_gpu(item, r);
  else mask_on_cpu(item, r, layer.tex);
  SDL_SetRenderTarget(renderer_, open.below);
  set_clip(list, item.clip);
  SDL_SetTextureBlendMode(layer.tex, gpu_masks_ ? over_blend_ : SDL_BLENDMODE_BLEND);
  SDL_SetTextureColorMod(layer.tex, 255, 255, 255);
  SDL_SetTextureAlphaMod(layer.tex, 255);
  SDL_SetTextureScaleMode(layer.tex, SDL_ScaleModeNearest);
  SDL_RenderCopy(renderer_, layer.tex, &rect, &rect);
}

Texture& SdlRenderer::mask_picture(const Mask& mask) {
  if (!mask.picture) {
    auto t = Texture::blank(mask.width + 2, mask.height + 2);
    for (int y = 0; y < mask.height; ++y) {
      uint8_t* p = t->row(y + 1) + 4;
      for (int x = 0; x < mask.width; ++x, p += 4) p[0] = p[1] = p[2] = 255, p[3] = mask.at(x, y);
    }
    mask.picture = std::move(t);
  }
  return *mask.picture;
}

namespace {

// The part of convex polygon `poly` on the side of the line a -> b where
// `keep_left` says (left: cross product >= 0, y down).
std::vector<Point> clip_half(const std::vector<Point>& poly, Point a, Point b, bool keep_left) {
  auto side = [&](Point p) {
    double c = (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
    return keep_left ? c : -c;
  };
  std::vector<Point> out;
  for (size_t i = 0; i < poly.size(); ++i) {
    Point p = poly[i], q = poly[(i + 1) % poly.size()];
    double sp = side(p), sq = side(q);
    if (sp >= 0) out.push_back(p);
    if ((sp >= 0) != (sq >= 0)) {
      double t = sp / (sp - sq);
      out.push_back({p.x + t * (q.x - p.x), p.y + t * (q.y - p.y)});
    }
  }
  return out;
}

}  // namespace

void SdlRenderer::mask_on_gpu(const DrawItem& item, const PixelRect& r) {
  const MaskUse& use = *look_if(*item.node)->mask;
  Texture& pic = mask_picture(*use.mask);
  SDL_Texture* tex = gpu_texture(pic);
  if (!tex) return;
  SDL_SetTextureBlendMode(tex, mask_blend_);
  SDL_SetTextureColorMod(tex, 255, 255, 255);
  SDL_SetTextureAlphaMod(tex, 255);
  // The picture with its border, where the mask lies on the target.
  const Affine to_target = target_to_mask(use, item.m).inverse();
  const double w = use.mask->width, h = use.mask->height;
  const Point corners[4] = {{-1, -1}, {w + 1, -1}, {w + 1, h + 1}, {-1, h + 1}};
  const SDL_FPoint uv[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  std::vector<Point> quad;
  SDL_Vertex v[4];
  for (int i = 0; i < 4; ++i) {
    Point q = to_target.apply(corners[i]);
    quad.push_back(q);
    v[i] = {{static_cast<float>(q.x), static_cast<float>(q.y)}, {255, 255, 255, 255}, uv[i]};
  }
  const int idx[6] = {0, 1, 2, 0, 2, 3};
  SDL_RenderGeometry(renderer_, tex, v, 4, idx, 6);
  // What the region holds beyond the picture is hidden: the region less the
  // (convex) picture, one piece beyond each of its edges.
  if (to_target.det() < 0) std::reverse(quad.begin(), quad.end());  // mirrored: the same turning sense
  std::vector<Point> rest = {{double(r.x), double(r.y)},
                             {double(r.x + r.w), double(r.y)},
                             {double(r.x + r.w), double(r.y + r.h)},
                             {double(r.x), double(r.y + r.h)}};
  vertices_.clear();
  std::vector<int> indices;
  for (size_t i = 0; i < 4 && rest.size() >= 3; ++i) {
    Point a = quad[i], b = quad[(i + 1) % 4];
    std::vector<Point> beyond = clip_half(rest, a, b, false);
    rest = clip_half(rest, a, b, true);
    const int base = static_cast<int>(vertices_.size());
    for (Point p : beyond) vertices_.push_back({{static_cast<float>(p.x), static_cast<float>(p.y)}, {0, 0, 0, 0}, {0, 0}});
    for (int k = 2; k < static_cast<int>(beyond.size()); ++k) indices.insert(indices.end(), {base, base + k - 1, base + k});
  }
  if (indices.empty()) return;
  SDL_SetRenderDrawBlendMode(renderer_, mask_blend_);
  SDL_RenderGeometry(renderer_, nullptr, vertices_.data(), static_cast<int>(vertices_.size()), indices.data(),
                     static_cast<int>(indices.size()));
}

void SdlRenderer::mask_on_cpu(const DrawItem& item, const PixelRect& r, SDL_Texture* layer) {
  const MaskUse& use = *look_if(*item.node)->mask;
  const Mask& mask = *use.mask;
  const Affine a = target_to_mask(use, item.m);
  const std::array<double, 11> key = {static_cast<double>(reinterpret_cast<uintptr_t>(&mask)),
                                      a.a, a.b, a.c, a.d, a.tx, a.ty, double(r.x), double(r.y), double(r.w), double(r.h)};
  Coverage& c = coverage_[item.node];
  auto self = item.node->weak_from_this();
  const bool same_node = !c.who.owner_before(self) && !self.owner_before(c.who) && !c.who.expired();
  if (!same_node || c.key != key) {
    // Worked out only when the mask moved against the target (or the node
    // is new here): a mask that stays costs one pass over its pixels.
    c.who = self;
    c.key = key;
    c.values.resize(static_cast<size_t>(r.w) * r.h);
    uint8_t* out = c.values.data();
    for (int y = 0; y < r.h; ++y) {
      Point q = a.apply({r.x + 0.5, r.y + y + 0.5});
      for (int x = 0; x < r.w; ++x, q.x += a.a, q.y += a.b) {
        // Bilinear between pixel centres, 0 beyond the mask (Mask::sample).
        const double fx = q.x - 0.5, fy = q.y - 0.5;
        if (fx <= -1 || fy <= -1 || fx >= mask.width || fy >= mask.height) {
          *out++ = 0;
          continue;
        }
        const int x0 = static_cast<int>(std::floor(fx)), y0 = static_cast<int>(std::floor(fy));
        const double tx = fx - x0, ty = fy - y0;
        const double top = mask.at(x0, y0) * (1 - tx) + mask.at(x0 + 1, y0) * tx;
        const double bottom = mask.at(x0, y0 + 1) * (1 - tx) + mask.at(x0 + 1, y0 + 1) * tx;
        *out++ = static_cast<uint8_t>(top * (1 - ty) + bottom * ty + 0.5);
      }
    }
    if (coverage_.size() >= prune_coverage_at_) {
      std::erase_if(coverage_, [](const auto& e) { return e.second.who.expired(); });
      prune_coverage_at_ = std::max<size_t>(64, 2 * coverage_.size());
    }
  }
  const Coverage& cov = coverage_[item.node];
  // The layer holds premultiplied colour (drawn over transparent black);
  // it leaves with the mask applied and straight colour, for the stock
  // blend that lays it over.
  readback_.resize(static_cast<size_t>(r.w) * r.h);
  SDL_Rect rect{r.x, r.y, r.w, r.h};
  if (SDL_RenderReadPixels(renderer_, &rect, SDL_PIXELFORMAT_ARGB8888, readback_.data(), 4 * r.w) != 0) return;
  static const auto kInverse = [] {
    std::array<uint32_t, 256> t{};
    for (int i = 1; i < 256; ++i) t[static_cast<size_t>(i)] = (255u << 16) / static_cast<uint32_t>(i);
    return t;
  }();
  const uint8_t* m = cov.values.data();
  for (Uint32& p : readback_) {
    const uint32_t alpha = p >> 24, cover = *m++;
    const uint32_t shown = (alpha * cover + 127) / 255;
    if (shown == 0) {
      p = 0;
      continue;
    }
    const uint32_t inv = kInverse[alpha];
    auto straight = [inv](uint32_t ch) { return std::min<uint32_t>(255, (ch * inv + 32768) >> 16); };
    p = shown << 24 | straight((p >> 16) & 255) << 16 | straight((p >> 8) & 255) << 8 | straight(p & 255);
  }
  SDL_UpdateTexture(layer, &rect, readback_.data(), 4 * r.w);
}

// ---- Helpers for drawers ----

SDL_BlendMode SdlRenderer::sdl_blend(BlendMode mode) const {
  switch (mode) {
    case BlendMode::Add: return SDL_BLENDMODE_ADD;
    case BlendMode::Multiply: return SDL_BLENDMODE_MUL;
    case BlendMode::Screen: return screen_blend_;
    case BlendMode::Normal: break;
  }
  return SDL_BLENDMODE_BLEND;
}

SdlRenderer::GpuTexture* SdlRenderer::own(RenderCache* c) const {
  // Ours when made by this renderer while it lives: a renderer that died at
  // the same address has let its token expire.
  if (!c || c->owner != this) return nullptr;
  auto* g = static_cast<GpuTexture*>(c);
  return g->alive.expired() ? nullptr : g;
}

SDL_Texture* SdlRenderer::gpu_texture(Texture& t) {
  GpuTexture* cache = own(t.gpu.get());
  if (cache && cache->version == t.version) return cache->tex;
  if (!cache) {
    SDL_Texture* tex = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, t.width, t.height);
    if (!tex) {
      log_.debug(kTag, std::string("cannot make a texture: ") + SDL_GetError());
      return nullptr;
    }
    SDL_SetTextureScaleMode(tex, SDL_ScaleModeLinear);
    auto fresh = std::make_unique<GpuTexture>();
    fresh->owner = this;
    fresh->tex = tex;
    fresh->alive = alive_;
    cache = fresh.get();
    t.gpu = std::move(fresh);
  }
  SDL_Surface* pixels = t.pixels_for_upload();
  if (!pixels) {
    log_.debug(kTag, "the pixels of " + t.file + " cannot be read again");
    return cache->tex;
  }
  SDL_UpdateTexture(cache->tex, nullptr, pixels->pixels, pixels->pitch);
  cache->version = t.version;
  // The renderer has its copy: an image that nothing reads on the CPU
  // keeps no second one.
  t.release_pixels();
  return cache->tex;
}

double SdlRenderer::pixel_scale(const DrawItem& item) { return std::sqrt(std::abs(item.m.det())); }

void SdlRenderer::draw_textured(SDL_Texture* tex, const SDL_Rect& src, const Bounds& box, const DrawItem& item,
                                Color tint, std::optional<SDL_BlendMode> mode) {
  if (!tex) return;
  const Affine& m = item.m;
  SDL_SetTextureBlendMode(tex, mode ? *mode : sdl_blend(item.node->blendMode));
  double sx = std::hypot(m.a, m.b);
  if (sx == 0 || m.det() == 0) return;
  double sy = m.det() / sx;
  bool skewed = std::abs(m.a * m.c + m.b * m.d) > 1e-9 * sx * std::abs(sy);
  if (!skewed) {
    // Rotation, scale and mirror: one copy call.
    SDL_SetTextureColorMod(tex, to_byte(tint.r), to_byte(tint.g), to_byte(tint.b));
    SDL_SetTextureAlphaMod(tex, to_byte(tint.a * item.alpha));
    Point c = m.apply({(box.xMin + box.xMax) / 2, (box.yMin + box.yMax) / 2});
    double w = sx * box.width(), h = std::abs(sy) * box.height();
    SDL_FRect dst{static_cast<float>(c.x - w / 2), static_cast<float>(c.y - h / 2), static_cast<float>(w),
                  static_cast<float>(h)};
    double angle = std::atan2(m.b, m.a) * 180.0 / std::numbers::pi;
    SDL_RenderCopyExF(renderer_, tex, &src, &dst, angle, nullptr, sy < 0 ? SDL_FLIP_VERTICAL : SDL_FLIP_NONE);
    return;
  }
  // A skewed transform (a non-uniform scale under a rotation): two triangles.
  int tw = 1, th = 1;
  SDL_QueryTexture(tex, nullptr, nullptr, &tw, &th);
  SDL_SetTextureColorMod(tex, 255, 255, 255);
  SDL_SetTextureAlphaMod(tex, 255);
  SDL_Color col{to_byte(tint.r), to_byte(tint.g), to_byte(tint.b), to_byte(tint.a * item.alpha)};
  float u0 = static_cast<float>(src.x) / tw, v0 = static_cast<float>(src.y) / th;
  float u1 = static_cast<float>(src.x + src.w) / tw, v1 = static_cast<float>(src.y + src.h) / th;
  const Point corners[4] = {{box.xMin, box.yMin}, {box.xMax, box.yMin}, {box.xMax, box.yMax}, {box.xMin, box.yMax}};
  const SDL_FPoint uv[4] = {{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}};
  SDL_Vertex v[4];
  for (int i = 0; i < 4; ++i) {
    Point p = m.apply(corners[i]);
    v[i] = {{static_cast<float>(p.x), static_cast<float>(p.y)}, col, uv[i]};
  }
  const int idx[6] = {0, 1, 2, 0, 2, 3};
  SDL_RenderGeometry(renderer_, tex, v, 4, idx, 6);
}

void SdlRenderer::draw_mesh(const Mesh& mesh, const DrawItem& item, Color color) {
  if (mesh.indices.empty()) return;
  SDL_Color col{to_byte(color.r), to_byte(color.g), to_byte(color.b), to_byte(color.a * item.alpha)};
  if (col.a == 0) return;
  vertices_.clear();
  vertices_.reserve(mesh.points.size());
  for (const Point& p : mesh.points) {
    Point q = item.m.apply(p);
    vertices_.push_back({{static_cast<float>(q.x), static_cast<float>(q.y)}, col, {0, 0}});
  }
  SDL_SetRenderDrawBlendMode(renderer_, sdl_blend(item.node->blendMode));
  const int* idx = mesh.indices.data();
  int count = static_cast<int>(mesh.indices.size());
  if (software_ && item.node->blendMode != BlendMode::Normal) {
    // SDL's software renderer turns pairs of triangles that form a rectangle
    // into a rectangle fill that loses the blend mode: one triangle a call.
    for (int i = 0; i + 3 <= count; i += 3)
      SDL_RenderGeometry(renderer_, nullptr, vertices_.data(), static_cast<int>(vertices_.size()), idx + i, 3);
    return;
  }
  SDL_RenderGeometry(renderer_, nullptr, vertices_.data(), static_cast<int>(vertices_.size()), idx, count);
}

// ---- Drawers ----

void SdlRenderer::draw_image(const DrawItem& item) {
  const auto& img = static_cast<const ImageNode&>(*item.node);
  Texture& t = img.texture ? *img.texture : *placeholder_;
  SDL_Rect src{0, 0, t.width, t.height};
  if (img.texture && img.src_w > 0) src = {img.src_x, img.src_y, img.src_w, img.src_h};
  draw_textured(gpu_texture(t), src, img.local_bounds(), item, img.fill);
}

void SdlRenderer::draw_rect(const DrawItem& item) {
  const auto& r = static_cast<const RectNode&>(*item.node);
  Bounds box = r.local_bounds();
  int segments = r.cornerRadius > 0 ? arc_segments(r.cornerRadius * pixel_scale(item)) : 0;
  mesh_.clear();
  fill_convex(rect_outline(box, r.cornerRadius, 0, segments), mesh_);
  draw_mesh(mesh_, item, r.fill);
  if (r.stroke.width <= 0) return;
  double half = r.stroke.width / 2;
  mesh_.clear();
  fill_ring(rect_outline(box, r.cornerRadius, half, segments), rect_outline(box, r.cornerRadius, -half, segments),
            mesh_);
  draw_mesh(mesh_, item, r.stroke.color);
}

void SdlRenderer::draw_circle(const DrawItem& item) {
  const auto& c = static_cast<const CircleNode&>(*item.node);
  Bounds box = c.local_bounds();
  Point centre{(box.xMin + box.xMax) / 2, (box.yMin + box.yMax) / 2};
  double half = c.stroke.width > 0 ? c.stroke.width / 2 : 0;
  int segments = 4 * arc_segments((c.radius + half) * pixel_scale(item));
  mesh_.clear();
  fill_convex(circle_outline(centre, c.radius, segments), mesh_);
  draw_mesh(mesh_, item, c.fill);
  if (half <= 0) return;
  mesh_.clear();
  fill_ring(circle_outline(centre, c.radius + half, segments),
            circle_outline(centre, std::max(0.0, c.radius - half), segments), mesh_);
  draw_mesh(mesh_, item, c.stroke.color);
}

void SdlRenderer::draw_line(const DrawItem& item) {
  const auto& l = static_cast<const LineNode&>(*item.node);
  mesh_.clear();
  stroke_polyline(l.points, l.stroke.width, false, mesh_);
  draw_mesh(mesh_, item, l.stroke.color);
}

void SdlRenderer::draw_polygon(const DrawItem& item) {
  const auto& p = static_cast<const PolygonNode&>(*item.node);
  std::vector<Point> outline = p.local_vertices();
  mesh_.clear();
  fill_polygon(outline, mesh_);
  draw_mesh(mesh_, item, p.fill);
  if (p.stroke.width <= 0) return;
  mesh_.clear();
  stroke_polyline(outline, p.stroke.width, true, mesh_);
  draw_mesh(mesh_, item, p.stroke.color);
}

void SdlRenderer::draw_text(const DrawItem& item) {
  const auto& t = static_cast<const TextNode&>(*item.node);
  if (t.text().empty()) return;
  // Rasterised at the content scale, white, and tinted when drawn; made
  // again whenever what it shows changes.
  double scale = display_.contentScale();
  int px = std::max(1, static_cast<int>(std::lround(t.fontSize * scale)));
  std::string key = t.font + '\n' + std::to_string(px) + '\n' + std::to_string(static_cast<int>(t.align)) + '\n' +
                    std::to_string(std::lround(t.wrap_width * scale)) + '\n' + t.text();
  GpuTexture* cache = own(t.render_cache.get());
  if (!cache || cache->text_key != key) {
    t.render_cache.reset();
    TTF_Font* f = display_.font(t.font, px);
    if (!f) return;
    TTF_SetFontWrappedAlign(f, t.align == TextAlign::Left    ? TTF_WRAPPED_ALIGN_LEFT
                               : t.align == TextAlign::Right ? TTF_WRAPPED_ALIGN_RIGHT
                                                             : TTF_WRAPPED_ALIGN_CENTER);
    SDL_Surface* s = TTF_RenderUTF8_Blended_Wrapped(f, t.text().c_str(), SDL_Color{255, 255, 255, 255},
                                                    static_cast<Uint32>(std::lround(std::max(0.0, t.wrap_width) * scale)));
    if (!s) return;
    auto fresh = std::make_unique<GpuTexture>();
    fresh->owner = this;
    fresh->alive = alive_;
    fresh->text_key = std::move(key);
    fresh->tex = SDL_CreateTextureFromSurface(renderer_, s);
    SDL_FreeSurface(s);
    if (!fresh->tex) return;
    SDL_SetTextureScaleMode(fresh->tex, SDL_ScaleModeLinear);
    cache = fresh.get();
    t.render_cache = std::move(fresh);
  }
  int w = 0, h = 0;
  SDL_QueryTexture(cache->tex, nullptr, nullptr, &w, &h);
  draw_textured(cache->tex, SDL_Rect{0, 0, w, h}, t.local_bounds(), item, t.fill);
}

}  // namespace pf
