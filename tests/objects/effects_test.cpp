// The press and pop-in bounces, the shakes and the toggle, on the virtual
// clock.
#include <gtest/gtest.h>

#include "core/lib_object.h"
#include "core/toggle.h"
#include "core/ui_effects.h"
#include "platform/display/display.h"
#include "platform/input/input.h"
#include "tests/core/core_fixture.h"

namespace duster {
namespace {

// Runs scale bounces, shakes and an image toggle in a freshly booted app and checks what they
// leave on the node and when their callbacks fire. A test puts the fixture's rectangle in a known
// state, starts an effect on it, then steps frames by hand until the timed steps and callbacks
// come due. A running bounce hangs on its node in the tween field "bounce", so asking whether that
// is alive tells a running bounce from a finished or stopped one. The toggle test steps no frames,
// because injected touches take effect within the call.
class EffectsTest : public CoreTest {
 protected:
  void SetUp() override {
    boot();
    node = rt->display().new_rect(nullptr, 20, 20);
  }
  // Frames until `done` or a limit; returns the frames run.
  int run_until(const std::function<bool()>& done, int limit = 200) {
    // The condition is tested before each frame, so one that already holds costs no frames. A
    // result equal to the limit can mean that it never held or that it came true in the last
    // frame.
    int n = 0;
    while (!done() && n < limit) frames(1), n++;
    return n;
  }
  std::shared_ptr<pf::RectNode> node;
};

TEST_F(EffectsTest, StepTablesEndWhereTheySayAndCallBackOnALaterFrame) {
  struct Case {
    const char* name;
    BounceParams p;
    double ms;
  };
  for (auto c : {Case{"strong", strong_press(), 300}, Case{"light", light_press(), 325}, Case{"pop", pop_in(), 600}}) {
    SCOPED_TRACE(c.name);
    // Starts half-size and hidden, so the final scale of 1 and the visibility must come from the
    // bounce.
    node->xScale = node->yScale = 0.5;
    node->isVisible = false;
    int called = 0;
    c.p.callback = [&] { called++; };
    bounce(*app, node, c.p);
    EXPECT_TRUE(node->isVisible);
    // Rounds the length down to whole frames and stops two short, where the callback must still be
    // pending. The 12 frames that follow end 10 past the rounded length.
    frames(int(c.ms / pf::Clock::kFrameMs) - 2);
    EXPECT_EQ(called, 0);
    frames(12);  // each step lasts at least a frame; the callback waits one more
    EXPECT_EQ(called, 1);
    EXPECT_DOUBLE_EQ(node->xScale, 1);
    EXPECT_DOUBLE_EQ(node->yScale, 1);
    EXPECT_FALSE(tween_field(*node, "bounce").alive());
  }
}

TEST_F(EffectsTest, BounceChecksAndStop) {
  BounceParams bad = strong_press();
  // With one scale fewer than times the bounce is refused before it touches the node, so 0.7 and
  // the hidden state survive.
  bad.scales.pop_back();
  node->xScale = 0.7;
  node->isVisible = false;
  bounce(*app, node, bad);
  EXPECT_TRUE(rt->log().contains("UI EFFECTS: Lenghts of times and scales tables must match!"));
  EXPECT_DOUBLE_EQ(node->xScale, 0.7);
  EXPECT_FALSE(node->isVisible);
  bounce(*app, nullptr, strong_press());
  EXPECT_TRUE(rt->log().contains("UI EFFECTS: No object!"));

  // "stop" without a running bounce still sets the end scales and calls back later.
  BounceParams stop;
  stop.action = "stop";
  int called = 0;
  stop.callback = [&] { called++; };
  // The scale goes from 0.7 to 1 inside the call, while the callback waits for the next frame.
  bounce(*app, node, stop);
  EXPECT_DOUBLE_EQ(node->xScale, 1);
  EXPECT_EQ(called, 0);
  frames(1);
  EXPECT_EQ(called, 1);
}

TEST_F(EffectsTest, ReplacingLoopingFlippedAndStepCallbacks) {
  int first = 0, second = 0, looped = 0;
  auto a = strong_press();
  a.callback = [&] { first++; };
  auto b = strong_press();
  b.callback = [&] { second++; };
  bounce(*app, node, a);
  frames(3);
  // The takeover drops the first callback for good: 40 frames later only the second has run.
  bounce(*app, node, b);  // replaces the running one
  frames(40);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 1);

  auto loop = light_press();
  loop.loop = true;
  loop.callback = [&] { looped++; };
  bounce(*app, node, loop);
  // The end of a round is not the end of a looping bounce, so 120 frames bring no callback and the
  // tween lives until the stop below.
  frames(120);
  EXPECT_EQ(looped, 0);
  EXPECT_TRUE(tween_field(*node, "bounce").alive());
  BounceParams stop;
  stop.action = "stop";
  bounce(*app, node, stop);
  EXPECT_FALSE(tween_field(*node, "bounce").alive());

  BounceParams f;
  f.name = "transition";
  f.times = {50, 50, 50};
  f.scales = {1.2, 1, 1.2};
  f.flipped = -1;
  std::vector<int> steps;
  // Step keys count from 1. The index is captured by value because the callbacks run after this
  // loop is over.
  for (int i = 1; i <= 3; ++i) f.step_callbacks[i] = [&steps, i] { steps.push_back(i); };
  bounce(*app, node, f);
  frames(20);
  EXPECT_EQ(steps, (std::vector<int>{1, 2}));  // not the last step's
  EXPECT_DOUBLE_EQ(node->xScale, -1.2);  // x targets flipped, y not
  EXPECT_DOUBLE_EQ(node->yScale, 1.2);
}

TEST_F(EffectsTest, LateCallbackAfterOwnerDestroyedSeesARemovedNode) {
  auto owner = new_object(*app);
  auto btn = owner->add_item("b", rt->display().new_rect(nullptr, 10, 10));
  BounceParams stop;
  stop.action = "stop";
  bool saw_removed = false;
  // Held weakly so that the pending callback does not itself keep the node alive. It may find the
  // node freed or only marked as removed, and both count.
  std::weak_ptr<pf::Node> weak = btn;
  stop.callback = [&] { saw_removed = weak.expired() || weak.lock()->removed(); };
  bounce(*app, btn, stop);
  owner->destroy();
  btn.reset();
  frames(2);
  EXPECT_TRUE(saw_removed);
}

TEST_F(EffectsTest, ShakeRestoresAfterItsLoopsAndStopGivesAFreshRun) {
  node->rotation = 3;
  node->x = 100;
  int done = 0;
  std::vector<int> steps;
  ShakeParams p;
  p.angle = 10;
  p.time_min = 100;
  // Ten loops with three step callbacks each give the 30 entries checked below.
  p.loops = 10;
  p.xReference_offset = 4;
  p.callback = [&] { done++; };
  for (int i = 1; i <= 3; ++i) p.step_callbacks[i] = [&steps, i] { steps.push_back(i); };
  add_shake_effect(*app, node, p);
  start_shake(*app, node);
  EXPECT_DOUBLE_EQ(node->x, 104);  // the pivot moved, the picture stays
  run_until([&] { return done > 0; }, 400);
  EXPECT_EQ(done, 1);
  EXPECT_EQ(steps.size(), 30u);  // all three step callbacks every cycle
  EXPECT_DOUBLE_EQ(node->rotation, 3);
  EXPECT_DOUBLE_EQ(node->x, 100);
  EXPECT_DOUBLE_EQ(node->anchorX, 0.5);

  start_shake(*app, node);
  frames(20);
  stop_shake(*app, node);
  // The counter is empty here, not zero. The next start sets it to 0, so the loops of the stopped
  // run are not carried over.
  EXPECT_FALSE(shake_params(*node)->loop_cnt);
  start_shake(*app, node);
  EXPECT_EQ(*shake_params(*node)->loop_cnt, 0);
}

TEST_F(EffectsTest, ToggleFlipsOnBeganAndSwallowsEveryPhase) {
  EXPECT_THROW(new_toggle(*app, nullptr), std::invalid_argument);
  ToggleParams p;
  p.on = "images/menu/sound_on.png";
  p.off = "images/menu/sound_off.png";
  p.onWidth = p.onHeight = p.offWidth = p.offHeight = 43;
  int calls = 0;
  p.callback = [&](Toggle&) { calls++; };
  auto t = new_toggle(*app, &p);
  EXPECT_TRUE(t->state);
  rt->display().stage()->insert(t);
  t->x = 100;
  t->y = 100;
  bool below = false;
  auto under = rt->display().new_rect(nullptr, 200, 200);
  // Index 0 puts the rectangle beneath the toggle, around the same point, so a touch that got
  // through would set the flag.
  rt->display().stage()->insert(size_t(0), under);
  under->x = under->y = 100;
  under->add_touch_listener([&](pf::TouchEvent&) { return below = true; });

  rt->input().touch("began", 100, 100);
  EXPECT_FALSE(t->state);
  EXPECT_FALSE(t->on_view->isVisible);
  EXPECT_TRUE(t->off_view->isVisible);
  rt->input().touch("moved", 101, 100);
  rt->input().touch("ended", 101, 100);
  EXPECT_FALSE(t->state);
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(below);

  p.state = "false";
  EXPECT_FALSE(new_toggle(*app, &p)->state);
  // The toggle has been off since the touch, so this call shows the on view again and takes the
  // callback count from 1 to 2.
  t->setState(true, true);
  EXPECT_TRUE(t->on_view->isVisible);
  EXPECT_EQ(calls, 2);
}

}  // namespace
}  // namespace duster
