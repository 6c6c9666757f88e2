/*
 * Checks the display tree's nodes on their own, without a Display or a window: coordinate
 * conversion, bounds, parenting and order, removal, touch hits, named properties and shape
 * geometry. Most tests build a small tree under a local Group that serves as the stage, write
 * fields such as x, rotation or isVisible directly, and query the result. No update call stands
 * between the write and the query, so a node has to answer from its current fields and those of
 * its ancestors.
 */
#include "platform/display/node.h"

#include <gtest/gtest.h>

#include <cmath>

namespace pf {
namespace {

// For bounds that come out almost exact; converted points and the 45-degree cases get 1e-6
// instead.
constexpr double kEps = 1e-9;

// A macro rather than a function, so that a failure names the line of the caller. The point is
// copied first so that its expression runs once, and the do/while makes the whole a single
// statement.
#define EXPECT_POINT(p, ex, ey)     \
  do {                              \
    Point p_ = (p);                 \
    EXPECT_NEAR(p_.x, (ex), 1e-6);  \
    EXPECT_NEAR(p_.y, (ey), 1e-6);  \
  } while (0)

// Anchors keep their default of 0.5, so x and y are the rectangle's centre, not its corner.
std::shared_ptr<RectNode> rect(Group& parent, double w, double h, double x, double y) {
  auto r = std::make_shared<RectNode>(w, h);
  r->x = x, r->y = y;
  parent.insert(r);
  return r;
}

std::shared_ptr<Group> group(Group& parent, double x, double y, double rotation = 0, double sx = 1, double sy = 1) {
  auto g = std::make_shared<Group>();
  g->x = x, g->y = y, g->rotation = rotation, g->xScale = sx, g->yScale = sy;
  parent.insert(g);
  return g;
}

// Nested rotated and scaled groups: a rotation of 90 degrees turns +x into
// +y on screen (clockwise), scales apply before the rotation.
TEST(NodeTransform, ConvertsThroughNestedRotatedScaledGroups) {
  Group stage;
  auto outer = group(stage, 100, 50, 90, 2, 2);
  auto inner = group(*outer, 10, 0, -90, 0.5, -1);
  auto leaf = rect(*inner, 10, 10, 4, 6);

  // Scale 2 makes (1, 0) into (2, 0), the rotation turns that into (0, 2), and the offset gives
  // (100, 52).
  EXPECT_POINT(outer->localToContent(1, 0), 100, 52);
  EXPECT_POINT(inner->localToContent(0, 0), 100, 70);
  // inner: (4, 6) -> scale (2, -6) -> rotate -90: (x, y) -> (y, -x) = (-6, -2)
  // -> +(10, 0) = (4, -2) in outer -> scale 2: (8, -4) -> rotate 90: (4, 8)
  // -> +(100, 50).
  EXPECT_POINT(leaf->localToContent(0, 0), 104, 58);

  // The inverse has to hold for points outside the leaf's 10 by 10 box as well.
  for (Point p : {Point{0, 0}, Point{3.5, -7}, Point{-120, 44}}) {
    Point c = leaf->localToContent(p.x, p.y);
    EXPECT_POINT(leaf->contentToLocal(c.x, c.y), p.x, p.y);
  }
}

TEST(NodeTransform, AnchorsPlaceTheGeometry) {
  Group stage;
  auto r = rect(stage, 40, 20, 100, 100);
  Bounds b = r->contentBounds();
  EXPECT_NEAR(b.xMin, 80, kEps);
  EXPECT_NEAR(b.yMin, 90, kEps);
  // The anchor is now the bottom left corner, so the box runs right and up from (100, 100).
  r->anchorX = 0, r->anchorY = 1;
  b = r->contentBounds();
  EXPECT_NEAR(b.xMin, 100, kEps);
  EXPECT_NEAR(b.xMax, 140, kEps);
  EXPECT_NEAR(b.yMin, 80, kEps);
  EXPECT_NEAR(b.yMax, 100, kEps);
  // About the anchor the box spans x 0..40 and y -20..0. A quarter turn maps (x, y) to (-y, x),
  // giving 0..20 by 0..40 before the offset of 100.
  r->rotation = 90;  // rotates about the anchor point
  b = r->contentBounds();
  EXPECT_NEAR(b.xMin, 100, kEps);
  EXPECT_NEAR(b.xMax, 120, kEps);
  EXPECT_NEAR(b.yMin, 100, kEps);
  EXPECT_NEAR(b.yMax, 140, kEps);
}

TEST(NodeTransform, GroupsAnchoredOnTheirChildren) {
  Group stage;
  auto g = group(stage, 200, 100);
  rect(*g, 20, 20, 10, 10);   // spans 0..20
  rect(*g, 20, 20, 50, 30);   // spans 40..60, 20..40
  Bounds b = g->contentBounds();
  EXPECT_NEAR(b.xMin, 200, kEps);  // not anchored: origin at (x, y)
  EXPECT_NEAR(b.yMin, 100, kEps);
  // The children's box is 0..60 by 0..40 with its centre at (30, 20). Moving that centre to (200,
  // 100) gives 170..230 by 80..120.
  g->anchorChildren = true;  // anchor 0.5 of the children's box sits at (x, y)
  b = g->contentBounds();
  EXPECT_NEAR(b.xMin, 170, kEps);
  EXPECT_NEAR(b.xMax, 230, kEps);
  EXPECT_NEAR(b.yMin, 80, kEps);
  EXPECT_NEAR(b.yMax, 120, kEps);
}

TEST(NodeTransform, BoundsOfRotatedGroupsStayTight) {
  Group stage;
  auto g = group(stage, 0, 0, 45);
  auto child = rect(*g, 10, 10, 100, 0);
  // The bounds must come from the child's own corners on screen. Turning the group's upright local
  // box by 45 degrees instead would give a width of 10 * sqrt(2), about 14.1.
  child->rotation = -45;  // upright on screen again
  Bounds b = g->contentBounds();
  EXPECT_NEAR(b.width(), 10, 1e-6);
  EXPECT_NEAR(b.height(), 10, 1e-6);
  EXPECT_NEAR((b.xMin + b.xMax) / 2, 100 / std::sqrt(2.0), 1e-6);
  // A container bounds its rectangle, not its children.
  auto c = std::make_shared<Container>(30, 20);
  stage.insert(c);
  rect(*c, 500, 500, 0, 0);
  EXPECT_NEAR(c->contentBounds().width(), 30, kEps);
  // Without clipping the children show outside the rectangle, so they count: the child reaches
  // from -250 to 250.
  c->clips = false;
  EXPECT_NEAR(c->contentBounds().width(), 500, kEps);
}

TEST(NodeTree, ReparentKeepsTheOnScreenPlace) {
  Group stage;
  // Uniform scales: a non-uniform scale above a rotation would need a skew.
  auto from = group(stage, 30, 40, 30, 2, 2);
  auto to = group(stage, -20, 100, -60, 0.5, 0.5);
  auto r = rect(*from, 16, 8, 12, -7);
  r->rotation = 10;
  r->xScale = -1;  // mirrored
  // Two points away from the node's origin, so that a wrong rotation or scale shows as well as a
  // wrong place.
  Point a = r->localToContent(3, 2), b = r->localToContent(-8, 4);
  // The node's values are rewritten to cancel the change of parent: the scale goes from -1 to -1 *
  // 2 / 0.5 = -4, and the rotation from 10 to 10 + 30 + 60 = 100.
  to->reparent_keep(r);
  EXPECT_EQ(r->parent(), to.get());
  EXPECT_POINT(r->localToContent(3, 2), a.x, a.y);
  EXPECT_POINT(r->localToContent(-8, 4), b.x, b.y);
  // A mirror on y with a half turn would put both points in the same places, so the sign needs its
  // own check.
  EXPECT_LT(r->xScale, 0);  // the mirror stays on x
  // Plain insert keeps the local values instead.
  double x = r->x;
  from->insert(r);
  EXPECT_EQ(r->x, x);
}

TEST(NodeTree, OrderInsertAtIndexFrontBack) {
  Group g;
  auto a = rect(g, 1, 1, 0, 0), b = rect(g, 1, 1, 0, 0), c = rect(g, 1, 1, 0, 0);
  // Children are listed from back to front.
  auto order = [&] {
    std::string s;
    for (auto& n : g.children()) s += n == a ? 'a' : n == b ? 'b' : 'c';
    return s;
  };
  EXPECT_EQ(order(), "abc");
  g.toBack(c.get());
  EXPECT_EQ(order(), "cab");
  g.toFront(c.get());
  EXPECT_EQ(order(), "abc");
  // The index starts at 0 and applies once the node has left its old place: "ab" with c put at 1
  // is "acb".
  g.insert(1, c);
  EXPECT_EQ(order(), "acb");
  // An index past the end puts the node last.
  g.insert(99, a);
  EXPECT_EQ(order(), "cba");
  // A group cannot go inside itself or its own subtree.
  auto inner = group(g, 0, 0);
  // The aliasing constructor makes a pointer that owns nothing, so the group on the stack is never
  // deleted through it.
  inner->insert(std::shared_ptr<Group>(std::shared_ptr<Group>{}, &g));
  EXPECT_EQ(inner->numChildren(), 0u);
}

TEST(NodeTree, RemoveSelfMarksTheSubtreeRemoved) {
  // Counts the calls of on_removed, to show that removing the parent reaches a child exactly once.
  struct Probe : RectNode {
    Probe(int* count) : RectNode(1, 1), count(count) {}
    void on_removed() override { ++*count; }
    int* count;
  };
  int removed = 0;
  Group stage;
  auto g = group(stage, 0, 0);
  auto p = std::make_shared<Probe>(&removed);
  g->insert(p);
  p->add_touch_listener([p](TouchEvent&) { return true; });  // a cycle, broken on removal
  g->removeSelf();
  EXPECT_EQ(stage.numChildren(), 0u);
  EXPECT_TRUE(g->removed());
  EXPECT_TRUE(p->removed());
  EXPECT_TRUE(p->tween_target_gone());
  EXPECT_EQ(removed, 1);
  EXPECT_FALSE(p->has_touch_listeners());
  // Operations on removed nodes do nothing.
  g->removeSelf();
  EXPECT_EQ(removed, 1);
  // A removed group can't be put back, and it takes no new children either: the one it still
  // counts is the probe.
  stage.insert(g);
  g->insert(std::make_shared<RectNode>(1, 1));
  EXPECT_EQ(stage.numChildren(), 0u);
  EXPECT_EQ(g->numChildren(), 1u);
  EXPECT_FALSE(p->takes_touches());
}

TEST(NodeTouch, HitRule) {
  struct Case {
    const char* what;
    bool visible, hit_testable, parent_visible;
    double alpha, parent_alpha;
    bool takes;
  };
  // A node's own isHitTestable outweighs its invisibility and an alpha of 0, even an ancestor's
  // alpha. It doesn't outweigh an invisible ancestor.
  const Case cases[] = {
      {"plain", true, false, true, 1, 1, true},
      {"invisible", false, false, true, 1, 1, false},
      {"alpha 0", true, false, true, 0, 1, false},
      {"ancestor alpha 0", true, false, true, 1, 0, false},
      {"ancestor invisible", true, false, false, 1, 1, false},
      {"invisible but hit-testable", false, true, true, 1, 1, true},
      {"alpha 0 but hit-testable", true, true, true, 0, 1, true},
      {"hit-testable under an invisible ancestor", false, true, false, 1, 1, false},
      {"hit-testable under an ancestor at alpha 0", true, true, true, 1, 0, true},
  };
  for (const Case& c : cases) {
    Group stage;
    auto parent = group(stage, 0, 0);
    parent->isVisible = c.parent_visible;
    parent->alpha = c.parent_alpha;
    auto r = rect(*parent, 10, 10, 0, 0);
    r->isVisible = c.visible;
    r->alpha = c.alpha;
    r->isHitTestable = c.hit_testable;
    EXPECT_EQ(r->takes_touches(), c.takes) << c.what;
  }
}

TEST(NodeTouch, GeometryAndClippingContainers) {
  Group stage;
  auto circle = std::make_shared<CircleNode>(10);
  circle->x = 50, circle->y = 50;
  stage.insert(circle);
  // (57, 57) is 7 * sqrt(2) = 9.9 from the centre, just within the radius of 10; (59, 59) is 12.7
  // away.
  EXPECT_TRUE(circle->hit(57, 57));
  EXPECT_FALSE(circle->hit(59, 59));  // inside the box, outside the circle

  auto box = std::make_shared<Container>(40, 40);
  box->x = 200, box->y = 100;  // clips 180..220, 80..120
  stage.insert(box);
  // Spans 100..300 by 0..200, far beyond the container, so only the clip can refuse (230, 100).
  auto big = rect(*box, 200, 200, 0, 0);
  EXPECT_TRUE(big->hit(215, 115));
  EXPECT_FALSE(big->hit(230, 100));  // on the child but outside the container
  EXPECT_TRUE(box->hit(215, 115));   // a group is hit where a child is
  EXPECT_FALSE(box->hit(230, 100));
  big->isVisible = false;  // a child that takes no touches makes no hit
  EXPECT_FALSE(box->hit(215, 115));
  // Zero scale: nothing to hit.
  circle->xScale = 0;
  EXPECT_FALSE(circle->hit(50, 50));
}

TEST(NodeTouch, ListenersNewestFirstUntilHandled) {
  RectNode r(10, 10);
  std::string calls;
  r.add_touch_listener([&](TouchEvent&) { return calls += 'a', true; });
  // Returns false only if dispatch has set the event's target to this node. The touch then goes on
  // to the older listener, which gives "ba"; with another target it would stop at "b".
  auto b = r.add_touch_listener([&](TouchEvent& e) { return calls += 'b', e.target != &r; });
  TouchEvent e;
  EXPECT_TRUE(r.dispatch_touch(e));
  EXPECT_EQ(calls, "ba");
  r.remove_touch_listener(b);
  calls.clear();
  EXPECT_TRUE(r.dispatch_touch(e));
  EXPECT_EQ(calls, "a");
}

TEST(NodeProperties, ByName) {
  Group stage;
  auto r = rect(stage, 10, 20, 0, 0);
  // 3.5 is exact in binary, so the values can be compared without a tolerance.
  for (const char* name : {"x", "y", "xScale", "yScale", "rotation", "alpha", "width", "height"}) {
    EXPECT_TRUE(r->set_property(name, 3.5)) << name;
    double v = 0;
    EXPECT_TRUE(r->get_property(name, v)) << name;
    EXPECT_EQ(v, 3.5) << name;
  }
  double v = 0;
  EXPECT_FALSE(r->get_property("maskX", v));
  EXPECT_FALSE(r->set_property("nonsense", 1));
  CircleNode c(5);
  // A circle has no width of its own to store: setting it changes the radius to half, here 15.
  EXPECT_TRUE(c.set_property("width", 30));
  EXPECT_EQ(c.radius, 15);
  Container box(10, 10);
  EXPECT_TRUE(box.set_property("height", 44));
  EXPECT_EQ(box.height(), 44);
}

TEST(NodeShapes, PolygonVerticesAreAnchoredOnTheirBox) {
  // The box is 10..30 by 10..40 with its centre at (20, 25), which is subtracted from each vertex:
  // (10, 10) becomes (-10, -15).
  PolygonNode p({{10, 10}, {30, 10}, {20, 40}});
  EXPECT_EQ(p.width(), 20);
  EXPECT_EQ(p.height(), 30);
  auto v = p.local_vertices();
  EXPECT_POINT(v[0], -10, -15);
  EXPECT_POINT(v[2], 0, 15);
  // A line's points stay as given, with no shift to the centre, and its bounds are their extremes
  // in whatever order they come.
  LineNode l;
  l.points = {{5, 5}, {-5, 20}};
  Bounds b = l.local_bounds();
  EXPECT_EQ(b.xMin, -5);
  EXPECT_EQ(b.yMax, 20);
}

}  // namespace
}  // namespace pf
