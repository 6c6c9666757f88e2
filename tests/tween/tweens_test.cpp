// Tweens on display nodes, driven frame by frame on the virtual clock.
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/core/log.h"
#include "platform/display/node.h"
#include "platform/time/clock.h"
#include "platform/tween/tweens.h"

namespace pf {
namespace {

const char* const kEasingNames[] = {
    "linear",    "inSine",  "outSine",    "inOutSine", "inQuad",   "outQuad",   "inOutQuad", "inCubic",
    "outCubic",  "inOutCubic", "inQuart", "outQuart",  "inOutQuart", "inExpo",  "outExpo",   "inOutExpo",
    "inBack",    "outBack", "inOutBack",  "inBounce",  "outBounce", "inOutBounce"};

// The ends are compared without a tolerance, since a curve that ended at 0.999… would leave a
// tween just short of its target.
TEST(EasingTest, EveryCurveStartsAtZeroAndEndsExactlyAtOne) {
  for (const char* name : kEasingNames) {
    Easing f = easing::by_name(name);
    ASSERT_NE(f, nullptr) << name;
    EXPECT_EQ(f(0), 0.0) << name;
    EXPECT_EQ(f(1), 1.0) << name;
    // Continuous at the ends: no jump at the first or last frame.
    EXPECT_NEAR(f(1e-9), 0.0, 1e-6) << name;
    EXPECT_NEAR(f(1 - 1e-9), 1.0, 1e-6) << name;
  }
  EXPECT_EQ(easing::by_name("bogus"), nullptr);
  // by_name answers the address of the curve's own function, so easings can be compared as
  // pointers.
  EXPECT_EQ(easing::by_name("outQuad"), &easing::outQuad);
}

TEST(EasingTest, CurvesHaveTheirShape) {
  EXPECT_DOUBLE_EQ(easing::inQuad(0.5), 0.25);
  // The mirror image of inQuad: 1 - (1 - 0.5)² = 0.75.
  EXPECT_DOUBLE_EQ(easing::outQuad(0.5), 0.75);
  EXPECT_NEAR(easing::inOutSine(0.5), 0.5, 1e-12);
  EXPECT_NEAR(easing::outSine(0.5), std::sin(M_PI / 4), 1e-12);
  EXPECT_DOUBLE_EQ(easing::inOutCubic(0.25), 4 * 0.25 * 0.25 * 0.25);
  EXPECT_LT(easing::inBack(0.3), 0.0);  // pulls back first
  EXPECT_GT(easing::outBack(0.7), 1.0);  // overshoots
  EXPECT_NEAR(easing::outBounce(1 / 2.75), 1.0, 1e-12);  // first landing
  // There and back: at the far end halfway, home at both ends.
  EXPECT_EQ(easing::continuousLoop(0), 0.0);
  EXPECT_EQ(easing::continuousLoop(0.5), 1.0);
  EXPECT_EQ(easing::continuousLoop(1), 0.0);
  // The way back is linear here: from 1 at 0.5 down to 0 at 1, so 0.75 lies halfway.
  EXPECT_DOUBLE_EQ(easing::continuousLoop(0.75), 0.5);
}

class TweensTest : public ::testing::Test {
 protected:
  TweensTest() {
    // Captured so that a test can look for debug lines with log.contains().
    log.set_capture(true);
    // The node gets a parent so that a test can take it out of a tree with removeSelf().
    parent->insert(node);
  }
  void frame(double ms = Clock::kFrameMs) {
    clock.advance(ms);
    tweens.begin_step();
    tweens.update();
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) frame();
  }

  // The tweens read this clock and hold a pointer to the log, so both are declared before them and
  // outlive them.
  Clock clock;
  Log log;
  Tweens tweens{[this] { return clock.now_ms(); }, &log};
  GroupPtr parent = std::make_shared<Group>();
  std::shared_ptr<RectNode> node = std::make_shared<RectNode>(10, 10);
  int completed = 0, cancelled = 0;
  // Parameters whose callbacks only count, into members that all tweens of a test share; a test
  // that reuses them resets the counts or adds them up.
  TweenParams counted(double time) {
    TweenParams p;
    p.time = time;
    p.onComplete = [this] { ++completed; };
    p.onCancel = [this] { ++cancelled; };
    return p;
  }
};

TEST_F(TweensTest, EndsExactlyOnTheTargetOnTimeForEveryCurve) {
  for (const char* name : kEasingNames) {
    node->x = 0.1;
    node->alpha = 1;
    completed = 0;
    auto p = counted(300);
    p.easing = easing::by_name(name);
    tweens.to(node, {{"x", 0.7}, {"alpha", 0.3}}, p);
    // 300 ms is 18 frames, so 17 stop one frame short, at about 283 ms.
    frames(17);
    EXPECT_EQ(completed, 0) << name;
    frame();  // 300 ms after the start
    EXPECT_EQ(completed, 1) << name;
    // Compared without a tolerance: the last frame must give the target value itself, not a sum
    // that rounding may leave slightly off.
    EXPECT_EQ(node->x, 0.7) << name;
    EXPECT_EQ(node->alpha, 0.3) << name;
    frames(3);
    EXPECT_EQ(completed, 1) << name;
  }
  EXPECT_EQ(tweens.live_count(), 0u);
}

TEST_F(TweensTest, MovesFromTheNextFrameOnAndZeroLengthCompletesThere) {
  node->x = 0;
  tweens.to(node, {{"x", 100}}, counted(100));
  EXPECT_EQ(node->x, 0);
  frame();
  // The first frame already counts in full: 16.67 of 100 ms is a sixth of the way to 100.
  EXPECT_NEAR(node->x, 100.0 / 6, 1e-9);  // time counts from the making

  // Zero-length: nothing at once, done (and called back) on the next frame.
  node->y = 5;
  tweens.to(node, {{"y", 50}}, counted(0));
  EXPECT_EQ(node->y, 5);
  EXPECT_EQ(completed, 0);
  // The x tween is still running here, at about 33 of its 100 ms, so the one completion below
  // belongs to the y tween.
  frame();
  EXPECT_EQ(node->y, 50);
  EXPECT_EQ(completed, 1);
}

TEST_F(TweensTest, ChainedStepsLastAFrameEach) {
  // A chain of zero-length steps, each started from the previous completion.
  std::vector<double> step_times;
  // The function captures itself by reference to start the next step, so it has to stay in scope
  // while the frames run. The callback takes i by value, because the parameter is gone by the time
  // it is called.
  std::function<void(int)> step = [&](int i) {
    if (i == 3) return;
    TweenParams p;
    p.time = 0;
    p.onComplete = [&, i] {
      step_times.push_back(clock.now_ms());
      // Starts the next tween from inside the update. It is complete as soon as it is made but
      // must wait a frame, so the three steps end on frames 1, 2 and 3.
      step(i + 1);
    };
    tweens.to(node, {{"xScale", 1.0 + i}}, p);
  };
  step(0);
  frames(5);
  ASSERT_EQ(step_times.size(), 3u);
  EXPECT_NEAR(step_times[1] - step_times[0], Clock::kFrameMs, 1e-9);
  EXPECT_NEAR(step_times[2] - step_times[1], Clock::kFrameMs, 1e-9);
}

TEST_F(TweensTest, DelayAndRelativeMovesReadTheStartWhenTheDelayEnds) {
  node->x = 0;
  tweens.to(node, {{"x", 100}}, {.time = 100});
  // Made while x is 0 but starting at 100 ms, when the first tween has brought x to 100. Adding 50
  // to that gives 150; a start read at the making would give 50.
  TweenParams later{.time = 100, .delay = 100, .delta = true};
  tweens.to(node, {{"x", 50}}, later);
  frames(6);
  EXPECT_EQ(node->x, 100);
  frames(6);
  EXPECT_EQ(node->x, 150);
}

TEST_F(TweensTest, IterationsRestartFromTheStartAndCompleteOnce) {
  node->x = 10;
  auto p = counted(100);
  p.delta = true;
  p.iterations = 3;
  std::vector<double> fractions;
  p.onStep = [&](double f) { fractions.push_back(f); };
  tweens.to(node, {{"x", 5}}, p);
  // Six frames make one run of 100 ms, and three runs make the 18 steps counted below (6 + 1 +
  // 11).
  frames(6);
  EXPECT_EQ(node->x, 15);  // end of the first run
  frame();
  // Each run goes from 10 to 15 again: frame 7 is a sixth of the way, about 10.8. The relative
  // move does not pile up to 20 and 25.
  EXPECT_LT(node->x, 15);  // the second run started over
  frames(11);
  EXPECT_EQ(node->x, 15);
  EXPECT_EQ(completed, 1);
  EXPECT_EQ(fractions.size(), 18u);
  EXPECT_EQ(fractions.back(), 1.0);
}

TEST_F(TweensTest, ForeverThereAndBackComesHomeEveryRun) {
  node->alpha = 1;
  auto p = counted(100);
  // Zero iterations means no end, so onComplete never comes and only a cancel stops it.
  p.iterations = 0;
  p.easing = easing::continuousLoop;
  auto h = tweens.to(node, {{"alpha", 0.5}}, p);
  frames(3);
  EXPECT_DOUBLE_EQ(node->alpha, 0.5);  // the far end at half time
  for (int run = 0; run < 10; ++run) {
    // Three frames are already used of the first run, so three more finish it; each later run
    // takes all six.
    frames(run == 0 ? 3 : 6);
    EXPECT_EQ(node->alpha, 1.0) << run;
  }
  EXPECT_TRUE(h.alive());
  EXPECT_EQ(completed, 0);
  h.cancel();
  EXPECT_EQ(cancelled, 1);
}

TEST_F(TweensTest, CancelCallsOnCancelOnceAndStopsWhereItIs) {
  node->x = 0;
  auto h = tweens.to(node, {{"x", 100}}, counted(100));
  frames(3);
  const double at = node->x;
  h.cancel();
  h.cancel();
  // A copy refers to the same tween, so cancelling through it after the original must not call
  // onCancel a second time.
  TweenHandle copy = h;
  copy.cancel();
  frames(10);
  EXPECT_EQ(node->x, at);
  EXPECT_EQ(cancelled, 1);
  EXPECT_EQ(completed, 0);
  EXPECT_FALSE(h.alive());
  EXPECT_FALSE(h.pause());

  auto done = tweens.to(node, {{"x", 0}}, counted(0));
  frame();
  done.cancel();  // already complete: nothing
  EXPECT_EQ(cancelled, 1);
  TweenHandle().cancel();
}

TEST_F(TweensTest, PauseFreezesAndResumeContinues) {
  node->x = 0;
  auto p = counted(100);
  p.delay = 50;
  auto h = tweens.to(node, {{"x", 60}}, p);
  frames(6);  // 50 ms of delay, then 50 ms of moving
  // 50 of the 100 ms of moving are done, half the way to 60.
  EXPECT_NEAR(node->x, 30, 1e-9);
  EXPECT_TRUE(h.pause());
  EXPECT_TRUE(h.paused());
  frames(30);
  EXPECT_NEAR(node->x, 30, 1e-9);
  EXPECT_TRUE(h.resume());
  EXPECT_FALSE(h.resume());
  // 50 ms are left, which is three frames: two are not enough and the next one completes it. The
  // 500 ms spent paused count for nothing.
  frames(2);
  EXPECT_EQ(completed, 0);
  frame();
  EXPECT_EQ(completed, 1);
  EXPECT_EQ(node->x, 60);
}

TEST_F(TweensTest, AGoneTargetDropsItsTweenQuietly) {
  tweens.to(node, {{"x", 100}}, counted(100));
  auto other = std::make_shared<RectNode>(1, 1);
  auto h = tweens.to(other, {{"alpha", 0}}, counted(100));
  frames(2);
  // The two ways a target can go: this node leaves its tree while the fixture still owns it, and
  // the other loses the only reference the test holds. Neither onComplete nor onCancel may run for
  // them.
  node->removeSelf();  // removed from the tree
  other.reset();       // destroyed
  frames(10);
  EXPECT_EQ(completed, 0);
  EXPECT_EQ(cancelled, 0);
  EXPECT_EQ(tweens.live_count(), 0u);
  EXPECT_FALSE(h.alive());
}

TEST_F(TweensTest, MissingTargetOrPropertyIsADebugLine) {
  // With no target the returned handle tests false.
  EXPECT_FALSE(tweens.to(nullptr, {{"x", 1}}));
  node->x = 0;
  // The unknown property is skipped and logged, and the valid one in the same list is still
  // applied.
  tweens.to(node, {{"nosuch", 1}, {"x", 10}}, {.time = 0});
  frame();
  EXPECT_EQ(node->x, 10);
  EXPECT_TRUE(log.contains("TWEEN"));
  EXPECT_TRUE(log.contains("nosuch"));
}

TEST_F(TweensTest, CallbackErrorsGoToTheSinkAndOthersRunOn) {
  int errors = 0;
  tweens.set_error_sink([&](std::exception_ptr) { ++errors; });
  // One tween throws from onComplete and the next from onStep, both on the same frame as the
  // third, which must still complete.
  tweens.to(node, {{"x", 1}}, {.time = 0, .onComplete = [] { throw std::runtime_error("x"); }});
  tweens.to(node, {{"y", 1}}, {.time = 0, .onStep = [](double) { throw std::runtime_error("y"); }});
  tweens.to(node, {{"alpha", 0}}, counted(0));
  frame();
  EXPECT_EQ(errors, 2);
  EXPECT_EQ(completed, 1);
}

TEST_F(TweensTest, CancelFromItsOwnStepAndCancelAll) {
  TweenHandle h;
  auto p = counted(100);
  // Captures the handle by reference, as the tween it refers to is made only on the next line. The
  // first frame cancels; the two after it must not step or cancel again.
  p.onStep = [&](double) { h.cancel(); };
  h = tweens.to(node, {{"x", 100}}, p);
  frames(3);
  EXPECT_EQ(cancelled, 1);
  tweens.to(node, {{"x", 1}}, counted(100));
  tweens.to(node, {{"y", 1}}, counted(100));
  // Calls onCancel at once, with no frame between: the two tweens made above bring the count from
  // 1 to 3.
  tweens.cancel_all();
  EXPECT_EQ(cancelled, 3);
  EXPECT_EQ(tweens.live_count(), 0u);
}

}  // namespace
}  // namespace pf
