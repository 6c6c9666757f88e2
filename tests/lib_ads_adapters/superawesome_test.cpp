// The SuperAwesome adapter: every mapping row, the parental-gate mode at its
// start, the operations by ad unit, and its test panel.
#include "core/parental_gate.h"
#include "tests/lib_ads_adapters/video_networks.h"

namespace duster::test {
namespace {

using J = pf::Json;

using namespace table_words;

// A row with neither event nor log, such as interstitial "opened", is ignored altogether, while
// "clicked" has a log word but gives no result. The last column is U throughout: no report writes
// the rewarded cache, which fits rewarded_ready asking the plugin instead.
const ReportRow kRows[] = {
    {"interstitial", "loaded", I, "preload", T, false, "interstitial_loaded", U},
    {"interstitial", "noads", I, "preload", F, true, "interstitial_noads", U},
    {"interstitial", "displayed", I, "displayed", U, false, "interstitial_displayed", U},
    {"interstitial", "opened", "", "", U, false, "", U},  // another network's word
    {"interstitial", "closed", I, "closed", U, false, "interstitial_closed", U},
    {"interstitial", "finished", "", "", U, false, "", U},
    {"interstitial", "clicked", "", "", U, false, "interstitial_clicked", U},
    {"rewardedVideo", "loaded", V, "preload", T, false, "rewarded_loaded", U},
    {"rewardedVideo", "noads", V, "preload", F, false, "rewarded_noads", U},
    {"rewardedVideo", "show_video_started", V, "displayed", U, false, "rewarded_displayed", U},
    {"rewardedVideo", "show_video_finished", V, "playback_ended", T, false, "rewarded_finished", U},
    {"rewardedVideo", "show_video_error", V, "playback_ended", F, false, "rewarded_error", U},
    {"rewardedVideo", "show_video_aborted", "", "", U, false, "", U},
    {"rewardedVideo", "closed", V, "closed", U, false, "rewarded_closed", U},
    {"rewardedVideo", "clicked", "", "", U, false, "rewarded_clicked", U},
    {"banner", "loaded", "", "", U, false, "", U},
};

class SuperawesomeMapping : public VideoNetworkTest, public ::testing::WithParamInterface<ReportRow> {};

TEST_P(SuperawesomeMapping, EachReportGivesItsResultAndLog) { replay(*this, "superawesome", GetParam()); }

// Each row becomes a test of its own, so a row added to the table is replayed without further
// code.
INSTANTIATE_TEST_SUITE_P(EveryRow, SuperawesomeMapping, ::testing::ValuesIn(kRows));

// Gate mode depends on two things, the parental_gate setting and a plugin that has the call.
// Whether the game has already made its own gate changes nothing, as the two cases with
// game_made_its_gate show.
TEST_F(VideoNetworkTest, SuperawesomeStartsInGateModeWhenTheGameGateIsOn) {
  struct Case {
    const char* name;
    bool gate_setting;
    bool game_made_its_gate;
    const char* skip;  // an optional call the plugin lacks
    bool gate_mode;    // set_parental_gate_mode(true) called
  };
  const Case cases[] = {
      {"gate off", false, false, "", false},
      {"gate on", true, false, "", true},
      {"gate on, the game's gate made", true, true, "", true},
      {"gate off, the game's gate made", false, true, "", false},
      {"gate on, plugin without gate mode", true, false, "set_parental_gate_mode", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Test mode is on in all the cases, so set_test_mode belongs to each expected list and only
    // the gate call varies.
    boot("play", {{"parental_gate", c.gate_setting}, {"ads_test_mode", true}});
    // The gate is built on the app, so it comes after boot, and before do_init so that it already
    // exists when the start decides on gate mode.
    if (c.game_made_its_gate) app->parental_gate = std::make_unique<ParentalGate>(*app);
    install_video("superawesome", c.skip);
    auto& a = make_video("superawesome");
    a.do_init(J::object());  // the SDK starts without an id
    // The whole list is compared, so the order counts too: debug mode when the plugin is loaded,
    // then init, then test mode, and gate mode last. With the gate on that makes four calls,
    // otherwise three.
    std::vector<std::string> expected = {"SetDebugMode[true]", "init[]", "set_test_mode[true]"};
    if (c.gate_mode) expected.push_back("set_parental_gate_mode[true]");
    EXPECT_EQ(call_list(), expected);
    // The start is complete either way.
    EXPECT_TRUE(*a.initialized);
    EXPECT_TRUE(logged("init", "ads_superawesome"));
    // Holds for the plugin without gate mode as well: the lacking call is passed over and the
    // adapter still listens.
    EXPECT_EQ(rt.bus().listener_count("SuperawesomeEvent"), 1u);
    a.do_init(J::object());
    EXPECT_EQ(calls("init").size(), 1u);
  }
}

TEST_F(VideoNetworkTest, SuperawesomeOperationsByAdUnit) {
  struct Case {
    const char* operation;
    const char* call;  // the plugin call with the ad unit
    const char* log;
  };
  // The names shift between adapter and plugin: the adapter's load_video becomes
  // load_skippable_video, while load_rewarded_video becomes the plugin's load_video.
  // show_rewarded_video is not in the table because it asks for readiness first and would add a
  // call to the list.
  const Case cases[] = {
      {"load_interstitial", "load_interstitial", "interstitial_load"},
      {"show_interstitial", "show_interstitial", "interstitial_show"},
      {"load_video", "load_skippable_video", "interstitial_load"},
      {"show_video", "show_skippable_video", "interstitial_show"},
      {"load_rewarded_video", "load_video", "rewarded_load"},
  };
  boot();
  install_video("superawesome");
  auto& a = make_video("superawesome");
  a.do_init(J::object());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.operation);
    // Removes what the start and the previous case left, so the two checks for silence below see
    // this operation alone.
    clear();
    // Without its ad unit an operation does nothing, not even the log.
    a.run(c.operation, {{"sid", "not-read"}});
    EXPECT_TRUE(sdk->calls().empty());
    EXPECT_FALSE(h.logged("/ ads_superawesome"));
    a.run(c.operation, {{"pid", "unit"}});
    // The shows do not ask whether an ad is there.
    EXPECT_EQ(call_list(), (std::vector<std::string>{std::string(c.call) + "[\"unit\"]"}));
    EXPECT_TRUE(logged(c.log, "ads_superawesome"));
  }
}

// The skippable video has no event of its own: its load, display and close all come back as
// interstitial_event, so whoever waits for the interstitial unit hears them.
TEST_F(VideoNetworkTest, SuperawesomeSkippableVideoFillsTheInterstitialUnit) {
  boot();
  install_video("superawesome");
  auto& a = make_video("superawesome");
  a.do_init(J::object());
  clear();
  a.run("load_video", {{"pid", "video-unit"}});
  // Lets the load's answer arrive before the show, which gives "preload" its place ahead of
  // "displayed".
  h.frames(1);
  a.run("show_video", {{"pid", "video-unit"}});
  h.advance(300);
  std::vector<std::string> seen;
  for (const auto& r : results()) seen.push_back(r["name"].get<std::string>() + " " + r["action"].get<std::string>());
  EXPECT_EQ(seen, (std::vector<std::string>{"interstitial_event preload", "interstitial_event displayed",
                                            "interstitial_event closed"}));
}

TEST_F(VideoNetworkTest, SuperawesomeRewardedShowsOnlyWhenLoaded) {
  boot();
  install_video("superawesome");
  auto& a = make_video("superawesome");
  a.do_init(J::object());
  clear();
  const J hook = {{"pid", "rv-unit"}};
  // Nothing is loaded yet. The refused show leaves a log line with its ad unit but sends no
  // result, so a caller waiting for playback_ended would not get one.
  a.run("show_rewarded_video", hook);
  EXPECT_TRUE(h.logged("Rewarded not ready rv-unit"));
  EXPECT_TRUE(calls("show_video").empty());
  EXPECT_TRUE(results().empty());
  EXPECT_FALSE(a.rewarded_ready(hook));

  a.run("load_rewarded_video", hook);
  h.frames(1);
  EXPECT_TRUE(a.rewarded_ready(hook));
  // The refused show and the first readiness check may have asked as well, so only the latest
  // question is compared.
  EXPECT_EQ(calls("is_video_loaded").back(), J::array({"rv-unit"}));
  // Without an ad unit the plugin is not asked.
  const size_t asked = calls("is_video_loaded").size();
  // The count was taken just before, so an unchanged size proves that the false answer came
  // without a plugin call.
  EXPECT_FALSE(a.rewarded_ready(J::object()));
  EXPECT_EQ(calls("is_video_loaded").size(), asked);
  a.run("show_rewarded_video", hook);
  h.advance(400);
  std::vector<std::string> seen;
  for (const auto& r : results()) seen.push_back(r["action"].get<std::string>());
  // "preload" is from the earlier load, as nothing was cleared since. "closed" follows
  // "playback_ended" as a result of its own, so the end of playback is not the last word on a
  // rewarded video.
  EXPECT_EQ(seen, (std::vector<std::string>{"preload", "displayed", "playback_ended", "closed"}));

  // No plugin: readiness false, the show only logs.
  boot("play", {{"native_plugins_enabled", false}});
  auto& b = make_video("superawesome");
  b.do_init(J::object());
  // The adapter listens even without a plugin, just as its start completes without one.
  EXPECT_EQ(rt.bus().listener_count("SuperawesomeEvent"), 1u);
  EXPECT_FALSE(b.rewarded_ready(hook));
  b.run("show_rewarded_video", hook);
  // Without a plugin the show still logs its action; with a plugin but no video it stops at
  // "Rewarded not ready".
  EXPECT_TRUE(logged("rewarded_show", "ads_superawesome"));
  EXPECT_FALSE(b.offers("onSystemEvent"));
  EXPECT_FALSE(b.offers("load_banner"));
}

TEST_F(VideoNetworkTest, SuperawesomePanelDrivesTheModule) {
  boot();
  // Written before the panel is built, under the store name that boot() uses here, so that the
  // buttons carry these ad units: "Load video" sends "video-test" below.
  ASSERT_TRUE(rt.storage().write(kTestSettingsFile,
                                 J{{"play", {{"superawesome", {{"interstitial_params", {{"pid", "int-test"}}},
                                                               {"video_params", {{"pid", "video-test"}}},
                                                               {"rewarded_video_params", {{"pid", "rv-test"}}}}}}}}
                                     .dump()));
  install_video("superawesome");
  auto& a = make_video("superawesome");
  auto panel = a.test(0, 0);
  ASSERT_NE(panel, nullptr);
  // Buttons of one group stand 25 apart and a new group starts 50 lower, as from 100 to 150. The
  // presses below find their button by these y values, so a button added in between moves the
  // later ones.
  EXPECT_EQ(layout(panel),
            (std::vector<std::string>{"Init@0", "Load interstitial@50", "Show interstitial@75", "Interstitial ready@100",
                                      "Load video@150", "Show video@175", "Video ready@200", "Load rewarded@250",
                                      "Show rewarded@275", "Rewarded ready@300", "Parental gate on@350",
                                      "Parental gate off@375", "Test mode on@425", "Test mode off@450",
                                      "Check webview@500", "Enable webview chk@525"}));
  // Comes first because the later buttons work on a started module; the clear after it drops the
  // start's calls.
  press(panel, 0);
  EXPECT_TRUE(*a.initialized);
  clear();
  press(panel, 150);  // "Load video"
  EXPECT_EQ(calls("load_skippable_video"), (std::vector<J>{J::array({"video-test"})}));
  h.frames(1);
  press(panel, 200);  // "Video ready"
  EXPECT_TRUE(h.logged("video ready: true"));
  // Two separate buttons with fixed values: 350 sends true and 375 sends false.
  press(panel, 350);
  press(panel, 375);
  EXPECT_EQ(calls("set_parental_gate_mode"), (std::vector<J>{J::array({true}), J::array({false})}));
  // One button that switches: the first press sends true and turns the label to "Disable", the
  // second sends false and turns it back. It keeps its y, so both presses use 525.
  press(panel, 525);
  EXPECT_EQ(layout(panel).back(), "Disable webview chk@525");
  press(panel, 525);
  EXPECT_EQ(calls("set_webview_check"), (std::vector<J>{J::array({true}), J::array({false})}));
  EXPECT_EQ(layout(panel).back(), "Enable webview chk@525");
}

}  // namespace
}  // namespace duster::test
