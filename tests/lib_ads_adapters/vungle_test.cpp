// The Vungle adapter: every mapping row, the load checks on the virtual
// clock, its start with the placements, shows by placement, the exit event
// and its test panel.
#include "tests/lib_ads_adapters/video_networks.h"

namespace duster::test {
namespace {

using J = pf::Json;

using namespace table_words;

const ReportRow kRows[] = {
    {"interstitial", "loaded", I, "preload", T, false, "interstitial_loaded", U},
    {"interstitial", "noads", I, "preload", F, true, "interstitial_noads", U},
    {"interstitial", "opened", I, "displayed", U, false, "interstitial_displayed", U},
    {"interstitial", "displayed", "", "", U, false, "", U},  // another network's word
    {"interstitial", "closed", I, "closed", U, false, "interstitial_closed", U},
    {"interstitial", "clicked", "", "", U, false, "interstitial_clicked", U},
    {"rewardedVideo", "loaded", V, "preload", T, false, "rewarded_loaded", T},
    {"rewardedVideo", "noads", V, "preload", F, false, "rewarded_noads", F},
    {"rewardedVideo", "show_video_started", V, "displayed", U, false, "rewarded_displayed", U},
    {"rewardedVideo", "show_video_finished", V, "playback_ended", T, false, "rewarded_finished", U},
    {"rewardedVideo", "show_video_error", V, "playback_ended", F, false, "rewarded_error", U},
    {"rewardedVideo", "show_video_aborted", V, "playback_ended", F, false, "rewarded_aborted", U},
    {"rewardedVideo", "closed", "", "", U, false, "", U},
    {"rewardedVideo", "clicked", "", "", U, false, "rewarded_clicked", U},
};

class VungleMapping : public VideoNetworkTest, public ::testing::WithParamInterface<ReportRow> {};

TEST_P(VungleMapping, EachReportGivesItsResultLogAndCache) { replay(*this, "vungle", GetParam()); }

INSTANTIATE_TEST_SUITE_P(EveryRow, VungleMapping, ::testing::ValuesIn(kRows));

class VungleChecks : public VideoNetworkTest {
 public:
  // Vungle on "itunes" over a plugin that never answers a load.
  NetworkAdapter& start_silent() {
    boot_itunes();
    install_video("vungle");
    sdk->latency_ms = 1e9;
    auto& a = make_video("vungle");
    a.do_init({{"pid", "app"}, {"sid", J::array({"int-pl", "rv-pl"})}});
    clear();
    return a;
  }
  // The check answers so far: its own records, without `_event`.
  std::vector<J> check_answers() const {
    std::vector<J> out;
    for (const auto& r : results())
      if (!r.contains("_event")) out.push_back(r);
    return out;
  }
};

TEST_F(VungleChecks, ASilentLoadIsAnsweredAfterFifteenSecondsFromReadiness) {
  auto& a = start_silent();
  a.run("load_interstitial", {{"sid", "int-pl"}});
  EXPECT_TRUE(h.logged("start timer interstitial int-pl"));
  h.advance(14900);
  EXPECT_TRUE(results().empty());
  h.advance(200);
  EXPECT_TRUE(h.logged("execute timer interstitial int-pl"));
  EXPECT_EQ(check_answers(), (std::vector<J>{J{{"name", "interstitial_event"}, {"action", "preload"},
                                                {"provider", "vungle"}, {"success", false}}}));
  EXPECT_EQ(calls("is_interstitial_loaded"), (std::vector<J>{J::array({"int-pl"})}));

  // The answer is the plugin's readiness at that moment; the cache is not touched.
  clear();
  a.rewarded_video_preloaded.reset();
  sdk->ready = true;
  a.run("load_rewarded_video", {{"sid", "rv-pl"}});
  h.advance(15100);
  EXPECT_EQ(check_answers(), (std::vector<J>{J{{"name", "video_event"}, {"action", "preload"},
                                                {"provider", "vungle"}, {"success", true}}}));
  EXPECT_FALSE(a.rewarded_video_preloaded.has_value());
  EXPECT_FALSE(logged("rewarded_loaded", "ads_vungle"));

  // A late answer of the plugin is still mapped as usual.
  clear();
  sdk->report("rewardedVideo", "loaded");
  ASSERT_EQ(results().size(), 1u);
  EXPECT_TRUE(results()[0].contains("_event"));
}

TEST_F(VungleChecks, ANewLoadReplacesItsKindsCheckAndAnAnswerEndsOnlyItsKind) {
  auto& a = start_silent();
  a.run("load_rewarded_video", {{"sid", "rv-pl"}});
  h.advance(5000);
  a.run("load_rewarded_video", {{"sid", "rv-pl"}});
  EXPECT_TRUE(h.logged("cancel timer rewardedVideo"));
  a.run("load_interstitial", {{"sid", "int-pl"}});
  h.advance(11000);  // 16 s after the first rewarded load: its check is gone
  EXPECT_TRUE(check_answers().empty());
  sdk->report("interstitial", "loaded");  // the plugin answers the interstitial
  EXPECT_TRUE(h.logged("cancel timer interstitial"));
  h.advance(4100);  // 15 s after the second rewarded load
  const auto answers = check_answers();
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0]["name"], "video_event");
  h.advance(20000);
  EXPECT_EQ(check_answers().size(), 1u);
}

TEST_F(VungleChecks, TheExitEventCancelsEveryCheck) {
  auto& a = start_silent();
  a.run("load_rewarded_video", {{"sid", "rv-pl"}});
  a.run("load_interstitial", {{"sid", "int-pl"}});
  a.on_system_event("applicationSuspend");  // other types do nothing
  a.on_system_event("applicationExit");
  EXPECT_TRUE(h.logged("cancel all check timers"));
  EXPECT_TRUE(h.logged("cancel timer interstitial"));
  EXPECT_TRUE(h.logged("cancel timer rewardedVideo"));
  h.advance(30000);
  EXPECT_TRUE(check_answers().empty());
  EXPECT_FALSE(h.logged("execute timer"));

  // A check still pending when the module goes goes with it.
  a.run("load_interstitial", {{"sid", "int-pl"}});
  const size_t live = rt.timers().live_count();  // the check and the silent SDK's own
  adapter.reset();
  EXPECT_EQ(rt.timers().live_count(), live - 1);
  h.advance(30000);
  EXPECT_FALSE(h.logged("execute timer"));
}

TEST_F(VungleChecks, TheCheckRules) {
  struct Case {
    const char* store;
    J args;              // set_loaded_check_timer's, or null: a load of the interstitial
    const char* line;    // a debug line that must be there ("" none)
    double fires_after;  // ms until its answer, 0: none comes
    bool answers_in_call = false;  // the plugin answers the load inside the call
  };
  const Case cases[] = {
      {"play", nullptr, "", 0},  // loads elsewhere arm no check
      {"itunes", nullptr, "cancel timer interstitial", 0, true},  // armed first, so the answer ends it
      {"play", J::array({true, "interstitial", "pl"}), "start timer interstitial pl", 10000},
      {"itunes", J::array({true, "interstitial"}), "", 0},  // no placement: nothing armed
      {"itunes", J::array({true}), "timer name not specified", 0},
      {"itunes", J::array(), "timer name not specified", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.store) + " " + c.args.dump());
    if (std::string(c.store) == "itunes") boot_itunes();
    else boot(c.store);
    install_video("vungle");
    sdk->latency_ms = c.answers_in_call ? pf::NetworkSdk::kDuringCall : 1e9;
    auto& a = make_video("vungle");
    a.do_init({{"pid", "app"}, {"sid", J::array({"pl"})}});
    clear();
    if (c.args.is_null()) a.run("load_interstitial", {{"sid", "pl"}});
    else a.run("set_loaded_check_timer", c.args);
    if (*c.line) {
      EXPECT_TRUE(h.logged(c.line));
    }
    if (c.fires_after > 0) {
      h.advance(c.fires_after - 100);
      EXPECT_TRUE(check_answers().empty());
    }
    h.advance(200);
    EXPECT_EQ(check_answers().size(), c.fires_after > 0 ? 1u : 0u);
    h.advance(30000);
    EXPECT_EQ(check_answers().size(), c.fires_after > 0 ? 1u : 0u);
  }
}

TEST_F(VideoNetworkTest, VungleStartsWithItsPlacementsAndTheDeviceIdRule) {
  struct Case {
    J params;
    J expected;  // the plugin's init arguments, null: not started
  };
  const J placements = J::array({"a", "b"});
  const Case cases[] = {
      {{{"pid", "app"}, {"sid", placements}, {"restrict_device_id", false}},
       J::array({"app", placements, false, false, false, true})},
      {{{"pid", "app"}, {"sid", placements}}, J::array({"app", placements, false, false, true, true})},
      {{{"pid", "app"}, {"sid", placements}, {"restrict_device_id", true}},
       J::array({"app", placements, false, false, true, true})},
      {{{"sid", placements}}, nullptr},
      {{{"pid", "app"}}, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.params.dump());
    boot();
    install_video("vungle");
    auto& a = make_video("vungle");
    a.do_init(c.params);
    EXPECT_TRUE(*a.initialized);
    EXPECT_TRUE(logged("init", "ads_vungle"));
    EXPECT_EQ(rt.bus().listener_count("VungleEvent"), 1u);  // registered in any case
    EXPECT_EQ(calls("init"), c.expected.is_null() ? std::vector<J>{} : std::vector<J>{c.expected});
    a.do_init({{"pid", "app"}, {"sid", placements}});
    EXPECT_EQ(calls("init").size(), c.expected.is_null() ? 0u : 1u);
  }
}

TEST_F(VideoNetworkTest, VungleOperationsByPlacement) {
  boot();
  install_video("vungle");
  auto& a = make_video("vungle");
  a.do_init({{"pid", "app"}, {"sid", J::array({"pl"})}});
  clear();
  // Without a placement: logged, nothing called.
  for (const char* op : {"load_interstitial", "show_interstitial", "load_rewarded_video", "show_rewarded_video"})
    a.run(op, J::object());
  EXPECT_TRUE(sdk->calls().empty());
  for (const char* action : {"interstitial_load", "interstitial_show", "rewarded_load", "rewarded_show"})
    EXPECT_TRUE(logged(action, "ads_vungle")) << action;

  // The interstitial shows without asking; the rewarded asks, clears the cache, shows.
  a.run("show_interstitial", {{"sid", "pl"}});
  EXPECT_EQ(calls("show_interstitial"), (std::vector<J>{J::array({"pl"})}));
  EXPECT_TRUE(calls("is_interstitial_loaded").empty());
  a.run("show_rewarded_video", {{"sid", "pl"}});
  EXPECT_TRUE(calls("show_video").empty());
  a.run("load_rewarded_video", {{"sid", "pl"}});
  h.frames(1);
  EXPECT_TRUE(*a.rewarded_video_preloaded);
  // Readiness asks the plugin, not the cache.
  sdk->ready = false;
  EXPECT_FALSE(a.rewarded_ready({{"sid", "pl"}}));
  sdk->ready.reset();
  a.run("show_rewarded_video", {{"sid", "pl"}});
  EXPECT_FALSE(*a.rewarded_video_preloaded);
  EXPECT_EQ(calls("show_video"), (std::vector<J>{J::array({"pl"})}));
  h.advance(300);
  EXPECT_EQ(results().back()["action"], "playback_ended");

  // No plugin: readiness false, nothing armed on a load.
  boot_itunes({{"native_plugins_enabled", false}});
  auto& b = make_video("vungle");
  b.do_init(J::object());
  b.run("load_interstitial", {{"sid", "pl"}});
  EXPECT_FALSE(h.logged("start timer"));
  EXPECT_FALSE(b.rewarded_ready({{"sid", "pl"}}));
}

TEST_F(VideoNetworkTest, VunglePanelRowsFollowThePlugin) {
  const J params = {{"play", {{"vungle", {{"init_params", {{"pid", "app-test"}, {"sid", J::array({"int-test"})}}},
                                          {"interstitial_params", {{"sid", "int-test"}}},
                                          {"rewarded_video_params", {{"sid", "rv-test"}}}}}}}};
  boot();
  ASSERT_TRUE(rt.storage().write(kTestSettingsFile, params.dump()));
  install_video("vungle");
  auto& a = make_video("vungle");
  auto panel = a.test();
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(layout(panel),
            (std::vector<std::string>{"Init@0", "Init - restrict ID@25", "Load interstitial@75",
                                      "Show interstitial@100", "Interstitial ready@125", "Load Rewarded@175",
                                      "Show Rewarded@200", "Rewarded Ready@225", "Logging toggle@275",
                                      "Get GDPR Status@325", "GDPR Status Toggle@350"}));
  press(panel, 25);  // "Init - restrict ID"
  press(panel, 0);   // the start is used up
  EXPECT_EQ(calls("init"), (std::vector<J>{J::array({"app-test", J::array({"int-test"}), false, false, true, true})}));
  press(panel, 275);
  EXPECT_EQ(layout(panel)[8], "Turn SDK logging OFF@275");
  press(panel, 275);
  EXPECT_EQ(calls("SetSDKLogging"), (std::vector<J>{J::array({true}), J::array({false})}));
  EXPECT_EQ(layout(panel)[8], "Turn SDK logging ON@275");
  press(panel, 325);
  EXPECT_TRUE(h.logged("GDPR status: null"));
  press(panel, 350);  // the plugin's status is not 1: the new one is
  EXPECT_EQ(calls("set_gdpr_status"), (std::vector<J>{J::array({1})}));
  EXPECT_EQ(layout(panel)[10], "Set GDPR Consent to 0@350");
  press(panel, 125);
  EXPECT_TRUE(h.logged("interstitial ready: false"));

  // A plugin without the optional calls: no rows for them; no plugin: none either.
  install_video("vungle", "SetSDKLogging");
  EXPECT_EQ(layout(make_video("vungle").test()).size(), 10u);
  boot("play", {{"native_plugins_enabled", false}});
  EXPECT_EQ(layout(make_video("vungle").test()).size(), 8u);
}

}  // namespace
}  // namespace duster::test
