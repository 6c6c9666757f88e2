// The ad library's start-up, lifecycle and interstitial waterfall, driven
// through stand-in providers that answer inside the load call, later, or
// never.
#include "lib_ads/lib_ads.h"
#include "platform/audio/audio.h"
#include "platform/display/display.h"
#include "platform/extensions/extensions.h"
#include "tests/lib_ads/ads_fixture.h"

namespace duster::test {
namespace {

class LibAdsTest : public AdsTest {
 public:
  // The library over a cached document that is fresh (no fetch), with a
  // stand-in for every provider key of the play build.
  LibAdsV2& make(const pf::Json& doc) {
    // An app that a test has already booted is kept, so changes it made to tovira_settings before
    // calling make() still apply.
    if (!app) boot();
    stand_in("tovira");
    stand_in("admob");
    EXPECT_TRUE(app->utils->saveTable(doc, "lib_ads_settings.json"));
    // The stamp equals the current time, so the document's age is zero and the start uses the
    // cache instead of asking the server.
    EXPECT_TRUE(app->utils->saveTable({{"last_update", rt.clock().epoch_seconds()}}, "lib_ads_data.json"));
    return make_lib();
  }
  LibAdsV2& make_lib() {
    lib = std::make_shared<LibAdsV2>(*app, stand_in_catalog());
    app->lib_ads = lib;
    return *lib;
  }
  // Runs to the first interstitial preload (start 1000 ms, providers,
  // then PRELOAD_AFTER_TIME).
  void serve() {
    h.advance(1000);
    ASSERT_TRUE(lib->initialized.value_or(false));
    // The delay is held in seconds. With two providers it is 8, so this step takes 8020 ms and the
    // preload has run about 9 seconds after the library was made.
    h.advance(lib->PRELOAD_AFTER_TIME["interstitial"] * 1000 + 20);
  }
  // A forced show and its close (500 ms), then the next preload (1 s, and
  // 1 s more when the pass ended at a cap).
  bool show_and_close(const std::string& name = "minigame_finished") {
    const bool shown = lib->show_interstitial(name, true, false, false);
    h.advance(500 + 1000 + 50);
    // The extra second is spent only when nothing is loaded yet. After a cap the pass ends without
    // a load and the next one begins a second later, so both cases return with the next ad tried.
    if (!lib->is_interstitial_available()) h.advance(1000);
    return shown;
  }
  // Provider names in the order their ads were displayed, read from the events on the bus, so a
  // show call that displayed nothing is not counted.
  std::vector<std::string> shown() {
    std::vector<std::string> out;
    for (const auto& e : events("interstitial_event"))
      if (e.value("action", "") == "displayed") out.push_back(e.value("provider", ""));
    return out;
  }
  // The first provider gets priority 1 and the second priority 2, and both hooks carry the same
  // extra fields.
  static pf::Json two(const std::string& first, const std::string& second, pf::Json extra = pf::Json::object()) {
    return document({hook(first, first + "_pid", 1, "interstitial", extra), hook(second, second + "_pid", 2, "interstitial", extra)});
  }
};

TEST_F(LibAdsTest, FirstStartFetchesThenStartsProvidersAndArmsThePreload) {
  // make() is not used here, since it would store a fresh cache and the library would then have no
  // reason to send the request this test counts.
  boot();
  stand_in("tovira");
  stand_in("admob");
  server.answer(two("tovira", "admob").dump());
  make_lib();
  h.advance(900);
  EXPECT_TRUE(server.queries().empty());
  // The flag is an optional without a value until the start has run, so this checks that no start
  // took place, not that one failed.
  EXPECT_FALSE(lib->initialized);
  h.advance(120);
  EXPECT_TRUE(lib->initialized.value_or(false));
  settle_http();
  ASSERT_EQ(server.queries().size(), 1u);
  EXPECT_DOUBLE_EQ(lib->PRELOAD_AFTER_TIME["interstitial"], 8);
  EXPECT_EQ(events("lib_ads_v2_event").back(), (pf::Json{{"name", "lib_ads_v2_event"}, {"phase", "init"}, {"result", "initialized"}}));
  h.frames(1);
  // Providers start one second apart. The sum is checked because the test leaves open which of the
  // two goes first.
  EXPECT_EQ(stand_ins["tovira"].inits + stand_ins["admob"].inits, 1);
  h.advance(1000);
  EXPECT_EQ(stand_ins["tovira"].inits + stand_ins["admob"].inits, 2);
  EXPECT_FALSE(lib->check_will_show_interstitial("minigame_finished"));  // not serving yet
  // The preload is due 8 s after the start at 1000 ms, so at 9000 ms. The steps up to here add up
  // to 8920 ms and a frame, and the next 200 ms cross the mark.
  h.advance(7000 - 100);
  EXPECT_TRUE(stand_ins["tovira"].loads.empty());
  h.advance(200);
  // Only the hook with priority 1 is loaded. The second provider gets its turn when the walk moves
  // on, after a failure or a show.
  EXPECT_EQ(stand_ins["tovira"].loads, std::vector<std::string>{"tovira_pid"});
  EXPECT_TRUE(lib->is_interstitial_available());
}

TEST_F(LibAdsTest, AdsOffOrNoProviderModeReportDisabled) {
  boot();
  app->tovira_settings["showAds"] = false;
  make(two("tovira", "admob"));
  // The start timer still runs with ads off, and its outcome is reported in the info field of the
  // last library event. 1100 ms is the 1000 ms start plus a margin.
  h.advance(1100);
  EXPECT_EQ(events("lib_ads_v2_event").back()["info"], "ads_disabled");
  boot();
  app->tovira_settings.erase("ads_provider_mode");
  make(two("tovira", "admob"));
  h.advance(1100);
  EXPECT_EQ(events("lib_ads_v2_event").back()["info"], "no_provider_mode");
  EXPECT_FALSE(lib->show_interstitial("change_scene"));
}

TEST_F(LibAdsTest, EachRestartAfterALongSuspendArmsThePreloadOneSecondLater) {
  make(two("tovira", "admob"));
  serve();
  // Moves the wall clock between suspend and resume without running the timers for that span, so
  // what changes afterwards comes from the resume and not from a preload or retry falling due.
  auto sleep = [&](int64_t seconds) {
    rt.post_system_event("applicationSuspend");
    rt.clock().set_epoch_seconds(rt.clock().epoch_seconds() + seconds);
    rt.post_system_event("applicationResume");
    h.frames(1);
  };
  const int inits = stand_ins["tovira"].inits;
  // Exactly one hour away is still a short break: nothing restarts and the delay stays 8. One
  // second more, 3601, is a long one.
  sleep(3600);
  EXPECT_EQ(stand_ins["tovira"].inits, inits);
  EXPECT_DOUBLE_EQ(lib->PRELOAD_AFTER_TIME["interstitial"], 8);
  sleep(3601);
  EXPECT_DOUBLE_EQ(lib->PRELOAD_AFTER_TIME["interstitial"], 9);
  // The restart gives up the ad that was loaded before the suspend, so nothing can be shown until
  // the new preload has run.
  EXPECT_FALSE(lib->is_interstitial_available());
  h.advance(1100);
  EXPECT_EQ(stand_ins["tovira"].inits, inits + 1);
  sleep(4000);
  EXPECT_DOUBLE_EQ(lib->PRELOAD_AFTER_TIME["interstitial"], 10);
}

TEST_F(LibAdsTest, WithoutConsentEveryRequestRetriesTheStart) {
  boot();
  app->tovira_settings["show_cmp"] = true;
  app->tovira_settings["lib_ads_wait_consent"] = true;
  auto cmp = rt.extensions().add("plugin.tovira.sfbx");
  cmp->offer("set_debug_mode").offer("is_subject_to_gdpr", true).offer("consent_given", false);
  make(two("tovira", "admob"));
  h.advance(1100);
  EXPECT_FALSE(lib->initialized);
  EXPECT_TRUE(lib->auto_reinit_mode);
  // Cleared so that the single consent_given call counted below can only come from the request and
  // not from the start.
  cmp->clear_calls();
  EXPECT_FALSE(lib->check_will_show_interstitial("minigame_finished"));
  EXPECT_EQ(cmp->calls_of("consent_given").size(), 1u);
  cmp->offer("consent_given", true);
  // Consent is there now, so this request starts the library at once, without the 1000 ms wait. It
  // still answers false because no ad has been loaded yet.
  EXPECT_FALSE(lib->check_will_show_interstitial("minigame_finished"));
  EXPECT_TRUE(lib->initialized.value_or(false));
}

TEST_F(LibAdsTest, AnOldAdvertisingIdIsDroppedOnceAndANewOneStored) {
  boot();
  load_lib_ads(*app);  // adds the utilities stand-in
  app->lib_ads.reset();
  ASSERT_TRUE(app->utils->saveTable({{"adid", "old"}, {"uuid", false}}, "adid.json"));
  make(two("tovira", "admob"));
  h.advance(1100);
  // This mark is stored with the session and makes the removal happen once. With it set, the
  // second start below leaves the new id alone.
  EXPECT_TRUE(pf::truthy(app->utils->loadTable("session.dat"), "adid_removed"));
  const auto stored = app->utils->loadTable("adid.json");
  EXPECT_NE(stored["adid"], "old");
  EXPECT_EQ(stored["uuid"], true);
  EXPECT_EQ(lib->utils.ADID, stored["adid"]);
  make_lib();  // the next start keeps it
  h.advance(1100);
  EXPECT_EQ(app->utils->loadTable("adid.json"), stored);
}

TEST_F(LibAdsTest, ADamagedDataFileIsMovedAsideAndTheLibraryStartsFromAnEmptyRecord) {
  // The cases cover cut-off JSON, binary bytes, an empty file, valid JSON that is not an object,
  // and arrays nested 100000 deep, which would exhaust the stack of a reader that recurses without
  // a limit.
  const std::string cases[] = {"{\"last_update\": 17", "\x01\x02 binary", "", "[1, 2]", "\"text\"",
                               std::string(100000, '[') + std::string(100000, ']')};
  for (const std::string& text : cases) {
    SCOPED_TRACE(text.substr(0, 20));
    boot();
    make(two("tovira", "admob"));
    // Removed so that the copy checked below must come from this case and not from the one before.
    rt.storage().remove("lib_ads_data.json.bad");
    // Written after make(), which stores a good data file of its own, and before the start at 1000
    // ms, when the library reads it.
    ASSERT_TRUE(rt.storage().write("lib_ads_data.json", text));
    const size_t fetches = server.queries().size();
    h.clear_log();
    h.advance(1100);
    EXPECT_EQ(rt.storage().read("lib_ads_data.json.bad"), text) << "kept byte for byte";
    EXPECT_TRUE(h.logged("lib_ads_data.json cannot be read ("));
    EXPECT_TRUE(h.logged("moved aside to lib_ads_data.json.bad, starting from an empty record"));
    // Nothing of the file is read: no last update, so the document is
    // fetched, and the answer starts the file anew.
    settle_http();
    EXPECT_EQ(server.queries().size(), fetches + 1);
    EXPECT_TRUE(app->utils->loadTable("lib_ads_data.json").contains("last_update"));
  }
}

TEST_F(LibAdsTest, MinimumTimeBetweenAdsFromDocumentAndSetting) {
  const struct {
    pf::Json setting, tba;
    // A positive app setting wins over the document (30 against 120), a zero setting gives way to
    // it (120), and 60 applies when neither gives a usable value. Numeric text such as 45 counts
    // as a number.
    double expected;
  } cases[] = {{30, "120", 30}, {0, "120", 120}, {nullptr, "0", 60}, {"45", "junk", 45}};
  for (const auto& c : cases) {
    boot();
    if (!c.setting.is_null()) app->tovira_settings["time_between_ads"] = c.setting;
    auto doc = two("tovira", "admob");
    doc["tba"] = c.tba;
    make(doc);
    h.advance(1100);
    EXPECT_DOUBLE_EQ(lib->get_min_time_between_ads(), c.expected) << c.setting << " " << c.tba;
  }
}

TEST_F(LibAdsTest, BothFillingAlternateInHouseAndNetwork) {
  make(two("tovira", "admob"));
  serve();
  std::vector<int> xp;
  for (int i = 0; i < 4; ++i) {
    // Read before each show: 0 stands for the in-house turn and 1 for the network turn, so the
    // values run in step with the providers displayed.
    xp.push_back(lib->xp_position_counter);
    ASSERT_TRUE(show_and_close());
  }
  EXPECT_EQ(shown(), (std::vector<std::string>{"tovira", "admob", "tovira", "admob"}));
  EXPECT_EQ(xp, (std::vector<int>{0, 1, 0, 1}));
  // One interstitialClose per show, each after the provider's "closed".
  EXPECT_EQ(events("interstitialClose").size(), 4u);
  std::vector<std::string> order;
  // Keeps only the closing events of both kinds from the whole recording, so the first two entries
  // show who reported first on the first show.
  for (const auto& e : rt.bus().recorded())
    if (e.value("name", "") == "interstitialClose" || e.value("action", "") == "closed") order.push_back(e["name"]);
  EXPECT_EQ(order[0], "interstitial_event");
  EXPECT_EQ(order[1], "interstitialClose");
}

TEST_F(LibAdsTest, InHouseNoFillMovesTheSlotAndLoadsTheNetwork) {
  // Set before make(), whose own stand_in() call finds the same record again and leaves the
  // setting in place.
  stand_in("tovira").fill = false;
  make(two("tovira", "admob"));
  serve();
  // The failure moves the counter from 0 to 1 and the network loads in the same pass, so an ad is
  // ready without waiting for another preload.
  EXPECT_EQ(lib->xp_position_counter, 1);
  EXPECT_EQ(stand_ins["tovira"].loads.size(), 1u);
  EXPECT_EQ(stand_ins["admob"].loads.size(), 1u);
  EXPECT_TRUE(lib->is_interstitial_available());
}

TEST_F(LibAdsTest, AllFailingBackfillsPausesAndRetriesAfterTheNoFillTime) {
  stand_in("tovira").fill = false;
  stand_in("admob").fill = false;
  make(two("tovira", "admob"));
  serve();
  EXPECT_EQ(stand_ins["tovira"].loads.size(), 1u);
  EXPECT_EQ(stand_ins["admob"].loads.size(), 1u);
  // Once the backfill turn has found nothing either, the mode is switched off and the counter
  // returns to 0, so the next pass begins with the in-house slot again.
  EXPECT_FALSE(lib->xp_backfill_mode);
  EXPECT_EQ(lib->xp_position_counter, 0);
  h.advance(46000);  // the pass after 45 s finds both failures recent
  EXPECT_EQ(stand_ins["tovira"].loads.size() + stand_ins["admob"].loads.size(), 2u);
  // By the second retry, about 90 s after the failures, they no longer count as recent and both
  // hooks are tried again.
  h.advance(45000);
  EXPECT_EQ(stand_ins["tovira"].loads.size(), 2u);
  EXPECT_EQ(stand_ins["admob"].loads.size(), 2u);
}

TEST_F(LibAdsTest, NetworkFirstFailingGivesTheInHouseHookItsBackfillTurn) {
  stand_in("admob").fill = false;
  make(document({hook("admob", "a", 1), hook("tovira", "t", 2)}));
  serve();
  EXPECT_EQ(stand_ins["admob"].loads.size(), 1u);
  EXPECT_EQ(stand_ins["tovira"].loads.size(), 1u);
  EXPECT_TRUE(lib->xp_backfill_mode);  // an in-house fill leaves backfill on
  EXPECT_TRUE(lib->is_interstitial_available());
}

TEST_F(LibAdsTest, LateAndMissingAnswers) {
  boot();
  app->tovira_settings["ads_provider_mode"] = "fyber";  // two networks
  stand_in("fyber").answer = false;
  stand_in("admob").delay_ms = 3000;
  make(two("fyber", "admob"));
  serve();
  EXPECT_EQ(stand_ins["fyber"].loads.size(), 1u);
  EXPECT_FALSE(lib->is_interstitial_available());
  // A real request finds nothing loaded and moves the walk on.
  EXPECT_FALSE(lib->show_interstitial("minigame_finished"));
  // The refused request still had an effect: it gave up on the silent hook and began the load of
  // the next, which answers 3000 ms later.
  EXPECT_EQ(stand_ins["admob"].loads.size(), 1u);
  // A late answer of the provider no longer awaited is ignored.
  rt.bus().dispatch({{"name", "interstitial_event"}, {"provider", "fyber"}, {"action", "preload"}, {"success", true}});
  EXPECT_FALSE(lib->is_interstitial_available());
  h.advance(3100);
  EXPECT_TRUE(lib->is_interstitial_available());
  EXPECT_TRUE(show_and_close());
  // An answer while no position is current is ignored.
  lib->ad_settings.road_map["interstitial"].counter = 0;
  rt.bus().dispatch({{"name", "interstitial_event"}, {"provider", "admob"}, {"action", "preload"}, {"success", true}});
  // The counter names the current hook counting from 1, and 0 means none. A stray answer must
  // leave it there and not start a walk.
  EXPECT_EQ(lib->ad_settings.road_map["interstitial"].counter, 0);
}

TEST_F(LibAdsTest, CapsAndSharedCaps) {
  make(document({hook("admob", "a", 1, "interstitial", {{"cap", "2"}})}));
  serve();
  EXPECT_TRUE(show_and_close());
  EXPECT_TRUE(show_and_close());
  EXPECT_TRUE(show_and_close());  // the road map was reset after the cap
  EXPECT_EQ(stand_ins["admob"].shows.size(), 3u);
  // One load comes from serve() and one follows each of the three shows. The cap of 2 is reached
  // in between, and the load after it comes from the fresh cycle.
  EXPECT_EQ(stand_ins["admob"].loads.size(), 4u);

  boot();
  stand_ins.clear();
  make(document({hook("admob", "a", 1, "interstitial", {{"mid", 5}}), hook("admob", "b", 2, "interstitial", {{"mid", 5}}),
                 hook("admob", "c", 3)}));
  serve();
  ASSERT_TRUE(lib->show_interstitial("minigame_finished", true, false, false));
  const auto& hooks = lib->ad_settings.road_map["interstitial"].hooks;
  // Hooks with the same mid share their count, so showing the first also counts for the second.
  // The next load then passes over b and goes to c, which has no mid.
  EXPECT_EQ(hooks[0].displayed, 1);
  EXPECT_EQ(hooks[1].displayed, 1);
  EXPECT_EQ(hooks[2].displayed, 0);
  h.advance(1600);
  EXPECT_EQ(stand_ins["admob"].loads, (std::vector<std::string>{"a", "c"}));
}

TEST_F(LibAdsTest, FirstProviderTwiceRuleOnlyWithoutTheInHouseCount) {
  // The cap of 3 leaves room after one display, so it is not the cap that keeps admob from loading
  // a second time.
  auto doc = document({hook("admob", "a", 1, "interstitial", {{"fpe", 1}, {"cap", 3}}), hook("tovira", "t", 2)});
  make(doc);
  lib->set_xp_counted_mode(false);
  serve();
  EXPECT_TRUE(show_and_close());
  // admob was shown last: its hook is set aside, the in-house one loads.
  EXPECT_EQ(stand_ins["tovira"].loads.size(), 1u);
  EXPECT_TRUE(show_and_close());
  EXPECT_EQ(shown(), (std::vector<std::string>{"admob", "tovira"}));
}

TEST_F(LibAdsTest, TimingRules) {
  make(two("tovira", "admob"));
  serve();
  // First request of the run with `s` 0: refused, also as a dry run.
  EXPECT_FALSE(lib->check_will_show_interstitial("minigame_finished"));
  EXPECT_FALSE(lib->check_will_show_interstitial("minigame_finished"));  // too soon after the start
  EXPECT_FALSE(lib->show_interstitial("i_am_a_bad_hook_name"));
  // Only the wall clock moves, so the ad loaded by serve() stays as it is and the answer changes
  // through the elapsed time alone.
  rt.clock().set_epoch_seconds(rt.clock().epoch_seconds() + 120);
  EXPECT_TRUE(lib->check_will_show_interstitial("minigame_finished"));
  EXPECT_TRUE(lib->show_interstitial("minigame_finished"));
  h.advance(1600);
  // A new ad is loaded by now, but only 1.6 s have passed since the last one, so the minimum time
  // refuses it.
  EXPECT_FALSE(lib->check_will_show_interstitial("minigame_finished"));

  boot();
  stand_ins.clear();
  // With s at 1 the first request of a run is allowed, even this soon after the start.
  make(two("tovira", "admob", {{"s", 1}}));
  serve();
  EXPECT_TRUE(lib->check_will_show_interstitial("minigame_finished"));
  // A dry run does not use up the first request. Only the real one below sets the flag.
  EXPECT_FALSE(lib->was_tried_before);
  EXPECT_TRUE(lib->show_interstitial("minigame_exit"));
  EXPECT_TRUE(lib->was_tried_before);
}

TEST_F(LibAdsTest, FirstOpenDelayHoldsUntilPassedOnce) {
  boot();
  app->tovira_settings["fo_delay_interstitial"] = 600;
  make(two("tovira", "admob", {{"s", 1}}));
  serve();
  EXPECT_FALSE(lib->check_will_show_interstitial("minigame_finished"));
  // The flag is set once the delay has passed and the delay is not looked at again, so raising it
  // to 100000 below changes nothing.
  EXPECT_FALSE(lib->first_open_checked_interstitial);
  rt.clock().set_epoch_seconds(rt.clock().epoch_seconds() + 600);
  EXPECT_TRUE(lib->check_will_show_interstitial("minigame_finished"));
  app->tovira_settings["fo_delay_interstitial"] = 100000;  // too late for this run
  EXPECT_TRUE(lib->check_will_show_interstitial("minigame_finished"));
}

TEST_F(LibAdsTest, AnAllowedRequestThatShowsNothingDoesNotHoldBackTheNextAd) {
  stand_in("tovira").answer = false;
  make(document({hook("admob", "a", 1, "interstitial", {{"s", 1}})}));
  serve();
  // The provider loaded but cannot show: the request answers false and
  // the time of the last ad stays the library's start.
  auto& rec = lib->providers.providers_data["admob"];
  auto show = rec.lib->show_interstitial;
  // The provider's show function is taken out, which leaves an ad that counts as loaded but cannot
  // be displayed. It is put back later to show that the next request works.
  rec.lib->show_interstitial = nullptr;
  const double start = lib->global_last_ad_shown;
  rt.clock().set_epoch_seconds(rt.clock().epoch_seconds() + 200);
  EXPECT_FALSE(lib->show_interstitial("minigame_finished"));
  EXPECT_DOUBLE_EQ(lib->global_last_ad_shown, start);
  EXPECT_TRUE(lib->get_data("last_suspend").is_null());
  rec.lib->show_interstitial = show;
  // Allowed without moving the clock. Had the failed request stamped its time, the minimum time
  // between ads would refuse this one.
  EXPECT_TRUE(lib->show_interstitial("minigame_finished"));
  EXPECT_EQ(lib->get_data("last_suspend"), rt.clock().epoch_seconds());
}

TEST_F(LibAdsTest, ChangeSceneForcesEverySeventhCallAndAnswersTheRealResult) {
  auto doc = two("tovira", "admob");
  make(doc);
  serve();
  rt.clock().set_epoch_seconds(rt.clock().epoch_seconds() + 200);
  // Counts the first request of the run as already made, so that rule cannot refuse the calls
  // below.
  lib->was_tried_before = true;
  auto& rec = lib->providers.providers_data["tovira"];
  auto show = rec.lib->show_interstitial;
  rec.lib->show_interstitial = nullptr;
  for (int i = 0; i < 6; ++i) EXPECT_FALSE(lib->change_scene("change_scene"));
  // The seventh call is due and uses up the count although it shows nothing, so six more calls
  // pass before the next one is due.
  EXPECT_FALSE(lib->change_scene("change_scene"));  // due, but the show failed
  EXPECT_TRUE(stand_ins["tovira"].shows.empty());
  rec.lib->show_interstitial = show;
  for (int i = 0; i < 6; ++i) EXPECT_FALSE(lib->change_scene("change_scene"));
  EXPECT_TRUE(lib->change_scene("change_scene"));
  EXPECT_EQ(stand_ins["tovira"].shows.size(), 1u);

  // Right after the show no hook is current (position 0): the due call only
  // starts the walk; it stamps no time and keeps its count.
  rt.clock().set_epoch_seconds(rt.clock().epoch_seconds() + 200);
  const double last = lib->global_last_ad_shown;
  for (int i = 0; i < 6; ++i) EXPECT_FALSE(lib->change_scene("change_scene"));
  EXPECT_FALSE(lib->change_scene("change_scene"));
  // The count stays at 7 and is not reset, because this due call had no hook it could try to show.
  EXPECT_EQ(lib->change_scene_counter, 7);
  EXPECT_DOUBLE_EQ(lib->global_last_ad_shown, last);
  EXPECT_EQ(stand_ins["admob"].loads, std::vector<std::string>{"admob_pid"});
}

TEST_F(LibAdsTest, DisplayedNetworkAdsReachTheirMilestones) {
  make(two("admob", "tovira"));
  lib->set_xp_counted_mode(false);
  serve();
  // The providers alternate, so six shows give three network displays. In-house ads are not
  // counted.
  for (int i = 0; i < 6; ++i) show_and_close();
  std::vector<std::string> milestones;
  for (const auto& a : analytics())
    if (a.rfind("ads_displayed_", 0) == 0) milestones.push_back(a);
  EXPECT_EQ(milestones, (std::vector<std::string>{"ads_displayed_01"}));  // three network displays
  EXPECT_EQ(lib->get_data("cnt", "ads_counter"), 3);
  // The count survives a restart in the data file.
  make_lib();
  // The new library continues from the stored 3. Four more shows bring two network displays, 3 + 2
  // = 5, which reaches the next milestone.
  serve();
  for (int i = 0; i < 4; ++i) show_and_close();
  milestones.clear();
  for (const auto& a : analytics())
    if (a.rfind("ads_displayed_", 0) == 0) milestones.push_back(a);
  EXPECT_EQ(milestones, (std::vector<std::string>{"ads_displayed_01", "ads_displayed_05"}));
}

}  // namespace
}  // namespace duster::test

namespace duster::test {
namespace {

TEST_F(LibAdsTest, LoadingScreenSwallowsTouchesAndClosesByItself) {
  make(two("tovira", "admob"));
  int below = 0;
  auto under = rt.display().new_rect(nullptr, 400, 400);
  under->x = 160, under->y = 240;
  // The comma expression adds one for a touch that began and then returns true. The rectangle
  // covers the point tapped below, so a touch that got through the screen would be counted.
  under->add_touch_listener([&](pf::TouchEvent& e) { return below += e.phase == "began", true; });
  lib->show_ad_loading_screen(true);  // not asked for on this screen
  EXPECT_FALSE(lib->ad_loading_screen);
  const struct {
    const char* name;
    std::function<void()> act;
    double ms;
  } closes[] = {{"by itself", [] {}, 2000},
                {"by a touch after 500 ms", [&] { h.tap(160, 240); }, 600},
                {"by interstitialClose", [&] { raise_interstitial_close(*app); }, 0}};
  for (const auto& c : closes) {
    SCOPED_TRACE(c.name);
    lib->show_ad_loading_screen(true, true);
    ASSERT_TRUE(lib->ad_loading_screen);
    h.tap(160, 240);  // too early to close it
    // Stops just short of 2000 ms in the first case, and the 150 ms after it cross the limit. The
    // touch case waits 600 ms, past the first 500 in which taps do not close the screen.
    h.advance(c.ms == 2000 ? 1900 : c.ms);
    EXPECT_TRUE(lib->ad_loading_screen);
    c.act();
    if (c.ms == 2000) h.advance(150);
    EXPECT_FALSE(lib->ad_loading_screen);
  }
  // None of the taps got through, including the one that closed the screen.
  EXPECT_EQ(below, 0);
}

TEST_F(LibAdsTest, FullScreenAdsOnIosSilenceTheAudio) {
  boot("itunes");
  make(two("tovira", "admob"));
  lib->on_ios_ads_event(false);
  EXPECT_DOUBLE_EQ(rt.audio().master_volume(), 0.0001);
  // A null event marks the end of the ad. The volume comes back one second later, so it is still
  // down at 900 ms and restored at 1100.
  lib->on_ios_ads_event(nullptr);
  h.advance(900);
  EXPECT_DOUBLE_EQ(rt.audio().master_volume(), 0.0001);
  h.advance(200);
  EXPECT_DOUBLE_EQ(rt.audio().master_volume(), 1);
  boot("play");
  make(two("tovira", "admob"));
  lib->on_ios_ads_event(false);
  EXPECT_DOUBLE_EQ(rt.audio().master_volume(), 1);
}

}  // namespace
}  // namespace duster::test
