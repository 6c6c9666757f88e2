#include "platform/render/sdl_renderer.h"

#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <cstring>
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
  if (!options.software)
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | (options.vsync ? SDL_RENDERER_PRESENTVSYNC : 0));
  if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  if (!renderer_) {
    log_.debug(kTag, std::string("no renderer: ") + SDL_GetError());
    return;
  }
  follow_window_ = !offscreen;
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(renderer_, &info) == 0) name_ = info.name;
  software_ = name_ == "software";
  log_.debug(kTag, "drawing with " + name_ + " at " + std::to_string(display.window_width()) + "x" +
                       std::to_string(display.window_height()));

  SDL_BlendMode screen = SDL_ComposeCustomBlendMode(SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE_MINUS_SRC_COLOR,
                                                    SDL_BLENDOPERATION_ADD, SDL_BLENDFACTOR_ONE,
                                                    SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA, SDL_BLENDOPERATION_ADD);
  if (SDL_SetRenderDrawBlendMode(renderer_, screen) == 0) screen_blend_ = screen;

  // A masked layer, premultiplied, goes over with "one, one minus alpha",
  // scaled by the mask through its mesh's vertex colours.
  over_blend_ = SDL_ComposeCustomBlendMode(SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA,
                                           SDL_BLENDOPERATION_ADD, SDL_BLENDFACTOR_ONE,
                                           SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA, SDL_BLENDOPERATION_ADD);
  gpu_masks_ = SDL_SetRenderDrawBlendMode(renderer_, over_blend_) == 0;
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
  for (Layer& l : layers_) SDL_DestroyTexture(l.tex);
  alive_.reset();  // caches left on nodes and textures no longer destroy anything
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (window_) SDL_DestroyWindow(window_);
  if (video_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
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
      SDL_DestroyTexture(l.tex);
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
  const size_t layer = gpu_masks_ ? acquire_layer(r.w, r.h) : acquire_layer(list.target_w, list.target_h);
  if (layer == kNoLayer) return kNoLayer;
  SDL_Texture* tex = layers_[layer].tex;
  draw_range(list, begin + 1, end, tex, gpu_masks_ ? Origin{r.x, r.y} : Origin{}, &r);
  if (!gpu_masks_) mask_on_cpu(item, r, tex);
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

size_t SdlRenderer::acquire_layer(int w, int h) {
  // The smallest free layer that holds w x h; sizes go up in steps of 64
  // pixels, so that a mask that grows a little keeps its layer.
  size_t best = kNoLayer;
  for (size_t i = 0; i < layers_.size(); ++i) {
    const Layer& l = layers_[i];
    if (l.busy || l.w < w || l.h < h) continue;
    if (best == kNoLayer || int64_t{l.w} * l.h < int64_t{layers_[best].w} * layers_[best].h) best = i;
  }
  if (best == kNoLayer) {
    // None holds it: a free layer too small makes way for a larger one.
    int nw = (w + 63) / 64 * 64, nh = (h + 63) / 64 * 64;
    for (size_t i = 0; i < layers_.size() && best == kNoLayer; ++i)
      if (!layers_[i].busy) best = i;
    if (best == kNoLayer) {
      layers_.emplace_back();
      best = layers_.size() - 1;
    } else {
      nw = std::max(nw, layers_[best].w), nh = std::max(nh, layers_[best].h);
      SDL_DestroyTexture(layers_[best].tex);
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
  const MaskUse& use = *look_if(*item.node)->mask;
  const MaskMesh& mesh = mask_mesh(use.mask);
  if (mesh.indices.empty()) return;
  // Mask pixels -> the list's target; the layer's pixel (0, 0) lies at r's corner.
  const Affine to_target = target_to_mask(use, item.m).inverse();
  const double lw = layer.w, lh = layer.h;
  const double x0 = r.x, y0 = r.y, x1 = r.x + r.w, y1 = r.y + r.h;
  // Texture coordinates follow the position (and must lie in [0, 1]):
  // triangles are cut to the mask's bounds on the target, which the layer
  // covers, and those beyond them are left out.
  auto add = [&](const Corner& c) {
    const auto v = static_cast<Uint8>(std::clamp(c.v + 0.5, 0.0, 255.0));
    vertices_.push_back({{static_cast<float>(c.x - at.x), static_cast<float>(c.y - at.y)},
                         {v, v, v, v},
                         {static_cast<float>(std::clamp((c.x - x0) / lw, 0.0, 1.0)),
                          static_cast<float>(std::clamp((c.y - y0) / lh, 0.0, 1.0))}});
    return static_cast<int>(vertices_.size()) - 1;
  };
  corners_.clear();
  for (size_t i = 0; i < mesh.pos.size(); ++i) {
    const Point q = to_target.apply(mesh.pos[i]);
    corners_.push_back({q.x, q.y, double(mesh.value[i])});
  }
  vertices_.clear();
  indices_.clear();
  remap_.assign(mesh.pos.size(), -1);
  std::vector<Corner> poly, next;
  for (size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
    const int id[3] = {mesh.indices[t], mesh.indices[t + 1], mesh.indices[t + 2]};
    const Corner* c[3] = {&corners_[static_cast<size_t>(id[0])], &corners_[static_cast<size_t>(id[1])],
                          &corners_[static_cast<size_t>(id[2])]};
    const double minx = std::min({c[0]->x, c[1]->x, c[2]->x}), maxx = std::max({c[0]->x, c[1]->x, c[2]->x});
    const double miny = std::min({c[0]->y, c[1]->y, c[2]->y}), maxy = std::max({c[0]->y, c[1]->y, c[2]->y});
    if (maxx <= x0 || minx >= x1 || maxy <= y0 || miny >= y1) continue;  // beyond the bounds
    if (minx >= x0 && maxx <= x1 && miny >= y0 && maxy <= y1) {
      for (int k = 0; k < 3; ++k) {
        int& slot = remap_[static_cast<size_t>(id[k])];
        if (slot < 0) slot = add(*c[k]);
        indices_.push_back(slot);
      }
      continue;
    }
    // Cut by each edge of the bounds in turn; the value is affine over the
    // triangle, so it is interpolated along the cut edges exactly.
    poly.assign({*c[0], *c[1], *c[2]});
    auto cut = [&](auto inside, auto cross) {
      next.clear();
      for (size_t k = 0; k < poly.size(); ++k) {
        const Corner& p = poly[k];
        const Corner& q = poly[(k + 1) % poly.size()];
        const bool pin = inside(p), qin = inside(q);
        if (pin) next.push_back(p);
        if (pin != qin) {
          const double s = cross(p, q);
          next.push_back({p.x + s * (q.x - p.x), p.y + s * (q.y - p.y), p.v + s * (q.v - p.v)});
        }
      }
      poly.swap(next);
    };
    cut([&](const Corner& p) { return p.x >= x0; }, [&](const Corner& p, const Corner& q) { return (x0 - p.x) / (q.x - p.x); });
    cut([&](const Corner& p) { return p.x <= x1; }, [&](const Corner& p, const Corner& q) { return (x1 - p.x) / (q.x - p.x); });
    cut([&](const Corner& p) { return p.y >= y0; }, [&](const Corner& p, const Corner& q) { return (y0 - p.y) / (q.y - p.y); });
    cut([&](const Corner& p) { return p.y <= y1; }, [&](const Corner& p, const Corner& q) { return (y1 - p.y) / (q.y - p.y); });
    if (poly.size() < 3) continue;
    const int base = add(poly[0]);
    int prev = add(poly[1]);
    for (size_t k = 2; k < poly.size(); ++k) {
      const int cur = add(poly[k]);
      indices_.insert(indices_.end(), {base, prev, cur});
      prev = cur;
    }
  }
  if (indices_.empty()) return;
  SDL_SetTextureBlendMode(layer.tex, over_blend_);
  SDL_RenderGeometry(renderer_, layer.tex, vertices_.data(), static_cast<int>(vertices_.size()), indices_.data(),
                     static_cast<int>(indices_.size()));
}

const SdlRenderer::MaskMesh& SdlRenderer::mask_mesh(const std::shared_ptr<const Mask>& mask) {
  {
    const MaskMesh& mm = meshes_[mask.get()];
    if (!mm.who.owner_before(mask) && !mask.owner_before(mm.who) && !mm.who.expired()) return mm;
  }
  if (meshes_.size() >= prune_meshes_at_) {
    std::erase_if(meshes_, [&](const auto& e) { return e.first != mask.get() && e.second.who.expired(); });
    prune_meshes_at_ = std::max<size_t>(16, 2 * meshes_.size());
  }
  MaskMesh& m = meshes_[mask.get()];
  m = {};
  m.who = mask;
  // Grid points at the centres of the pixels -1..width (zeros beyond), so
  // that the mask fades out over the half pixel beyond its edge, as a
  // bilinear sample does.
  const int gw = mask->width + 2, gh = mask->height + 2;
  int size = 1;
  while (size < std::max(gw, gh) - 1) size *= 2;
  auto value = [&](int gx, int gy) { return static_cast<int>(mask->at(gx - 1, gy - 1)); };
  // Summed tables over the grid points [0, n)^2: of values, and of points at 255.
  const int n = size + 1;
  const size_t stride = static_cast<size_t>(n) + 1;
  std::vector<int64_t> sum(stride * stride), full(sum.size());
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      const size_t i = static_cast<size_t>(y + 1) * stride + static_cast<size_t>(x + 1);
      const int v = value(x, y);
      sum[i] = v + sum[i - 1] + sum[i - stride] - sum[i - stride - 1];
      full[i] = (v == 255) + full[i - 1] + full[i - stride] - full[i - stride - 1];
    }
  auto area = [&](const std::vector<int64_t>& t, int x0, int y0, int x1, int y1) {  // points [x0, x1] x [y0, y1]
    auto at = [&](int x, int y) { return t[static_cast<size_t>(y) * stride + static_cast<size_t>(x)]; };
    return at(x1 + 1, y1 + 1) - at(x0, y1 + 1) - at(x1 + 1, y0) + at(x0, y0);
  };
  std::vector<int> index(static_cast<size_t>(n) * static_cast<size_t>(n), -1);
  auto vertex = [&](int gx, int gy) {
    int& slot = index[static_cast<size_t>(gy) * static_cast<size_t>(n) + static_cast<size_t>(gx)];
    if (slot < 0) {
      slot = static_cast<int>(m.pos.size());
      m.pos.push_back({gx - 0.5, gy - 0.5});
      m.value.push_back(static_cast<Uint8>(value(gx, gy)));
    }
    return slot;
  };
  auto emit = [&](int x0, int y0, int s) {
    const int p0 = vertex(x0, y0), p1 = vertex(x0 + s, y0), p2 = vertex(x0 + s, y0 + s), p3 = vertex(x0, y0 + s);
    m.indices.insert(m.indices.end(), {p0, p1, p2, p0, p2, p3});
  };
  // Within two levels of the mask at every grid point inside, drawn as the
  // triangles (p0 p1 p2) and (p0 p2 p3).
  auto flat_enough = [&](int x0, int y0, int s) {
    const double v0 = value(x0, y0), v1 = value(x0 + s, y0), v2 = value(x0 + s, y0 + s), v3 = value(x0, y0 + s);
    for (int j = 0; j <= s; ++j)
      for (int i = 0; i <= s; ++i) {
        const double u = double(i) / s, w = double(j) / s;
        const double lin = u >= w ? v0 + (v1 - v0) * u + (v2 - v1) * w : v0 + (v2 - v3) * u + (v3 - v0) * w;
        if (std::abs(lin - value(x0 + i, y0 + j)) > 2) return false;
      }
    return true;
  };
  // Cells of a quadtree: one that hides is left out, one that shows fully
  // is one quad, any other is split until it is flat enough.
  std::vector<std::array<int, 3>> cells{{0, 0, size}};
  while (!cells.empty()) {
    const auto [x0, y0, s] = cells.back();
    cells.pop_back();
    if (area(sum, x0, y0, x0 + s, y0 + s) == 0) continue;
    if (area(full, x0, y0, x0 + s, y0 + s) == int64_t{s + 1} * (s + 1) || s == 1 || flat_enough(x0, y0, s)) {
      emit(x0, y0, s);
      continue;
    }
    const int h = s / 2;
    cells.push_back({x0 + h, y0 + h, h}), cells.push_back({x0, y0 + h, h});
    cells.push_back({x0 + h, y0, h}), cells.push_back({x0, y0, h});
  }
  return m;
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
