// The runtime's native facility as the game meets it: the chosen profile,
// an alert answered by a tap on the screen, quit, notifications on the clock.
#include <gtest/gtest.h>

#include "platform/native/alert_view.h"
#include "platform/native/native.h"
#include "tests/support/harness.h"

namespace pf::test {
namespace {

// Without a choice in the options the runtime takes "android-phone"; a name given there reaches
// the facility unchanged.
TEST(RuntimeNative, ProfileFromTheOptions) {
  Harness phone;
  EXPECT_EQ(phone.rt().native().device().profile, "android-phone");
  HarnessOptions o;
  o.device_profile = "iphone";
  Harness iphone(o);
  EXPECT_EQ(iphone.rt().native().device().platform, "iOS");
}

TEST(RuntimeNative, ExitAlertAnsweredOnScreenQuitsTheApp) {
  Harness h;
  Native& native = h.rt().native();
  native.show_alert("Confirmation", "Do you really want to exit?", {"Yes", "No"}, [&](const AlertEvent& e) {
    // Only "Yes" quits. "No" would come as 2 and a cancelled alert as 0, so neither ends the app.
    if (e.index == 1) native.quit();
  });
  h.frames(1);
  const GroupPtr& overlay = native.view()->overlay();
  ASSERT_NE(overlay, nullptr);
  NodePtr yes;
  for (const auto& c : overlay->children())
    if (c->name == "alert_button_1") yes = c;
  ASSERT_NE(yes, nullptr);
  const Bounds b = yes->contentBounds();
  // A touch at the button's centre, sent through the harness, so the input, the drawn alert and
  // its listener are all exercised together.
  h.tap((b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2);
  EXPECT_TRUE(h.rt().quit_requested());
  EXPECT_TRUE(native.alerts().empty());
  EXPECT_TRUE(h.errors().empty());
}

TEST(RuntimeNative, NotificationArrivesOnTheBusWhileRunning) {
  Harness h;
  std::vector<Json> got;
  h.rt().bus().add("notification", [&](const Json& e) { return got.push_back(e), false; });
  h.rt().native().schedule_notification(2, {{"alert", "Tidy up the room."}});
  // 1.9 seconds is just short of the two asked for; the next 200 ms carry the clock to 2.1 and
  // past the due time.
  h.advance(1900);
  EXPECT_TRUE(got.empty());
  h.advance(200);
  // Exactly one: the frames run after the due time do not raise it again.
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0]["record"]["alert"], "Tidy up the room.");
}

}  // namespace
}  // namespace pf::test
