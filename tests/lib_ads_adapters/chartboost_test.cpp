// The Chartboost adapter: every mapping row, its start, the synthetic no-fill
// of rewarded loads, its interstitials and system events through the
// stand-in native bridge, "windows" (a bridge without Chartboost commands)
// behaving as without a plugin, and its panel.
#include "lib_ads/providers/test_panel.h"
#include "lib_ads/providers/windows_bridge.h"
#include "platform/native/native.h"
#include "tests/lib_ads_adapters/network_replay.h"

namespace duster::test {
namespace {

using J = pf::Json;

constexpr const char* kPlugin = "plugin.tovira.lib_ads.chartboost";

// With video set to false the plugin lacks the load, show and readiness operations for rewarded
// videos, which is what drives the adapter to its synthetic no-fill. The statuses of a video show
// stay listed, but no show operation leads to them then.
pf::NetworkSdkOptions chartboost_sdk(bool video = true) {
  auto o = network_sdk("ChartboostEvent", "chartboost", {{"load", "interstitial"}}, {{"show", "interstitial"}},
                       {{"isLoaded", "interstitial"}}, {"SetDebugMode", "init", "SetSDKLogging"},
                       {{"interstitial", {"opened", "closed"}},
                        {"rewardedVideo", {"show_video_started", "show_video_finished"}}});
  if (video) {
    o.loads["load_video"] = "rewardedVideo";
    o.shows["show_video"] = "rewardedVideo";
    o.ready_checks["is_video_loaded"] = "rewardedVideo";
  }
  return o;
}

// The native side's Chartboost behind the bridge's `Chartboost` commands.
pf::NetworkSdkOptions chartboost_bridge_sdk() {
  // There is no init and no video operation here, so a test that sent either over the bridge would
  // find nothing to answer it. The lifecycle commands on_pause, on_resume and destroy exist on
  // this side only.
  return network_sdk("ChartboostEvent", "chartboost", {{"load", "interstitial"}}, {{"show", "interstitial"}},
                     {{"isLoaded", "interstitial"}}, {"on_pause", "on_resume", "destroy"},
                     {{"interstitial", {"opened", "closed"}}});
}

class Chartboost : public NetworkTest {
 public:
  NetworkAdapter& chartboost() { return make_with("chartboost", chartboost_table); }
  // Each command crosses the bridge as one call of the operation "Chartboost" with the command's
  // name as first argument, so a load is recorded as ["load"]. The returned lists keep the order
  // of sending, which the tests compare.
  std::vector<J> commands(const pf::Extension& e) const {
    std::vector<J> out;
    for (const auto& c : e.calls_of("Chartboost")) out.push_back(c.args);
    return out;
  }
};

using namespace table_words;

// An interstitial counts as displayed on "opened", while the status "displayed" is ignored, the
// reverse of Avocarrot. Banner reports lead to nothing, and a video error ends playback with
// success false just as an abort does. The hook carries both ids because the start is incomplete
// without them.
TEST_F(Chartboost, EveryMappingRow) {
  replay("chartboost", chartboost_table, kPlugin, chartboost_sdk(), {{"pid", "app"}, {"sid", "signature"}},
         {
             {"interstitial", "loaded", I, "preload", T, false, "interstitial_loaded", U},
             {"interstitial", "noads", I, "preload", F, false, "interstitial_noads", U},  // no info
             {"interstitial", "closed", I, "closed", U, false, "interstitial_closed", U},
             {"interstitial", "opened", I, "displayed", U, false, "interstitial_displayed", U},
             {"interstitial", "displayed", "", "", U, false, "", U},
             {"interstitial", "clicked", "", "", U, false, "interstitial_clicked", U},
             {"banner", "loaded", "", "", U, false, "", U},
             {"rewardedVideo", "loaded", V, "preload", T, false, "rewarded_loaded", T},
             {"rewardedVideo", "noads", V, "preload", F, false, "rewarded_noads", F},
             {"rewardedVideo", "show_video_finished", V, "playback_ended", T, false, "rewarded_finished", U},
             {"rewardedVideo", "show_video_error", V, "playback_ended", F, false, "rewarded_error", U},
             {"rewardedVideo", "show_video_aborted", V, "playback_ended", F, false, "rewarded_aborted", U},
             {"rewardedVideo", "show_video_started", V, "displayed", U, false, "rewarded_displayed", U},
             {"rewardedVideo", "clicked", "", "", U, false, "rewarded_clicked", U},
         });
}

// A start marks the adapter and adds its listener whether or not both ids are present. That is why
// a complete hook given after an incomplete one sends nothing: the adapter already counts as
// started. Code that wants to wait for its ids has to hold back do_init itself.
TEST_F(Chartboost, StartsOnceAndOnlyWithAppIdAndSignature) {
  boot();
  install(kPlugin, chartboost_sdk());
  auto& a = chartboost();
  a.do_init({{"pid", "app"}});  // incomplete: the one start is used up
  EXPECT_TRUE(*a.initialized);
  EXPECT_TRUE(calls("init").empty());
  EXPECT_FALSE(logged("init", "ads_chartboost"));
  EXPECT_EQ(rt.bus().listener_count("ChartboostEvent"), 1u);
  a.do_init({{"pid", "app"}, {"sid", "signature"}});
  EXPECT_TRUE(calls("init").empty());
  EXPECT_EQ(rt.bus().listener_count("ChartboostEvent"), 1u);

  boot();
  install(kPlugin, chartboost_sdk());
  // A new adapter after a new boot, since the first one has spent its start.
  auto& b = chartboost();
  b.do_init({{"pid", "app"}, {"sid", "signature"}});
  b.do_init({{"pid", "app"}, {"sid", "signature"}});
  EXPECT_EQ(calls("init"), (std::vector<J>{J::array({"app", "signature"})}));
  EXPECT_TRUE(logged("init", "ads_chartboost"));
}

// The adapter raises a ChartboostEvent of its own when no video can be loaded, and its listener
// turns that into the failed preload. Before init there is no listener yet, so that case has one
// event on the bus but no result. With video the load goes to the plugin, whose answer has not
// come by the time of the checks.
TEST_F(Chartboost, RewardedLoadWithoutVideoAnswersNoFillAtOnce) {
  struct Case {
    const char* what;
    bool plugin, video, started;
    size_t results;
  };
  const Case cases[] = {
      {"plugin without video", true, false, true, 1},
      {"no plugin", false, false, true, 1},
      {"before init", true, false, false, 0},
      {"plugin with video", true, true, true, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The SDK is installed in every case; this setting alone decides whether the adapter loads it.
    boot("play", {{"native_plugins_enabled", c.plugin}});
    install(kPlugin, chartboost_sdk(c.video));
    auto& a = chartboost();
    if (c.started) a.do_init({{"pid", "app"}, {"sid", "signature"}});
    // Drops what the start left behind, so the counts below belong to the load alone.
    clear();
    a.run("load_rewarded_video");
    // Inside the call, before it returns.
    EXPECT_EQ(events("ChartboostEvent").size(), c.video ? 0u : 1u);
    // Must be an assertion that stops the test, as the comparison below reads the first result.
    ASSERT_EQ(results().size(), c.results);
    if (c.results) {
      // The result carries the raw event whole under "_event", so the synthetic report has to pass
      // through the same mapping as a real one.
      EXPECT_EQ(results()[0], (J{{"name", "video_event"},
                                 {"provider", "chartboost"},
                                 {"action", "preload"},
                                 {"success", false},
                                 {"_event", events("ChartboostEvent")[0]}}));
    }
    EXPECT_EQ(calls("load_video").size(), c.video ? 1u : 0u);
    EXPECT_TRUE(logged("rewarded_load", "ads_chartboost"));
    EXPECT_FALSE(a.rewarded_ready(nullptr));
  }
}

// The function asks isLoaded first and returns false without calling show when the plugin holds
// nothing. Its return value tells whether a show was sent, not whether the ad has closed: true
// comes back before the clock moves on to the displayed and closed reports.
TEST_F(Chartboost, InterstitialShowAnswersWhetherItShowed) {
  boot();
  install(kPlugin, chartboost_sdk());
  auto& a = chartboost();
  a.do_init({{"pid", "app"}, {"sid", "signature"}});
  clear();
  EXPECT_FALSE(chartboost_show_interstitial(a));
  EXPECT_TRUE(calls("show").empty());
  EXPECT_TRUE(h.logged("show_interstitial false"));
  a.run("load_interstitial", {{"pid", "ignored"}});
  EXPECT_EQ(calls("load"), (std::vector<J>{J::array()}));  // no ids
  h.frames(1);
  EXPECT_TRUE(chartboost_show_interstitial(a));
  h.advance(300);
  EXPECT_EQ(actions(), (std::vector<std::string>{"interstitial_event preload", "interstitial_event displayed",
                                                 "interstitial_event closed"}));
  EXPECT_TRUE(logged("interstitial_show", "ads_chartboost"));

  // A rewarded show needs the plugin's video and its readiness.
  sdk->set_holds("rewardedVideo", true);
  // No rewarded load ran here, so the plugin's holding and the cache are both set by hand. The
  // show clears the cache itself: no time passes before the check, so no report can have done it.
  a.rewarded_video_preloaded = true;
  a.run("show_rewarded_video");
  EXPECT_EQ(calls("show_video").size(), 1u);
  EXPECT_FALSE(*a.rewarded_video_preloaded);
}

TEST_F(Chartboost, WithoutPluginInterstitialsAndLifecycleGoThroughTheNativeBridge) {
  boot("play", {{"native_plugins_enabled", false}});
  auto bridge = rt.extensions().add<pf::BridgeSdk>(kNativeBridge);
  auto native = bridge->route("Chartboost", chartboost_bridge_sdk());
  auto& a = chartboost();
  ASSERT_EQ(a.plugin(), nullptr);
  // Still needed without a plugin: it adds the listener through which the native side's reports
  // become results.
  a.do_init({{"pid", "app"}, {"sid", "signature"}});
  EXPECT_TRUE(bridge->calls().empty());  // the start never uses the bridge
  EXPECT_FALSE(chartboost_is_loaded(a));
  a.run("load_interstitial");
  h.frames(1);
  EXPECT_TRUE(chartboost_is_loaded(a));
  a.run("show_interstitial");
  h.advance(300);
  EXPECT_EQ(actions(), (std::vector<std::string>{"interstitial_event preload", "interstitial_event displayed",
                                                 "interstitial_event closed"}));
  a.run("load_rewarded_video");  // no bridge route: the synthetic no-fill
  // The interstitial's results are still in the list, so the newest one is the no-fill.
  EXPECT_EQ(results().back()["action"], "preload");
  EXPECT_EQ(results().back()["success"], false);
  a.onSystemEvent("applicationSuspend");
  a.onSystemEvent("applicationResume");
  a.onSystemEvent("applicationExit");
  // The three isLoaded come from the check before the load, the check after it, and the show
  // asking first. Neither the start nor the rewarded load adds a command.
  EXPECT_EQ(commands(*bridge), (std::vector<J>{J::array({"isLoaded"}), J::array({"load"}), J::array({"isLoaded"}),
                                               J::array({"isLoaded"}), J::array({"show"}), J::array({"on_pause"}),
                                               J::array({"on_resume"}), J::array({"destroy"})}));
  EXPECT_TRUE(h.logged("pause_chartboost true"));
  EXPECT_TRUE(h.logged("destroy chartboost"));
  EXPECT_EQ(native->calls_of("show").size(), 1u);

  // On "itunes" the bridge carries the interstitials but not the lifecycle.
  rt.native().device() = *pf::find_device_profile("iphone");
  boot("itunes", {{"native_plugins_enabled", false}});
  // The bridge stays registered across the boot, and its record with it, so the commands above
  // have to be dropped before the new ones are compared.
  bridge->clear_calls();
  auto& b = chartboost();
  // This adapter was never started, yet the load goes out: loads do not wait for do_init.
  b.run("load_interstitial");
  b.onSystemEvent("applicationSuspend");
  b.onSystemEvent("applicationExit");
  EXPECT_EQ(commands(*bridge), (std::vector<J>{J::array({"load"})}));
}

TEST_F(Chartboost, OnWindowsBehavesAsWithoutAPlugin) {
  boot("windows");
  install(kPlugin, chartboost_sdk());
  auto& a = chartboost();
  EXPECT_EQ(a.plugin(), nullptr);
  // The test adds no bridge itself; on "windows" one is already available by now. The cast checks
  // that it is the Windows bridge, so the empty call record below is read from the right object.
  auto bridge = std::dynamic_pointer_cast<WindowsBridge>(rt.extensions().load(kNativeBridge));
  ASSERT_NE(bridge, nullptr);
  a.do_init({{"pid", "app"}, {"sid", "signature"}});
  clear();
  a.run("load_interstitial");
  a.run("show_interstitial");
  a.onSystemEvent("applicationSuspend");
  a.onSystemEvent("applicationExit");
  // Longer than the 300 ms the other tests allow for a show to close, so a late answer would be
  // caught too.
  h.advance(500);
  // Not a call the bridge lacks: nothing sent, nothing answered.
  EXPECT_TRUE(bridge->calls().empty());
  EXPECT_TRUE(results().empty());
  EXPECT_FALSE(chartboost_is_loaded(a));
  // The request is logged even though it goes nowhere.
  EXPECT_TRUE(logged("interstitial_load", "ads_chartboost"));
  a.run("load_rewarded_video");  // as without a plugin: the synthetic no-fill
  ASSERT_EQ(results().size(), 1u);
  EXPECT_EQ(results()[0]["success"], false);
}

TEST_F(Chartboost, Panel) {
  boot();
  // The panel takes its ids from this file, under the store, then the network, then
  // interstitial_params. It is written before test() is called, and the Init button then sends
  // app-t and sig-t.
  ASSERT_TRUE(rt.storage().write(
      kTestSettingsFile, J{{"play", {{"chartboost", {{"interstitial_params", {{"pid", "app-t"}, {"sid", "sig-t"}}}}}}}}.dump()));
  install(kPlugin, chartboost_sdk());
  auto& a = chartboost();
  auto panel = a.test();
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel_layout(panel),
            (std::vector<std::string>{"Init@15", "Load interstitial@65", "Show interstitial@90", "Load Rewarded@140",
                                      "Show Rewarded@165", "Rewarded Ready@190", "SDK logging@240"}));
  h.tap(75, 15);
  EXPECT_EQ(calls("init"), (std::vector<J>{J::array({"app-t", "sig-t"})}));
  // The button is a toggle that starts from off: the first tap sends true, the second false.
  h.tap(75, 240);
  h.tap(75, 240);
  EXPECT_EQ(calls("SetSDKLogging"), (std::vector<J>{J::array({true}), J::array({false})}));
  h.tap(75, 190);
  EXPECT_TRUE(h.logged("video ready: false"));

  // Takes the first panel off the screen, so that the later tap can reach only the new one.
  panel->removeSelf();
  boot("play", {{"native_plugins_enabled", false}});
  // No SDK is installed after this boot, so the two SetSDKLogging calls above could otherwise
  // still be counted at the end.
  clear();
  auto& b = chartboost();
  auto bare = b.test(0, 0);
  ASSERT_NE(bare, nullptr);
  h.tap(75, 240);  // without a plugin: nothing
  EXPECT_TRUE(calls("SetSDKLogging").empty());
}

}  // namespace
}  // namespace duster::test
