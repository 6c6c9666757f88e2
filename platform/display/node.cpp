/*
 * Implements the display tree: transforms, bounds, touch tests, named properties and moves between
 * groups. Each node stores only its transform relative to its parent, and content coordinates are
 * worked out on demand by walking up the raw parent_ pointers, so nothing needs invalidating when
 * a field changes. Bounds go the other way, with groups passing a growing matrix down to their
 * children. Touch tests map the content point back into local space, then ask the clipping and
 * masking ancestors. Groups own their children, and insert and detach keep children_ and parent_
 * in step.
 */
#include "platform/display/node.h"

#include "platform/display/look.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace pf {

namespace {

constexpr double kDegToRad = std::numbers::pi / 180.0;

// Accumulates axis-aligned bounds point by point.
struct BoundsBuilder {
  Bounds b;
  // The first point must replace the zero box; otherwise the origin would be part of all bounds.
  bool empty = true;
  void add(Point p) {
    if (empty) {
      b = {p.x, p.y, p.x, p.y};
      empty = false;
      return;
    }
    b.xMin = std::min(b.xMin, p.x), b.yMin = std::min(b.yMin, p.y);
    b.xMax = std::max(b.xMax, p.x), b.yMax = std::max(b.yMax, p.y);
  }
  void add(const Bounds& o) { add(Point{o.xMin, o.yMin}), add(Point{o.xMax, o.yMax}); }
};

// All four corners are mapped, because under rotation or mirroring any of them may become an
// extreme.
Bounds transformed_box(const Bounds& r, const Affine& m) {
  BoundsBuilder bb;
  bb.add(m.apply({r.xMin, r.yMin}));
  bb.add(m.apply({r.xMax, r.yMin}));
  bb.add(m.apply({r.xMin, r.yMax}));
  bb.add(m.apply({r.xMax, r.yMax}));
  return bb.b;
}

// Geometry of width w and height h anchored at (ax, ay).
Bounds anchored_box(double w, double h, double ax, double ay) { return {-ax * w, -ay * h, (1 - ax) * w, (1 - ay) * h}; }

}  // namespace

// ---- Affine ----

Affine Affine::operator*(const Affine& o) const {
  return {a * o.a + c * o.b, b * o.a + d * o.b, a * o.c + c * o.d, b * o.c + d * o.d, a * o.tx + c * o.ty + tx,
          b * o.tx + d * o.ty + ty};
}

Affine Affine::inverse() const {
  double det = this->det();
  if (det == 0) return {0, 0, 0, 0, 0, 0};
  double ia = d / det, ib = -b / det, ic = -c / det, id = a / det;
  return {ia, ib, ic, id, -(ia * tx + ic * ty), -(ib * tx + id * ty)};
}

// With y downward, 90 degrees takes (1, 0) to (0, 1), which is clockwise on screen.
Affine Affine::rotate(double degrees) {
  double r = degrees * kDegToRad, cs = std::cos(r), sn = std::sin(r);
  return {cs, sn, -sn, cs, 0, 0};
}

// ---- Node ----

Node::Node() = default;
Node::~Node() = default;

void Node::removeSelf() {
  if (removed_) return;
  if (parent_) parent_->detach(this);
  mark_removed();
}

// Marks the node before its subtree, so on_removed already sees removed_ set. Children stay linked
// to their group here; only the flag and the listeners change.
void Node::mark_removed() {
  removed_ = true;
  // Listeners often capture their own node; dropping them breaks the cycle.
  touch_listeners_.clear();
  on_removed();
  if (auto* g = dynamic_cast<Group*>(this))
    for (auto& c : g->children()) c->mark_removed();
}

Bounds Node::local_bounds() const { return {0, 0, 0, 0}; }

Bounds Node::bounds_through(const Affine& m) const { return transformed_box(local_bounds(), m); }

// With anchorChildren the extra shift is the rightmost factor, so it applies before scale and
// rotation. Children spanning 0..100 with anchorX 0.5 are moved by -50. The bounds used are in the
// children's coordinates and don't depend on this transform, so there is no circular call.
Affine Node::local_transform() const {
  Affine m = Affine::translate(x, y) * Affine::rotate(rotation) * Affine::scale(xScale, yScale);
  auto* g = dynamic_cast<const Group*>(this);
  if (g && g->anchorChildren) {
    Bounds b = g->local_bounds();
    m = m * Affine::translate(-(b.xMin + anchorX * b.width()), -(b.yMin + anchorY * b.height()));
  }
  return m;
}

Affine Node::content_transform() const {
  Affine m = local_transform();
  // Each ancestor multiplies from the left, since the outermost transform applies last.
  for (const Group* p = parent_; p; p = p->parent_) m = p->local_transform() * m;
  return m;
}

Point Node::localToContent(double lx, double ly) const { return content_transform().apply({lx, ly}); }

// Under a zero scale the inverse is all zeros and points come back as (0, 0). Callers that must
// tell this apart test det() first, as hit does.
Point Node::contentToLocal(double cx, double cy) const { return content_transform().inverse().apply({cx, cy}); }

Bounds Node::contentBounds() const { return bounds_through(content_transform()); }

double Node::effective_alpha() const {
  double a = alpha;
  for (const Group* p = parent_; p; p = p->parent_) a *= p->alpha;
  return a;
}

bool Node::effectively_visible() const {
  for (const Node* n = this; n; n = n->parent_)
    if (!n->isVisible) return false;
  return true;
}

bool Node::takes_touches() const {
  if (removed_) return false;
  if (isHitTestable) {
    // Starts at the parent, which is what exempts the node's own isVisible; alpha is not read on
    // this path.
    for (const Group* p = parent_; p; p = p->parent_)
      if (!p->isVisible) return false;
    return true;
  }
  return effectively_visible() && effective_alpha() > 0;
}

ListenerId Node::add_touch_listener(TouchListener fn) {
  // Ids start at 1, so 0 can stand for "not added".
  if (removed_ || !fn) return 0;
  ListenerId id = next_touch_id_++;
  touch_listeners_.push_back({id, std::move(fn)});
  return id;
}

void Node::remove_touch_listener(ListenerId id) {
  std::erase_if(touch_listeners_, [id](const TouchEntry& t) { return t.id == id; });
}

bool Node::dispatch_touch(TouchEvent& e) {
  if (removed_) return false;
  // A copy: a listener may add or remove listeners, or remove the node.
  auto listeners = touch_listeners_;
  // Because the copy is walked, a listener added during dispatch waits for the next event, and one
  // taken off during it may still be called this time.
  for (auto it = listeners.rbegin(); it != listeners.rend(); ++it) {
    e.target = this;
    if (it->fn(e)) return true;
    if (removed_) return false;
  }
  return false;
}

bool Node::contains_local(Point p) const { return local_bounds().contains(p.x, p.y); }

// Starts at the parent; a container's own rectangle is tested in Container::hit. The point is
// mapped into each container's space, so a rotated container clips by its rotated rectangle.
bool Node::inside_clipping_ancestors(double cx, double cy) const {
  for (const Group* p = parent_; p; p = p->parent_) {
    auto* c = dynamic_cast<const Container*>(p);
    if (!c || !c->clips) continue;
    Affine inv = c->content_transform().inverse();
    if (inv.det() == 0) return false;
    Point l = inv.apply({cx, cy});
    if (!c->clip_rect().contains(l.x, l.y)) return false;
  }
  return true;
}

bool Node::hit(double cx, double cy) const {
  Affine m = content_transform();
  // A node scaled to nothing has no inverse to map the point with, and can't be hit.
  if (m.det() == 0) return false;
  return contains_local(m.inverse().apply({cx, cy})) && inside_clipping_ancestors(cx, cy) && inside_masks(cx, cy);
}

bool Node::get_property(std::string_view n, double& out) const {
  if (n == "x") out = x;
  else if (n == "y") out = y;
  else if (n == "xScale") out = xScale;
  else if (n == "yScale") out = yScale;
  else if (n == "rotation") out = rotation;
  else if (n == "alpha") out = alpha;
  else if (n == "width") out = width();
  else if (n == "height") out = height();
  else return look_get_property(*this, n, out);
  return true;
}

bool Node::set_property(std::string_view n, double v) {
  if (n == "x") x = v;
  else if (n == "y") y = v;
  else if (n == "xScale") xScale = v;
  else if (n == "yScale") yScale = v;
  else if (n == "rotation") rotation = v;
  else if (n == "alpha") alpha = v;
  else return look_set_property(*this, n, v);
  return true;
}

// ---- Group ----

Group::~Group() {
  // Children held elsewhere outlive the group, and their raw parent pointer must not dangle.
  for (auto& c : children_) c->parent_ = nullptr;
}

void Group::insert(NodePtr child) { insert(children_.size(), std::move(child)); }

void Group::insert(size_t index, NodePtr child) {
  if (!child || removed_ || child->removed_) return;
  // The walk begins with this group itself, so inserting a group into itself is caught as well.
  for (const Node* n = this; n; n = n->parent_)
    if (n == child.get()) return;  // would make a cycle
  if (child->parent_) child->parent_->detach(child.get());
  // Clamped after the detach, because a move within the same group shortens the list. With three
  // children, the on-top insert asks for index 3, but only 2 remain by now.
  index = std::min(index, children_.size());
  children_.insert(children_.begin() + static_cast<std::ptrdiff_t>(index), child);
  child->parent_ = this;
}

// Takes the on-screen transform before the move, then solves for the local values that reproduce
// it under the new parents.
void Group::reparent_keep(NodePtr child) {
  if (!child || removed_ || child->removed_) return;
  Affine was = child->content_transform();
  insert(child);
  // insert refuses a move that would make a cycle; the child's numbers must then stay as they
  // were.
  if (child->parent_ != this) return;
  // The local transform that keeps the node in place, decomposed into
  // position, rotation and scale. The mirror stays on x when it was there.
  Affine m = content_transform().inverse() * was;
  // The matrix sends the x axis to (a, b), whose length is the size of the x scale; the sign is
  // lost and is taken from the old xScale.
  double sx = std::hypot(m.a, m.b);
  if (child->xScale < 0) sx = -sx;
  // A zero scale leaves no angle to recover, so the child keeps its old numbers under the new
  // parent.
  if (sx == 0) return;
  double rot = std::atan2(m.b / sx, m.a / sx) / kDegToRad;
  // atan2 answers within half a turn: for an old rotation of 350 it may give -10, and one full
  // turn is added to get 350 again. A running rotation thus doesn't jump.
  rot += 360.0 * std::round((child->rotation - rot) / 360.0);  // nearest turn to the old angle
  child->rotation = rot;
  child->xScale = sx;
  // The determinant is the product of both scales, so this division also recovers the sign of
  // yScale.
  child->yScale = m.det() / sx;
  // With the position at zero, local_transform shows how far anchorChildren alone shifts the
  // origin. Subtracting that from the wanted translation gives x and y for plain nodes and
  // anchored groups alike.
  child->x = child->y = 0;
  Affine at_origin = child->local_transform();
  child->x = m.tx - at_origin.tx;
  child->y = m.ty - at_origin.ty;
}

void Group::toFront(Node* child) {
  // The pointer returned by detach keeps the child alive while it is in no group. A node that is
  // not a child here gives null and nothing happens.
  if (NodePtr c = detach(child)) insert(std::move(c));
}

void Group::toBack(Node* child) {
  if (NodePtr c = detach(child)) insert(0, std::move(c));
}

int Group::index_of(const Node* child) const {
  for (size_t i = 0; i < children_.size(); ++i)
    if (children_[i].get() == child) return static_cast<int>(i);
  return -1;
}

NodePtr Group::detach(Node* child) {
  int i = index_of(child);
  if (i < 0) return nullptr;
  // This copy must be made before the erase, which may drop the last other owner.
  NodePtr c = children_[static_cast<size_t>(i)];
  children_.erase(children_.begin() + i);
  c->parent_ = nullptr;
  return c;
}

Bounds Group::local_bounds() const { return bounds_through(Affine{}); }

// Each child is bounded through its own full matrix instead of boxing an already boxed result,
// which would grow under rotation. Invisible children count too. An empty group yields the single
// point where its origin lands.
Bounds Group::bounds_through(const Affine& m) const {
  BoundsBuilder bb;
  for (auto& c : children_) bb.add(c->bounds_through(m * c->local_transform()));
  if (bb.empty) bb.add(m.apply({0, 0}));
  return bb.b;
}

// The group's own clipping and masks need no test here, since each leaf's Node::hit checks all its
// ancestors. Only a yes or no is wanted, so the order of children doesn't matter.
bool Group::hit(double cx, double cy) const {
  for (auto& c : children_)
    if (c->takes_touches() && c->hit(cx, cy)) return true;
  return false;
}

// ---- Container ----

Bounds Container::clip_rect() const { return anchored_box(w_, h_, anchorX, anchorY); }

Bounds Container::local_bounds() const { return clips ? clip_rect() : Group::local_bounds(); }

// While clipping, children that stick out don't enlarge the bounds.
Bounds Container::bounds_through(const Affine& m) const {
  return clips ? transformed_box(clip_rect(), m) : Group::bounds_through(m);
}

bool Container::hit(double cx, double cy) const {
  // Rejects a point outside the rectangle before any child is asked.
  if (clips) {
    Affine m = content_transform();
    if (m.det() == 0) return false;
    Point l = m.inverse().apply({cx, cy});
    if (!clip_rect().contains(l.x, l.y)) return false;
  }
  return Group::hit(cx, cy);
}

bool Container::get_property(std::string_view n, double& out) const { return Group::get_property(n, out); }

bool Container::set_property(std::string_view n, double v) {
  if (n == "width") w_ = v;
  else if (n == "height") h_ = v;
  else return Group::set_property(n, v);
  return true;
}

// ---- Sized nodes and shapes ----

Bounds SizedNode::local_bounds() const { return anchored_box(width(), height(), anchorX, anchorY); }

bool SizedNode::get_property(std::string_view n, double& out) const { return Node::get_property(n, out); }

bool SizedNode::set_property(std::string_view n, double v) {
  if (n == "width") w_ = v;
  else if (n == "height") h_ = v;
  else return Node::set_property(n, v);
  return true;
}

bool CircleNode::get_property(std::string_view n, double& out) const {
  if (n != "radius") return SizedNode::get_property(n, out);
  out = radius;
  return true;
}

// The radius is the one stored size that counts, as width() and height() derive from it. Setting
// either one changes both: a width of 30 gives radius 15 and height 30.
bool CircleNode::set_property(std::string_view n, double v) {
  if (n == "radius") radius = v;
  else if (n == "width" || n == "height") radius = v / 2;
  else return SizedNode::set_property(n, v);
  return true;
}

bool CircleNode::contains_local(Point p) const {
  Bounds b = local_bounds();
  // The centre is taken from the anchored box, not the origin: with radius 10 and anchorX 0 the
  // box spans 0..20 and the centre is at 10. Points exactly on the rim count as inside.
  double dx = p.x - (b.xMin + radius), dy = p.y - (b.yMin + radius);
  return dx * dx + dy * dy <= radius * radius;
}

// Covers the points alone, without the stroke's width. A line without points has a zero box at the
// origin.
Bounds LineNode::local_bounds() const {
  BoundsBuilder bb;
  for (auto& p : points) bb.add(p);
  if (bb.empty) bb.add(Point{});
  return bb.b;
}

PolygonNode::PolygonNode(std::vector<Point> v) : vertices(std::move(v)) {
  BoundsBuilder bb;
  for (auto& p : vertices) bb.add(p);
  if (bb.empty) bb.add(Point{});
  // Kept because the vertices stay in the coordinates they were given in; local_vertices subtracts
  // it.
  min_ = {bb.b.xMin, bb.b.yMin};
  w_ = bb.b.width(), h_ = bb.b.height();
}

std::vector<Point> PolygonNode::local_vertices() const {
  Bounds box = local_bounds();
  std::vector<Point> out;
  out.reserve(vertices.size());
  // Moves the vertices' bounding box onto the anchored one. For vertices spanning x 10..30 with
  // anchorX 0.5 the box starts at -10, so 10 becomes -10 and 30 becomes 10.
  for (auto& p : vertices) out.push_back({p.x - min_.x + box.xMin, p.y - min_.y + box.yMin});
  return out;
}

// ---- Text ----

void TextNode::set_text(std::string t) {
  text_ = std::move(t);
  // Until a measurer is set the size stays as it is; calling an empty std::function would throw.
  if (measure) measure(*this);
}

void TextNode::set_font(std::string f, double size) {
  font = std::move(f);
  fontSize = size;
  // Runs after both fields are set, so one measurement sees the new font and size together.
  if (measure) measure(*this);
}

}  // namespace pf
