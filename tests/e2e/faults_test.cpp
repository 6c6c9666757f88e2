// Faults the child at the keyboard found, each as the smallest play that
// shows it.
#include <gtest/gtest.h>

#include "platform/display/display.h"
#include "platform/native/alert_view.h"
#include "platform/native/native.h"
#include "tests/e2e/monkey.h"

namespace duster::test {
namespace {

// A drag that began on the dimmed backdrop and was lifted over a button of
// a confirmation (the privacy page's, for one) pressed that button: a child
// sweeping across the screen opened the browser.
TEST(EndToEndFaults, ALiftOverAnAlertButtonPressesItOnlyWhenTheTouchBeganThere) {
  Monkey m(1);
  auto& native = m.h().rt().native();
  int answers = 0;
  native.show_alert("Confirm", "Leave the game?", {"Cancel", "OK"}, [&](const pf::AlertEvent&) { ++answers; });
  m.wait(1);
  pf::NodePtr ok;
  for (const auto& c : native.view()->overlay()->children())
    if (c->name == "alert_button_2") ok = c;
  ASSERT_TRUE(ok);
  const pf::Bounds b = ok->contentBounds();
  const pf::Point centre{(b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2};
  const auto& d = m.h().rt().display();
  m.drag({{d.visibleLeft() + 5, d.visibleTop() + 5}, centre}, 300);
  m.hold({d.visibleRight() - 5, d.visibleTop() + 5}, centre, 10, "");
  EXPECT_EQ(answers, 0);
  EXPECT_EQ(native.alerts().size(), 1u);
  m.tap(centre.x, centre.y);
  EXPECT_EQ(answers, 1);
  EXPECT_TRUE(native.alerts().empty());
}

}  // namespace
}  // namespace duster::test
