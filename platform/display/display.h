#pragma once
// pf::Display: the display facility that the Runtime owns.
//
//   Display d(log, resource_dir, documents_dir, 960, 640);  // no SDL video needed
//   auto g   = d.new_group();                          // on the stage
//   auto img = d.new_image(g.get(), "images/a.png", 64, 64);
//   auto r   = d.new_rect(g.get(), 100, 20);           // also rounded rect,
//   auto t   = d.new_text(g.get(), "Hi", "Chalkboard", 24);  // circle, ...
//
// - The stage is the root group; every factory inserts into `parent`, or into
//   the stage when parent is null, on top of its children.
// - Content area: 480 x 320 points (landscape) scaled uniformly to fit the
//   window whole and centred (letterbox). contentScale() is window pixels per
//   point; where the window is wider or taller than the content area the
//   screen origin goes negative and the actual content size grows. Nothing is
//   drawn in the bars by the platform.
// - Images: path relative to the resource folder (or the documents folder).
//   When contentScale() >= 1.75 the "-hd" file ("a-hd.png" for "a.png") is
//   used when it exists. A file is read once and shared while some node or
//   caller holds it (cached by resolved path). A
//   missing or unreadable file gives one "DISPLAY" debug line and an image
//   without texture, which the renderer draws as a magenta checker of the
//   asked size.
// - Text: TTF fonts from the resource folder, named as given ("Chalkboard"
//   or "fonts/Chalkboard-Bold.ttf"; ".ttf" is added when there is no
//   extension; "" is the system font). A missing font falls back to the
//   system font (DejaVu Sans; DejaVu Sans Bold for a name that says "bold"
//   in any case) with one debug line per font name. Texts are measured in points at their font
//   size, independently of the window.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/ids.h"
#include "platform/display/node.h"
#include "platform/display/texture.h"

typedef struct _TTF_Font TTF_Font;

namespace pf {

class Log;

enum class ImageBase { Resources, Documents };

class Display {
 public:
  static constexpr double kContentWidth = 480, kContentHeight = 320;
  static constexpr double kHdThreshold = 1.75;

  Display(Log& log, std::string resource_dir, std::string documents_dir, int window_width, int window_height);
  ~Display();
  Display(const Display&) = delete;
  Display& operator=(const Display&) = delete;

  Log& log() { return log_; }
  const GroupPtr& stage() const { return stage_; }

  // ---- Content area ----
  // The window (or off-screen surface) size in pixels; recomputes the
  // letterbox and drops an origin set by set_screen_origin. The window
  // renderer calls it when the window's size changes.
  void set_window_size(int width, int height);
  // Called after every change of the window size (not at construction),
  // in the order added; a listener may add or remove listeners.
  ListenerId add_size_listener(std::function<void()> fn);
  void remove_size_listener(ListenerId id);
  int window_width() const { return win_w_; }
  int window_height() const { return win_h_; }
  double contentWidth() const { return kContentWidth; }
  double contentHeight() const { return kContentHeight; }
  // Window pixels per content point.
  double contentScale() const { return scale_; }
  // Size of the whole window in content points (>= the content area).
  double actualContentWidth() const { return win_w_ / scale_; }
  double actualContentHeight() const { return win_h_ / scale_; }
  // Top-left of the window in content points (0 or negative), unless
  // overridden by set_screen_origin.
  double screenOriginX() const { return origin_x_; }
  double screenOriginY() const { return origin_y_; }
  // Overrides the origin that layouts read (the app clamps it to its design
  // area); the visible edges and the drawing are not affected.
  void set_screen_origin(double x, double y) { origin_x_ = x, origin_y_ = y; }
  // Edges of the visible area (the window) in content points.
  double visibleLeft() const { return -offset_x_ / scale_; }
  double visibleTop() const { return -offset_y_ / scale_; }
  double visibleRight() const { return visibleLeft() + actualContentWidth(); }
  double visibleBottom() const { return visibleTop() + actualContentHeight(); }
  // Content points -> window pixels, and back (for mouse input).
  Affine content_to_window() const { return {scale_, 0, 0, scale_, offset_x_, offset_y_}; }
  Point window_to_content(double wx, double wy) const { return {(wx - offset_x_) / scale_, (wy - offset_y_) / scale_}; }
  // "-hd" when contentScale() >= 1.75, else "".
  std::string image_suffix() const { return scale_ >= kHdThreshold ? "-hd" : ""; }

  // ---- Factories (parent null: the stage) ----
  std::shared_ptr<Group> new_group(Group* parent = nullptr);
  // A clipping container of w x h points, centred on its origin.
  std::shared_ptr<Container> new_container(Group* parent, double w, double h);
  std::shared_ptr<ImageNode> new_image(Group* parent, const std::string& path, double w, double h,
                                       ImageBase base = ImageBase::Resources);
  std::shared_ptr<RectNode> new_rect(Group* parent, double w, double h);
  std::shared_ptr<RectNode> new_rounded_rect(Group* parent, double w, double h, double radius);
  std::shared_ptr<CircleNode> new_circle(Group* parent, double radius);
  // A polyline from (x1, y1) to (x2, y2) in the parent's coordinates (the
  // node sits at 0, 0); append more points to `points`.
  std::shared_ptr<LineNode> new_line(Group* parent, double x1, double y1, double x2, double y2);
  std::shared_ptr<PolygonNode> new_polygon(Group* parent, std::vector<Point> vertices);
  std::shared_ptr<TextNode> new_text(Group* parent, const std::string& text, const std::string& font, double size);

  // ---- Resources ----
  // The file an image path resolves to (the "-hd" variant where it applies
  // and exists), or "" when there is none.
  std::string resolve_image(const std::string& path, ImageBase base = ImageBase::Resources) const;
  // The cached pixels of an image file, read on first use; null (with one
  // debug line) when missing or unreadable.
  std::shared_ptr<Texture> texture(const std::string& path, ImageBase base = ImageBase::Resources);
  // A font at a pixel size, opened once; the fallback font when the named
  // one is missing; null only when no font at all can be opened.
  TTF_Font* font(const std::string& name, int pixel_size);
  // Measures a text node (sets its width and height in points); installed
  // as every text node's `measure`.
  void measure_text(TextNode& t);
  // The folder images and fonts are read from.
  const std::string& resource_dir() const { return resource_dir_; }
  const std::string& documents_dir() const { return documents_dir_; }

 private:
  template <class T>
  std::shared_ptr<T> place(Group* parent, std::shared_ptr<T> node);
  // The font file a name resolves to (fallback included); "" when none.
  const std::string& font_file(const std::string& name);

  Log& log_;
  std::string resource_dir_, documents_dir_;
  GroupPtr stage_;
  int win_w_ = 1, win_h_ = 1;
  double scale_ = 1, offset_x_ = 0, offset_y_ = 0, origin_x_ = 0, origin_y_ = 0;
  // By resolved file; an image stays read while some node or caller uses it.
  std::map<std::string, std::weak_ptr<Texture>> textures_;
  std::map<std::string, std::string> font_files_;              // name -> file ("" none)
  std::map<std::pair<std::string, int>, TTF_Font*> fonts_;     // (file, px)
  bool ttf_ready_ = false;
  std::vector<std::pair<ListenerId, std::function<void()>>> size_listeners_;
  ListenerId next_size_listener_ = 1;
  // Text nodes measure through the display while it lives.
  std::shared_ptr<Display*> self_;
};

}  // namespace pf
