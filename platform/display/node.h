#pragma once
// The display tree. Nodes are shared_ptr; a group owns its children. A node
// that was removed is marked removed and every later operation on it is a
// harmless no-op; deferred work that refers to a node holds a weak_ptr.
//
// Coordinates are content points (480 x 320 in landscape), y grows downward,
// rotation is in degrees clockwise. A node's transform is
//   parent * translate(x, y) * rotate(rotation) * scale(xScale, yScale)
// and its own geometry is placed so that the anchor point (anchorX, anchorY
// in 0..1 of its size) sits at (x, y).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/ids.h"
#include "platform/core/property.h"

namespace pf {

class Node;
class Group;
using NodePtr = std::shared_ptr<Node>;
using GroupPtr = std::shared_ptr<Group>;

struct Point {
  double x = 0, y = 0;
};
struct Bounds {
  double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
  double width() const { return xMax - xMin; }
  double height() const { return yMax - yMin; }
  bool contains(double px, double py) const { return px >= xMin && px <= xMax && py >= yMin && py <= yMax; }
};
struct Color {
  float r = 1, g = 1, b = 1, a = 1;
};
// 2 x 3 affine matrix: (x, y) -> (a x + c y + tx, b x + d y + ty).
struct Affine {
  double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
  Point apply(Point p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
  Affine operator*(const Affine& o) const;  // this after o: (this * o)(p) = this(o(p))
  // The inverse; all zeros when the matrix is singular (a zero scale).
  Affine inverse() const;
  double det() const { return a * d - b * c; }
  static Affine translate(double x, double y) { return {1, 0, 0, 1, x, y}; }
  // Rotation in degrees, clockwise on screen (y grows downward).
  static Affine rotate(double degrees);
  static Affine scale(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }
};

enum class BlendMode { Normal, Add, Multiply, Screen };

struct TouchEvent {
  std::string phase;  // "began", "moved", "ended", "cancelled"
  double x = 0, y = 0;            // content points
  double xStart = 0, yStart = 0;  // where the touch began
  Node* target = nullptr;         // the node whose listener is being called
  int id = 0;                     // touch id (single touch: always the same)
  double time = 0;                // ms since start
};
// Answers true when the touch was handled: dispatch stops there.
using TouchListener = std::function<bool(TouchEvent&)>;

// What a renderer built for a node or a texture (a GPU texture, a rendered
// text). `owner` tells a renderer whether the entry is its own.
struct RenderCache {
  virtual ~RenderCache() = default;
  const void* owner = nullptr;
};

// Masks, colour filters, filter effects, image fills and corner offsets of a
// node (platform/display/look.h); most nodes carry none.
struct NodeLook;

// Open per-node state that the game attaches (main tween and timer handles,
// sound channel, parameter record...). The platform only keeps it alive.
class NodeExtras {
 public:
  virtual ~NodeExtras() = default;
};

class Node : public Tweenable, public std::enable_shared_from_this<Node> {
 public:
  Node();
  ~Node() override;
  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;

  virtual const char* kind() const { return "node"; }

  // Transform and look. Plain fields: the renderer reads them every frame.
  double x = 0, y = 0;
  double xScale = 1, yScale = 1;  // negative mirrors
  double rotation = 0;            // degrees
  double alpha = 1;
  bool isVisible = true;
  // Takes touches even while invisible or at alpha 0 (its own invisibility
  // only; an invisible ancestor still hides it from touches).
  bool isHitTestable = false;
  double anchorX = 0.5, anchorY = 0.5;
  BlendMode blendMode = BlendMode::Normal;
  Color fill{1, 1, 1, 1};  // tint of images, fill of shapes, colour of text
  std::string name;        // for debug output only

  // Tree.
  Group* parent() const { return parent_; }
  bool removed() const { return removed_; }
  // Takes the node out of its parent and marks it (and its subtree) removed.
  void removeSelf();

  // Size of the node's own geometry in local points before scaling (0 for
  // groups, whose size comes from their children).
  virtual double width() const { return 0; }
  virtual double height() const { return 0; }
  // Bounds of the node's own geometry (and for groups, of its children) in
  // the node's local coordinates (after the anchor offset, before x/y; for
  // groups, the coordinates of their children).
  virtual Bounds local_bounds() const;
  // Axis-aligned bounds of the node's geometry mapped through `m` (local ->
  // some outer space). Groups bound each child separately, so a rotated
  // group's bounds stay tight.
  virtual Bounds bounds_through(const Affine& m) const;

  // Transform from this node's local coordinates to content coordinates.
  Affine content_transform() const;
  // This node's transform relative to its parent.
  Affine local_transform() const;
  // Point conversion between this node's local space (for groups, the space
  // of their children) and content points.
  Point localToContent(double lx, double ly) const;
  Point contentToLocal(double cx, double cy) const;
  Bounds contentBounds() const;
  // Alpha times every ancestor's alpha.
  double effective_alpha() const;
  // Visible and every ancestor visible.
  bool effectively_visible() const;
  // The hit rule: the node takes touches when it and every ancestor are
  // visible and its effective alpha is above 0, or when it is hit-testable
  // and every ancestor is visible (its own invisibility and any alpha are
  // then exempt). Removed nodes take none.
  bool takes_touches() const;

  // Touch listeners, called newest first for this node.
  ListenerId add_touch_listener(TouchListener fn);
  void remove_touch_listener(ListenerId id);
  bool has_touch_listeners() const { return !touch_listeners_.empty(); }
  // Calls the listeners (newest first) until one handles the event.
  bool dispatch_touch(TouchEvent& e);
  // The point (content coordinates) lies on this node for touch purposes:
  // inside its geometry, inside every clipping ancestor, and inside its mask
  // where the node asks for masked touches. A group is hit where one of its
  // children that takes touches is hit. Visibility is not looked at here
  // (see takes_touches).
  virtual bool hit(double cx, double cy) const;
  // The point lies inside the clip rectangle of every clipping ancestor.
  bool inside_clipping_ancestors(double cx, double cy) const;

  // Tweenable: "x", "y", "xScale", "yScale", "rotation", "alpha", "width",
  // "height" and whatever a subclass adds.
  bool get_property(std::string_view name, double& out) const override;
  bool set_property(std::string_view name, double value) override;
  bool tween_target_gone() const override { return removed_; }

  // Mask, filter, effect, image fill and corner offsets (see look.h); null
  // while the node has none. Their numbers ("maskX", "maskScaleX", "x1"...)
  // are properties of the node like the ones above.
  std::shared_ptr<NodeLook> look;
  // The point (content coordinates) lies where the masks of this node and of
  // its ancestors show, counting only masks that bound touches.
  bool inside_masks(double cx, double cy) const;

  // Game-side state that lives as long as the node.
  std::shared_ptr<NodeExtras> extras;

  // Hooks for the renderer and the display facility; not for game code.
  // render_cache holds what a renderer built for this node (a text texture);
  // it is released with the node.
  mutable std::unique_ptr<RenderCache> render_cache;
  virtual void on_removed() {}

 protected:
  friend class Group;
  // Geometric test in local coordinates (the default: inside local_bounds).
  virtual bool contains_local(Point p) const;
  void mark_removed();
  Group* parent_ = nullptr;
  bool removed_ = false;
  struct TouchEntry {
    ListenerId id;
    TouchListener fn;
  };
  std::vector<TouchEntry> touch_listeners_;
  ListenerId next_touch_id_ = 1;
};

class Group : public Node {
 public:
  ~Group() override;
  const char* kind() const override { return "group"; }

  // Inserts on top (or at `index`, 0 = bottom). A child that has another
  // parent is moved, keeping its local x/y (use reparent_keep to keep its
  // on-screen place). Inserting a removed node, into a removed group, or a
  // group into itself or its own subtree does nothing.
  void insert(NodePtr child);
  void insert(size_t index, NodePtr child);
  // Moves `child` here so that it stays where it was on screen (exactly,
  // unless a non-uniform scale above a rotation would need a skew).
  void reparent_keep(NodePtr child);
  void toFront(Node* child);
  void toBack(Node* child);
  size_t numChildren() const { return children_.size(); }
  NodePtr child(size_t i) const { return i < children_.size() ? children_[i] : nullptr; }
  const std::vector<NodePtr>& children() const { return children_; }
  // Index of `child`, or -1.
  int index_of(const Node* child) const;
  // Removes the child from this group without marking it removed (used when
  // moving it); returns it.
  NodePtr detach(Node* child);

  // When true, the group's own origin is placed by anchorX/anchorY over the
  // bounds of its children (like images); otherwise the origin is (x, y).
  bool anchorChildren = false;

  Bounds local_bounds() const override;
  Bounds bounds_through(const Affine& m) const override;
  bool hit(double cx, double cy) const override;

 protected:
  std::vector<NodePtr> children_;
};

// A group that shows only what lies inside width x height (centred on its
// origin by the anchor, like an image of that size). Touches inside it hit
// only within that rectangle. With `clips` false it is a plain group in every
// respect (bounds from its children, no clipping): the game's composite
// objects derive from Container and are containers only when asked.
class Container : public Group {
 public:
  Container(double w, double h) : w_(w), h_(h) {}
  bool clips = true;
  const char* kind() const override { return "container"; }
  double width() const override { return w_; }
  double height() const override { return h_; }
  void set_size(double w, double h) { w_ = w, h_ = h; }
  Bounds local_bounds() const override;
  Bounds bounds_through(const Affine& m) const override;
  // The clip rectangle in local coordinates.
  Bounds clip_rect() const;
  bool hit(double cx, double cy) const override;
  bool get_property(std::string_view name, double& out) const override;
  bool set_property(std::string_view name, double value) override;

 private:
  double w_, h_;
};

// Shape and image nodes have a size and an anchor; the geometry spans
// (-anchorX*w, -anchorY*h) .. ((1-anchorX)*w, (1-anchorY)*h).
class SizedNode : public Node {
 public:
  double width() const override { return w_; }
  double height() const override { return h_; }
  void set_size(double w, double h) { w_ = w, h_ = h; }
  Bounds local_bounds() const override;
  bool get_property(std::string_view name, double& out) const override;
  bool set_property(std::string_view name, double value) override;

 protected:
  double w_ = 0, h_ = 0;
};

// Stroke shared by the shapes.
struct Stroke {
  Color color{0, 0, 0, 1};
  double width = 0;  // 0: no stroke
};

class RectNode : public SizedNode {
 public:
  RectNode(double w, double h) { w_ = w, h_ = h; }
  const char* kind() const override { return "rect"; }
  double cornerRadius = 0;  // > 0: rounded rectangle
  Stroke stroke;
};

class CircleNode : public SizedNode {
 public:
  explicit CircleNode(double r) : radius(r) { w_ = h_ = 2 * r; }
  const char* kind() const override { return "circle"; }
  double width() const override { return 2 * radius; }
  double height() const override { return 2 * radius; }
  bool get_property(std::string_view name, double& out) const override;
  bool set_property(std::string_view name, double value) override;
  double radius;
  Stroke stroke;

 protected:
  bool contains_local(Point p) const override;
};

// A polyline through `points` (local coordinates, not anchored).
class LineNode : public Node {
 public:
  const char* kind() const override { return "line"; }
  std::vector<Point> points;
  Stroke stroke{{1, 1, 1, 1}, 1};
  Bounds local_bounds() const override;
};

// A filled polygon; the vertices are centred on the node like the engines'
// polygons: the bounding box of the vertices is anchored at (x, y).
class PolygonNode : public SizedNode {
 public:
  explicit PolygonNode(std::vector<Point> vertices);
  const char* kind() const override { return "polygon"; }
  std::vector<Point> vertices;  // as given
  // The vertices in local coordinates (anchored like the node's geometry).
  std::vector<Point> local_vertices() const;
  Stroke stroke;

 private:
  Point min_;  // top-left of the vertices' bounding box
};

struct Texture;  // pixels of a loaded image; owned by the display facility

class ImageNode : public SizedNode {
 public:
  const char* kind() const override { return "image"; }
  std::string path;                  // as asked for (without "-hd")
  std::shared_ptr<Texture> texture;  // null: draws as a placeholder
  // Source rectangle inside the texture in pixels (sheet frames); w == 0
  // means the whole texture.
  int src_x = 0, src_y = 0, src_w = 0, src_h = 0;
  bool placeholder() const { return !texture; }
};

enum class TextAlign { Left, Center, Right };

class TextNode : public SizedNode {
 public:
  const char* kind() const override { return "text"; }
  // Changing text, font or size re-measures (through the display facility).
  void set_text(std::string t);
  // Changes font and size together and re-measures.
  void set_font(std::string f, double size);
  const std::string& text() const { return text_; }
  std::string font;  // resource path of a TTF file, or a family name
  double fontSize = 12;
  TextAlign align = TextAlign::Center;
  double wrap_width = 0;  // > 0: wrap lines at this width
  // Set by the display facility: measures the text and updates the size.
  // After changing `align` or `wrap_width` directly, call set_text again to
  // re-measure. Renderers notice every change by themselves.
  std::function<void(TextNode&)> measure;

 private:
  std::string text_;
};

}  // namespace pf
