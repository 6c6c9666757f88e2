// The parental gate, played with taps.
#include <gtest/gtest.h>

#include "core/parental_gate.h"
#include "platform/display/display.h"
#include "platform/input/input.h"
#include "tests/core/core_fixture.h"

namespace duster {
namespace {

// Plays the gate as a user would: it opens the dialog, taps keypad and buttons at their screen
// positions, and checks which callback ran and whether keys are still blocked. The gate is built
// on the booted app and hands out the dialog it has open, whose sum, typed digits and position the
// tests read directly. Taps act at once, but a right answer passes only after about a second and a
// wrong one locks the dialog while it shakes, so those tests step frames in between.
class GateTest : public CoreTest {
 protected:
  void SetUp() override {
    boot({.targetPlatform = "itunes"});  // the store that asks its sum
    gate = std::make_unique<ParentalGate>(*app);
  }
  // An open dialog is reached through the gate, so it is destroyed first and the gate after it.
  void TearDown() override {
    if (auto d = gate->open_dialog()) d->destroy();
    gate.reset();
  }
  // Taps a node of the dialog where it is on screen.
  void tap(const pf::NodePtr& n) {
    // Aims at the middle of the bounds at the moment of the tap, so it still hits after the dialog
    // has moved. Both phases land on one point with no frame between them.
    const auto b = n->contentBounds();
    const double x = (b.xMin + b.xMax) / 2, y = (b.yMin + b.yMax) / 2;
    rt->input().touch("began", x, y);
    rt->input().touch("ended", x, y);
  }
  void type(GateDialog& d, int value) {
    // Enters the digits from left to right: 27 taps button_2, then button_7.
    for (char c : std::to_string(value)) tap(d.groups.at(std::string("button_") + c));
  }
  std::unique_ptr<ParentalGate> gate;
};

TEST_F(GateTest, OffPassesAtOnce) {
  // The gate from SetUp was built on the app of the first boot, so it goes before the second boot
  // and a new one is made afterwards.
  gate.reset();
  boot({.targetPlatform = "play"});
  gate = std::make_unique<ParentalGate>(*app);
  ParentalGate& off = *gate;
  int ok = 0;
  off.show_dialog({[&] { ok++; }, nullptr});
  // The callback has run inside show_dialog, without a frame and without a dialog.
  EXPECT_EQ(ok, 1);
  EXPECT_FALSE(off.open_dialog());
  EXPECT_FALSE(app->KEY_EVENT_BLOCKED);
}

TEST_F(GateTest, SumsAreCarryFreeAndAtLeastFifteen) {
  for (int i = 0; i < 200; ++i) {
    auto d = gate->new_dialog({});
    ASSERT_TRUE(d);
    EXPECT_GE(d->n, 15);
    // Each addend has a units digit of at least 1, so the units of the sum start at 2. For
    // example, 27 as 13 + 14 adds 3 and 4 without a carry, while 20 or 21 could not be made this
    // way.
    EXPECT_GE(d->n % 10, 2);
    EXPECT_EQ(d->a + d->b, d->n);
    EXPECT_NE(d->a % 10, 0);
    EXPECT_NE(d->b % 10, 0);
    EXPECT_EQ(d->a % 10 + d->b % 10, d->n % 10);
    d->destroy();
  }
}

TEST_F(GateTest, RightAnswerPassesAfterASecondAndSecondRequestIsDropped) {
  int ok = 0, ignored = 0, failed = 0;
  gate->show_dialog({[&] { ok++; }, [&] { failed++; }});
  // Asked while the first dialog is open, so neither this callback nor a second dialog may follow.
  gate->show_dialog({[&] { ignored++; }, nullptr});
  auto d = gate->open_dialog();
  ASSERT_TRUE(d);
  EXPECT_TRUE(app->KEY_EVENT_BLOCKED);
  type(*d, d->n);
  EXPECT_EQ(d->answer(), d->n);
  tap(d->items.at(key("continue")));
  // 55 frames fall just short of the one-second wait, and the 10 after them go past it.
  frames(55);
  EXPECT_EQ(ok, 0);
  frames(10);
  EXPECT_EQ(ok, 1);
  EXPECT_EQ(ignored + failed, 0);
  EXPECT_FALSE(gate->open_dialog());
  EXPECT_FALSE(app->KEY_EVENT_BLOCKED);
}

TEST_F(GateTest, WrongAnswerShakesAndClearsKeepingTheSum) {
  gate->show_dialog({});
  auto d = gate->open_dialog();
  const int n = d->n;
  // The shake moves the dialog itself, so its resting x is kept to check that it comes back
  // exactly.
  const double rest = d->x;
  tap(d->groups.at("button_1"));  // one digit is always wrong
  tap(d->items.at(key("continue")));
  EXPECT_FALSE(d->enabled);
  frames(3);
  EXPECT_NE(d->x, rest);
  tap(d->groups.at("button_2"));  // ignored while shaking
  frames(30);
  EXPECT_TRUE(d->enabled);
  EXPECT_DOUBLE_EQ(d->x, rest);
  EXPECT_TRUE(d->input.empty());
  EXPECT_EQ(d->n, n);
}

TEST_F(GateTest, KeypadLimitsAndSlidingOff) {
  gate->show_dialog({});
  auto d = gate->open_dialog();
  tap(d->groups.at("button_back"));  // empty: nothing
  // The input holds two digits at most, so the 3 is dropped and 7, 0 remains.
  for (auto k : {"7", "0", "3"}) tap(d->groups.at(std::string("button_") + k));
  EXPECT_EQ(d->input, (std::vector<int>{7, 0}));
  tap(d->groups.at("button_back"));
  EXPECT_EQ(d->input, (std::vector<int>{7}));
  // A touch that slides off a key before lifting enters nothing.
  const auto b = d->groups.at("button_5")->contentBounds();
  rt->input().touch("began", (b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2);
  // Moves 40 units beyond the corner of the key, so the lift happens outside the key that was
  // pressed.
  rt->input().touch("moved", b.xMax + 40, b.yMax + 40);
  rt->input().touch("ended", b.xMax + 40, b.yMax + 40);
  EXPECT_EQ(d->input, (std::vector<int>{7}));
}

TEST_F(GateTest, CancelFailsBackKeyClosesSilentlyAndFlagIsRestored) {
  int failed = 0, ok = 0;
  gate->show_dialog({[&] { ok++; }, [&] { failed++; }});
  tap(gate->open_dialog()->items.at(key("cancel")));
  EXPECT_EQ(failed, 1);
  EXPECT_FALSE(gate->open_dialog());

  // Over an overlay that already blocks keys, closing keeps its block.
  KeyClaim overlay = app->KEY_EVENT_BLOCKED.claim("overlay");
  gate->show_dialog({[&] { ok++; }, [&] { failed++; }});
  auto d = gate->open_dialog();
  type(*d, d->n);
  tap(d->items.at(key("continue")));
  EXPECT_TRUE(rt->input().key("back", "down"));  // during the wait: closes, no callback
  // Runs past the second after which the right answer would have passed, to show that closing the
  // dialog cancelled the pending callback. The one failure counted is from the cancel above.
  frames(70);
  EXPECT_EQ(ok, 0);
  EXPECT_EQ(failed, 1);
  EXPECT_FALSE(gate->open_dialog());
  // The overlay's claim is still held, so the flag stays set after the gate has given up its own.
  EXPECT_TRUE(app->KEY_EVENT_BLOCKED);
  EXPECT_FALSE(rt->input().key("volumeUp", "down"));  // other keys pass
}

TEST_F(GateTest, FogSwallowsTouchesBelow) {
  bool below = false;
  auto under = rt->display().new_rect(nullptr, 480, 320);
  // Centred at 240, 160, the 480 by 320 rectangle reaches from 0, 0 to 480, 320 and so lies under
  // the touch at 10, 10.
  under->x = 240;
  under->y = 160;
  under->add_touch_listener([&](pf::TouchEvent&) { return below = true; });
  gate->show_dialog({});
  rt->input().touch("began", 10, 10);
  rt->input().touch("ended", 10, 10);
  EXPECT_FALSE(below);
}

// Only Android has the device back key; elsewhere "back" is some other key
// and the gate lets it pass (to the app's listener, which stands aside).
TEST(GateKeys, BackClosesTheGateOnlyOnAndroid) {
  for (const char* profile : {"android-phone", "iphone"}) {
    SCOPED_TRACE(profile);
    pf::test::Harness h({.device_profile = profile});
    App app(h.rt(), {.targetPlatform = "itunes"});
    ParentalGate gate(app);
    gate.show_dialog({});
    ASSERT_TRUE(gate.open_dialog());
    const bool android = std::string(profile) == "android-phone";
    EXPECT_EQ(h.rt().input().key("back", "down"), android);
    EXPECT_EQ(gate.open_dialog() == nullptr, android);
    // On the iPhone profile the key leaves the dialog open, so it is closed by hand before the
    // flag is checked for both profiles.
    if (auto d = gate.open_dialog()) d->destroy();
    EXPECT_FALSE(app.KEY_EVENT_BLOCKED);
  }
}

}  // namespace
}  // namespace duster
