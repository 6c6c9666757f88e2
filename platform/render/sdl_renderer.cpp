#include "platform/render/sdl_renderer.h"

#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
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
    gl_context_ = SDL_GL_GetCurrentContext();  // made current with the renderer
    fence_sync_ = reinterpret_cast<FenceSync>(SDL_GL_GetProcAddress("glFenceSync"));
    wait_sync_ = reinterpret_cast<WaitSync>(SDL_GL_GetProcAddress("glClientWaitSync"));
    delete_sync_ = reinterpret_cast<DeleteSync>(SDL_GL_GetProcAddress("glDeleteSync"));
    if (!gl_context_ || !fence_sync_ || !wait_sync_ || !delete_sync_) fence_sync_ = nullptr;
  }
  log_.debug(kTag, "drawing with " + name_ + " at " + std::to_string(display.window_width()) + "x" +
                       std::to_string(display.window_height()));

  SDL_BlendMode screen = SDL_ComposeCustomBlendMode(SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE_MINUS_SRC_COLOR,
                                                    SDL_BLENDOPERATION_ADD, SDL_BLENDFACTOR_ONE,
                                                    SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA, SDL_BLENDOPERATION_ADD);
  if (SDL_SetRenderDrawBlendMode(renderer_, screen) == 0) screen_blend_ = screen;

  // Masks multiply the layer's colour and alpha by the mask's alpha; the
  // layer, premultiplied by then, is laid over with "one, one minus alpha".
  over_blend_ = SDL_ComposeCustomBlendMode(SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA,
                                           SDL_BLENDOPERATION_ADD, SDL_BLENDFACTOR_ONE,
                                           SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA, SDL_BLENDOPERATION_ADD);
  mask_blend_ = SDL_ComposeCustomBlendMode(SDL_BLENDFACTOR_ZERO, SDL_BLENDFACTOR_SRC_ALPHA, SDL_BLENDOPERATION_ADD,
                                           SDL_BLENDFACTOR_ZERO, SDL_BLENDFACTOR_SRC_ALPHA, SDL_BLENDOPERATION_ADD);
  gpu_masks_ = SDL_SetRenderDrawBlendMode(renderer_, over_blend_) == 0 &&
               SDL_SetRenderDrawBlendMode(renderer_, mask_blend_) == 0;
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
  if (last_frame_) {
    if (SDL_GL_GetCurrentContext() != gl_context_) SDL_GL_MakeCurrent(window_, gl_context_);
    delete_sync_(last_frame_);
  }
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
  ++frame_;
  // A kept layer whose node did not draw in the last frame goes back to the
  // pool; layers that no mask used for two seconds of frames (a scene that
  // left, a mask that shrank) are given back. Slots stay where they are.
  for (auto it = kept_.begin(); it != kept_.end();) {
    if (!it->second.who.expired() && it->second.used + 1 >= frame_) {
      ++it;
      continue;
    }
    unkeep(it->second);
    it = kept_.erase(it);
  }
  for (Layer& l : layers_)
    if (l.tex && !l.busy && l.used + 120 <= frame_) {
      destroy_target(l.tex);
      l = {};
    }
  SDL_SetRenderTarget(renderer_, nullptr);
  if (follow_window_) {
    int w = 0, h = 0;
    if (SDL_GetRendererOutputSize(renderer_, &w, &h) == 0 && (w != display_.window_width() || h != display_.window_height()))
      display_.set_window_size(w, h);
  }
  // Cleared with the first drawing onto the window: the layers that masks
  // draw ahead come before it, and the clear joins the frame's own drawing
  // instead of being a pass of its own before them.
  clear_window_ = true;
}

void SdlRenderer::clear_window() {
  if (!clear_window_) return;
  clear_window_ = false;
  SDL_Texture* was = SDL_GetRenderTarget(renderer_);
  if (was) SDL_SetRenderTarget(renderer_, nullptr);
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  if (was) SDL_SetRenderTarget(renderer_, was);
}

void SdlRenderer::draw(const Node& root) {
  if (renderer_) draw_tree(root, display_.content_to_window(), nullptr);
}

void SdlRenderer::present() {
  if (!renderer_) return;
  clear_window();
  if (fence_sync_) {
    // At most one frame queued behind this one: a threaded rasteriser
    // would otherwise let frames pile up ahead of it when nothing waits
    // for them (off-screen), each holding its drawing and every texture it
    // uses.
    SDL_RenderFlush(renderer_);
    if (SDL_GL_GetCurrentContext() != gl_context_) SDL_GL_MakeCurrent(window_, gl_context_);
    constexpr unsigned kGpuCommandsComplete = 0x9117, kFlushCommands = 0x1;
    if (last_frame_) {
      wait_sync_(last_frame_, kFlushCommands, uint64_t{1000} * 1000 * 1000);
      delete_sync_(last_frame_);
    }
    last_frame_ = fence_sync_(kGpuCommandsComplete, 0);
  }
  SDL_RenderPresent(renderer_);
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
  draw_range(list, 0, list.items.size(), target, {}, nullptr);
  --depth_;
  ++trees_drawn_;
  SDL_RenderSetClipRect(renderer_, nullptr);
  SDL_SetRenderTarget(renderer_, before);
}

void SdlRenderer::set_drawer(const std::string& kind, Drawer fn) {
  drawers_[kind] = std::move(fn);
  drawer_cache_.clear();
  for (auto& e : kept_) unkeep(e.second);  // drawn by the former drawer
  kept_.clear();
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

void SdlRenderer::set_clip(const DrawList& list, int clip, Origin at) {
  if (clip >= 0 && static_cast<size_t>(clip) < list.unclipped.size()) clip = list.unclipped[static_cast<size_t>(clip)];
  if (clip < 0) {
    SDL_RenderSetClipRect(renderer_, nullptr);
    return;
  }
  const PixelRect& r = list.clips[static_cast<size_t>(clip)];
  SDL_Rect rect{r.x - at.x, r.y - at.y, r.w, r.h};
  SDL_RenderSetClipRect(renderer_, &rect);
}

// ---- Masks ----

void SdlRenderer::draw_range(const DrawList& list, size_t from, size_t to, SDL_Texture* target, Origin at,
                             const PixelRect* clear) {
  const size_t ahead = ready_.size();
  if (gpu_masks_) {
    // The layers of this range's masks first, while their pixels stay
    // within twice the target's area; the rest are drawn in turn below.
    const int64_t budget = 2 * int64_t{std::max(list.target_w, 1)} * std::max(list.target_h, 1);
    for (size_t i = from; i < to; ++i) {
      if (list.items[i].kind != kMaskBegin) continue;
      const size_t end = mask_end(list, i);
      const PixelRect& r = list.clips[static_cast<size_t>(list.items[i].region)];
      if (ahead_area_ + int64_t{r.w} * r.h > budget) break;
      const size_t layer = paint_layer(list, i, end);
      if (layer != kNoLayer) {
        ready_.push_back({i, layer});
        ahead_area_ += int64_t{layers_[layer].w} * layers_[layer].h;
      }
      i = end;
    }
  }
  SDL_SetRenderTarget(renderer_, target);
  if (!target) clear_window();
  if (clear) {
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 0);
    if (gpu_masks_) {
      SDL_RenderClear(renderer_);  // the layer covers the mask's bounds: all of it, the quickest way
    } else {
      SDL_Rect rect{clear->x - at.x, clear->y - at.y, clear->w, clear->h};
      SDL_RenderSetClipRect(renderer_, &rect);
      SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
      SDL_RenderFillRect(renderer_, &rect);
    }
  }
  size_t next = ahead;
  int clip = -2;  // none set yet
  const bool moved = at.x != 0 || at.y != 0;
  for (size_t i = from; i < to; ++i) {
    const DrawItem& item = list.items[i];
    if (item.kind == kMaskBegin) {
      const size_t end = mask_end(list, i);
      size_t layer = kNoLayer;
      if (next < ready_.size() && ready_[next].first == i) {
        layer = ready_[next++].second;
        ahead_area_ -= int64_t{layers_[layer].w} * layers_[layer].h;
      } else {
        layer = paint_layer(list, i, end);
        SDL_SetRenderTarget(renderer_, target);
      }
      if (layer != kNoLayer) lay_over(item, list, layer, at);
      else draw_range(list, i + 1, end, target, at, nullptr);  // no layer to be had: unmasked
      i = end;
      clip = -2;  // a change of target drops the clip
      continue;
    }
    if (item.kind == kMaskEnd) continue;
    const Drawer* d = drawer_for(item.kind);
    if (!d) continue;
    if (item.clip != clip) set_clip(list, clip = item.clip, at);
    uint64_t trees = trees_drawn_;
    if (moved) {
      DrawItem here = item;
      here.m = Affine::translate(-at.x, -at.y) * item.m;
      (*d)(*this, here);
    } else {
      (*d)(*this, item);
    }
    if (trees != trees_drawn_) clip = -2;  // a nested tree reset the clip
  }
  for (size_t k = next; k < ready_.size(); ++k) {  // every layer drawn ahead was laid over; be safe
    Layer& l = layers_[ready_[k].second];
    if (!l.kept) l.busy = false;
    ahead_area_ -= int64_t{layers_[ready_[k].second].w} * layers_[ready_[k].second].h;
  }
  ready_.resize(ahead);
}

size_t SdlRenderer::mask_end(const DrawList& list, size_t begin) {
  size_t end = begin + 1;
  for (int open = 1; end < list.items.size(); ++end) {
    if (list.items[end].kind == kMaskBegin) ++open;
    if (list.items[end].kind == kMaskEnd && --open == 0) break;
  }
  return end;
}

size_t SdlRenderer::paint_layer(const DrawList& list, size_t begin, size_t end) {
  const DrawItem& item = list.items[begin];
  const PixelRect& r = list.clips[static_cast<size_t>(item.region)];
  Kept* kept = nullptr;
  if (gpu_masks_ && still_content(list, begin, end)) {
    // What the node draws is what it drew in its last frame: a layer kept
    // from then still holds it. The second still frame keeps its layer.
    auto self = item.node->weak_from_this();
    Kept& k = kept_[item.node];
    if (k.who.owner_before(self) || self.owner_before(k.who) || k.who.expired()) {
      unkeep(k);
      k = {self};
    }
    const bool same = k.sig == sig_ && k.refs.size() == refs_.size() &&
                      std::equal(k.refs.begin(), k.refs.end(), refs_.begin(), [](const auto& a, const auto& b) {
                        return !a.expired() && !a.owner_before(b) && !b.owner_before(a);
                      });
    k.used = frame_;
    if (same && k.layer != kNoLayer) {
      layers_[k.layer].used = frame_;
      return k.layer;
    }
    unkeep(k);
    if (same && kept_area_ + int64_t{r.w} * r.h <= int64_t{list.target_w} * list.target_h) kept = &k;
    k.sig.swap(sig_);
    k.refs.swap(refs_);
  }
  // The software renderer's layers keep the target's size (see draw_tree).
  const size_t layer = gpu_masks_ ? acquire_layer(r.w, r.h, list.target_w, list.target_h)
                                   : acquire_layer(list.target_w, list.target_h, list.target_w, list.target_h);
  if (layer == kNoLayer) return kNoLayer;
  SDL_Texture* tex = layers_[layer].tex;
  draw_range(list, begin + 1, end, tex, gpu_masks_ ? Origin{r.x, r.y} : Origin{}, &r);
  if (!gpu_masks_) mask_on_cpu(item, r, tex);
  else mask_on_gpu(item, r);
  if (kept) {
    kept->layer = layer;
    layers_[layer].kept = true;
    kept_area_ += int64_t{layers_[layer].w} * layers_[layer].h;
  }
  return layer;
}

void SdlRenderer::unkeep(Kept& k) {
  if (k.layer == kNoLayer) return;
  Layer& l = layers_[k.layer];
  l.kept = l.busy = false;
  kept_area_ -= int64_t{l.w} * l.h;
  k.layer = kNoLayer;
}

bool SdlRenderer::still_content(const DrawList& list, size_t begin, size_t end) {
  // Only plain images: everything their drawing reads is here. Nodes and
  // textures are held weakly, so that one made at a freed one's address
  // is not taken for it.
  sig_.clear();
  refs_.clear();
  const PixelRect& r = list.clips[static_cast<size_t>(list.items[begin].region)];
  sig_.insert(sig_.end(), {double(r.x), double(r.y), double(r.w), double(r.h)});
  // The layer is kept multiplied by the mask: the mask and where it lies.
  const MaskUse& use = *look_if(*list.items[begin].node)->mask;
  const Affine a = target_to_mask(use, list.items[begin].m);
  sig_.insert(sig_.end(), {a.a, a.b, a.c, a.d, a.tx, a.ty});
  refs_.push_back(use.mask);
  for (size_t i = begin + 1; i < end; ++i) {
    const DrawItem& item = list.items[i];
    if (std::strcmp(item.kind, "image") != 0) return false;
    const auto* img = dynamic_cast<const ImageNode*>(item.node);
    if (!img) return false;
    if (const NodeLook* look = look_if(*img);
        look && (look->filter != ColorFilter::None || look->blur > 0 || look->effect || look->fill ||
                 look->corners.any() || look->erase || (look->mask && img != list.items[begin].node)))
      return false;
    const Bounds b = img->local_bounds();
    const PixelRect c = item.clip < 0 ? PixelRect{} : list.clips[static_cast<size_t>(item.clip)];
    const Color& f = img->fill;
    sig_.insert(sig_.end(), {item.m.a, item.m.b, item.m.c, item.m.d, item.m.tx, item.m.ty, item.alpha, f.r, f.g, f.b,
                             f.a, double(static_cast<int>(img->blendMode)), b.xMin, b.yMin, b.xMax, b.yMax,
                             double(img->src_x), double(img->src_y), double(img->src_w), double(img->src_h),
                             double(img->texture ? img->texture->version : 0), double(c.x), double(c.y), double(c.w),
                             double(c.h)});
    refs_.push_back(img->weak_from_this());
    refs_.push_back(img->texture);
  }
  return true;
}

size_t SdlRenderer::acquire_layer(int w, int h, int whole_w, int whole_h) {
  // The smallest free layer that holds w x h; sizes go up in steps of 64
  // pixels up to the target's own size, so that a mask that grows a little
  // keeps its layer and the GL renderers' framebuffers, one per size of
  // target ever drawn into, stay few.
  size_t best = kNoLayer;
  for (size_t i = 0; i < layers_.size(); ++i) {
    const Layer& l = layers_[i];
    if (l.busy || l.w < w || l.h < h) continue;
    if (best == kNoLayer || int64_t{l.w} * l.h < int64_t{layers_[best].w} * layers_[best].h) best = i;
  }
  if (best == kNoLayer) {
    // None holds it: a free layer too small makes way for a larger one.
    auto step = [](int need, int whole) { return std::max(need, std::min((need + 63) / 64 * 64, whole)); };
    int nw = step(w, whole_w), nh = step(h, whole_h);
    for (size_t i = 0; i < layers_.size() && best == kNoLayer; ++i)
      if (!layers_[i].busy) best = i;
    if (best == kNoLayer) {
      layers_.emplace_back();
      best = layers_.size() - 1;
    } else {
      nw = std::max(nw, layers_[best].w), nh = std::max(nh, layers_[best].h);
      destroy_target(layers_[best].tex);
    }
    Layer& l = layers_[best];
    l = {SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, nw, nh), nw, nh};
    if (!l.tex) {
      log_.debug(kTag, std::string("cannot make a layer for a mask: ") + SDL_GetError());
      l = {};
      return kNoLayer;
    }
    SDL_SetTextureScaleMode(l.tex, SDL_ScaleModeNearest);
  }
  layers_[best].busy = true;
  layers_[best].used = frame_;
  return best;
}

size_t SdlRenderer::mask_layer_bytes() const {
  size_t bytes = 0;
  for (const Layer& l : layers_) bytes += size_t{4} * static_cast<size_t>(l.w) * static_cast<size_t>(l.h);
  return bytes;
}

size_t SdlRenderer::mask_layers() const {
  return static_cast<size_t>(std::count_if(layers_.begin(), layers_.end(), [](const Layer& l) { return l.tex; }));
}

void SdlRenderer::lay_over(const DrawItem& item, const DrawList& list, size_t index, Origin at) {
  Layer& layer = layers_[index];
  if (!layer.kept) layer.busy = false;
  const PixelRect& r = list.clips[static_cast<size_t>(item.region)];
  SDL_Rect dst{r.x - at.x, r.y - at.y, r.w, r.h};
  SDL_RenderSetClipRect(renderer_, &dst);
  SDL_SetTextureColorMod(layer.tex, 255, 255, 255);
  SDL_SetTextureAlphaMod(layer.tex, 255);
  if (!gpu_masks_) {
    // Multiplied already, with straight colour (mask_on_cpu).
    SDL_SetTextureBlendMode(layer.tex, SDL_BLENDMODE_BLEND);
    SDL_Rect src{r.x, r.y, r.w, r.h};
    SDL_RenderCopy(renderer_, layer.tex, &src, &dst);
    return;
  }
  // Multiplied already (mask_on_gpu), premultiplied: the mask's picture is
  // laid over, cut to the bounds, since texture coordinates must stay on
  // the layer (its pixel (0, 0) lies at r's corner).
  const MaskUse& use = *look_if(*item.node)->mask;
  const Affine to_target = target_to_mask(use, item.m).inverse();
  const double w = use.mask->width, h = use.mask->height;
  poly_.clear();
  for (Point c : {Point{-1, -1}, Point{w + 1, -1}, Point{w + 1, h + 1}, Point{-1, h + 1}})
    poly_.push_back(to_target.apply(c));
  cut_to(poly_, r);
  if (poly_.size() < 3) return;
  vertices_.clear();
  indices_.clear();
  for (Point p : poly_)
    vertices_.push_back({{static_cast<float>(p.x - at.x), static_cast<float>(p.y - at.y)},
                         {255, 255, 255, 255},
                         {static_cast<float>(std::clamp((p.x - r.x) / layer.w, 0.0, 1.0)),
                          static_cast<float>(std::clamp((p.y - r.y) / layer.h, 0.0, 1.0))}});
  for (int k = 2; k < static_cast<int>(poly_.size()); ++k) indices_.insert(indices_.end(), {0, k - 1, k});
  SDL_SetTextureBlendMode(layer.tex, over_blend_);
  SDL_RenderGeometry(renderer_, layer.tex, vertices_.data(), static_cast<int>(vertices_.size()), indices_.data(),
                     static_cast<int>(indices_.size()));
}

void SdlRenderer::cut_to(std::vector<Point>& poly, const PixelRect& r) {
  // One edge of the rectangle at a time (the polygon is convex).
  auto cut = [&](auto inside, auto cross) {
    cut_.clear();
    for (size_t k = 0; k < poly.size(); ++k) {
      const Point p = poly[k], q = poly[(k + 1) % poly.size()];
      const bool pin = inside(p), qin = inside(q);
      if (pin) cut_.push_back(p);
      if (pin != qin) {
        const double t = cross(p, q);
        cut_.push_back({p.x + t * (q.x - p.x), p.y + t * (q.y - p.y)});
      }
    }
    poly.swap(cut_);
  };
  const double x0 = r.x, y0 = r.y, x1 = r.x + r.w, y1 = r.y + r.h;
  cut([&](Point p) { return p.x >= x0; }, [&](Point p, Point q) { return (x0 - p.x) / (q.x - p.x); });
  cut([&](Point p) { return p.x <= x1; }, [&](Point p, Point q) { return (x1 - p.x) / (q.x - p.x); });
  cut([&](Point p) { return p.y >= y0; }, [&](Point p, Point q) { return (y0 - p.y) / (q.y - p.y); });
  cut([&](Point p) { return p.y <= y1; }, [&](Point p, Point q) { return (y1 - p.y) / (q.y - p.y); });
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

const SdlRenderer::MaskCells& SdlRenderer::mask_cells(const std::shared_ptr<const Mask>& mask) {
  {
    const MaskCells& mc = cells_[mask.get()];
    if (!mc.who.owner_before(mask) && !mask.owner_before(mc.who) && !mc.who.expired()) return mc;
  }
  if (cells_.size() >= prune_cells_at_) {
    std::erase_if(cells_, [&](const auto& e) { return e.first != mask.get() && e.second.who.expired(); });
    prune_cells_at_ = std::max<size_t>(16, 2 * cells_.size());
  }
  MaskCells& m = cells_[mask.get()];
  m = {};
  m.who = mask;
  // Cells over the mask's pixel coordinates from -1 (the fade over the half
  // pixel beyond its edge): a cell [x, x + s) is sampled (bilinear between
  // pixel centres) from the pixels x - 1 .. x + s, and shows fully when all
  // of them are 255, not at all when all are 0. The smallest cells are
  // looked at once (the lowest and highest value over each), larger ones
  // from them.
  const int w = mask->width, h = mask->height;
  int size = 1;
  while (size < std::max(w, h) + 2) size *= 2;
  const int smallest = std::max(2, size / 32);
  const int gw = (w + 2 + smallest - 1) / smallest, gh = (h + 2 + smallest - 1) / smallest;
  // Per smallest cell: 1 hides, 2 shows fully, 0 in part.
  std::vector<uint8_t> kind(static_cast<size_t>(gw) * static_cast<size_t>(gh));
  for (int cy = 0; cy < gh; ++cy)
    for (int cx = 0; cx < gw; ++cx) {
      const int x0 = -1 + cx * smallest, y0 = -1 + cy * smallest;
      int lo = 255, hi = 0;
      for (int y = y0 - 1; y <= y0 + smallest && (lo == 255 || hi == 0); ++y)
        for (int x = x0 - 1; x <= x0 + smallest; ++x) {
          const int v = mask->at(x, y);
          lo = std::min(lo, v), hi = std::max(hi, v);
        }
      kind[static_cast<size_t>(cy) * static_cast<size_t>(gw) + static_cast<size_t>(cx)] =
          hi == 0 ? 1 : lo == 255 ? 2 : 0;
    }
  // A cell is of one kind when all its smallest cells are; beyond the grid
  // everything hides.
  auto kind_of = [&](int x, int y, int s) {
    const int gx = (x + 1) / smallest, gy = (y + 1) / smallest, n = s / smallest;
    int k = -1;
    for (int j = gy; j < gy + n; ++j)
      for (int i = gx; i < gx + n; ++i) {
        const int here = i < gw && j < gh ? kind[static_cast<size_t>(j) * static_cast<size_t>(gw) + static_cast<size_t>(i)] : 1;
        if (k < 0) k = here;
        else if (k != here) return 0;
      }
    return k < 0 ? 1 : k;
  };
  std::vector<std::array<int, 3>> todo{{-1, -1, size}};
  while (!todo.empty()) {
    const auto [x, y, s] = todo.back();
    todo.pop_back();
    if (x >= w + 1 || y >= h + 1) continue;  // beyond the picture
    const int k = kind_of(x, y, s);
    if (k == 1) {
      m.hidden.push_back({x, y, s, s});
    } else if (k == 0) {
      if (s <= smallest) {
        m.partial.push_back({x, y, s, s});
      } else {
        const int half = s / 2;
        todo.push_back({x, y, half}), todo.push_back({x + half, y, half});
        todo.push_back({x, y + half, half}), todo.push_back({x + half, y + half, half});
      }
    }
  }
  // The rasteriser's work for the multiply follows the edges it draws more
  // than the pixels it covers: cells side by side in a row become one run,
  // and runs of the same extent in the rows below one rectangle.
  std::sort(m.partial.begin(), m.partial.end(),
            [](const auto& a, const auto& b) { return a[1] != b[1] ? a[1] < b[1] : a[0] < b[0]; });
  std::vector<std::array<int, 4>> runs;
  for (const auto& c : m.partial) {
    if (!runs.empty() && runs.back()[1] == c[1] && runs.back()[0] + runs.back()[2] == c[0]) runs.back()[2] += c[2];
    else runs.push_back(c);
  }
  m.partial.clear();
  std::map<std::pair<int, int>, size_t> open;  // a rectangle's x and width -> where it is, while it can grow
  for (const auto& run : runs) {
    auto it = open.find({run[0], run[2]});
    if (it != open.end() && m.partial[it->second][1] + m.partial[it->second][3] == run[1]) {
      m.partial[it->second][3] += run[3];
    } else {
      open[{run[0], run[2]}] = m.partial.size();
      m.partial.push_back(run);
    }
  }
  return m;
}

void SdlRenderer::mask_on_gpu(const DrawItem& item, const PixelRect& r) {
  // The layer now drawn into covers r, its pixel (0, 0) at r's corner.
  // Where the mask shows fully the layer stays as it is; elsewhere the
  // mask's picture multiplies it (the cells where it shows in part, cut on
  // one grid of the smallest size, so that they meet without seams) or it
  // is zeroed (the cells where it hides, which may overlap harmlessly).
  const MaskUse& use = *look_if(*item.node)->mask;
  const MaskCells& cells = mask_cells(use.mask);
  SDL_Texture* tex = gpu_texture(mask_picture(*use.mask));
  if (!tex) return;
  SDL_RenderSetClipRect(renderer_, nullptr);
  const Affine to_layer = Affine::translate(-r.x, -r.y) * target_to_mask(use, item.m).inverse();
  const int w = use.mask->width, h = use.mask->height;
  const double pw = w + 2, ph = h + 2;
  auto quads = [&](const std::vector<std::array<int, 4>>& list, SDL_Color col) {
    vertices_.clear();
    indices_.clear();
    for (const auto& [cx, cy, cw, ch] : list) {
      const int x0 = std::max(cx, -1), y0 = std::max(cy, -1), x1 = std::min(cx + cw, w + 1), y1 = std::min(cy + ch, h + 1);
      if (x1 <= x0 || y1 <= y0) continue;
      const int base = static_cast<int>(vertices_.size());
      for (auto [x, y] : {std::pair{x0, y0}, std::pair{x1, y0}, std::pair{x1, y1}, std::pair{x0, y1}}) {
        const Point q = to_layer.apply({double(x), double(y)});
        vertices_.push_back({{static_cast<float>(q.x), static_cast<float>(q.y)},
                             col,
                             {static_cast<float>((x + 1) / pw), static_cast<float>((y + 1) / ph)}});
      }
      indices_.insert(indices_.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    }
  };
  quads(cells.partial, {255, 255, 255, 255});
  if (!indices_.empty()) {
    SDL_SetTextureBlendMode(tex, mask_blend_);
    SDL_SetTextureColorMod(tex, 255, 255, 255);
    SDL_SetTextureAlphaMod(tex, 255);
    SDL_RenderGeometry(renderer_, tex, vertices_.data(), static_cast<int>(vertices_.size()), indices_.data(),
                       static_cast<int>(indices_.size()));
  }
  quads(cells.hidden, {0, 0, 0, 0});
  if (!indices_.empty()) {
    SDL_SetRenderDrawBlendMode(renderer_, mask_blend_);
    SDL_RenderGeometry(renderer_, nullptr, vertices_.data(), static_cast<int>(vertices_.size()), indices_.data(),
                       static_cast<int>(indices_.size()));
  }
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
