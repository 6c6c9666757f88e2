// The Fyber adapter: every mapping row, its start (listener first), the
// cached readiness, every operation through the stand-in native bridge when
// no plugin loads, "windows" behaving as without a plugin, and its panel,
// whose app id and security token come from the test settings.
#include "lib_ads/providers/test_panel.h"
#include "lib_ads/providers/windows_bridge.h"
#include "platform/native/native.h"
#include "tests/lib_ads_adapters/network_replay.h"

namespace duster::test {
namespace {

using J = pf::Json;

constexpr const char* kPlugin = "plugin.tovira.lib_ads.fyber";

// The plugin, or (with the bridge's command for a banner load) the native
// side behind the bridge's `Fyber` commands.
pf::NetworkSdkOptions fyber_sdk(const char* banner_load = "load_banner") {
  // No readiness operations are given, because the adapter never asks this network and goes by its
  // cache. The interstitial ends with show_interstitial_closed, as the mapping ignores a plain
  // "closed". Only the banner load differs between the two uses, being load_banner on the plugin
  // and create_banner behind the bridge.
  return network_sdk("FyberEvent", "fyber",
                     {{"load_interstitial", "interstitial"}, {"load_video", "rewardedVideo"}, {banner_load, "banner"}},
                     {{"show_interstitial", "interstitial"}, {"show_video", "rewardedVideo"}}, {},
                     {"SetDebugMode", "init", "show_banner", "hide_banner", "destroy_banner"},
                     {{"interstitial", {"displayed", "show_interstitial_closed"}},
                      {"rewardedVideo", {"show_video_started", "show_video_finished"}}});
}

class Fyber : public NetworkTest {
 public:
  // Makes the adapter without starting it, so that each test can choose its own hook and when to
  // start.
  NetworkAdapter& fyber() { return make_with("fyber", fyber_table); }
};

using namespace table_words;

// Two statuses end an interstitial: show_interstitial_closed, and show_interstitial_error, so a
// show that failed still yields "closed". Clicks count only as show_interstitial_clicked, and a
// plain "clicked" does nothing for interstitials or videos.
TEST_F(Fyber, EveryMappingRow) {
  replay("fyber", fyber_table, kPlugin, fyber_sdk(), {{"pid", "12345"}, {"sid", "token"}},
         {
             {"interstitial", "loaded", I, "preload", T, false, "interstitial_loaded", U},
             {"interstitial", "noads", I, "preload", F, true, "interstitial_noads", U},
             {"interstitial", "closed", "", "", U, false, "", U},
             {"interstitial", "opened", "", "", U, false, "", U},
             {"interstitial", "displayed", I, "displayed", U, false, "interstitial_displayed", U},
             {"interstitial", "clicked", "", "", U, false, "", U},
             {"interstitial", "show_interstitial_error", I, "closed", U, false, "interstitial_error", U},
             {"interstitial", "show_interstitial_closed", I, "closed", U, false, "interstitial_closed", U},
             {"interstitial", "show_interstitial_clicked", "", "", U, false, "interstitial_clicked", U},
             {"banner", "loaded", B, "show", T, false, "banner_loaded", U},
             {"banner", "noads", B, "show", F, false, "banner_noads", U},
             {"banner", "clicked", "", "", U, false, "banner_clicked", U},
             {"rewardedVideo", "loaded", V, "preload", T, false, "rewarded_loaded", T},
             {"rewardedVideo", "noads", V, "preload", F, false, "rewarded_noads", F},
             {"rewardedVideo", "show_video_finished", V, "playback_ended", T, false, "rewarded_finished", U},
             {"rewardedVideo", "show_video_error", V, "playback_ended", F, false, "rewarded_error", U},
             {"rewardedVideo", "show_video_aborted", V, "playback_ended", F, false, "rewarded_aborted", U},
             {"rewardedVideo", "show_video_started", V, "displayed", U, false, "rewarded_displayed", U},
             {"rewardedVideo", "clicked", "", "", U, false, "", U},
         });
}

TEST_F(Fyber, StartListensFirstAndNeedsAppIdAndToken) {
  boot();
  // A plugin that reports during its own start: the report is heard.
  auto plugin = rt.extensions().add<pf::StubExtension>(kPlugin);
  // The stub sends this report in answer to init, with the provider, type and status that the
  // adapter's mapping looks up.
  plugin->offer("SetDebugMode").emit(
      "init", {{"name", "FyberEvent"}, {"provider", "fyber"}, {"type", "interstitial"}, {"status", "loaded"}});
  auto& a = fyber();
  // Sent as the adapter is made; do_init has not run yet.
  EXPECT_EQ(plugin->calls_of("SetDebugMode").size(), 1u);
  a.do_init({{"pid", "12345"}, {"sid", "token"}});
  a.do_init({{"pid", "12345"}, {"sid", "token"}});
  ASSERT_EQ(plugin->calls_of("init").size(), 1u);
  EXPECT_EQ(plugin->calls_of("init")[0].args, J::array({"12345", "token"}));
  // One preload shows two things. The listener was in place before init was called, or the report
  // would have been lost and the list empty; and the second do_init did not reach the plugin, or
  // there would be two.
  EXPECT_EQ(actions(), (std::vector<std::string>{"interstitial_event preload"}));
  EXPECT_TRUE(logged("init", "ads_fyber"));

  boot();
  clear();
  // The same stub serves the second half, so its earlier init call must go before the check that
  // none is sent.
  plugin->clear_calls();
  auto& b = fyber();
  // With no sid the adapter still marks itself started and listens, but sends no init and writes
  // no log line for it.
  b.do_init({{"pid", "12345"}});
  EXPECT_TRUE(*b.initialized);
  EXPECT_TRUE(plugin->calls_of("init").empty());
  EXPECT_FALSE(logged("init", "ads_fyber"));
  EXPECT_EQ(rt.bus().listener_count("FyberEvent"), 1u);
}

// The cache follows the reports and the shows: false at first, true once the load is answered,
// false again as soon as a show is run. It guards nothing, though: a caller that wants to avoid an
// empty show has to ask rewarded_ready first.
TEST_F(Fyber, ReadinessIsTheCacheAlone) {
  boot();
  install(kPlugin, fyber_sdk());
  auto& a = fyber();
  a.do_init({{"pid", "12345"}, {"sid", "token"}});
  EXPECT_FALSE(a.rewarded_ready(nullptr));
  a.run("load_rewarded_video");
  // The load's answer arrives with the next frame; until then the cache still says false.
  h.frames(1);
  EXPECT_TRUE(a.rewarded_ready(nullptr));
  a.run("show_rewarded_video");
  EXPECT_FALSE(a.rewarded_ready(nullptr));
  a.run("show_rewarded_video");  // not asked first: the plugin gets both
  EXPECT_EQ(calls("show_video").size(), 2u);
  EXPECT_TRUE(h.logged("is_rewarded_video_ready: false"));
  // Interstitials are shown without asking, too.
  a.run("show_interstitial");
  EXPECT_EQ(calls("show_interstitial").size(), 1u);
}

TEST_F(Fyber, BannerPlaceAndExit) {
  struct Case {
    J settings, hook, args;
  };
  // The banner load sends its place and the orientation. Place comes from yAlign in the hook and
  // defaults to "top". The orientation comes from the settings: these boots give "landscape", and
  // a null orientation setting gives "portrait", as the third case shows.
  const Case cases[] = {
      {J::object(), nullptr, J::array({"top", "landscape"})},
      {J::object(), {{"yAlign", "bottom"}}, J::array({"bottom", "landscape"})},
      {{{"orientation", nullptr}}, nullptr, J::array({"top", "portrait"})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.hook.dump());
    boot("play", c.settings);
    install(kPlugin, fyber_sdk());
    auto& a = fyber();
    a.run("load_banner", c.hook);
    EXPECT_EQ(calls("load_banner"), (std::vector<J>{c.args}));
    EXPECT_TRUE(logged("banner_load", "ads_fyber"));
    // A suspend must leave the banner alone, since the game may come back; only the exit destroys
    // it.
    a.onSystemEvent("applicationSuspend");
    EXPECT_TRUE(calls("destroy_banner").empty());
    a.onSystemEvent("applicationExit");
    EXPECT_EQ(calls("destroy_banner").size(), 1u);
    EXPECT_TRUE(h.logged("destroy_fyber_banner"));
  }
}

// Every operation crosses as one "Fyber" call with the command first and its arguments after it,
// so the start becomes ["init", "12345", "token"]. The reports come back as FyberEvent, so results
// and cache work just as they do with the plugin.
TEST_F(Fyber, WithoutPluginEveryOperationGoesThroughTheNativeBridge) {
  struct Case {
    const char* store;
    J settings;
    const char* device;
  };
  // No plugin: Android with native plugins off, and "itunes", where the
  // native side's bridge is all there is.
  const Case cases[] = {{"play", {{"native_plugins_enabled", false}}, "android-phone"},
                        {"itunes", {{"native_plugins_enabled", true}}, "iphone"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.store);
    rt.native().device() = *pf::find_device_profile(c.device);
    boot(c.store, c.settings);
    install(kPlugin, fyber_sdk());  // there, but not loaded
    auto bridge = rt.extensions().add<pf::BridgeSdk>(kNativeBridge);
    // The native side must be built with create_banner, the command the adapter sends over the
    // bridge for a banner load. With the default name the banner would get no answer.
    auto native = bridge->route("Fyber", fyber_sdk("create_banner"));
    auto& a = fyber();
    ASSERT_EQ(a.plugin(), nullptr);
    a.do_init({{"pid", "12345"}, {"sid", "token"}});
    a.run("load_interstitial");
    a.run("load_rewarded_video");
    a.run("load_banner", {{"yAlign", "bottom"}});
    h.frames(1);
    EXPECT_TRUE(a.rewarded_ready(nullptr));
    a.run("show_interstitial");
    a.run("show_rewarded_video");
    // Checked before the clock moves on, so it is the show that clears the cache and not the
    // report of its end.
    EXPECT_FALSE(*a.rewarded_video_preloaded);
    h.advance(300);
    a.run("show_banner");
    a.run("hide_banner");
    a.onSystemEvent("applicationExit");
    std::vector<J> sent;
    for (const auto& call : bridge->calls_of("Fyber")) sent.push_back(call.args);
    // Nine commands in the order they were run, with no readiness question among them. The last
    // comes from applicationExit.
    EXPECT_EQ(sent, (std::vector<J>{J::array({"init", "12345", "token"}), J::array({"load_interstitial"}),
                                    J::array({"load_video"}), J::array({"create_banner", "bottom", "landscape"}),
                                    J::array({"show_interstitial"}), J::array({"show_video"}), J::array({"show_banner"}),
                                    J::array({"hide_banner"}), J::array({"destroy_banner"})}));
    // The three loads answer in the order they were sent. Both shows run before time advances, so
    // both "displayed" come before either ending. Showing or hiding the banner reports nothing.
    EXPECT_EQ(actions(),
              (std::vector<std::string>{"interstitial_event preload", "video_event preload", "banner_event show",
                                        "interstitial_event displayed", "video_event displayed",
                                        "interstitial_event closed", "video_event playback_ended"}));
    // The plugin's own record stays empty, which shows that the bridge took its place and was not
    // used alongside it.
    EXPECT_TRUE(calls("init").empty());
    // The bridge would otherwise stay registered into the next case's boot.
    rt.extensions().remove(kNativeBridge);
  }
}

TEST_F(Fyber, OnWindowsBehavesAsWithoutAPlugin) {
  boot("windows");
  install(kPlugin, fyber_sdk());
  auto& a = fyber();
  EXPECT_EQ(a.plugin(), nullptr);
  auto bridge = std::dynamic_pointer_cast<WindowsBridge>(rt.extensions().load(kNativeBridge));
  ASSERT_NE(bridge, nullptr);
  a.do_init({{"pid", "12345"}, {"sid", "token"}});
  // Each operation is run with no hook, including the shows with nothing loaded and the banner
  // commands with no banner, and none may reach the bridge.
  for (const char* op : {"load_interstitial", "show_interstitial", "load_banner", "show_banner", "hide_banner",
                         "destroy_banner", "load_rewarded_video", "show_rewarded_video"})
    a.run(op);
  a.onSystemEvent("applicationExit");
  h.advance(500);
  // The Windows bridge has no Fyber commands, so the adapter must hold its calls back rather than
  // send ones that cannot be answered.
  EXPECT_TRUE(bridge->calls().empty());
  EXPECT_TRUE(results().empty());
  EXPECT_TRUE(logged("interstitial_load", "ads_fyber"));
  // With no reports coming in, nothing ever fills the cache.
  EXPECT_FALSE(a.rewarded_ready(nullptr));
}

// Without settings test() returns null and makes no panel. The same adapter gives one as soon as
// the file is there, so the settings are read at each call and an earlier null does not stick.
TEST_F(Fyber, PanelTakesAppIdAndTokenFromTheTestSettings) {
  boot();
  install(kPlugin, fyber_sdk());
  auto& a = fyber();
  EXPECT_EQ(a.test(), nullptr);  // no token is built in
  // The ids sit under the store, then the network, then init_params, whereas the Chartboost panel
  // reads interstitial_params.
  ASSERT_TRUE(rt.storage().write(
      kTestSettingsFile,
      J{{"play", {{"fyber", {{"init_params", {{"pid", "54321"}, {"sid", "0123456789abcdef0123456789abcdef"}}}}}}}}.dump()));
  auto panel = a.test();
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel_layout(panel),
            (std::vector<std::string>{"Init@15", "Show banner@65", "Hide banner@90", "Load interstitial@140",
                                      "Show interstitial@165", "Load rewarded@215", "Show rewarded@240",
                                      "Rewarded ready@265"}));
  h.tap(75, 15);
  // The Init button passes the pid and sid from the file unchanged, in that order.
  EXPECT_EQ(calls("init"), (std::vector<J>{J::array({"54321", "0123456789abcdef0123456789abcdef"})}));
  h.tap(75, 65);
  // The panel's banner load names no place, so the defaults apply.
  EXPECT_EQ(calls("load_banner"), (std::vector<J>{J::array({"top", "landscape"})}));
  // No rewarded load was tapped, so the cache still says false.
  h.tap(75, 265);
  EXPECT_TRUE(h.logged("Rewarded ready: false"));
}

}  // namespace
}  // namespace duster::test
