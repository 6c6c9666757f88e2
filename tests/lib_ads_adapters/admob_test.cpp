// The AdMob adapter over the stand-in SDK (its mapping rows are replayed in
// mapping_test.cpp): the plugin choice per store, the one-time start, loads, shows, readiness and
// the system events, with and without a plugin or the native bridge.
#include <cmath>

#include "lib_ads/providers/windows_bridge.h"
#include "platform/display/display.h"
#include "platform/native/native.h"
#include "tests/lib_ads_adapters/adapter_fixture.h"

namespace duster::test {
namespace {

using J = pf::Json;

TEST_F(AdapterTest, AdmobIgnoresReportsOfOtherNetworksAndUnknownStatuses) {
  boot();
  install_admob();
  // Initialised first so that the adapter is in its normal running state; clear() then forgets
  // what the start itself logged.
  make_admob().do_init({{"sid", "app-id"}});
  clear();
  // Each report is wrong in one way: another provider, another event name, a status that is not in
  // the mapping for an interstitial (the SDK says "opened", not "displayed"), one not mapped for a
  // rewarded video, and a missing type.
  for (const J& e : {J{{"name", "AdmobEvent"}, {"provider", "ironsource"}, {"type", "interstitial"}, {"status", "loaded"}},
                     J{{"name", "IronsourceEvent"}, {"provider", "admob"}, {"type", "interstitial"}, {"status", "loaded"}},
                     J{{"name", "AdmobEvent"}, {"provider", "admob"}, {"type", "interstitial"}, {"status", "displayed"}},
                     J{{"name", "AdmobEvent"}, {"provider", "admob"}, {"type", "rewardedVideo"}, {"status", "show_video_cancelled"}},
                     J{{"name", "AdmobEvent"}, {"provider", "admob"}, {"status", "loaded"}}})
    adapter->on_adsRequest(e);
  EXPECT_TRUE(results().empty());
  EXPECT_TRUE(analytics().empty());
}

TEST_F(AdapterTest, AdmobDisplayedReachesAnalyticsWithAdDisplayedAndLoadedDoesNot) {
  boot();
  install_admob();
  make_admob().do_init({{"sid", "app-id"}});
  clear();
  // Three reports give three analytics lines, but not one each: loaded gives none, opened gives
  // two and clicked gives one.
  sdk->report("interstitial", "loaded");
  sdk->report("interstitial", "opened");
  sdk->report("rewardedVideo", "clicked");
  const auto a = analytics();
  EXPECT_EQ(a, (std::vector<std::string>{"interstitial_displayed ads_admob", "ad_displayed ads_admob",
                                         "rewarded_clicked ads_admob"}));
  // The analytics() helper keeps only the name and network, so the ad type is read from the raw
  // event. Index 1 is ad_displayed, because loaded left nothing before the pair.
  EXPECT_EQ(events("analytics_event")[1]["log_params"]["ad_type"], "interstitial");
}

// ---- plugin choice ----------------------------------------------------------

struct Choice {
  const char* store;
  J settings;
  // Name of the device profile the app boots on. With the same play settings, android-phone gets
  // the plugin and simulator gets none.
  const char* device;
  const char* plugin;  // "" : none
  bool mediation;      // the flag handed to the plugin's init
};

TEST_F(AdapterTest, AdmobChoosesItsPluginByStoreAndSettings) {
  // The mediation plugin needs both the play store and the setting: amazon with the same setting
  // still takes the plain plugin and passes false to init.
  const Choice cases[] = {
      {"play", J::object(), "android-phone", "plugin.tovira.lib_ads.admob", false},
      {"play", {{"admob_mediation", true}}, "android-phone", "plugin.tovira.lib_ads.admob_mediation", true},
      {"amazon", {{"admob_mediation", true}}, "android-phone", "plugin.tovira.lib_ads.admob", false},
      {"itunes", {{"native_plugins_enabled", true}}, "iphone", "plugin.tovira.lib_ads.admob", false},
      {"play", {{"native_plugins_enabled", false}}, "android-phone", "", false},
      {"play", J::object(), "simulator", "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.store) + " " + c.settings.dump() + " " + c.device);
    // Set before boot, so that the app is created on the right device.
    rt.native().device() = *pf::find_device_profile(c.device);
    boot(c.store, c.settings);
    // The runtime outlives each boot, so plugins of the previous row would still be registered.
    // Both are removed and added anew, which keeps the call counts below to this row.
    rt.extensions().remove("plugin.tovira.lib_ads.admob");
    rt.extensions().remove("plugin.tovira.lib_ads.admob_mediation");
    install_admob("plugin.tovira.lib_ads.admob");
    // Both plugins are present in every row, so the choice must come from the store, settings and
    // device, not from what happens to be installed. The fixture's sdk stays the plain plugin,
    // hence the calls are read through a.plugin().
    auto mediation = rt.extensions().add<pf::NetworkSdk>("plugin.tovira.lib_ads.admob_mediation", admob_sdk_options());
    auto& a = make_admob();
    EXPECT_EQ(a.plugin() ? a.plugin()->name() : "", c.plugin);
    a.do_init({{"sid", "app-id"}});
    if (a.plugin()) {
      const auto inits = a.plugin()->calls_of("init");
      ASSERT_EQ(inits.size(), 1u);
      EXPECT_EQ(inits[0].args, J::array({"app-id", false, false, c.mediation}));
      EXPECT_EQ(a.plugin()->calls_of("SetDebugMode").size(), 1u);
    }
    EXPECT_FALSE(rt.extensions().has(kNativeBridge));
  }
}

TEST_F(AdapterTest, AdmobOnWindowsPublishesTheBridgeAndBehavesAsWithoutAPlugin) {
  boot("windows");
  install_admob();
  auto& a = make_admob();
  // The plugin is installed, yet on windows the adapter must not take it up. Making the adapter is
  // enough to publish the bridge; do_init has not run yet.
  EXPECT_EQ(a.plugin(), nullptr);
  ASSERT_TRUE(rt.extensions().has(kNativeBridge));
  EXPECT_NE(std::dynamic_pointer_cast<WindowsBridge>(rt.extensions().load(kNativeBridge)), nullptr);
  a.do_init({{"sid", "app-id"}});
  clear();
  // The Windows bridge has no Admob commands: nothing is sent, nothing answers.
  a.run("load_interstitial", {{"pid", "unit"}});
  a.run("show_interstitial");
  a.run("load_rewarded_video", {{"pid", "unit"}});
  a.on_system_event("applicationSuspend");
  // Gives any delayed answer time to arrive before the checks that there was none.
  h.advance(500);
  EXPECT_TRUE(results().empty());
  EXPECT_TRUE(rt.extensions().load(kNativeBridge)->calls().empty());
  // The request is still logged, even though no command left the adapter.
  EXPECT_TRUE(logged("interstitial_load"));
  EXPECT_FALSE(a.rewarded_ready(nullptr));
}

// ---- init -----------------------------------------------------------------------

TEST_F(AdapterTest, AdmobStartsOnceWithOneListener) {
  boot();
  install_admob();
  auto& a = make_admob();
  a.do_init({{"sid", "app-id"}});
  a.do_init({{"sid", "other"}});
  // The second do_init carries another id and must be ignored as a whole, leaving one start and
  // one listener. A second listener would handle each SDK report twice.
  EXPECT_EQ(calls("init").size(), 1u);
  EXPECT_EQ(calls("set_init_on_background_thread"), (std::vector<J>{J::array({true})}));
  EXPECT_EQ(rt.bus().listener_count("AdmobEvent"), 1u);
  EXPECT_EQ(calls("set_test_mode"), (std::vector<J>{J::array({app->tovira_settings.value("ads_test_mode", false)})}));
  ASSERT_EQ(calls("set_test_devices").size(), 1u);
  // The list travels as one argument, so [0][0] is the whole list from the call's first argument.
  EXPECT_EQ(calls("set_test_devices")[0][0].size(), 141u);
  EXPECT_EQ(calls("set_auto_banner_sticker"), (std::vector<J>{J::array({true, 2})}));
  // The module goes: its listener goes with it.
  adapter.reset();
  EXPECT_EQ(rt.bus().listener_count("AdmobEvent"), 0u);
}

TEST_F(AdapterTest, AdmobInitWithoutAppIdSetsUpAllButTheStart) {
  boot("play", {{"banner_sticker", 0}});
  install_admob();
  auto& a = make_admob();
  EXPECT_FALSE(a.auto_banner_sticker);
  a.do_init(J::object());
  // The adapter counts as initialised although the SDK was not started. That is why the later
  // do_init with a valid id no longer starts it.
  EXPECT_TRUE(a.initialized.value_or(false));
  EXPECT_TRUE(calls("init").empty());
  EXPECT_EQ(calls("set_test_mode").size(), 1u);
  // Setting banner_sticker to 0 turns the flag off and is also handed on as the second argument; a
  // default boot sends true and 2.
  EXPECT_EQ(calls("set_auto_banner_sticker"), (std::vector<J>{J::array({false, 0})}));
  a.do_init({{"sid", "app-id"}});
  EXPECT_TRUE(calls("init").empty());  // one start per run
  EXPECT_TRUE(logged("init"));
}

// ---- loads, shows and readiness -------------------------------------------------

TEST_F(AdapterTest, AdmobInterstitialAndRewardedRoundTrips) {
  boot();
  install_admob();
  auto& a = make_admob();
  a.do_init({{"sid", "app-id"}});
  clear();
  // A show with nothing loaded asks, shows nothing and answers nothing.
  a.run("show_interstitial");
  EXPECT_TRUE(calls("show_interstitial").empty());
  a.run("load_interstitial", {{"pid", "int-unit"}});
  EXPECT_EQ(calls("load_interstitial"), (std::vector<J>{J::array({"int-unit"})}));
  // The SDK answers a load a frame later, so the adapter learns that the ad is ready only after
  // this step.
  h.frames(1);
  a.run("show_interstitial");
  h.advance(300);
  std::vector<std::string> seen;
  for (const auto& r : results()) seen.push_back(r["action"].get<std::string>());
  // The adapter's words for the SDK's loaded, opened and closed reports. The empty show at the
  // start added nothing to this list.
  EXPECT_EQ(seen, (std::vector<std::string>{"preload", "displayed", "closed"}));

  clear();
  sdk->fill = false;
  a.run("load_rewarded_video", {{"pid", "rv-unit"}});
  h.frames(1);
  ASSERT_EQ(results().size(), 1u);
  EXPECT_EQ(results()[0]["success"], false);
  EXPECT_FALSE(*a.rewarded_video_preloaded);
  sdk->fill = true;
  a.run("load_rewarded_video", {{"pid", "rv-unit"}});
  h.frames(1);
  EXPECT_TRUE(*a.rewarded_video_preloaded);
  a.run("show_rewarded_video");
  EXPECT_FALSE(*a.rewarded_video_preloaded);  // cleared just before the show
  h.advance(300);
  // Nothing was cleared since the failed load, so the four are the failed load, the good load,
  // displayed and playback_ended; the last two sit at index 2 and 3.
  ASSERT_EQ(results().size(), 4u);
  EXPECT_EQ(results()[2]["action"], "displayed");
  EXPECT_EQ(results()[3]["action"], "playback_ended");
  EXPECT_EQ(results()[3]["success"], true);
}

TEST_F(AdapterTest, AdmobReadinessAsksThePluginAndFallsBackToTheCache) {
  boot();
  install_admob();
  auto& a = make_admob();
  a.do_init({{"sid", "app-id"}});
  // Sends only the report without loading anything, so the adapter's cache says yes while the
  // plugin's own ready check says no.
  sdk->report("rewardedVideo", "loaded");
  EXPECT_TRUE(*a.rewarded_video_preloaded);
  EXPECT_FALSE(a.rewarded_ready(nullptr));  // the plugin holds none: the cache is not asked
  a.is_rewarded_video_ready(Hook{});
  EXPECT_TRUE(h.logged("is_rewarded_video_ready: false"));

  // The plugin is still registered from above; the setting alone keeps it out, which leaves the
  // cache as the only source. boot() also destroys the old adapter, so the reference a must not be
  // used from here on.
  boot("play", {{"native_plugins_enabled", false}});
  auto& b = make_admob();
  b.do_init(J::object());
  EXPECT_FALSE(b.rewarded_ready(nullptr));
  b.on_adsRequest({{"name", "AdmobEvent"}, {"provider", "admob"}, {"type", "rewardedVideo"}, {"status", "loaded"}});
  EXPECT_TRUE(b.rewarded_ready(nullptr));
}

TEST_F(AdapterTest, AdmobLoadsWithoutAdUnitDoNothing) {
  boot();
  install_admob();
  auto& a = make_admob();
  a.do_init({{"sid", "app-id"}});
  clear();
  // The adapter's names differ from the SDK's: load_rewarded_video would reach the plugin as
  // load_video. Checking for no calls at all covers both.
  for (const char* op : {"load_interstitial", "load_rewarded_video", "load_banner", "load_native_ad"}) a.run(op, J::object());
  h.advance(100);
  EXPECT_EQ(sdk->calls().size(), 0u);
  EXPECT_TRUE(results().empty());
  EXPECT_FALSE(h.logged("/ ads_admob"));
}

TEST_F(AdapterTest, AdmobBannerArguments) {
  struct Case {
    const char* store;
    J hook;
    // Expected values; "visible" as the width is a marker that the check below replaces with the
    // computed visible width.
    J size, width, height, y_align;
  };
  const Case cases[] = {
      {"play", {{"pid", "b"}}, "BANNER", "visible", 50, "top"},
      {"play", {{"pid", "b"}, {"banner_width", "300"}, {"banner_height", 40}, {"yAlign", "bottom"}, {"banner_size", "CUSTOM"}},
       "CUSTOM", 300, 40, "bottom"},
      {"itunes", {{"pid", "b"}}, "BANNER", "visible", 50, "top"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.hook.dump());
    rt.native().device() = *pf::find_device_profile(std::string(c.store) == "itunes" ? "iphone" : "android-phone");
    // A fractional inset makes the rounding visible: on play it is scaled and rounded up, so a
    // content scale of 2 would turn 10.2 into 21. On itunes the adapter passes 0.
    rt.native().device().safe_area.top = 10.2;
    boot(c.store, {{"native_plugins_enabled", true}});
    install_admob();
    auto& a = make_admob();
    a.run("load_banner", c.hook);
    ASSERT_EQ(calls("load_banner").size(), 1u);
    const J args = calls("load_banner")[0];
    const auto& d = rt.display();
    // The screen origin is negative when the screen is wider than the content, so this adds both
    // side strips: a content width of 480 with an origin of -40 gives 560.
    const double visible = d.contentWidth() - 2 * d.screenOriginX();
    const J inset = std::string(c.store) == "itunes" ? 0.0 : std::ceil(10.2 * d.contentScale());
    const auto& s = app->tovira_settings;
    // In the second row the width comes in as the string "300" and must leave as a number.
    // Settings that are absent are expected as null, not left out, because the plugin takes its
    // arguments by position.
    EXPECT_EQ(args, J::array({"b", s.value("ads_test_mode", J()), s.value("child_directed", J()), s.value("dff", J()),
                              c.y_align, "landscape", c.size,
                              c.width == "visible" ? J(visible) : c.width, c.height, inset}));
  }
}

TEST_F(AdapterTest, AdmobOptionalCallsSayWhenThePluginLacksThem) {
  boot();
  auto o = admob_sdk_options();
  std::erase(o.others, "destroy_banner");
  o.loads.erase("load_native_ad");
  std::erase(o.others, "show_native_ad");
  install("plugin.tovira.lib_ads.admob", o);
  auto& a = make_admob();
  a.run("destroy_banner");
  a.run("load_native_ad", {{"pid", "n"}});
  a.run("show_native_ad");
  EXPECT_TRUE(h.logged("admob.destroy_banner not implemented"));
  EXPECT_TRUE(h.logged("load_native_ad: no native ads implementation"));
  EXPECT_TRUE(h.logged("show_native_ad: no native ads implementation"));
}

// ---- the native bridge route ------------------------------------------------------

TEST_F(AdapterTest, AdmobWithoutPluginSendsItsWorkThroughTheBridge) {
  boot("play", {{"native_plugins_enabled", false}, {"ads_test_mode", true}});
  auto bridge = rt.extensions().add<pf::StubExtension>(kNativeBridge);
  bool loaded = true;
  // Answers at once, and only to the two readiness questions. loaded is captured by reference, so
  // the test can change the answer between calls.
  bridge->script("Admob", [&](const J& args, const pf::ExtensionCallback& cb) -> J {
    if (args[0] == "isLoaded" || args[0] == "isVideoLoaded") cb(loaded);
    return nullptr;
  });
  auto& a = make_admob();
  a.do_init({{"sid", "app-id"}});
  a.run("load_interstitial", {{"pid", "i"}});
  a.run("show_interstitial");
  // With the answer now false, the second show stops after its question: the list below has
  // isLoaded twice but show_interstitial once.
  loaded = false;
  a.run("show_interstitial");
  a.run("load_banner", {{"pid", "b"}, {"yAlign", "bottom"}});
  // Set by hand so that the load's clearing of it can be seen; starting a new load drops the old
  // cached state.
  a.rewarded_video_preloaded = true;
  a.run("load_rewarded_video", {{"pid", "v"}});
  EXPECT_FALSE(*a.rewarded_video_preloaded);
  a.run("show_rewarded_video");  // nothing cached: nothing sent
  a.run("destroy_banner");       // nothing on the bridge
  // Lets the question asked on resume put the cache back to true.
  loaded = true;
  a.on_system_event("applicationSuspend");
  a.on_system_event("applicationResume");
  a.on_system_event("applicationExit");
  EXPECT_TRUE(*a.rewarded_video_preloaded);  // refreshed on resume
  std::vector<J> sent;
  for (const auto& c : bridge->calls_of("Admob")) sent.push_back(c.args);
  const J e = "";
  // The exact order matters. No start command comes first, although do_init had an id, and resume
  // sends on_resume before it asks isVideoLoaded.
  EXPECT_EQ(sent, (std::vector<J>{
                      J::array({"load_interstitial", "i", "test", "child_directed", nullptr}),
                      J::array({"isLoaded", e, e, e, e}),
                      J::array({"show_interstitial"}),
                      J::array({"isLoaded", e, e, e, e}),
                      J::array({"load_banner", "b", "test", "child_directed", nullptr, nullptr, "bottom"}),
                      J::array({"load_video", "v", "test", "child_directed", nullptr}),
                      J::array({"on_pause"}),
                      J::array({"on_resume"}),
                      J::array({"isVideoLoaded", e, e, e, e}),
                      J::array({"on_destroy"}),
                  }));
  EXPECT_TRUE(h.logged("is loaded: true"));
}

TEST_F(AdapterTest, AdmobSystemEventsWithAPluginRefreshTheCacheOnly) {
  boot();
  install_admob();
  auto& a = make_admob();
  // The plugin now holds a video but no report was sent, so the cache can become true only if the
  // adapter asks the plugin.
  sdk->set_holds("rewardedVideo", true);
  a.onSystemEvent("applicationSuspend");
  a.onSystemEvent("applicationResume");
  a.onSystemEvent("applicationExit");
  EXPECT_TRUE(*a.rewarded_video_preloaded);
  EXPECT_TRUE(h.logged("pause_admob true"));
  EXPECT_TRUE(h.logged("destroy_admob"));
  // With a plugin in use, the system events must neither need nor publish the native bridge.
  EXPECT_FALSE(rt.extensions().has(kNativeBridge));
}

}  // namespace
}  // namespace duster::test
