/*
 * Plays touches against real buttons and scroll views inside a Harness and checks what they report
 * and where the content ends up. Each fixture owns a harness and builds its widget from options; a
 * test then sends touches through the runtime's Input, by hand or with tap() and drag(), and runs
 * frames where glides, bounces or timed scrolls need time to pass. Touch focus decides who hears a
 * touch after it began.
 */
#include <gtest/gtest.h>

#include "platform/display/display.h"
#include "platform/input/input.h"
#include "platform/widget/button.h"
#include "platform/widget/scroll_view.h"
#include "tests/support/harness.h"

namespace pf {
namespace {

using test::Harness;

struct ButtonTest : ::testing::Test {
  Harness h;
  std::vector<std::string> phases;
  std::shared_ptr<ImageButton> make() {
    ButtonOptions o;
    o.id = "play";
    // The position is the centre, so the button covers x from 200 to 280 and y from 140 to 180;
    // the touch points in the tests follow from that.
    o.x = 240, o.y = 160, o.width = 80, o.height = 40;
    o.defaultFile = "images/none.png";  // missing: placeholders of the size
    o.onEvent = [this](ButtonEvent& e) { phases.push_back(e.phase); };
    return new_image_button(h.rt(), nullptr, o);
  }
};

TEST_F(ButtonTest, ReleaseOnlyWhenTheTouchBeganAndEndedOnIt) {
  auto b = make();
  h.tap(240, 160);
  EXPECT_EQ(phases, (std::vector<std::string>{"began", "ended"}));
  phases.clear();
  // Dragged off the button: no release, and the pressed look goes away.
  Input& in = h.rt().input();
  in.touch("began", 250, 165);
  EXPECT_TRUE(b->pressed());
  EXPECT_EQ(in.focus(), b);  // the button owns the touch while pressed
  in.touch("moved", 400, 165);
  EXPECT_FALSE(b->pressed());
  in.touch("ended", 400, 165);
  // Leaving the button still reports the move, but the lift outside turns into "cancelled" instead
  // of "ended".
  EXPECT_EQ(phases, (std::vector<std::string>{"began", "moved", "cancelled"}));
  EXPECT_EQ(in.focus(), nullptr);
  phases.clear();
  // Began elsewhere, ended on the button: nothing.
  in.touch("began", 20, 20);
  in.touch("moved", 240, 160);
  in.touch("ended", 240, 160);
  EXPECT_TRUE(phases.empty());
  // Released at its edge counts as on it.
  in.touch("began", 240, 160);
  // The bottom right corner, 240 + 40 and 160 + 20.
  in.touch("ended", 280, 180);
  EXPECT_EQ(phases.back(), "ended");
}

TEST_F(ButtonTest, DisabledButtonLetsTouchesThrough) {
  auto b = make();
  bool below = false;
  // The assignment is also the answer: it notes the touch and returns true to mark it handled.
  h.rt().display().stage()->add_touch_listener([&](TouchEvent&) { return below = true; });
  b->enabled = false;
  h.tap(240, 160);
  EXPECT_TRUE(phases.empty());
  EXPECT_TRUE(below);
}

struct ScrollTest : ::testing::Test {
  Harness h;
  std::shared_ptr<ScrollView> street(bool bounce = false) {
    ScrollViewOptions o;
    // The content can move by the difference of the widths, 7400 - 5050 = 2350, so its x runs from
    // -2350 to 0.
    o.x = 240, o.y = 160, o.width = 5050, o.height = 320;
    o.scrollWidth = 7400, o.scrollHeight = 320;
    o.verticalScrollDisabled = true;
    o.isBounceEnabled = bounce;
    o.hideBackground = o.hideScrollBar = true;
    return new_scroll_view(h.rt(), nullptr, o);
  }
};

TEST_F(ScrollTest, HiddenViewTakesDragsAndStopsAtItsEnds) {
  auto v = street();
  // Dragged 200 to the left, held still, lifted: it stays there.
  Input& in = h.rt().input();
  in.touch("began", 300, 160);
  h.frames(1);
  in.touch("moved", 100, 160);
  EXPECT_DOUBLE_EQ(v->getContentPosition().x, -200);
  // The pause before the lift lets the speed of the drag die away; a lift right after the move
  // would send the content gliding.
  h.advance(200);
  in.touch("ended", 100, 160);
  h.advance(2000);
  EXPECT_DOUBLE_EQ(v->getContentPosition().x, -200);
  EXPECT_DOUBLE_EQ(v->getContentPosition().y, 0);
  // From -200 a drag of 400 to the right would reach 200; with bouncing off it is held at 0.
  h.drag({{0, 160}, {400, 160}}, 200);  // fast, towards the start: stops at 0
  h.advance(3000);
  EXPECT_DOUBLE_EQ(v->getContentPosition().x, 0);
  v->setContentPosition(-5000, 0);
  EXPECT_DOUBLE_EQ(v->getContentPosition().x, -2350);
}

TEST_F(ScrollTest, ReleasedFastItGlidesOnAndSlowsDown) {
  auto v = street();
  // Starts away from both ends, so that it is the slowing down that stops the glide and not a
  // limit at 0 or -2350.
  v->setContentPosition(-1000, 0);
  h.drag({{400, 160}, {300, 160}}, 100);
  double at_release = v->getContentPosition().x;
  h.frames(10);
  double later = v->getContentPosition().x;
  EXPECT_LT(later, at_release - 20);
  h.advance(5000);
  double rest = v->getContentPosition().x;
  // Another second without movement shows that the glide has really ended and is not just very
  // slow.
  h.advance(1000);
  EXPECT_DOUBLE_EQ(v->getContentPosition().x, rest);
}

TEST_F(ScrollTest, BouncePullsPastTheEndAndSpringsBack) {
  auto v = street(true);
  Input& in = h.rt().input();
  in.touch("began", 100, 160);
  h.frames(1);
  in.touch("moved", 300, 160);
  // The finger moved 200 from a content already at 0, so the whole pull lies past the start and
  // counts half.
  EXPECT_DOUBLE_EQ(v->getContentPosition().x, 100);  // half the pull past the start
  h.advance(200);
  in.touch("ended", 300, 160);
  h.advance(1000);
  EXPECT_DOUBLE_EQ(v->getContentPosition().x, 0);
}

TEST_F(ScrollTest, ScrollToPositionGlidesThereAndCallsBack) {
  auto v = street();
  bool done = false;
  v->scrollToPosition(-600, 0, 400, [&] { done = true; });
  // Half of the 400 ms: the content must be on its way, neither still near the start nor already
  // there.
  h.advance(200);
  EXPECT_LT(v->getContentPosition().x, -100);
  EXPECT_GT(v->getContentPosition().x, -600);
  h.advance(300);
  EXPECT_TRUE(done);
  EXPECT_DOUBLE_EQ(v->getContentPosition().x, -600);
  // A time of zero moves the content at once, without waiting for a frame.
  v->scrollToPosition(-100, 0, 0);
  EXPECT_DOUBLE_EQ(v->getContentPosition().x, -100);
}

TEST_F(ScrollTest, ChildHandsTheDragOverAndHearsNothingMore) {
  ScrollViewOptions o;
  o.x = 240, o.y = 160, o.width = 480, o.height = 272;
  o.scrollWidth = 480, o.scrollHeight = 1000;
  o.horizontalScrollDisabled = true;
  o.isBounceEnabled = false;
  auto v = new_scroll_view(h.rt(), nullptr, o);
  auto cell = h.rt().display().new_rect(v->content().get(), 100, 100);
  // The view's top edge is at 160 - 272 / 2 = 24, so content y 100 shows at 124 on screen.
  cell->x = 240, cell->y = 100;  // content point; on screen at (240, 124)
  std::vector<std::string> heard;
  cell->add_touch_listener([&](TouchEvent& e) {
    heard.push_back(e.phase);
    // The cell takes the focus first, so the moves come to it until it gives the touch away.
    if (e.phase == "began") h.rt().input().set_focus(cell);
    // Measured from where the touch began: 124 to 118 is only 6 and stays with the cell, 124 to
    // 100 is 24 and goes to the view.
    if (e.phase == "moved" && std::abs(e.y - e.yStart) > 10) v->takeFocus(e);
    return true;
  });
  Input& in = h.rt().input();
  in.touch("began", 240, 124);
  in.touch("moved", 240, 118);
  in.touch("moved", 240, 100);  // more than 10: handed over
  // Scrolling counts from the handover at y 100, not from the start at 124: 40 - 100 = -60. The
  // cell hears neither this move nor the lift.
  in.touch("moved", 240, 40);
  in.touch("ended", 240, 40);
  EXPECT_EQ(heard, (std::vector<std::string>{"began", "moved", "moved"}));
  // The view scrolled from where it took over.
  EXPECT_DOUBLE_EQ(v->getContentPosition().y, -60);
  EXPECT_EQ(in.focus(), nullptr);
}

}  // namespace
}  // namespace pf
