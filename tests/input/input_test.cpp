// Touch dispatch, the hit rule, focus and keys, on a display tree of our own.
#include <gtest/gtest.h>

#include <SDL.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/input/input.h"

namespace pf {
namespace {

// Each test gets a fresh stage, clock and Input, sends touches or keys in, and compares the
// "name:phase" entries that the listeners left in `seen`. The order of those entries shows who was
// asked and where the dispatch stopped. `stage` is declared before `input` because it is passed to
// its constructor, and the clock lambda reads `now` at each call, so a test can set the time by
// assignment.
class InputTest : public ::testing::Test {
 protected:
  // A rectangle with its top-left corner at (x, y) whose listener records
  // "name:phase" and answers `handles`.
  std::shared_ptr<RectNode> rect(Group& parent, const std::string& name, double x, double y, double w, double h,
                                 bool handles = true) {
    auto r = std::make_shared<RectNode>(w, h);
    r->anchorX = r->anchorY = 0;
    r->x = x, r->y = y;
    r->name = name;
    parent.insert(r);
    listen(*r, handles);
    return r;
  }
  void listen(Node& n, bool handles) {
    // The node is captured by reference: the node holds this listener, so a shared pointer in it
    // would make the node keep itself alive.
    n.add_touch_listener([this, &n, handles](TouchEvent& e) {
      seen.push_back(n.name + ":" + e.phase);
      // The target has to be the node whose listener is running, so a group that is asked after
      // its child sees itself here, not the child.
      EXPECT_EQ(e.target, &n);
      return handles;
    });
  }
  void tap(double x, double y) {
    input.touch("began", x, y);
    input.touch("ended", x, y);
  }

  GroupPtr stage = std::make_shared<Group>();
  double now = 0;
  Input input{stage, [this] { return now; }};
  std::vector<std::string> seen;
};

using Seen = std::vector<std::string>;

TEST_F(InputTest, TopmostFirstThenDownwardUntilHandled) {
  rect(*stage, "bottom", 0, 0, 100, 100);
  rect(*stage, "middle", 0, 0, 100, 100);
  auto group = std::make_shared<Group>();
  group->name = "group";
  stage->insert(group);
  listen(*group, false);
  rect(*group, "top", 0, 0, 50, 50, false);
  stage->name = "stage";
  listen(*stage, true);

  input.touch("began", 10, 10);
  // "top" and "group" return false, so the touch goes on to "middle", which handles it. "bottom"
  // and the stage are never asked.
  EXPECT_EQ(seen, (Seen{"top:began", "group:began", "middle:began"}));
  seen.clear();
  // There is no focus, so each phase is hit-tested anew and need not go where "began" went. The
  // point (80, 80) is outside the 50 by 50 child but inside "middle".
  input.touch("ended", 80, 80);  // outside the group's child: the group is not hit either
  EXPECT_EQ(seen, (Seen{"middle:ended"}));
  seen.clear();
  tap(300, 300);  // nothing there but the stage
  EXPECT_EQ(seen, (Seen{"stage:began", "stage:ended"}));
}

TEST_F(InputTest, HitRuleForVisibilityAlphaAndHitTestable) {
  struct Case {
    const char* what;
    bool visible;
    double alpha;
    bool hit_testable;
    bool parent_visible;
    double parent_alpha;
    bool hit;
  };
  // The rows show that isHitTestable makes up for the node's own invisibility and for zero alpha,
  // its own or the parent's, but not for an invisible parent. In "half of half" the alphas
  // multiply to 0.25, which is still above zero and so counts as a hit.
  const Case cases[] = {
      {"plain", true, 1, false, true, 1, true},
      {"invisible", false, 1, false, true, 1, false},
      {"transparent", true, 0, false, true, 1, false},
      {"invisible but hit-testable", false, 1, true, true, 1, true},
      {"transparent but hit-testable", true, 0, true, true, 1, true},
      {"hit-testable under an invisible parent", true, 1, true, false, 1, false},
      {"under a transparent parent", true, 1, false, true, 0, false},
      {"hit-testable under a transparent parent", true, 1, true, true, 0, true},
      {"half of half", true, 0.5, false, true, 0.5, true},
  };
  for (const auto& c : cases) {
    auto parent = std::make_shared<Group>();
    stage->insert(parent);
    auto r = rect(*parent, "r", 0, 0, 10, 10);
    r->isVisible = c.visible;
    r->alpha = c.alpha;
    r->isHitTestable = c.hit_testable;
    parent->isVisible = c.parent_visible;
    parent->alpha = c.parent_alpha;
    seen.clear();
    input.touch("began", 5, 5);
    EXPECT_EQ(!seen.empty(), c.hit) << c.what;
    // Ends the touch so that the next row starts with none active. The parent is then removed, so
    // that its rectangle can't be hit in a later row.
    input.touch("cancelled", 5, 5);
    parent->removeSelf();
  }
}

TEST_F(InputTest, AClippingContainerHitsOnlyInsideItsRectangle) {
  auto box = std::make_shared<Container>(40, 40);
  box->anchorX = box->anchorY = 0;
  box->x = 100, box->y = 100;
  stage->insert(box);
  rect(*box, "wide", 0, 0, 200, 20);  // sticks out on the right
  tap(130, 110);
  // The box spans 100 to 140, so x = 130 is inside it and x = 200 is outside, although the child
  // is 200 wide. The second tap therefore adds nothing to `seen`.
  tap(200, 110);
  EXPECT_EQ(seen, (Seen{"wide:began", "wide:ended"}));
  seen.clear();
  box->clips = false;  // a plain group: the whole child counts
  tap(200, 110);
  EXPECT_EQ(seen, (Seen{"wide:began", "wide:ended"}));
}

TEST_F(InputTest, TheFocusOwnerGetsEveryPhaseWhereverThePointIs) {
  auto a = std::make_shared<RectNode>(20, 20);
  a->anchorX = a->anchorY = 0;
  a->name = "a";
  stage->insert(a);
  rect(*stage, "cover", 100, 0, 100, 100);
  std::vector<TouchEvent> got;
  a->add_touch_listener([&](TouchEvent& e) {
    got.push_back(e);
    // The focus is taken inside the listener for "began", so it already holds for the "moved" at
    // (150, 50), which is outside this 20 by 20 node.
    if (e.phase == "began") input.set_focus(a);
    if (e.phase == "ended") input.release_focus(a.get());
    return true;
  });
  now = 40;
  input.touch("began", 5, 6);
  input.touch("moved", 150, 50);  // over "cover", still a's
  input.touch("ended", 160, 60);
  EXPECT_TRUE(seen.empty());
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[2].phase, "ended");
  EXPECT_EQ(got[2].x, 160);
  // The start point stays that of "began", (5, 6), through the whole touch, while x follows the
  // current point. The time is the value of `now`.
  EXPECT_EQ(got[2].xStart, 5);
  EXPECT_EQ(got[2].yStart, 6);
  EXPECT_EQ(got[2].time, 40);
  EXPECT_EQ(input.focus(), nullptr);
  tap(150, 50);  // released: hit testing again
  EXPECT_EQ(seen, (Seen{"cover:began", "cover:ended"}));
}

TEST_F(InputTest, HandOffGivesTheRestOfTheTouchToTheNewOwnerSilently) {
  auto scroller = std::make_shared<RectNode>(400, 100);
  scroller->anchorX = scroller->anchorY = 0;
  scroller->name = "scroller";
  stage->insert(scroller);
  listen(*scroller, true);
  auto child = std::make_shared<RectNode>(40, 40);
  child->anchorX = child->anchorY = 0;
  child->name = "child";
  stage->insert(child);
  child->add_touch_listener([&](TouchEvent& e) {
    seen.push_back("child:" + e.phase);
    if (e.phase == "began") input.set_focus(child);
    // At x = 15 the distance is 5 and the child keeps the touch. At x = 30 it is 20, over the
    // limit of 10, so the focus moves to the scroller.
    if (e.phase == "moved" && e.x - e.xStart > 10) input.set_focus(scroller);  // not handled: handed off
    return e.phase != "moved";
  });
  input.touch("began", 10, 10);
  input.touch("moved", 15, 10);
  input.touch("moved", 30, 10);
  input.touch("moved", 60, 10);
  input.touch("ended", 60, 10);
  // The scroller's first entry is for x = 60: the event that caused the hand-off is not repeated
  // for it, even though the child returned false. The child gets no "cancelled" and the scroller
  // no "began", so a new owner has to manage without one.
  EXPECT_EQ(seen, (Seen{"child:began", "child:moved", "child:moved", "scroller:moved", "scroller:ended"}));
}

TEST_F(InputTest, FocusReleaseRulesAndARemovedOwner) {
  auto a = rect(*stage, "a", 0, 0, 10, 10);
  auto b = rect(*stage, "b", 50, 0, 10, 10);
  input.set_focus(a);
  // A release only works for the node that holds the focus, so a listener that finishes late can't
  // take it from another owner.
  input.release_focus(b.get());  // b does not hold it
  EXPECT_EQ(input.focus(), a);
  input.release_all_focus();
  EXPECT_EQ(input.focus(), nullptr);

  input.set_focus(a);
  a->removeSelf();
  // Removing the owner from the stage is enough to lose the focus, with no release call. Otherwise
  // the tap that follows would go to a node that is no longer shown.
  EXPECT_EQ(input.focus(), nullptr);
  tap(55, 5);  // goes by hit testing to b
  EXPECT_EQ(seen, (Seen{"b:began", "b:ended"}));
  input.set_focus(a);  // a removed node cannot take the focus
  EXPECT_EQ(input.focus(), nullptr);
}

TEST_F(InputTest, ANodeRemovedDuringTheDispatchHearsNothing) {
  auto under = rect(*stage, "under", 0, 0, 10, 10);
  auto over = std::make_shared<RectNode>(10, 10);
  over->anchorX = over->anchorY = 0;
  stage->insert(over);
  over->add_touch_listener([&](TouchEvent&) {
    // "under" lies at the touched point when the dispatch starts and is gone before its turn
    // comes. The listener also runs for "ended", so removeSelf() is called again on a node that is
    // already removed.
    under->removeSelf();
    return false;
  });
  tap(5, 5);
  EXPECT_TRUE(seen.empty());
}

TEST_F(InputTest, PhasesOutOfOrderAreIgnoredAndANewBeganCancelsTheOldTouch) {
  rect(*stage, "r", 0, 0, 10, 10);
  // No touch is active yet, so "moved" and "ended" have nothing to belong to. "wiggled" is not a
  // known phase.
  input.touch("moved", 5, 5);
  input.touch("ended", 5, 5);
  input.touch("wiggled", 5, 5);
  EXPECT_TRUE(seen.empty());
  input.touch("began", 5, 5);
  input.touch("began", 6, 6);
  // The second "began" first closes the open touch with "cancelled", so a listener never sees two
  // starts in a row without an end.
  EXPECT_EQ(seen, (Seen{"r:began", "r:cancelled", "r:began"}));
  EXPECT_TRUE(input.touch_active());
  input.cancel_touch();
  EXPECT_FALSE(input.touch_active());
}

TEST_F(InputTest, AThrowingListenerIsReportedAndCountsAsHandled) {
  rect(*stage, "under", 0, 0, 10, 10);
  auto bad = std::make_shared<RectNode>(10, 10);
  bad->anchorX = bad->anchorY = 0;
  stage->insert(bad);
  bad->add_touch_listener([](TouchEvent&) -> bool { throw std::runtime_error("bad touch"); });
  int errors = 0;
  input.set_error_sink([&](std::exception_ptr) { ++errors; });
  tap(5, 5);
  // The tap has two phases and the listener throws in each, so the sink is called twice and the
  // exceptions don't reach the caller. "under" hears nothing, because a throw stops the dispatch
  // as a handled touch does.
  EXPECT_EQ(errors, 2);
  EXPECT_TRUE(seen.empty());
}

TEST_F(InputTest, KeyListenersNewestFirstUntilHandled) {
  std::vector<std::string> calls;
  ListenerId old_id = input.add_key_listener([&](const KeyEvent& e) {
    calls.push_back("old:" + e.keyName + ":" + e.phase);
    return true;
  });
  ListenerId new_id = 0;
  new_id = input.add_key_listener([&](const KeyEvent& e) {
    calls.push_back("new:" + e.keyName + ":" + e.phase);
    return e.keyName == "back";
  });
  EXPECT_TRUE(input.key("back", "down"));
  EXPECT_TRUE(input.key("q", "up"));
  // "back" is handled by the newer listener, so the older one doesn't hear it. "q" passes through
  // the newer one and is handled by the older, and key() returns true in both cases.
  EXPECT_EQ(calls, (std::vector<std::string>{"new:back:down", "new:q:up", "old:q:up"}));
  // A listener that removes an older one during the dispatch.
  calls.clear();
  input.remove_key_listener(new_id);
  input.add_key_listener([&](const KeyEvent&) {
    input.remove_key_listener(old_id);
    return false;
  });
  // The newest listener removes the older one before its turn, so that one must not be called even
  // though it was registered when the dispatch began. Nobody handles the key, so the result is
  // false.
  EXPECT_FALSE(input.key("a", "down"));
  EXPECT_TRUE(calls.empty());
}

TEST_F(InputTest, SdlMouseAndKeyEventsBecomeTouchesAndNamedKeys) {
  rect(*stage, "r", 0, 0, 10, 10);
  // The mapping halves window coordinates: (10, 10) becomes (5, 5), inside the 10 by 10 rectangle,
  // and (14, 14) becomes (7, 7).
  input.set_window_mapping([](double wx, double wy) { return Point{wx / 2, wy / 2}; });
  SDL_Event e{};
  e.type = SDL_MOUSEBUTTONDOWN;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.x = 10, e.button.y = 10;
  EXPECT_TRUE(input.handle_sdl_event(e));
  e.type = SDL_MOUSEMOTION;
  e.motion.x = 12, e.motion.y = 12;
  input.handle_sdl_event(e);
  e.type = SDL_MOUSEBUTTONUP;
  // SDL_Event is a union, so the button fields are filled in again after the motion fields were
  // written over the same memory.
  e.button.button = SDL_BUTTON_LEFT;
  e.button.x = 14, e.button.y = 14;
  input.handle_sdl_event(e);
  e.type = SDL_MOUSEBUTTONDOWN;  // SDL's copy of a finger touch: taken from the touch event instead
  e.button.which = SDL_TOUCH_MOUSEID;
  input.handle_sdl_event(e);
  EXPECT_EQ(seen, (Seen{"r:began", "r:moved", "r:ended"}));

  std::vector<std::string> keys;
  input.add_key_listener([&](const KeyEvent& k) {
    keys.push_back(k.keyName + ":" + k.phase);
    return true;
  });
  SDL_Event k{};
  k.type = SDL_KEYDOWN;
  k.key.keysym.sym = SDLK_ESCAPE;
  input.handle_sdl_event(k);
  k.key.repeat = 1;  // auto-repeat of a held key
  input.handle_sdl_event(k);
  k.type = SDL_KEYUP;
  k.key.repeat = 0;
  input.handle_sdl_event(k);
  // Three events give two entries, because the repeated key-down is dropped. Escape arrives under
  // the name "back".
  EXPECT_EQ(keys, (std::vector<std::string>{"back:down", "back:up"}));

  // Escape and Backspace share one name, so listeners only have to check for "back".
  const std::pair<int, const char*> names[] = {{SDLK_ESCAPE, "back"}, {SDLK_BACKSPACE, "back"}, {SDLK_q, "q"},
                                               {SDLK_m, "m"},         {SDLK_7, "7"},            {SDLK_RETURN, "enter"},
                                               {SDLK_LEFT, "left"},   {SDLK_F1, "f1"}};
  for (const auto& [code, name] : names) EXPECT_EQ(Input::key_name(code), name);
}

}  // namespace
}  // namespace pf
