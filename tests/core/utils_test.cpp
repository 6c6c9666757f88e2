// The smaller utilities: image suffix, safe area, dumps, colours, Base64,
// and the rate dialog as a player meets it.
#include <algorithm>

#include "core/session.h"
#include "core/text.h"
#include "core_fixture.h"
#include "platform/display/display.h"
#include "platform/native/native.h"

namespace duster {
namespace {

using pf::Json;

using UtilsTest = CoreTest;

// The scale is the window width over 480 units: 840 / 480 = 1.75. The larger images start
// somewhere above 1.5 and at or below 1.75, and their size_factor of 0.5 brings them back to the
// same size on screen.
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

// The second and fourth insets are the left and right ones. Landscape, also meant by an empty
// orientation, takes its offset from the sides, here 44; portrait takes the 21. Negative insets
// count as 0.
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
  // The offset of 44 is taken off at both ends, hence 88.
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
  // The settings table is built during boot, so the changed profile shows only after a second one.
  // The safe offset in the test above is read from the device on each call and needs no reboot.
  boot();
  EXPECT_EQ(app->tovira_settings["network_mode"], "http://");
  EXPECT_EQ(app->tovira_settings["show_ad_loading_screen"], true);
}

TEST_F(UtilsTest, DumpsColoursAndBase64) {
  const Json v = {{"a", 1}, {"b", {{"c", "x"}}}, {"l", {true}}};
  // Each nesting level adds four spaces, and the label is repeated on every line. List entries are
  // numbered from 1, so the first element of "l" prints as [1].
  EXPECT_EQ(print_r_lines(v, "L"), (std::vector<std::string>{"L    [a] => 1", "L    [b] => {", "L        [c] => x",
                                                              "L    }", "L    [l] => {", "L        [1] => true",
                                                              "L    }"}));
  EXPECT_EQ(print_r_lines(5), std::vector<std::string>{"5"});
  EXPECT_EQ(print_r_lines("t", "L"), std::vector<std::string>{"L    t"});

  boot();  // release build: print_r prints nothing
  // Comparing line counts shows that nothing at all was printed, which a search for one text could
  // not.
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
  // The length is given because the first byte is a zero, which would otherwise end the string at
  // once: three bytes plus the six of " coins" make 9.
  const std::string bytes("\x00\xff\x10 coins", 9);
  EXPECT_EQ(app->utils->base64_decode(app->utils->base64_encode(bytes)), bytes);
  EXPECT_EQ(app->utils->base64_encode("abc"), "YWJj");
  EXPECT_EQ(app->utils->base64_decode("not base64!"), "");
  const Json deep = {{"a", {{"b", {1, 2}}}}};
  // The copy is deep: writing into the inner list of the copy must leave the source as it was.
  Json copy = app->utils->copy_table(deep);
  copy["a"]["b"][0] = 9;
  EXPECT_EQ(deep["a"]["b"][0], 1);
}

TEST_F(UtilsTest, SmallHelpers) {
  boot();
  Utils& u = *app->utils;
  EXPECT_EQ(Utils::formatTime(0), "0:00:00");
  // 3725.9 seconds are one hour, two minutes and 5.9 seconds; the fraction is cut off, not
  // rounded. Minutes and seconds are padded to two digits, hours are not.
  EXPECT_EQ(Utils::formatTime(3725.9), "1:02:05");
  EXPECT_EQ(Utils::formatTime(36000), "10:00:00");
  EXPECT_TRUE(Utils::in_array("b", Json{"a", "b"}));
  // The type counts as well as the value, so the number 2 does not match the text "2".
  EXPECT_FALSE(Utils::in_array(2, Json{"2", 3}));
  EXPECT_FALSE(Utils::in_array(1, Json()));
  const std::vector<double> flat{1, 2, 3, 4, 5};  // an odd last coordinate is dropped
  const auto poly = Utils::outline2polygon(flat);
  ASSERT_EQ(poly.size(), 2u);
  EXPECT_EQ(Utils::polygon2outline(poly), (std::vector<double>{1, 2, 3, 4}));
  EXPECT_EQ(u.get_sfx_suffix(), ".ogg");
  EXPECT_TRUE(u.testNetworkConnection());
  EXPECT_EQ(u.get_timezone(), rt->clock().utc_offset_seconds());
  auto& d = rt->display();
  EXPECT_DOUBLE_EQ(u.calcY(10), 10 + d.screenOriginY());
  app->tovira_settings["showAds"] = true;
  app->tovira_settings["ads_offset"] = 30;
  EXPECT_DOUBLE_EQ(u.calcY(10), 10 + d.screenOriginY() + 30);  // ads on: below the banner
  // Without ads_offset the banner height falls back to 50. A value of 0 would be used as it
  // stands, so removing the key and setting it to zero are different things.
  app->tovira_settings.erase("ads_offset");
  EXPECT_DOUBLE_EQ(u.calcY(10), 10 + d.screenOriginY() + 50);
  // Ads are still switched on here, yet only the screen origin is taken off: the banner offset
  // applies to calcY alone.
  EXPECT_DOUBLE_EQ(u.calcYBottom(10), 10 - d.screenOriginY());
  // The left inset of -3 is clamped to 0. The safe origin still moves by 30, because it uses the
  // larger of the two sides, so a notch on the right shifts it as well.
  rt->native().device().safe_area = {0, -3, 0, 30};
  EXPECT_EQ(u.get_left_safe_offset(), 0);
  EXPECT_EQ(u.get_right_safe_offset(), 30);
  EXPECT_DOUBLE_EQ(u.get_safe_origin(), d.screenOriginX() + 30);
  EXPECT_FALSE(u.init_gameanalytics());  // no build gives its keys
  EXPECT_FALSE(u.log({{"event_id", "x"}}));
  EXPECT_EQ(u.get_text("play"), "");  // no language service linked
  boot({.targetPlatform = "itunes"});
  // Goes through app->utils again, because `u` was bound before this boot.
  EXPECT_EQ(app->utils->get_sfx_suffix(), ".caf");
}

TEST_F(UtilsTest, LoadingTextAndTrimmedTexts) {
  boot();
  Utils& u = *app->utils;
  u.show_loading(true);
  // The test keeps its own pointer to the node, so it can still ask whether the node was removed
  // after loading_img has been cleared.
  auto loading = std::dynamic_pointer_cast<pf::TextNode>(u.loading_img);
  ASSERT_TRUE(loading);
  EXPECT_EQ(loading->text(), "Loading...");
  EXPECT_EQ(loading->parent(), rt->display().stage().get());
  u.show_loading(false);
  EXPECT_FALSE(u.loading_img);
  EXPECT_TRUE(loading->removed());

  struct Case {
    const char* align;
    double kept;  // the edge that stays put: 0 left, 0.5 centre, 1 right
  };
  for (const auto& c : {Case{"left", 0}, Case{"center", 0.5}, Case{"right", 1}}) {
    SCOPED_TRACE(c.align);
    // The literal is split after \x9F because the next letter, e, is a hex digit and would be read
    // as part of the escape.
    auto t = rt->display().new_text(nullptr, "Gr\xC3\xBC\xC3\x9F" "e aus dem Stadtteil am Fluss", "", 16);
    t->x = 200;
    // x minus width times anchorX is the left edge, and `kept` walks from there to the edge under
    // test. With a width of 100 and an anchor of 0.5 at x = 200, the left edge is 150 and the
    // right one 250. After trimming, the same sum must give the same place.
    const double edge = t->x - t->width() * t->anchorX + c.kept * t->width();
    const double width = t->width() / 2;
    EXPECT_TRUE(u.trim_new_text(*t, {.width = width, .align = c.align, .suffix = "..."}));
    EXPECT_LE(t->width(), width);
    EXPECT_EQ(t->text().substr(t->text().size() - 3), "...");
    EXPECT_NEAR(t->x - t->width() * t->anchorX + c.kept * t->width(), edge, 1e-6);
    // The return value says whether the text was changed, so a text that already fits gives false.
    EXPECT_FALSE(u.trim_new_text(*t, {.width = 1000}));  // fits: untouched
    t->removeSelf();
  }
  // Characters, not bytes: a text of umlauts is cut between them.
  auto t = rt->display().new_text(nullptr, "\xC3\xBC\xC3\xBC\xC3\xBC\xC3\xBC\xC3\xBC\xC3\xBC", "", 16);
  u.trim_new_text(*t, {.width = t->width() / 2});
  EXPECT_EQ(cut_utf8(t->text(), t->text().size()), t->text());
  // Each ü takes two bytes, so an odd size would mean that one was cut in half.
  EXPECT_EQ(t->text().size() % 2, 0u);
}

// Each animation goes to a file of its own, named by prefix and animation. fx_names.json lists the
// animations, fx_events.json the events each one fires, and the bare file keeps the rest of the
// skeleton. An animation whose name would lead out of the folder is left out of the files and of
// the list.
TEST_F(UtilsTest, SkeletonAnimationsExportToTheirOwnFiles) {
  boot();
  write("fox_test.json", R"({"bones": [{"name": "root"}], "events": {"hello": {}},
    "animations": {"idle": {"bones": {}}, "wave": {"events": [{"time": 0.5, "name": "hello"}]},
                   "../escape": {}}})");
  ASSERT_TRUE(app->utils->export_skeleton_animations("fox_test.json", "fox_bare.json", "fx_"));
  EXPECT_EQ(Json::parse(read("fx_idle.json")), Json::parse(R"({"bones": {}})"));
  EXPECT_EQ(Json::parse(read("fx_names.json")), (Json{"idle", "wave"}));
  EXPECT_EQ(Json::parse(read("fx_events.json"))["wave"], Json{"hello"});
  EXPECT_FALSE(Json::parse(read("fox_bare.json")).contains("animations"));
  // Goes through the whole storage, so a stray file is found under whatever name it was written.
  for (const auto& n : rt->storage().list()) EXPECT_TRUE(n.find("escape") == std::string::npos && n.back() != '/') << n;
  EXPECT_FALSE(app->utils->export_skeleton_animations("missing.json"));
}

// The developer aids, each once: they draw, answer touches, write their
// files and leave nothing running when switched off.
TEST_F(UtilsTest, DeveloperAids) {
  boot({.debug = true});
  Utils& u = *app->utils;
  auto& d = rt->display();
  auto g = u.grid(40, 40);
  EXPECT_GT(g->numChildren(), 10u);
  EXPECT_LE(g->numChildren(), 400u);
  EXPECT_EQ(u.safe_frame()->contentBounds().width(), 480);
  const std::string mem = u.memUsage("at start ");
  EXPECT_EQ(mem.rfind("at start MEM: ", 0), 0u);
  EXPECT_NE(mem.find("TEX: "), std::string::npos);
  u.monitorMem();
  u.displayMemUsage();
  EXPECT_TRUE(u.mem_running);
  frames(2);
  u.monitorMem(true);
  u.displayMemUsage(true);
  // mem_running goes back to false once both monitors have been stopped by a call with true.
  EXPECT_FALSE(u.mem_running);
  EXPECT_EQ(u.list_timers().front().rfind("timer count: ", 0), 0u);

  EXPECT_FALSE(u.simulateAds());  // the settings leave it off
  app->tovira_settings["simulateAds"] = true;
  app->tovira_settings["showAds"] = true;
  auto banner = u.simulateAds({}, true);
  ASSERT_TRUE(banner);
  // With true as second argument the banner sits at the top edge of the screen.
  EXPECT_DOUBLE_EQ(banner->contentBounds().yMin, d.screenOriginY());
  u.removeSimulateAds();
  EXPECT_TRUE(banner->removed());

  auto strip = u.screenshotButton();
  // The tap lands on the strip ten units below the top edge. Without pixels the screenshot cannot
  // be written, so the log line stands in for the file and still shows the name it would have had.
  h.tap(d.contentWidth() / 2, d.screenOriginY() + 10);  // the null renderer draws no pixels
  EXPECT_TRUE(h.logged("no screenshot shots_android_1.jpg"));
  strip->removeSelf();

  auto box = d.new_rect(nullptr, 40, 40);
  box->x = 100, box->y = 100;
  u.show_coords(box);
  // The drag moves by 30 and 10, which takes the box from (100, 100) to (130, 110).
  h.drag({{100, 100}, {130, 110}}, 100);
  EXPECT_NEAR(box->x, 130, 1e-6);
  EXPECT_TRUE(h.logged("coords: x = 130, y = 110"));
  box->removeSelf();

  auto area = u.create_polygon({.filename = "room_shape"});
  h.tap(10, 10);
  h.tap(50, 20);
  // Each tap adds its x and y to one flat list, and the file already holds both points while the
  // shape is still open. The .json ending is added to the given name.
  EXPECT_EQ(Json::parse(read("room_shape.json")), (Json{10, 10, 50, 20}));
  area->removeSelf();
  EXPECT_EQ(std::dynamic_pointer_cast<pf::LineNode>(u.draw_outline({0, 0, 10, 0, 10, 10}))->points.size(), 3u);
  u.loading_screen(true);
  u.loading_screen(false);
}

// Runs the rate dialog against a clock that the test sets by hand, counted from the first start of
// the game.
class RateDialogTest : public CoreTest {
 protected:
  static constexpr int64_t kFirstRun = 1'800'000'000;
  static constexpr int64_t kDay = 86400;
  void start() {
    boot();
    // The clock is set before load_session, so that the new session takes kFirstRun as its first
    // start. The switch comes after boot, because boot builds the settings table anew and every
    // store has rateDialog off.
    rt->clock().set_epoch_seconds(kFirstRun);
    load_session(*app);
    app->tovira_settings["rateDialog"] = true;  // as the remote configuration may switch it on
  }
  // Counts from the first start and not from the last call, so a smaller value than before turns
  // the clock back.
  void at(int64_t seconds_after_first_run) { rt->clock().set_epoch_seconds(kFirstRun + seconds_after_first_run); }
  size_t alerts() { return rt->native().alerts().size(); }
};

// A won room and three days of waiting would otherwise allow the dialog, so the switch alone holds
// it back. The call still creates options.data.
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
  // This call also creates options.data, dated two days after the first start. The offer below
  // comes only 600 seconds later, so its waiting time runs from the first start and not from that
  // file.
  EXPECT_FALSE(app->utils->rateDialog());  // no room won yet
  app->utils->showRateDialog = true;       // the win popup
  at(2 * kDay + 600);
  EXPECT_TRUE(app->utils->rateDialog());  // although options.data is minutes old
  ASSERT_EQ(alerts(), 1u);
  EXPECT_EQ(rt->native().alerts()[0].title, "Rate Dusterlings");
  EXPECT_EQ(rt->native().alerts()[0].buttons, (std::vector<std::string>{"Rate", "Remind me later"}));
  // The flag is already on disk while the alert is open, so the first offer counts as spent before
  // the player answers.
  EXPECT_EQ(Json::parse(read("session.dat"))["first_day_rate"], 1);

  // Buttons are numbered from 1, so 2 is "Remind me later". It moves the stored date to the
  // present moment, and the next wait starts from there.
  ASSERT_TRUE(rt->native().press_alert_button(2));
  EXPECT_EQ(app->utils->database().getRateDialog().date, kFirstRun + 2 * kDay + 600);
  EXPECT_FALSE(app->utils->rateDialog());  // the first-start offer is spent
  // Exactly one day after the button was pressed: the limit itself is already enough.
  at(3 * kDay + 600);
  EXPECT_TRUE(app->utils->rateDialog());  // a day after "Remind me later"
  // Closing the alert without a button leaves the stored date alone, so the next call asks again
  // without any further wait.
  rt->native().cancel_alert(rt->native().alerts().back().id);
  EXPECT_TRUE(app->utils->rateDialog());  // closed without a button: asked again
}

TEST_F(RateDialogTest, RatedOnceNeverAgainButTheFirstOfferIsSpent) {
  start();
  app->utils->showRateDialog = true;
  at(10);
  EXPECT_FALSE(app->utils->rateDialog());  // the store was just made
  // Now a full day has passed since the store was made at second 10.
  at(kDay + 10);
  ASSERT_TRUE(app->utils->rateDialog());
  ASSERT_TRUE(rt->native().press_alert_button(1));
  ASSERT_FALSE(rt->native().opened_urls().empty());
  EXPECT_EQ(rt->native().opened_urls().back(), app->tovira_settings["ReviewURL"]);
  EXPECT_EQ(app->utils->database().getRateDialog().choice, 2);

  // With the flag gone, the first offer would be open again, so only the stored choice 2 can stop
  // the dialog. The call returns false but still sets the flag.
  app->session.erase("first_day_rate");
  at(5 * kDay);
  EXPECT_FALSE(app->utils->rateDialog());
  EXPECT_EQ(app->session["first_day_rate"], 1);
}

}  // namespace
}  // namespace duster
