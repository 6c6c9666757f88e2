#pragma once
// The SDL_Renderer back end: a window, or a hidden window of SDL's
// "offscreen" video driver. Accelerated renderer first, software second.
//
// Drawing is a per-kind table: each node kind ("image", "rect", "circle",
// "line", "polygon", "text") has a drawer that paints one DrawItem with the
// helpers below; new kinds (sprites, snapshots) add a drawer with
// set_drawer. draw_tree() draws any subtree into any target texture, which is
// how off-screen canvases are made.
//
// Masks: what a masked node draws goes into a layer of the target's size
// (a render target texture from a small pool, cleared only inside the
// mask's bounds) and is multiplied by the mask before it is laid over the
// target. Where the renderer takes composed blend modes, the mask is one
// textured quad over the layer that scales its colour and alpha by the
// mask's (mask pictures keep a border of one transparent pixel, which the
// texture's edge clamping extends beyond the mask), and the layer is laid
// over with premultiplied alpha. Elsewhere (SDL's software renderer) the
// layer's pixels inside the mask's bounds are read back and multiplied by
// the mask's coverage, worked out from the mask's own pixels and kept per
// node while the mask stays where it is.
//
// Limits: clipping is axis aligned (a rotated clipping container clips to
// its bounding box); strokes of polygons and lines have no joins.
#include <SDL.h>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/render/draw_list.h"
#include "platform/render/renderer.h"
#include "platform/render/tessellate.h"

namespace pf {

struct Mask;

class SdlRenderer : public Renderer {
 public:
  SdlRenderer(const RendererOptions& options, Display& display, Log& log);
  ~SdlRenderer() override;
  // False when no window or renderer could be made (the object is inert).
  bool ok() const { return renderer_ != nullptr; }

  void begin() override;
  void draw(const Node& root) override;
  void present() override;
  std::shared_ptr<Texture> capture() override;
  std::string name() const override { return name_; }

  // ---- For drawers, off-screen canvases and benchmarks ----
  SDL_Renderer* sdl() const { return renderer_; }
  SDL_Window* window() const { return window_; }
  // Paints one item; registered per node kind.
  using Drawer = std::function<void(SdlRenderer&, const DrawItem&)>;
  void set_drawer(const std::string& kind, Drawer fn);
  // The drawer now registered for a kind (empty when none), so that a new
  // drawer can hand the plain cases back to it.
  Drawer drawer(const std::string& kind) const;
  // Draws `root`'s subtree onto `target` (null: the window), mapping root's
  // parent space to target pixels by `to_target`.
  void draw_tree(const Node& root, const Affine& to_target, SDL_Texture* target);
  // The renderer's copy of a texture, made on first use and refreshed after
  // Texture::changed(); null on failure.
  SDL_Texture* gpu_texture(Texture& t);
  // Draws the `src` pixels of `tex` over the local rectangle `box`, mapped by
  // the item's transform (mirrors included), tinted by `tint`, with the item's
  // alpha and the node's blend mode (or `mode` when given).
  void draw_textured(SDL_Texture* tex, const SDL_Rect& src, const Bounds& box, const DrawItem& item, Color tint,
                     std::optional<SDL_BlendMode> mode = std::nullopt);
  // Draws triangles given in the item's local coordinates in one colour.
  void draw_mesh(const Mesh& mesh, const DrawItem& item, Color color);
  // The SDL blend mode of a display blend mode; normal where the renderer
  // cannot do it.
  SDL_BlendMode sdl_blend(BlendMode mode) const;
  // Destroys a render target texture of this renderer. SDL's GL renderers
  // keep a framebuffer for every size of target they have drawn into and
  // leave the last target of each size attached to it; a texture destroyed
  // while attached keeps its storage for as long as the renderer lives.
  // This one is detached first.
  void destroy_target(SDL_Texture* t);

 private:
  struct GpuTexture;
  const Drawer* drawer_for(const char* kind);
  // The cache entry when this renderer made it, else null.
  GpuTexture* own(RenderCache* c) const;
  void set_clip(const DrawList& list, int clip);
  void draw_image(const DrawItem& item);
  void draw_rect(const DrawItem& item);
  void draw_circle(const DrawItem& item);
  void draw_line(const DrawItem& item);
  void draw_polygon(const DrawItem& item);
  void draw_text(const DrawItem& item);
  // The mask markers of the draw list (draw_list.h).
  void begin_mask(const DrawItem& item, const DrawList& list, int w, int h);
  void end_mask(const DrawItem& item, const DrawList& list);
  // Multiplies the layer now drawn into by the item's mask, inside `r`.
  void mask_on_gpu(const DrawItem& item, const PixelRect& r);
  void mask_on_cpu(const DrawItem& item, const PixelRect& r, SDL_Texture* layer);
  // The renderer's picture of a mask: white, alpha the mask's value, with
  // a transparent border of one pixel.
  Texture& mask_picture(const Mask& mask);
  // Pixels per local point of an item (for the fineness of curves).
  static double pixel_scale(const DrawItem& item);

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  bool video_ = false;
  bool follow_window_ = false;
  bool software_ = false;
  std::string name_ = "sdl";
  SDL_BlendMode screen_blend_ = SDL_BLENDMODE_BLEND;
  // glFramebufferTexture2D of the GL renderers (null for the others).
  using AttachTexture = void (*)(unsigned target, unsigned attachment, unsigned textarget, unsigned texture, int level);
  AttachTexture attach_texture_ = nullptr;
  // Caches of this renderer check it, so that they outlive it harmlessly.
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
  std::shared_ptr<Texture> placeholder_;
  std::unordered_map<std::string, Drawer> drawers_;
  std::unordered_map<const char*, const Drawer*> drawer_cache_;
  std::vector<std::unique_ptr<DrawList>> lists_;  // one per nesting depth of draw_tree
  size_t depth_ = 0;
  uint64_t trees_drawn_ = 0;
  Mesh mesh_;
  std::vector<SDL_Vertex> vertices_;

  // Masked layers: a pool of render targets, and those being drawn into
  // (innermost last) with the target each lies over.
  struct Layer {
    SDL_Texture* tex = nullptr;
    int w = 0, h = 0;
    bool busy = false;
  };
  struct OpenLayer {
    size_t layer;
    SDL_Texture* below;
  };
  std::vector<Layer> layers_;
  std::vector<OpenLayer> open_;
  bool gpu_masks_ = false;  // composed blend modes work
  SDL_BlendMode mask_blend_ = SDL_BLENDMODE_NONE, over_blend_ = SDL_BLENDMODE_BLEND;
  // The software renderer's coverage of a mask over its layer's pixels.
  struct Coverage {
    std::weak_ptr<const Node> who;
    std::array<double, 11> key{};
    std::vector<uint8_t> values;
  };
  std::unordered_map<const Node*, Coverage> coverage_;
  size_t prune_coverage_at_ = 64;
  std::vector<Uint32> readback_;
};

}  // namespace pf
