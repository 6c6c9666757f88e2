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
// Masks: what a masked node draws goes into a layer (a render target from
// a pool reused across nodes and frames) and is multiplied by the mask
// before it is laid over the target. Where the renderer takes composed
// blend modes, a layer covers only the mask's region on the target, the
// layers of a list are drawn before the target's own drawing (a threaded
// rasteriser runs one target's drawing at a time), the mask multiplies the
// layer with a composed blend mode only where it shows in part (its
// picture over cells of the smallest size, joined into rectangles) or
// hides (zero), and the layer is laid over with premultiplied alpha
// through the mask's picture cut to the region. The layers drawn ahead of
// one list stay within twice the target's area; masks beyond that are
// drawn in turn, each into a layer freed by the one before. A masked node
// whose content is plain images that stayed exactly as they were in its
// last frame, under the same mask in the same place, keeps its layer
// (within one target's area in all) and is only laid over. Layer sizes go up in steps of 64 pixels up to the
// target's size, so that the framebuffers SDL's GL renderers keep per size
// of target stay few. A layer that no mask used for two seconds of frames
// is destroyed. Elsewhere (SDL's software renderer) the layer has the
// target's size, its pixels inside the mask's region are read back and
// multiplied by the mask's coverage, worked out from the mask's own pixels
// and kept per node while the mask stays where it is.
//
// Frames: on the GL renderers a frame presented waits for the one before
// it to be drawn, so that frames never pile up behind the rasteriser.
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

  // Starts a frame: the window is cleared to black with the first drawing
  // onto it (draw_tree on the window, present).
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
  // The pool of mask layers: how many, and their pixels in bytes.
  size_t mask_layers() const;
  size_t mask_layer_bytes() const;

 private:
  struct GpuTexture;
  const Drawer* drawer_for(const char* kind);
  // The cache entry when this renderer made it, else null.
  GpuTexture* own(RenderCache* c) const;
  // Where a target's pixel (0, 0) lies on the target of the list.
  struct Origin {
    int x, y;
  };
  void set_clip(const DrawList& list, int clip, Origin at = {0, 0});
  void draw_image(const DrawItem& item);
  void draw_rect(const DrawItem& item);
  void draw_circle(const DrawItem& item);
  void draw_line(const DrawItem& item);
  void draw_polygon(const DrawItem& item);
  void draw_text(const DrawItem& item);
  // Draws items [from, to) of the list onto `target`, first clearing
  // `clear` (list target pixels) when given; masks inside are drawn
  // through layers (see above).
  void draw_range(const DrawList& list, size_t from, size_t to, SDL_Texture* target, Origin at,
                  const PixelRect* clear);
  // The closing marker of the mask opened at list.items[begin].
  static size_t mask_end(const DrawList& list, size_t begin);
  // Draws what the mask opened at `begin` covers into a layer, multiplied
  // by the mask where the renderer cannot do that while laying it over;
  // the layer (busy), or kNoLayer when none can be made.
  size_t paint_layer(const DrawList& list, size_t begin, size_t end);
  // Lays a painted layer over the current target through the item's mask
  // and frees it.
  void lay_over(const DrawItem& item, const DrawList& list, size_t layer, Origin at);
  // True when the items inside the mask opened at `begin` are plain images
  // (the masked node aside, no look), with their signature in sig_, refs_.
  bool still_content(const DrawList& list, size_t begin, size_t end);
  // A free layer of at least w x h on a target of whole_w x whole_h, made
  // busy; kNoLayer on failure.
  size_t acquire_layer(int w, int h, int whole_w, int whole_h);
  static constexpr size_t kNoLayer = static_cast<size_t>(-1);
  // Where a mask shows in part (cells of the smallest size, joined into
  // rectangles) and where it hides, in its pixel coordinates, made once
  // per mask.
  struct MaskCells {
    std::weak_ptr<const Mask> who;
    std::vector<std::array<int, 4>> partial, hidden;  // x, y, width, height
  };
  const MaskCells& mask_cells(const std::shared_ptr<const Mask>& mask);
  // The renderer's picture of a mask: white, alpha the mask's value, with
  // a transparent border of one pixel.
  Texture& mask_picture(const Mask& mask);
  // Multiplies the layer now drawn into (covering r) by the item's mask.
  void mask_on_gpu(const DrawItem& item, const PixelRect& r);
  void mask_on_cpu(const DrawItem& item, const PixelRect& r, SDL_Texture* layer);
  // Cuts a convex polygon to a rectangle.
  void cut_to(std::vector<Point>& poly, const PixelRect& r);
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
  // The GL renderers' context and the fence of the last frame presented.
  using FenceSync = void* (*)(unsigned condition, unsigned flags);
  using WaitSync = unsigned (*)(void* sync, unsigned flags, uint64_t timeout);
  using DeleteSync = void (*)(void* sync);
  SDL_GLContext gl_context_ = nullptr;
  FenceSync fence_sync_ = nullptr;
  WaitSync wait_sync_ = nullptr;
  DeleteSync delete_sync_ = nullptr;
  void* last_frame_ = nullptr;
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

  // Masked layers: a pool of render targets, and the layers drawn ahead of
  // the ranges now being drawn (the mask's first marker, the layer).
  struct Layer {
    SDL_Texture* tex = nullptr;
    int w = 0, h = 0;
    bool busy = false;
    bool kept = false;  // holds a still node's drawing (busy while kept)
    uint64_t used = 0;  // the frame it last served
  };
  // A masked node that drew the same as in its last frame keeps its layer
  // (within one target's area in all): the next still frame lays it over
  // without drawing into it.
  struct Kept {
    std::weak_ptr<const Node> who;
    std::vector<double> sig;
    std::vector<std::weak_ptr<const void>> refs;
    size_t layer = kNoLayer;
    uint64_t used = 0;
  };
  std::unordered_map<const Node*, Kept> kept_;
  void unkeep(Kept& k);  // its layer back to the pool
  int64_t kept_area_ = 0;
  std::vector<double> sig_;
  std::vector<std::weak_ptr<const void>> refs_;
  std::vector<Layer> layers_;
  std::vector<std::pair<size_t, size_t>> ready_;
  int64_t ahead_area_ = 0;  // pixels of the layers drawn ahead and not yet laid over
  uint64_t frame_ = 0;
  bool clear_window_ = false;  // begin() asked for it
  void clear_window();
  bool gpu_masks_ = false;  // composed blend modes work
  SDL_BlendMode mask_blend_ = SDL_BLENDMODE_NONE, over_blend_ = SDL_BLENDMODE_BLEND;
  std::unordered_map<const Mask*, MaskCells> cells_;
  size_t prune_cells_at_ = 16;
  std::vector<Point> poly_, cut_;
  std::vector<int> indices_;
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
