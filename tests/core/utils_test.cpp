// The smaller utilities: image suffix, safe area, dumps, colours, Base64,
// and the rate dialog as a player meets it.
#include "core/session.h"
#include "core_fixture.h"
#include "platform/display/display.h"
#include "platform/native/native.h"

namespace duster {
namespace {

using pf::Json;

using UtilsTest = CoreTest;

TEST_F(UtilsTest, SuffixFollowsTheScreenScale) {
  boot();
  for (auto [w, h, suffix, factor, scale] : {std::tuple{960, 640, "-hd", 0.5, 2.0}, {720, 480, "", 1.0, 1.5},
                                             {840, 560, "-hd", 0.5, 1.75}, {480, 320, "", 1.0, 1.0}}) {
    rt->display().set_window_size(w, h);
    const ImageSuffix s = app->utils->getSuffix();
    EXPECT_EQ(s.suffix, suffix) << w;
    EXPECT_EQ(s.size_factor, factor) << w;
    EXPECT_DOUBLE_EQ(s.scale, scale) << w;
  }
}

TEST_F(UtilsTest, SafeAreaOffsets) {
  const pf::SafeInsets notch{0, 44, 21, 44};
  EXPECT_EQ(safe_offset(notch, "landscape"), 44);
  EXPECT_EQ(safe_offset(notch, ""), 44);
  EXPECT_EQ(safe_offset(notch, "portrait"), 21);
  EXPECT_EQ(safe_offset({-5, -3, -1, -2}, "portrait"), 0);
  EXPECT_EQ(safe_offset({-5, -3, -1, -2}, "landscape"), 0);
  boot();
  rt->native().device().safe_area = notch;
  EXPECT_EQ(app->utils->get_safe_offset(), 44);
  EXPECT_DOUBLE_EQ(app->utils->get_safe_width(), rt->display().actualContentWidth() - 88);
}

// The settings table reads the device profile: API level for the scheme,
// the safe area for the ad loading screen.
TEST_F(UtilsTest, SettingsFollowTheDeviceProfile) {
  boot();
  EXPECT_EQ(app->tovira_settings["network_mode"], "https://");
  EXPECT_EQ(app->tovira_settings["show_ad_loading_screen"], false);
  rt->native().device().api_level = 19;
  rt->native().device().safe_area = {0, 44, 21, 44};
  boot();
  EXPECT_EQ(app->tovira_settings["network_mode"], "http://");
  EXPECT_EQ(app->tovira_settings["show_ad_loading_screen"], true);
}

TEST_F(UtilsTest, DumpsColoursAndBase64) {
  const Json v = {{"a", 1}, {"b", {{"c", "x"}}}, {"l", {true}}};
  EXPECT_EQ(print_r_lines(v, "L"), (std::vector<std::string>{"L    [a] => 1", "L    [b] => {", "L        [c] => x",
                                                              "L    }", "L    [l] => {", "L        [1] => true",
                                                              "L    }"}));
  EXPECT_EQ(print_r_lines(5), std::vector<std::string>{"5"});
  EXPECT_EQ(print_r_lines("t", "L"), std::vector<std::string>{"L    t"});

  boot();  // release build: print_r prints nothing
  const size_t lines = rt->log().lines().size();
  app->utils->print_r(v, "L");
  EXPECT_EQ(rt->log().lines().size(), lines);
  AppOptions debug;
  debug.debug = true;
  boot(debug);
  app->utils->print_r(v, "L");
  EXPECT_TRUE(rt->log().contains("L        [c] => x"));

  EXPECT_EQ(app->utils->rgb2unit({255, 0}), (std::array<double, 4>{1, 0, 1, 1}));
  EXPECT_EQ(app->utils->rgb2unit({51, 102, 153, 0}), (std::array<double, 4>{0.2, 0.4, 0.6, 0}));
  const std::string bytes("\x00\xff\x10 coins", 9);
  EXPECT_EQ(app->utils->base64_decode(app->utils->base64_encode(bytes)), bytes);
  EXPECT_EQ(app->utils->base64_encode("abc"), "YWJj");
  EXPECT_EQ(app->utils->base64_decode("not base64!"), "");
  const Json deep = {{"a", {{"b", {1, 2}}}}};
  Json copy = app->utils->copy_table(deep);
  copy["a"]["b"][0] = 9;
  EXPECT_EQ(deep["a"]["b"][0], 1);
}

class RateDialogTest : public CoreTest {
 protected:
  static constexpr int64_t kFirstRun = 1'800'000'000;
  static constexpr int64_t kDay = 86400;
  void start() {
    boot();
    rt->clock().set_epoch_seconds(kFirstRun);
    load_session(*app);
    app->tovira_settings["rateDialog"] = true;  // as the remote configuration may switch it on
  }
  void at(int64_t seconds_after_first_run) { rt->clock().set_epoch_seconds(kFirstRun + seconds_after_first_run); }
  size_t alerts() { return rt->native().alerts().size(); }
};

TEST_F(RateDialogTest, OffIsOffButTheStoreIsMade) {
  start();
  app->tovira_settings["rateDialog"] = false;
  app->utils->showRateDialog = true;
  at(3 * kDay);
  EXPECT_FALSE(app->utils->rateDialog());
  EXPECT_TRUE(rt->storage().exists("options.data"));
  EXPECT_EQ(alerts(), 0u);
}

TEST_F(RateDialogTest, FirstStartOfferComesAfterAWonRoomThenRemindLater) {
  start();
  at(2 * kDay);  // first town visit, two days after the first start
  EXPECT_FALSE(app->utils->rateDialog());  // no room won yet
  app->utils->showRateDialog = true;       // the win popup
  at(2 * kDay + 600);
  EXPECT_TRUE(app->utils->rateDialog());  // although options.data is minutes old
  ASSERT_EQ(alerts(), 1u);
  EXPECT_EQ(rt->native().alerts()[0].title, "Rate Dusterlings");
  EXPECT_EQ(rt->native().alerts()[0].buttons, (std::vector<std::string>{"Rate", "Remind me later"}));
  EXPECT_EQ(Json::parse(read("session.dat"))["first_day_rate"], 1);

  ASSERT_TRUE(rt->native().press_alert_button(2));
  EXPECT_EQ(app->utils->database().getRateDialog().date, kFirstRun + 2 * kDay + 600);
  EXPECT_FALSE(app->utils->rateDialog());  // the first-start offer is spent
  at(3 * kDay + 600);
  EXPECT_TRUE(app->utils->rateDialog());  // a day after "Remind me later"
  rt->native().cancel_alert(rt->native().alerts().back().id);
  EXPECT_TRUE(app->utils->rateDialog());  // closed without a button: asked again
}

TEST_F(RateDialogTest, RatedOnceNeverAgainButTheFirstOfferIsSpent) {
  start();
  app->utils->showRateDialog = true;
  at(10);
  EXPECT_FALSE(app->utils->rateDialog());  // the store was just made
  at(kDay + 10);
  ASSERT_TRUE(app->utils->rateDialog());
  ASSERT_TRUE(rt->native().press_alert_button(1));
  ASSERT_FALSE(rt->native().opened_urls().empty());
  EXPECT_EQ(rt->native().opened_urls().back(), app->tovira_settings["ReviewURL"]);
  EXPECT_EQ(app->utils->database().getRateDialog().choice, 2);

  app->session.erase("first_day_rate");
  at(5 * kDay);
  EXPECT_FALSE(app->utils->rateDialog());
  EXPECT_EQ(app->session["first_day_rate"], 1);
}

}  // namespace
}  // namespace duster
