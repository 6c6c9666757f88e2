// The Kidoz adapter: its mapping rows (panel results among them) replayed
// through the stand-in SDK, reports mapped whatever network word they carry,
// the start with two ids, ads without ids, and its test panel; and where
// the three networks of this family load their plugins.
#include "lib_ads/providers/windows_bridge.h"
#include "platform/native/native.h"
#include "tests/lib_ads_adapters/three_networks_fixture.h"

namespace duster::test {
namespace {

using J = pf::Json;
using namespace table_words;

// Source of the parameterised test below, one test per row. Kidoz says "failed" where the other
// tables say "noads", and a watched video sends "reward" and later "closed", each with its own
// result. That is why a rewarded video here has both a playback_ended and a closed row.
const ThreeNetworksReport kKidozRows[] = {
    {"interstitial", "loaded", I, "preload", T, false, "interstitial_loaded"},
    {"interstitial", "failed", I, "preload", F, false, "interstitial_noads"},  // no `info`
    {"interstitial", "closed", I, "closed", U, false, "interstitial_closed"},
    {"interstitial", "displayed", I, "displayed", U, false, "interstitial_displayed"},
    {"banner", "loaded", B, "show", T, false, "banner_loaded"},
    {"banner", "failed", B, "show", F, false, "banner_noads"},
    {"panelView", "loaded", P, "preload", T, false, "panel_loaded"},
    {"panelView", "failed", P, "preload", F, false, "panel_noads"},
    {"panelView", "closed", P, "closed", U, false, "panel_closed"},
    {"panelView", "displayed", P, "displayed", U, false, "panel_displayed"},
    {"rewardedVideo", "loaded", V, "preload", T, false, "rewarded_loaded"},
    {"rewardedVideo", "failed", V, "preload", F, false, "rewarded_noads"},
    {"rewardedVideo", "reward", V, "playback_ended", T, false, "rewarded_finished"},
    {"rewardedVideo", "closed", V, "closed", U, false, "rewarded_closed"},
    {"rewardedVideo", "displayed", V, "displayed", U, false, "rewarded_displayed"},
    // The other networks' words are not Kidoz's: no result, nothing logged.
    {"interstitial", "noads", "", "", U, false, ""},
    {"interstitial", "opened", "", "", U, false, ""},
    {"interstitial", "clicked", "", "", U, false, ""},
    {"rewardedVideo", "show_video_finished", "", "", U, false, ""},
    {"rewardedVideo", "clicked", "", "", U, false, ""},
    {"panelView", "clicked", "", "", U, false, ""},
};

// Joins the shared fixture with a row as its parameter. Every row runs as its own test with a new
// fixture, so one failing row neither stops the others nor leaves anything behind for them.
class KidozMapping : public ThreeNetworksTest, public ::testing::WithParamInterface<ThreeNetworksReport> {};

TEST_P(KidozMapping, EachReportGivesItsResultAndLog) { replay("kidoz", GetParam()); }

INSTANTIATE_TEST_SUITE_P(EveryRow, KidozMapping, ::testing::ValuesIn(kKidozRows));

// Events are chosen by their name alone. The provider field of an incoming event is ignored and
// the result carries "kidoz" instead.
TEST_F(ThreeNetworksTest, KidozMapsItsReportsWhateverNetworkWordTheyCarry) {
  auto& a = started("kidoz");
  // The first event carries no provider and the second carries another network's; both must be
  // mapped.
  for (const J& e : {J{{"name", "KidozEvent"}, {"type", "interstitial"}, {"status", "loaded"}},
                     J{{"name", "KidozEvent"}, {"provider", "admob"}, {"type", "panelView"}, {"status", "displayed"}}})
    rt.bus().dispatch(e);
  const auto r = results();
  ASSERT_EQ(r.size(), 2u);
  for (const auto& e : r) EXPECT_EQ(e["provider"], "kidoz");
  EXPECT_EQ(r[1]["name"], "panel_event");
  // Other networks' events never reach it.
  rt.bus().dispatch({{"name", "AdmobEvent"}, {"provider", "kidoz"}, {"type", "interstitial"}, {"status", "loaded"}});
  // The count stays at two: an event under another name is not taken even when its provider field
  // says "kidoz".
  EXPECT_EQ(results().size(), 2u);
  EXPECT_FALSE(a.offers("onSystemEvent"));
  // Banner and panel reports are mapped, yet the adapter offers no operation for either. The last
  // two are names of plugin functions; the adapter's own operations are load_rewarded_video and
  // show_rewarded_video.
  for (const char* op : {"load_banner", "load_panel", "show_panel", "hide_panel", "load_video", "show_video"})
    EXPECT_FALSE(a.offers(op)) << op;
}

// A start with only one of the two ids still marks the adapter as initialized and adds the
// listener, but neither calls the plugin nor logs.
TEST_F(ThreeNetworksTest, KidozStartsOnlyWithBothIdsAndOnlyOnce) {
  boot();
  install_sdk("kidoz");
  auto& a = make_adapter("kidoz");
  // The debug switch is expected before do_init, so it is set while the adapter is made.
  EXPECT_EQ(calls("SetDebugMode"), (std::vector<J>{J::array({true})}));
  a.do_init({{"pid", "publisher"}});
  EXPECT_TRUE(a.initialized.value_or(false));
  EXPECT_TRUE(calls("init").empty());
  EXPECT_FALSE(logged("init", "ads_kidoz"));
  EXPECT_EQ(rt.bus().listener_count("KidozEvent"), 1u);
  a.do_init({{"pid", "publisher"}, {"sid", "token"}});  // the one start is used up
  EXPECT_TRUE(calls("init").empty());
  EXPECT_EQ(rt.bus().listener_count("KidozEvent"), 1u);

  // The complete pair needs a new boot and a new adapter, because the first one can no longer be
  // started.
  boot();
  install_sdk("kidoz");
  make_adapter("kidoz").do_init({{"pid", "publisher"}, {"sid", "token"}});
  EXPECT_EQ(calls("init"), (std::vector<J>{J::array({"publisher", "token"})}));
  EXPECT_TRUE(logged("init", "ads_kidoz"));
}

// Follows one interstitial and one rewarded video from load to close, then repeats the rewarded
// load with plugins switched off.
TEST_F(ThreeNetworksTest, KidozAdsGoWithoutIdsAndAWatchedVideoEndsRewardedThenClosed) {
  auto& a = started("kidoz");
  a.run("load_interstitial", {{"p", "kidoz"}});  // a hook without ids
  // One call with an empty argument list is expected, which is not the same as no call at all.
  EXPECT_EQ(calls("load_interstitial"), (std::vector<J>{J::array()}));
  // The preload answer comes with the next frame and must be in before the show, since the order
  // of results is checked below.
  h.frames(1);
  a.run("show_interstitial");
  EXPECT_TRUE(calls("is_interstitial_loaded").empty());  // shown without asking
  // Long enough for the interstitial to be displayed and closed, so none of its results mix with
  // those of the video.
  h.advance(300);

  // A rewarded show with nothing loaded asks, shows nothing, answers nothing.
  a.run("show_rewarded_video");
  EXPECT_TRUE(calls("show_video").empty());
  EXPECT_TRUE(logged("rewarded_show", "ads_kidoz"));
  a.run("load_rewarded_video");
  EXPECT_EQ(calls("load_video"), (std::vector<J>{J::array()}));
  h.frames(1);
  // Readiness takes no id here, so a null hook is enough.
  EXPECT_TRUE(a.rewarded_ready(nullptr));
  a.run("show_rewarded_video");
  h.advance(400);
  std::vector<std::string> seen;
  // Turns each result into one line and adds the success word only where the field is present. A
  // loaded video reads "video_event preload true" and a closed one just "video_event closed".
  for (const auto& r : results())
    seen.push_back(r["name"].get<std::string>() + " " + r["action"].get<std::string>() +
                   (r.contains("success") ? (r["success"].get<bool>() ? " true" : " false") : ""));
  // Nothing stands between the interstitial's close and the video's preload, which proves that the
  // early rewarded show gave no result.
  EXPECT_EQ(seen, (std::vector<std::string>{"interstitial_event preload true", "interstitial_event displayed",
                                            "interstitial_event closed", "video_event preload true",
                                            "video_event displayed", "video_event playback_ended true",
                                            "video_event closed"}));

  // Without a plugin: logs and debug lines only, and never ready.
  boot("play", {{"native_plugins_enabled", false}});
  auto& b = make_adapter("kidoz");
  // Both ids are given, so what follows is due to the absent plugin and not to an incomplete
  // start.
  b.do_init({{"pid", "publisher"}, {"sid", "token"}});
  b.run("load_rewarded_video");
  EXPECT_TRUE(logged("rewarded_load", "ads_kidoz"));
  EXPECT_FALSE(b.rewarded_ready(nullptr));
  EXPECT_TRUE(h.logged("is_rewarded_video_ready: false"));
}

// Goes through the panel from start to show. The rewarded video is never loaded, so its rows must
// report not ready and show nothing.
TEST_F(ThreeNetworksTest, KidozPanelDrivesTheModule) {
  boot();
  // The Init row has no input of its own; the two ids it sends to the plugin come from these
  // parameters.
  supply_test_params("kidoz", {{"init_params", {{"pid", "test-publisher"}, {"sid", "test-token"}}}});
  install_sdk("kidoz");
  auto& a = make_adapter("kidoz");
  auto panel = a.test();
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(layout(panel), (std::vector<std::string>{"Kidoz Init@15", "Load interstitial@65", "Show interstitial@90",
                                                     "Interstitial ready@115", "Load Rewarded@165",
                                                     "Show Rewarded@190", "is Rewarded Ready@215"}));
  h.tap(75, 15);
  EXPECT_EQ(calls("init"), (std::vector<J>{J::array({"test-publisher", "test-token"})}));
  h.tap(75, 65);
  EXPECT_EQ(calls("load_interstitial"), (std::vector<J>{J::array()}));
  // The ready row below answers true only because this frame lets the load finish.
  h.frames(1);
  h.tap(75, 115);
  EXPECT_TRUE(h.logged("interstitial ready: true"));
  h.tap(75, 215);
  EXPECT_TRUE(h.logged("is_rewarded_video_ready: false"));
  h.tap(75, 190);
  EXPECT_TRUE(calls("show_video").empty());
}

// ---- where the plugins are loaded -------------------------------------------

TEST_F(ThreeNetworksTest, EachNetworkLoadsItsPluginOnlyWhereItHasOne) {
  // One combination of network, store, settings and device. The name of the debug function is part
  // of it because the networks spell it differently; it is empty where no plugin is expected.
  struct Case {
    const char* key;
    const char* store;
    J settings;
    const char* device;
    bool plugin;
    const char* debug_switch;
  };
  // The store, the device and the setting can each rule a plugin out. Kidoz loads on "play" with a
  // phone but not with the simulator, and Mintegral has nothing on "itunes" even with native
  // plugins on, where the other two do.
  const Case cases[] = {
      {"kidoz", "play", J::object(), "android-phone", true, "SetDebugMode"},
      {"kidoz", "itunes", {{"native_plugins_enabled", true}}, "iphone", true, "SetDebugMode"},
      {"kidoz", "windows", J::object(), "android-phone", false, ""},
      {"kidoz", "play", J::object(), "simulator", false, ""},
      {"mintegral", "amazon", J::object(), "android-phone", true, "set_debug_mode"},
      {"mintegral", "itunes", {{"native_plugins_enabled", true}}, "iphone", false, ""},
      {"mintegral", "play", {{"native_plugins_enabled", false}}, "android-phone", false, ""},
      {"mobvista", "play", J::object(), "android-phone", true, "SetDebugMode"},
      {"mobvista", "itunes", {{"native_plugins_enabled", true}}, "iphone", true, "SetDebugMode"},
      {"mobvista", "windows", J::object(), "android-phone", false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " " + c.store + " " + c.device);
    rt.native().device() = *pf::find_device_profile(c.device);
    boot(c.store, c.settings);
    // The cases repeat a network several times, so the entry of an earlier case is removed before
    // a new one is installed and its calls are counted.
    rt.extensions().remove("plugin.tovira.lib_ads." + std::string(c.key));
    install_sdk(c.key);
    auto& a = make_adapter(c.key);
    EXPECT_EQ(a.plugin() != nullptr, c.plugin);
    // Checked only with a plugin, as the other cases have no function name to look up. The switch
    // must have been called exactly once, with true.
    if (c.plugin) {
      EXPECT_EQ(calls(c.debug_switch), (std::vector<J>{J::array({true})}));
    }
    EXPECT_FALSE(rt.extensions().has(kNativeBridge));  // no Windows path
  }
}

}  // namespace
}  // namespace duster::test
