// The Unity Ads adapter: every mapping row, the start that waits for its app
// id, the operations by placement, and its test panel.
#include "tests/lib_ads_adapters/video_networks.h"

namespace duster::test {
namespace {

using J = pf::Json;

using namespace table_words;

const ReportRow kRows[] = {
    {"interstitial", "loaded", I, "preload", T, false, "interstitial_loaded", U},
    {"interstitial", "noads", I, "preload", F, false, "interstitial_noads", U},  // no `info` from this network
    {"interstitial", "displayed", I, "displayed", U, false, "interstitial_displayed", U},
    {"interstitial", "finished", I, "closed", U, false, "interstitial_closed", U},
    {"interstitial", "closed", "", "", U, false, "", U},
    {"interstitial", "clicked", "", "", U, false, "", U},
    {"rewardedVideo", "loaded", V, "preload", T, false, "rewarded_loaded", U},
    {"rewardedVideo", "noads", V, "preload", F, false, "rewarded_noads", U},
    {"rewardedVideo", "show_video_started", V, "displayed", U, false, "rewarded_displayed", U},
    {"rewardedVideo", "show_video_finished", V, "playback_ended", T, false, "rewarded_finished", U},
    {"rewardedVideo", "show_video_aborted", V, "playback_ended", F, false, "rewarded_aborted", U},
    {"rewardedVideo", "show_video_error", "", "", U, false, "", U},
    {"rewardedVideo", "closed", "", "", U, false, "", U},
    {"rewardedVideo", "clicked", "", "", U, false, "", U},
};

class UnityadsMapping : public VideoNetworkTest, public ::testing::WithParamInterface<ReportRow> {};

TEST_P(UnityadsMapping, EachReportGivesItsResultAndLog) { replay(*this, "unityads", GetParam()); }

INSTANTIATE_TEST_SUITE_P(EveryRow, UnityadsMapping, ::testing::ValuesIn(kRows));

// The start with a `pid` comes first because it registers the bus listener through which
// sdk->report reaches the adapter.
TEST_F(VideoNetworkTest, UnityadsReportOfAnotherTypeOnlyPrintsTheTypeLine) {
  boot();
  install_video("unityads");
  make_video("unityads").do_init({{"pid", "app"}});
  clear();
  sdk->report("banner", "loaded");
  EXPECT_TRUE(results().empty());
  EXPECT_TRUE(h.logged("banner - placement type not set yet - load / show wasnt called yet"));
  // A known type with an unknown status is ignored without that line.
  clear();
  sdk->report("interstitial", "expired");
  // The fragment leaves out the type, so the line would be caught whichever type it named.
  EXPECT_FALSE(h.logged("placement type not set yet"));
  // Another network's report does not get that far.
  adapter->on_adsRequest({{"name", "UnityAdsEvent"}, {"provider", "vungle"}, {"type", "banner"}, {"status", "loaded"}});
  // Event name, type and status match the banner report that did print the line; only the provider
  // differs, so that alone must stop it.
  EXPECT_FALSE(h.logged("placement type not set yet"));
}

TEST_F(VideoNetworkTest, UnityadsStartsOnlyWithItsAppId) {
  boot("play", {{"ads_test_mode", true}});
  install_video("unityads");
  auto& a = make_video("unityads");
  // Making the module already sends this call, before any do_init.
  EXPECT_EQ(calls("SetDebugMode"), (std::vector<J>{J::array({true, false})}));  // the API debug switch off
  a.do_init(J::object());
  // A start without `pid` leaves the flag unset and registers no listener, so the later do_init
  // can still start the module.
  EXPECT_FALSE(a.initialized.has_value());
  EXPECT_FALSE(h.logged("/ ads_unityads"));
  EXPECT_TRUE(calls("init").empty());
  EXPECT_EQ(rt.bus().listener_count("UnityAdsEvent"), 0u);
  a.do_init({{"pid", "app"}});
  EXPECT_TRUE(*a.initialized);
  EXPECT_TRUE(logged("init", "ads_unityads"));
  EXPECT_EQ(calls("init"), (std::vector<J>{J::array({"app", true, false, false})}));
  EXPECT_EQ(rt.bus().listener_count("UnityAdsEvent"), 1u);
  a.do_init({{"pid", "other"}});
  // The second start is ignored even with a different `pid`: the count stays at 1.
  EXPECT_EQ(calls("init").size(), 1u);

  // Without the plugin the start is made and logged, but no report can come.
  boot("play", {{"native_plugins_enabled", false}});
  // make_video drops the previous module, so `a` must not be used from here on.
  auto& b = make_video("unityads");
  b.do_init({{"pid", "app"}});
  EXPECT_TRUE(*b.initialized);
  EXPECT_TRUE(logged("init", "ads_unityads"));
  EXPECT_EQ(rt.bus().listener_count("UnityAdsEvent"), 0u);
  EXPECT_FALSE(b.offers("onSystemEvent"));
  EXPECT_FALSE(b.offers("load_interstitial"));
  EXPECT_FALSE(b.offers("show_interstitial"));
}

TEST_F(VideoNetworkTest, UnityadsOperationsLogFirstAndShowOnlyWhatIsLoaded) {
  struct Case {
    const char* operation;
    const char* log;
    const char* kind;  // the SDK's ad type
    const char* load;  // the plugin's load call
    const char* show;  // the plugin's show call
  };
  // The names cross over: the module's "video" is the plugin's skippable video, held as an
  // interstitial, while the plugin's own load_video serves the module's "rewarded_video".
  const Case cases[] = {
      {"video", "interstitial", "interstitial", "load_skippable_video", "show_skippable_video"},
      {"rewarded_video", "rewarded", "rewardedVideo", "load_video", "show_video"},
  };
  boot();
  install_video("unityads");
  auto& a = make_video("unityads");
  a.do_init({{"pid", "app"}});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.operation);
    const std::string load = std::string("load_") + c.operation, show = std::string("show_") + c.operation;
    clear();
    // Without a placement: logged, nothing called.
    a.run(load, {{"pid", "not-read"}});
    a.run(show, J::object());
    // Not even a readiness check may reach the plugin without a placement.
    EXPECT_TRUE(sdk->calls().empty());
    EXPECT_TRUE(logged(std::string(c.log) + "_load", "ads_unityads"));
    EXPECT_TRUE(logged(std::string(c.log) + "_show", "ads_unityads"));
    // Not loaded: the show asks and stops.
    a.run(show, {{"sid", "pl"}});
    EXPECT_TRUE(calls(c.show).empty());
    a.run(load, {{"sid", "pl"}});
    EXPECT_EQ(calls(c.load), (std::vector<J>{J::array({"pl"})}));
    h.frames(1);
    ASSERT_TRUE(sdk->holds(c.kind));
    a.run(show, {{"sid", "pl"}});
    EXPECT_EQ(calls(c.show), (std::vector<J>{J::array({"pl"})}));
  }
  // Relies on the rewarded case being last in the table, so its ad has just been shown.
  EXPECT_FALSE(a.rewarded_ready({{"sid", "pl"}}));  // shown: used up
  EXPECT_FALSE(a.rewarded_ready(J::object()));
}

TEST_F(VideoNetworkTest, UnityadsPanelFlipsTheApiDebugSwitch) {
  boot();
  // The parameters are stored before the panel is built and its buttons pressed; "Init" takes its
  // `pid` from `video_params`.
  ASSERT_TRUE(rt.storage().write(
      kTestSettingsFile,
      J{{"play", {{"unityads", {{"video_params", {{"pid", "app-test"}, {"sid", "video-test"}}},
                                {"rewarded_video_params", {{"sid", "rv-test"}}}}}}}}.dump()));
  install_video("unityads");
  auto& a = make_video("unityads");
  auto panel = a.test();
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(layout(panel),
            (std::vector<std::string>{"Init@15", "Load video@65", "Show video@90", "is Video Ready@115",
                                      "Load Rewarded@165", "Show Rewarded@190", "is Rewarded Ready@215",
                                      "Enable API debug@265"}));
  // press shifts the panel so the row lies under a fixed tap: for row 15 the panel's y becomes 85,
  // and 85 + 15 = 100.
  press(panel, 15);  // "Init" with the video parameters
  EXPECT_EQ(calls("init")[0][0], "app-test");
  press(panel, 115);
  EXPECT_TRUE(h.logged("video ready: false"));
  EXPECT_EQ(calls("is_skippable_video_loaded").back(), J::array({"video-test"}));
  // Also forgets the SetDebugMode call sent when the module was made, so the list compared at the
  // end holds just the two presses.
  clear();
  press(panel, 215);
  EXPECT_TRUE(h.logged("is_rewarded_video_ready: false"));
  press(panel, 265);
  EXPECT_TRUE(h.logged("set API debug (wont work if global debug is off): true"));
  // The label names what the next press will do, so it reads "Disable" once the switch is on; the
  // button keeps its place as the last row.
  EXPECT_EQ(layout(panel).back(), "Disable API debug@265");
  press(panel, 265);
  // Only the second argument follows the button, true and then false; the first stays true.
  EXPECT_EQ(calls("SetDebugMode"), (std::vector<J>{J::array({true, true}), J::array({true, false})}));
  EXPECT_EQ(layout(panel).back(), "Enable API debug@265");
}

}  // namespace
}  // namespace duster::test
