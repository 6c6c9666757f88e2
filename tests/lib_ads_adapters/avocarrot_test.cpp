// The Avocarrot adapter over its stand-in SDK: every mapping row, where its
// plugin loads, its start, loads, shows and readiness, and its panel with
// built-in placements.
#include "lib_ads/providers/windows_bridge.h"
#include "platform/native/native.h"
#include "tests/lib_ads_adapters/network_replay.h"

namespace duster::test {
namespace {

using J = pf::Json;

constexpr const char* kPlugin = "plugin.tovira.lib_ads.avocarrot";

// The first three maps tie each plugin operation to the ad type it loads, shows or asks about;
// is_video_ready and is_video_loaded both answer for rewardedVideo. The plain list holds
// operations tied to no ad type. The last map gives the two statuses of a show, opening then
// ending: show_video reports show_video_started and later show_video_finished, which the mapping
// turns into "displayed" and "playback_ended".
pf::NetworkSdkOptions avocarrot_sdk() {
  return network_sdk("AvocarrotEvent", "avocarrot",
                     {{"load_interstitial", "interstitial"}, {"load_video", "rewardedVideo"}, {"load_banner", "banner"}},
                     {{"show_interstitial", "interstitial"}, {"show_video", "rewardedVideo"}},
                     {{"is_interstitial_ready", "interstitial"},
                      {"is_video_ready", "rewardedVideo"},
                      {"is_video_loaded", "rewardedVideo"}},
                     {"SetDebugMode", "init", "show_banner", "hide_banner", "set_test_devices", "list_test_devices"},
                     {{"interstitial", {"displayed", "closed"}},
                      {"rewardedVideo", {"show_video_started", "show_video_finished"}}});
}

class Avocarrot : public NetworkTest {
 public:
  // The hook is null because this adapter's start uses no ids, only the test mode setting.
  NetworkAdapter& start() { return started("avocarrot", avocarrot_table, kPlugin, avocarrot_sdk(), nullptr); }
};

using namespace table_words;

// A row gives the reported type and status, then the event, action and success expected from it.
// Rows with an empty event and action expect no result, though a click still has its own name in
// the seventh field. The last field is T or F only for the two outcomes of a rewarded load, since
// those alone set the cached readiness.
TEST_F(Avocarrot, EveryMappingRow) {
  replay("avocarrot", avocarrot_table, kPlugin, avocarrot_sdk(), nullptr,
         {
             {"interstitial", "loaded", I, "preload", T, false, "interstitial_loaded", U},
             {"interstitial", "noads", I, "preload", F, true, "interstitial_noads", U},
             {"interstitial", "closed", I, "closed", U, false, "interstitial_closed", U},
             {"interstitial", "displayed", I, "displayed", U, false, "interstitial_displayed", U},
             {"interstitial", "opened", "", "", U, false, "", U},
             {"interstitial", "clicked", "", "", U, false, "interstitial_clicked", U},
             {"banner", "loaded", B, "show", T, false, "banner_loaded", U},
             {"banner", "noads", B, "show", F, false, "banner_noads", U},
             {"banner", "clicked", "", "", U, false, "banner_clicked", U},
             {"rewardedVideo", "loaded", V, "preload", T, false, "rewarded_loaded", T},
             {"rewardedVideo", "noads", V, "preload", F, false, "rewarded_noads", F},
             {"rewardedVideo", "show_video_finished", V, "playback_ended", T, false, "rewarded_finished", U},
             {"rewardedVideo", "show_video_error", "", "", U, false, "", U},
             {"rewardedVideo", "show_video_aborted", V, "playback_ended", F, false, "rewarded_aborted", U},
             {"rewardedVideo", "show_video_started", V, "displayed", U, false, "rewarded_displayed", U},
             {"rewardedVideo", "clicked", "", "", U, false, "rewarded_clicked", U},
         });
}

TEST_F(Avocarrot, PluginOnTheAndroidStoresOnly) {
  struct Case {
    const char* store;
    J settings;
    const char* device;
    bool plugin;
  };
  const Case cases[] = {
      {"play", J::object(), "android-phone", true},
      {"amazon", J::object(), "android-phone", true},
      {"itunes", {{"native_plugins_enabled", true}}, "iphone", false},
      {"windows", J::object(), "android-phone", false},
      {"play", {{"native_plugins_enabled", false}}, "android-phone", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.store);
    // Set for each case and before its boot, or the iphone of the third case could still be in
    // place for the fourth.
    rt.native().device() = *pf::find_device_profile(c.device);
    boot(c.store, c.settings);
    install(kPlugin, avocarrot_sdk());
    auto& a = make_with("avocarrot", avocarrot_table);
    EXPECT_EQ(a.plugin() != nullptr, c.plugin);
    // SetDebugMode goes out while the adapter is being made, before any start.
    EXPECT_EQ(calls("SetDebugMode"), c.plugin ? std::vector<J>{J::array({true})} : std::vector<J>{});
    EXPECT_FALSE(rt.extensions().has(kNativeBridge));  // no Windows rule
    // Without a plugin the start still marks and listens, and nothing answers.
    a.do_init(nullptr);
    // The second start must change nothing: the listener count stays at one and init is sent once
    // at most. A second listener would double every result.
    a.do_init(nullptr);
    EXPECT_TRUE(*a.initialized);
    EXPECT_EQ(rt.bus().listener_count("AvocarrotEvent"), 1u);
    EXPECT_EQ(calls("init").size(), c.plugin ? 1u : 0u);
    a.run("load_interstitial", {{"pid", "p"}});
    h.advance(100);
    // The plugin's answer to the load arrives within the 100 ms, giving one result; with no plugin
    // the load ends quietly.
    EXPECT_EQ(results().size(), c.plugin ? 1u : 0u);
    if (!c.plugin) {
      EXPECT_FALSE(a.rewarded_ready(nullptr));
    }
  }
}

// The test mode setting is the sole argument of init. The pid and sid of the hook are dropped, and
// a null setting counts as false rather than being passed on as null.
TEST_F(Avocarrot, StartTakesTestModeOnly) {
  boot("play", {{"ads_test_mode", true}});
  install(kPlugin, avocarrot_sdk());
  make_with("avocarrot", avocarrot_table).do_init({{"pid", "ignored"}, {"sid", "ignored"}});
  EXPECT_EQ(calls("init"), (std::vector<J>{J::array({true})}));
  boot("play", {{"ads_test_mode", nullptr}});
  install(kPlugin, avocarrot_sdk());
  make_with("avocarrot", avocarrot_table).do_init(nullptr);
  EXPECT_EQ(calls("init"), (std::vector<J>{J::array({false})}));
  EXPECT_TRUE(logged("init", "ads_avocarrot"));
}

TEST_F(Avocarrot, LoadsNeedAPlacementAndShowsAskFirst) {
  auto& a = start();
  for (const char* op : {"load_interstitial", "load_rewarded_video", "load_banner"}) a.run(op, J::object());
  // SetDebugMode is sent when the adapter is made, so this empty record relies on started() having
  // cleared it. A load without a pid leaves neither a call nor a log line.
  EXPECT_TRUE(sdk->calls().empty());
  EXPECT_FALSE(h.logged("/ ads_avocarrot"));

  a.run("load_banner", {{"pid", "b"}});
  a.run("load_banner", {{"pid", "b"}, {"yAlign", "bottom"}, {"size", "large"}});
  // The first load names only its pid and gets the defaults "top" and "small"; the second
  // overrides both.
  EXPECT_EQ(calls("load_banner"), (std::vector<J>{J::array({"b", "top", "small"}), J::array({"b", "bottom", "large"})}));

  // Nothing loaded: neither show reaches the plugin, the cache stays as it was.
  a.rewarded_video_preloaded = true;
  a.run("show_interstitial");
  a.run("show_rewarded_video", {{"pid", "r"}});
  EXPECT_TRUE(calls("show_interstitial").empty());
  EXPECT_TRUE(calls("show_video").empty());
  EXPECT_TRUE(*a.rewarded_video_preloaded);
  // The log line is written even though the show was held back, so it tells of the request and not
  // of a video on screen.
  EXPECT_TRUE(logged("rewarded_show", "ads_avocarrot"));

  a.run("load_interstitial", {{"pid", "i"}});
  a.run("load_rewarded_video", {{"pid", "r"}});
  // One frame delivers the answers to the loads. Without it the plugin would hold no ads yet and
  // both shows would be held back again.
  h.frames(1);
  a.run("show_interstitial");
  a.run("show_rewarded_video", {{"pid", "r"}});
  EXPECT_FALSE(*a.rewarded_video_preloaded);  // cleared before the show
  h.advance(300);
  EXPECT_EQ(calls("load_interstitial"), (std::vector<J>{J::array({"i"})}));
  EXPECT_EQ(calls("load_video"), (std::vector<J>{J::array({"r"})}));
  // Banner loads answer with "show" directly, with no separate show call. Both shows start before
  // the clock moves on, so the two "displayed" come before either ending. The shows held back
  // earlier add no entry.
  EXPECT_EQ(actions(), (std::vector<std::string>{"banner_event show", "banner_event show",
                                                 "interstitial_event preload", "video_event preload",
                                                 "interstitial_event displayed", "video_event displayed",
                                                 "interstitial_event closed", "video_event playback_ended"}));
}

TEST_F(Avocarrot, ReadinessIsThePluginsAndTheAsyncCheckFillsTheCache) {
  auto& a = start();
  sdk->report("rewardedVideo", "loaded");  // the cache says yes, the plugin holds none
  EXPECT_FALSE(a.rewarded_ready(nullptr));
  sdk->set_holds("rewardedVideo", true);
  EXPECT_TRUE(a.rewarded_ready(nullptr));
  // Reset by hand, so that the true found after the check can only come from the plugin's answer.
  a.rewarded_video_preloaded = false;
  a.run("is_rewarded_video_ready_check_async");
  EXPECT_TRUE(*a.rewarded_video_preloaded);
  EXPECT_TRUE(h.logged("is_rewarded_video_ready_check_native: true"));
  a.onSystemEvent("applicationSuspend");  // printed, nothing else
  EXPECT_TRUE(h.logged("onSystemEvent: applicationSuspend"));
  EXPECT_EQ(a.destroy_banner, nullptr);  // the library falls back to hide_banner
}

TEST_F(Avocarrot, PanelWithBuiltInPlacements) {
  auto& a = start();
  auto panel = a.test();  // no test settings in this build: the panel needs none
  ASSERT_NE(panel, nullptr);
  // Each entry is a button's label and its y position, the same y that the taps below use. Moving
  // a row means changing both.
  EXPECT_EQ(panel_layout(panel),
            (std::vector<std::string>{"Init@15", "Show banner@65", "Hide banner@90", "Load interstitial@140",
                                      "Show interstitial@165", "Load Rewarded@215", "Show Rewarded@240",
                                      "Rewarded Ready@265", "Set Test Devices@315", "List Test Devices@340",
                                      "Clear Test Devices@365"}));
  h.tap(75, 65);
  h.tap(75, 140);
  // Stops the test here if the tap sent nothing, as indexing an empty list below would be
  // undefined behaviour.
  ASSERT_EQ(calls("load_banner").size(), 1u);
  const J banner = calls("load_banner")[0];
  EXPECT_EQ(banner[0].get<std::string>().size(), 36u);  // a placement id in its UUID form
  EXPECT_EQ(banner[1], "top");
  EXPECT_EQ(banner[2], "small");
  ASSERT_EQ(calls("load_interstitial").size(), 1u);
  // Each ad type has a placement of its own; loading an interstitial with the banner's id would
  // fail here.
  EXPECT_NE(calls("load_interstitial")[0][0], banner[0]);
  h.tap(75, 265);
  EXPECT_TRUE(h.logged("video ready: false"));
  // Moving the panel up by 200 puts "Set Test Devices" at 315 - 200 = 115 and "Clear Test Devices"
  // at 365 - 200 = 165, the two positions tapped next.
  panel->y = -200;  // the test-device rows onto the screen
  h.tap(75, 115);
  h.tap(75, 165);
  ASSERT_EQ(calls("set_test_devices").size(), 2u);
  EXPECT_FALSE(calls("set_test_devices")[0][0].empty());
  // Clearing goes through the same operation with an empty list as its one argument, so the
  // recorded arguments are a list holding an empty list.
  EXPECT_EQ(calls("set_test_devices")[1], J::array({J::array()}));
}

}  // namespace
}  // namespace duster::test
