// The Huawei Ads adapter: every mapping row (banner answers included, so the
// banner waterfall is answered), test-id mode, the banner arguments, the
// banner switch fixed at load, its start, shows and panel.
#include "lib_ads/providers/test_panel.h"
#include "platform/native/native.h"
#include "tests/lib_ads_adapters/network_replay.h"

namespace duster::test {
namespace {

using J = pf::Json;

// The simulated SDK is installed under this name, and the adapter finds it only by asking for
// exactly the same string.
constexpr const char* kPlugin = "plugin.tovira.huawei.ads";

// Describes the simulated plugin to the replay code: its event name, which function loads, shows
// or checks which ad type, the plain functions it also answers to, and the statuses a show
// reports, in order. A shown interstitial reports "displayed" and then "closed", which is what
// StartAndShows later sees as results. It is returned by value, so a test can change its own copy,
// as BannerArguments does.
pf::NetworkSdkOptions huawei_sdk() {
  return network_sdk("HuaweiAdsEvent", "huawei",
                     {{"load_interstitial", "interstitial"}, {"load_video", "rewardedVideo"}, {"load_banner", "banner"}},
                     {{"show_interstitial", "interstitial"}, {"show_video", "rewardedVideo"}},
                     {{"is_interstitial_loaded", "interstitial"}, {"is_video_loaded", "rewardedVideo"}},
                     {"SetDebugMode", "init", "set_auto_banner_sticker", "get_auto_banner_sticker",
                      "show_banner_sticker", "show_banner", "hide_banner", "destroy_banner", "set_content_rating"},
                     {{"interstitial", {"displayed", "closed"}},
                      {"rewardedVideo", {"show_video_started", "show_video_finished"}}});
}

// Fixture whose start boots the "play" store with the plugin installed and hands back the adapter.
// Each start begins a new call record, so a test may start twice and compare only the later calls.
class Huawei : public NetworkTest {
 public:
  // Banners on unless told (the play build switches them off).
  NetworkAdapter& start(const J& settings = J::object()) {
    // The caller's settings are merged over this default, so a key given by the test wins: passing
    // banners_disabled true replaces the false, while huawei_ads_test_ids is simply added beside
    // it.
    J s = {{"banners_disabled", false}};
    s.update(settings);
    return started("huawei", huawei_table, kPlugin, huawei_sdk(), nullptr, "play", s);
  }
};

using namespace table_words;

// Each row pairs one plugin report with the expected result and log line. Empty words mean that no
// result or no log is expected, and U marks a result without a success flag. Here "displayed"
// gives the displayed result and "opened" gives nothing, and a cancelled video ends as a failed
// playback while an aborted one is silent.
TEST_F(Huawei, EveryMappingRow) {
  replay("huawei", huawei_table, kPlugin, huawei_sdk(), nullptr,
         {
             {"interstitial", "loaded", I, "preload", T, false, "interstitial_loaded", U},
             {"interstitial", "noads", I, "preload", F, true, "interstitial_noads", U},
             {"interstitial", "closed", I, "closed", U, false, "interstitial_closed", U},
             {"interstitial", "opened", "", "", U, false, "", U},
             {"interstitial", "displayed", I, "displayed", U, false, "interstitial_displayed", U},
             {"interstitial", "clicked", "", "", U, false, "interstitial_clicked", U},
             {"banner", "loaded", B, "show", T, false, "banner_loaded", U},
             {"banner", "noads", B, "show", F, false, "banner_noads", U},
             {"banner", "clicked", "", "", U, false, "banner_clicked", U},
             {"rewardedVideo", "loaded", V, "preload", T, false, "rewarded_loaded", U},
             {"rewardedVideo", "noads", V, "preload", F, false, "rewarded_noads", U},
             {"rewardedVideo", "show_video_finished", V, "playback_ended", T, false, "rewarded_finished", U},
             {"rewardedVideo", "show_video_error", V, "playback_ended", F, false, "rewarded_error", U},
             {"rewardedVideo", "show_video_aborted", "", "", U, false, "", U},
             {"rewardedVideo", "show_video_cancelled", V, "playback_ended", F, false, "rewarded_cancelled", U},
             {"rewardedVideo", "show_video_started", V, "displayed", U, false, "rewarded_displayed", U},
             {"rewardedVideo", "clicked", "", "", U, false, "rewarded_clicked", U},
         });
}

TEST_F(Huawei, EveryBannerLoadGetsItsAnswer) {
  auto& a = start();
  a.run("load_banner", {{"pid", "b"}});
  // Switched after the first load is asked for but before any time passes. The first load still
  // succeeds and only the second fails, so the outcome is settled when the load is made, not when
  // its answer arrives.
  sdk->fill = false;
  a.run("load_banner", {{"pid", "b"}});
  // The answers arrive only as time moves on, and this step covers both loads.
  h.advance(100);
  // Must be an ASSERT: the lines below index the first two results and would read past the end if
  // one were absent.
  ASSERT_EQ(results().size(), 2u);
  EXPECT_EQ(results()[0]["action"], "show");
  EXPECT_EQ(results()[0]["success"], true);
  EXPECT_EQ(results()[1]["success"], false);
  EXPECT_EQ(results()[1]["provider"], "huawei");
}

// Runs one banner load per case and compares the exact arguments that reach the plugin: id,
// vertical position, size name, width and height. Settings and hook both feed them, with "top",
// "BANNER", 320 and 50 as the defaults.
TEST_F(Huawei, BannerArguments) {
  struct Case {
    J settings, hook, args;  // args null: the plugin is not called
    const char* line;
  };
  // A width given as text is converted, so "300" arrives as the number 300, while "wide" cannot be
  // and falls back to 320. An empty hook object still loads with a null id, but a null hook stops
  // the load with a log line. The size name can come from either the settings or the hook.
  const Case cases[] = {
      {J::object(), {{"pid", "b"}}, J::array({"b", "top", "BANNER", 320, 50}), ""},
      {{{"banner_size", "LARGE"}}, {{"pid", "b"}, {"yAlign", "bottom"}}, J::array({"b", "bottom", "LARGE", 320, 50}), ""},
      {J::object(), {{"pid", "b"}, {"banner_width", "300"}, {"banner_height", 40}, {"banner_size", "CUSTOM"}},
       J::array({"b", "top", "CUSTOM", 300, 40}), ""},
      {J::object(), {{"pid", "b"}, {"banner_width", "wide"}}, J::array({"b", "top", "BANNER", 320, 50}), ""},
      {J::object(), J::object(), J::array({nullptr, "top", "BANNER", 320, 50}), ""},  // no id still loads
      {{{"huawei_ads_test_ids", true}}, {{"pid", "b"}}, J::array({"huawei-test-banner", "top", "BANNER", 320, 50}),
       "Warning: using test id for banner - huawei-test-banner"},
      {J::object(), nullptr, nullptr, "no params specified"},
      {{{"banners_disabled", true}}, {{"pid", "b"}}, nullptr, "banners disabled"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.settings.dump() + " " + c.hook.dump());
    // Without this, a line logged by an earlier case could satisfy the check of a later one.
    h.clear_log();
    start(c.settings).run("load_banner", c.hook);
    // Only a null args means that no call is expected. The case without an id holds an array whose
    // first element is null, which is not null itself, so one call is still required there.
    EXPECT_EQ(calls("load_banner"), c.args.is_null() ? std::vector<J>{} : std::vector<J>{c.args});
    EXPECT_EQ(logged("banner_load", "ads_huawei"), !c.args.is_null());
    // An empty line means that the case has no message to check.
    if (*c.line) {
      EXPECT_TRUE(h.logged(c.line));
    }
  }
  // A plugin without banners says so.
  auto o = huawei_sdk();
  // Takes the function out of this copy only. The boot, install and make steps are then written
  // out by hand, because start would install the full plugin again.
  o.loads.erase("load_banner");
  boot("play", {{"banners_disabled", false}});
  install(kPlugin, o);
  make_with("huawei", huawei_table).run("load_banner", {{"pid", "b"}});
  EXPECT_TRUE(h.logged("callback not found: huawei_ads.load_banner"));
}

// In test-id mode the hook's id only decides whether a load happens; the id sent is a fixed test
// one. Interstitials alternate between the image and the video id.
TEST_F(Huawei, TestIdsTakeThePlaceOfTheHooks) {
  auto& a = start({{"huawei_ads_test_ids", true}});
  for (int i = 0; i < 3; ++i) a.run("load_interstitial", {{"pid", "mine"}});
  a.run("load_rewarded_video", {{"pid", "mine"}});
  // Proves that a refused load does not move the alternation. Three loads gave image, video,
  // image; the next accepted one must give video, and would give image if this call had counted.
  a.run("load_interstitial", J::object());  // no hook id: nothing, the count stays
  a.run("load_interstitial", {{"pid", "mine"}});
  EXPECT_EQ(calls("load_interstitial"),
            (std::vector<J>{J::array({"huawei-test-interstitial-image"}), J::array({"huawei-test-interstitial-video"}),
                            J::array({"huawei-test-interstitial-image"}), J::array({"huawei-test-interstitial-video"})}));
  EXPECT_EQ(calls("load_video"), (std::vector<J>{J::array({"huawei-test-rewarded"})}));
  EXPECT_TRUE(h.logged("Warning: using test id for interstitial - huawei-test-interstitial-video"));
  EXPECT_TRUE(h.logged("Warning: using test id for rewarded video - huawei-test-rewarded"));

  // A new start without the setting goes back to the hook's own id, and its call record holds just
  // this one load.
  auto& b = start();
  b.run("load_interstitial", {{"pid", "mine"}});
  EXPECT_EQ(calls("load_interstitial"), (std::vector<J>{J::array({"mine"})}));
}

// Covers the start with and without a plugin, and shows before and after loading. The adapter is
// made by hand because the calls of the start itself are checked.
TEST_F(Huawei, StartAndShows) {
  boot();
  install(kPlugin, huawei_sdk());
  auto& a = make_with("huawei", huawei_table);
  EXPECT_EQ(a.onSystemEvent, nullptr);  // system events do not reach it
  a.do_init({{"pid", "ignored"}});
  // A second start must add nothing: init is expected once, with two false flags and no trace of
  // the id given above.
  a.do_init(nullptr);
  EXPECT_EQ(calls("init"), (std::vector<J>{J::array({false, false})}));
  EXPECT_EQ(calls("set_auto_banner_sticker"), (std::vector<J>{J::array({true, 2})}));
  EXPECT_TRUE(h.logged("auto_banner_sticker: null"));
  EXPECT_EQ(rt.bus().listener_count("HuaweiAdsEvent"), 1u);
  clear();
  // Nothing is loaded yet, so both shows must stop at a log line.
  a.run("show_interstitial");
  a.run("show_rewarded_video");
  EXPECT_TRUE(h.logged("interstitial not ready"));
  EXPECT_TRUE(h.logged("rewarded not ready"));
  EXPECT_TRUE(calls("show_interstitial").empty());
  a.run("load_interstitial", {{"pid", "i"}});
  a.run("load_rewarded_video", {{"pid", "r"}});
  // Lets the load answers arrive, so that the shows below find both ads ready.
  h.frames(1);
  a.rewarded_video_preloaded = false;  // never asked: the plugin answers
  a.run("show_interstitial");
  a.run("show_rewarded_video");
  // Both shows run side by side during this step, so the two "displayed" results come before the
  // two endings instead of each ad finishing in turn.
  h.advance(300);
  EXPECT_EQ(actions(), (std::vector<std::string>{"interstitial_event preload", "video_event preload",
                                                 "interstitial_event displayed", "video_event displayed",
                                                 "interstitial_event closed", "video_event playback_ended"}));

  // No plugin on "itunes": the start still marks and listens.
  rt.native().device() = *pf::find_device_profile("iphone");
  // Native plugins are switched on here, so the null plugin below cannot be put down to that
  // setting. The single listener at the end also shows that the one from the first boot is gone.
  boot("itunes", {{"native_plugins_enabled", true}});
  auto& b = make_with("huawei", huawei_table);
  EXPECT_EQ(b.plugin(), nullptr);
  b.do_init(nullptr);
  EXPECT_TRUE(*b.initialized);
  EXPECT_EQ(rt.bus().listener_count("HuaweiAdsEvent"), 1u);
}

TEST_F(Huawei, BannerSwitchIsFixedWhenTheModuleLoads) {
  auto& a = start({{"banners_disabled", true}});
  // Changes the live setting after the module has read it. All four banner calls below must still
  // be refused.
  app->tovira_settings["banners_disabled"] = false;  // too late for it
  for (const char* op : {"load_banner", "show_banner", "hide_banner", "destroy_banner"}) a.run(op, {{"pid", "b"}});
  EXPECT_TRUE(sdk->calls().empty());
  // Lines are counted because a plain "was it logged" check would pass even if three of the four
  // operations stayed silent.
  size_t lines = 0;
  for (const auto& l : h.log_lines())
    if (l.find("banners disabled") != std::string::npos) ++lines;
  EXPECT_EQ(lines, 4u);
  // The panel's entry is looked up by store and then by network, so it is written before the panel
  // is opened. An empty entry is enough to get a panel.
  ASSERT_TRUE(rt.storage().write(kTestSettingsFile, J{{"play", {{"huawei", J::object()}}}}.dump()));
  auto panel = a.test();
  ASSERT_NE(panel, nullptr);
  // Each entry is a label and its vertical position. Rows are 25 apart and a new group leaves 50.
  // With banners off the interstitial group follows Init directly at 65; with them on it starts at
  // 340.
  EXPECT_EQ(panel_layout(panel),
            (std::vector<std::string>{"Init@15", "Load interstitial image@65", "Load interstitial video@90",
                                      "Show interstitial@115", "is Interstitial Ready@140", "Load Rewarded@190",
                                      "Show Rewarded@215", "is Rewarded Ready@240", "Set Content W@290",
                                      "Set Content PI@315", "Set Content J@340", "Set Content A@365",
                                      "Clear Content Rating@390"}));
}

// Taps panel rows by their position and checks which plugin calls follow, so any change to the row
// order or spacing also breaks the taps.
TEST_F(Huawei, PanelDrivesTheModule) {
  auto& a = start({{"banners_disabled", false}});
  ASSERT_TRUE(rt.storage().write(
      kTestSettingsFile,
      J{{"play",
         {{"huawei",
           {{"banner_params", {{"pid", "b-t"}, {"sid", "s-t"}}}, {"interstitial_params_i", {{"pid", "i-t"}}}}}}}}
          .dump()));
  auto panel = a.test();
  ASSERT_NE(panel, nullptr);
  const auto layout = panel_layout(panel);
  EXPECT_EQ(std::vector<std::string>(layout.begin(), layout.begin() + 12),
            (std::vector<std::string>{"Init@15", "Banner pos: top@65", "Banner sticker: ON@90", "Show banner@115",
                                      "Show banner LARGE@140", "Show banner RECT@165", "Show banner SMART@190",
                                      "Show banner CUSTOM@215", "Hide banner@240", "Unhide banner@265",
                                      "Destroy banner@290", "Load interstitial image@340"}));
  // The ten banner rows and their gap push everything below down by 275: the last row moves from
  // 390 without banners to 665.
  EXPECT_EQ(layout.back(), "Clear Content Rating@665");
  h.tap(75, 65);   // position: bottom
  // A banner row first destroys the old banner and loads the new one only after a delay. That is
  // why the load list is still empty right after the tap and filled once the clock has moved. The
  // position picked by the previous tap is carried into the load.
  h.tap(75, 215);  // CUSTOM, 320 by 50
  EXPECT_EQ(calls("destroy_banner").size(), 1u);
  EXPECT_TRUE(calls("load_banner").empty());
  h.advance(120);
  EXPECT_EQ(calls("load_banner"), (std::vector<J>{J::array({"b-t", "bottom", "CUSTOM", 320, 50})}));
  h.tap(75, 90);
  EXPECT_FALSE(a.auto_banner_sticker);
  EXPECT_EQ(calls("show_banner_sticker"), (std::vector<J>{J::array({false})}));

  // A tap uses screen positions, so the row's own position minus 300 gives the place to hit: 340
  // becomes 40, the ready row at 415 becomes 115, and "Set Content PI" at 590 becomes 290.
  panel->y = -300;  // the lower rows onto the screen
  h.tap(75, 40);    // "Load interstitial image"
  EXPECT_EQ(calls("load_interstitial"), (std::vector<J>{J::array({"i-t"})}));
  // No time has been let pass since the load above, so the expected answer is still false.
  h.tap(75, 115);  // "is Interstitial Ready"
  ASSERT_EQ(events("info_event").size(), 1u);
  EXPECT_EQ(events("info_event")[0], (J{{"name", "info_event"}, {"provider", "huawei"}, {"interstitial_ready", false}}));
  h.tap(75, 290);  // "Set Content PI"
  panel->y = -400;
  // The row at 665 now sits at 265. Clearing calls the same plugin function with an empty argument
  // list, where setting a rating passes its name.
  h.tap(75, 265);  // "Clear Content Rating"
  EXPECT_EQ(calls("set_content_rating"), (std::vector<J>{J::array({"PI"}), J::array()}));
  EXPECT_TRUE(h.logged("Set ad content rating: UNKNOWN"));
}

}  // namespace
}  // namespace duster::test
