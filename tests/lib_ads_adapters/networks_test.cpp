// ironSource, AdColony, AppLovin and Appodeal where they differ from the
// common shape (their mapping rows are replayed in mapping_test.cpp).
#include "lib_ads/providers/appodeal.h"
#include "lib_ads/providers/test_panel.h"
#include "platform/widget/button.h"
#include "services/attribution/lib_singular.h"
#include "tests/lib_ads_adapters/adapter_fixture.h"
#include "tests/lib_ads_adapters/network_replay.h"

namespace duster::test {
namespace {

using J = pf::Json;

std::vector<std::string> labels(const pf::GroupPtr& panel) {
  std::vector<std::string> out;
  for (const auto& c : panel->children())
    if (auto b = std::dynamic_pointer_cast<pf::ImageButton>(c))
      out.push_back(PanelBuilder::label_of(*b) + "@" + std::to_string(b->y).substr(0, std::to_string(b->y).find('.') + 3));
  return out;
}

// ---- ironSource -------------------------------------------------------------

TEST_F(AdapterTest, IronsourceModesFromTheSettings) {
  struct Case {
    J settings;
    bool demand_only, banners;
  };
  // Demand-only is what comes with no settings; either `ironsource_mediation` on or
  // `ironsource_demandOnly` off ends it. Banners are expected in the second row alone, where
  // mediation is on and `banners_disabled` is explicitly false.
  const Case cases[] = {
      {{{"ironsource_mediation", true}, {"banners_disabled", true}}, false, false},
      {{{"ironsource_mediation", true}, {"banners_disabled", false}}, false, true},
      {{{"ironsource_demandOnly", false}}, false, false},
      {J::object(), true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.settings.dump());
    // The first row must log "banners disabled" and the second must not, so a line carried over
    // from one pass to the next would fail the second row.
    h.clear_log();
    boot("play", c.settings);
    install_network("ironsource");
    auto& a = make("ironsource");
    a.do_init({{"pid", "key"}});
    ASSERT_EQ(calls("init").size(), 1u);
    // The fourth argument follows the mediation setting and the sixth the demand-only mode; the
    // others are the same in every row. The first row gives "key", false, false, true, true,
    // false, false, and the empty settings give "key", false, false, false, true, true, false.
    EXPECT_EQ(calls("init")[0], J::array({"key", false, false, c.settings.value("ironsource_mediation", false), true,
                                          c.demand_only, false}));
    // The plugin is told the banner mode at the start in both cases, with false as well as with
    // true.
    EXPECT_EQ(calls("set_banners_enabled"), (std::vector<J>{J::array({c.banners})}));
    a.run("load_banner", {{"sid", "b"}});
    // With banners off the adapter itself stops the load: nothing reaches the plugin and the log
    // line is the only trace.
    EXPECT_EQ(calls("load_banner").size(), c.banners ? 1u : 0u);
    EXPECT_EQ(h.logged("banners disabled"), !c.banners);
  }
  // Each pass saw exactly one `init`, so calls do not add up over the rows; outside the loop this
  // covers the start of the last row only.
  EXPECT_EQ(calls("SetDebugMode"), (std::vector<J>{J::array({true, false})}));
}

// A start refused for want of an app key must leave nothing behind, so that a later call with the
// key can still do the whole start. AdColony and Appodeal differ: there the first call uses up the
// one start.
TEST_F(AdapterTest, IronsourceStartsOnlyWithAppKeyAndPlugin) {
  boot();
  install_network("ironsource");
  auto& a = make("ironsource");
  a.do_init(J::object());
  EXPECT_FALSE(a.initialized.value_or(false));
  EXPECT_TRUE(logged("init", "ads_ironsource"));
  // A listener left by the refused start would make two after the next call, and each report would
  // then be handled twice; the count of 1 below relies on this.
  EXPECT_EQ(rt.bus().listener_count("IronsourceEvent"), 0u);
  a.do_init({{"pid", "key"}});
  EXPECT_TRUE(*a.initialized);
  EXPECT_EQ(calls("init").size(), 1u);
  EXPECT_EQ(rt.bus().listener_count("IronsourceEvent"), 1u);
  // Ads by instance id, or none when the hook has no id; no hook, no load.
  a.run("load_interstitial", {{"pid", "x"}});
  a.run("load_interstitial");
  a.run("load_rewarded_video");
  // Two interstitial runs leave one call: a hook with only a `pid` loads with no arguments, and
  // the run without a hook is dropped. The rewarded load below goes out even without a hook, also
  // with no arguments.
  EXPECT_EQ(calls("load_interstitial"), (std::vector<J>{J::array()}));
  EXPECT_EQ(calls("load_video"), (std::vector<J>{J::array()}));
  // Readiness from the plugin only, never from the cache.
  a.rewarded_video_preloaded = true;
  // The cache flag was just set to true, so false can only be the plugin's answer. The instance id
  // is passed along with the question.
  EXPECT_FALSE(a.rewarded_ready({{"sid", "rv"}}));
  EXPECT_EQ(calls("is_video_loaded").back(), J::array({"rv"}));

  // With native plugins switched off, the app key alone does not start the module; onemobile does
  // start in this case.
  boot("play", {{"native_plugins_enabled", false}});
  auto& b = make("ironsource");
  b.do_init({{"pid", "key"}});
  EXPECT_FALSE(b.initialized.value_or(false));
}

// There is no `do_init` here: the load takes its mode from the settings and reaches the plugin
// without a start. Alignment, size name, width and height each have a default, seen in the first
// call, and the hook's text "400" and "40" must arrive as the numbers 400 and 40.
TEST_F(AdapterTest, IronsourceMediationBannerDefaults) {
  boot("play", {{"ironsource_mediation", true}, {"banners_disabled", false}});
  install_network("ironsource");
  auto& a = make("ironsource");
  a.run("load_banner", {{"sid", "b"}});
  a.run("load_banner", {{"sid", "b"}, {"banner_width", "400"}, {"banner_height", "40"}, {"banner_size", "CUSTOM"},
                        {"yAlign", "bottom"}});
  EXPECT_EQ(calls("load_banner"), (std::vector<J>{J::array({"b", "top", "BANNER", 320, 50}),
                                                  J::array({"b", "bottom", "CUSTOM", 400, 40})}));
}

TEST_F(AdapterTest, IronsourceImpressionsReachAttributionAndAnalytics) {
  boot("play", {{"ironsource_impressions_log_singular", true},
                {"ironsource_impressions_log_firebase", true},
                {"singular_enabled", true}});
  // The attribution module belongs to the app, so it is put in after `boot` has made one and
  // before the network starts. The extension loaded on the next line is kept to read what the
  // module sends to it.
  app->lib_singular = std::make_shared<LibSingular>(*app);
  auto singular = rt.extensions().load(kSingularExtension);
  ASSERT_NE(singular, nullptr);
  install_network("ironsource");
  make("ironsource").do_init({{"pid", "key"}});
  EXPECT_EQ(calls("enable_impression_listener"), (std::vector<J>{J::array({true})}));
  // Forgets the start, so that the counts below cover only the three dispatches.
  clear();
  const J impression = {{"adNetwork", "admob"}, {"adUnit", "interstitial"}, {"instanceName", "int_1"}, {"revenue", 0.0025}};
  // The record travels as JSON text inside the event, not as an object, hence the `dump()`; the
  // adapter has to parse it.
  rt.bus().dispatch({{"name", "IronsourceImpressionEvent"}, {"impressionData", impression.dump()}});
  // Bad records are dropped without a word.
  rt.bus().dispatch({{"name", "IronsourceImpressionEvent"}});
  // Cut-off JSON: the parse failure must stay inside the listener, and neither this event nor the
  // one without data may add to the single entries expected below.
  rt.bus().dispatch({{"name", "IronsourceImpressionEvent"}, {"impressionData", "[1, 2"}});

  const auto sent = singular->calls_of("log_impression_ironsource");
  ASSERT_EQ(sent.size(), 1u);
  // Searches the arguments as text, so it asks only that the revenue is in there, not at which
  // place.
  EXPECT_EQ(sent[0].args.dump().find("0.0025") != std::string::npos, true);
  const auto logged_events = events("analytics_event");
  ASSERT_EQ(logged_events.size(), 1u);
  EXPECT_EQ(logged_events[0]["log_name"], "ad_impression");
  // Each parameter is a value with its kind. `adNetwork` becomes `ad_source`, `adUnit` becomes
  // `ad_format` and `instanceName` becomes `ad_unit_name`, while the platform and the currency are
  // not in the record and come from the adapter.
  const J p = logged_events[0]["log_params"];
  EXPECT_EQ(p["ad_platform"], (J{{"value", "ironSource"}, {"kind", "string"}}));
  EXPECT_EQ(p["ad_source"], (J{{"value", "admob"}, {"kind", "string"}}));
  EXPECT_EQ(p["ad_format"], (J{{"value", "interstitial"}, {"kind", "string"}}));
  EXPECT_EQ(p["ad_unit_name"], (J{{"value", "int_1"}, {"kind", "string"}}));
  EXPECT_EQ(p["currency"], (J{{"value", "USD"}, {"kind", "string"}}));
  EXPECT_EQ(p["value"]["kind"], "double");
  // The revenue has to stay a floating-point number; sent as text it would not match its "double"
  // kind.
  EXPECT_TRUE(p["value"]["value"].is_number_float());
  EXPECT_DOUBLE_EQ(p["value"]["value"].get<double>(), 0.0025);
}

// The network's own switch asks for attribution, but `singular_enabled` is off and wins. The
// analytics switch is not set at all, so no event may come of it either.
TEST_F(AdapterTest, IronsourceImpressionsSkipAttributionWhenItIsOff) {
  boot("play", {{"ironsource_impressions_log_singular", true}, {"singular_enabled", false}});
  install_network("ironsource");
  make("ironsource").do_init({{"pid", "key"}});
  rt.bus().dispatch({{"name", "IronsourceImpressionEvent"}, {"impressionData", J{{"revenue", 1}}.dump()}});
  // Proves that the listener ran, so the two checks after it show the effect of the settings and
  // not of an event nobody heard.
  EXPECT_TRUE(h.logged("on_IronsourceImpressionEvent()"));
  EXPECT_FALSE(h.logged("log impression to singular"));
  EXPECT_TRUE(events("analytics_event").empty());
}

TEST_F(AdapterTest, IronsourcePanelRowsFollowTheModes) {
  boot("play", {{"ironsource_mediation", true}, {"banners_disabled", false}});
  // Test parameters are filed by store and then by network key, and have to be written before
  // `test()` builds the panel from them.
  ASSERT_TRUE(rt.storage().write(kTestSettingsFile,
                                 J{{"play", {{"ironsource", {{"banner_params", {{"pid", "p"}, {"sid", "bs"}}},
                                                             {"interstitial_params_do", {{{"name", "a"}, {"sid", "1"}}}}}}}}}
                                     .dump()));
  install_network("ironsource");
  auto& a = make("ironsource");
  // The panel is moved up by 300 so that its lower rows can be tapped: a row at 315 is hit at 15,
  // and one at 446.25 at 146.25.
  auto panel = a.test(0, -300);
  ASSERT_NE(panel, nullptr);
  // Rows of a group are 25 apart and groups 50 apart. The block of banner sizes has 31.25 before
  // and after it (315 to 346.25, 446.25 to 477.50), which is why the labels keep two decimals.
  EXPECT_EQ(labels(panel),
            (std::vector<std::string>{"Init@15.00", "Load interstitial@65.00", "Show interstitial@90.00",
                                      "Interstitial Ready@115.00", "Load Rewarded@165.00", "Show Rewarded@190.00",
                                      "Rewarded Ready@215.00", "Check integration@265.00", "Banner pos: top@315.00",
                                      "Show banner@346.25", "Show banner LARGE@371.25", "Show banner RECT@396.25",
                                      "Show banner SMART@421.25", "Show banner CUSTOM@446.25", "Hide banner@477.50",
                                      "Unhide banner@502.50", "Destroy banner@527.50", "Banner sticker: ON@552.50"}));
  h.tap(75, 15);   // "Banner pos: top" -> bottom
  h.tap(75, 146.25);  // "Show banner CUSTOM"
  // The button destroys the old banner at once but puts the load off, so no load may be seen until
  // time is advanced.
  EXPECT_EQ(calls("destroy_banner").size(), 1u);
  EXPECT_TRUE(calls("load_banner").empty());
  h.advance(120);
  // "bottom" comes from the earlier tap on the position button and "bs" from the `sid` of the
  // banner parameters; their `pid` is not sent.
  EXPECT_EQ(calls("load_banner"), (std::vector<J>{J::array({"bs", "bottom", "CUSTOM", 400, 40})}));

  // Demand-only, no banners: the per-instance rows, no banner rows.
  boot();
  // The parameters written before this second `boot` are still read: the "a" in the rows is the
  // name of the one entry in `interstitial_params_do`. Each entry has rows of its own, so the
  // number of rows grows with that list.
  install_network("ironsource");
  auto demand = make("ironsource").test();
  const auto l = labels(demand);
  EXPECT_EQ(l.size(), 11u);
  EXPECT_EQ(l[8], "Int Load: a@315.00");
  EXPECT_EQ(l[10], "Int Ready: a@365.00");
}

// ---- AdColony and AppLovin --------------------------------------------------

TEST_F(AdapterTest, AdcolonyZonesAndItsOneStart) {
  boot();
  install_network("adcolony");
  auto& a = make("adcolony");
  // Zones may come as text split at commas. The empty piece between the two commas is dropped, so
  // "z1,,z2" gives two zones and not three.
  a.do_init({{"pid", "app"}, {"sid", "z1,,z2"}});
  ASSERT_EQ(calls("init").size(), 1u);
  EXPECT_EQ(calls("init")[0], J::array({"app", J::array({"z1", "z2"}), false, false}));
  EXPECT_EQ(calls("set_test_mode").size(), 1u);
  sdk->report("init", "success");
  EXPECT_EQ(calls("set_test_mode").size(), 2u);  // again on the SDK's start report
  // Shown without asking; loads need the zone and send zone then app id.
  a.run("show_interstitial");
  EXPECT_EQ(calls("show_interstitial").size(), 1u);
  EXPECT_TRUE(calls("is_interstitial_loaded").empty());
  a.run("load_interstitial", {{"pid", "app"}});
  a.run("load_interstitial", {{"pid", "app"}, {"sid", "z1"}});
  // Two runs but one call: the hook without a zone is dropped. The hook's `sid` goes first and its
  // `pid` second.
  EXPECT_EQ(calls("load_interstitial"), (std::vector<J>{J::array({"z1", "app"})}));

  boot();
  install_network("adcolony");
  auto& b = make("adcolony");
  // Without zones the module still counts as started and listens, though the plugin's `init` is
  // not called. That was the one start, so the later call with a zone changes nothing.
  b.do_init({{"pid", "app"}});
  EXPECT_TRUE(*b.initialized);
  EXPECT_EQ(rt.bus().listener_count("AdColonyEvent"), 1u);
  b.do_init({{"pid", "app"}, {"sid", J::array({"z"})}});
  EXPECT_TRUE(calls("init").empty());
}

// On this store the test mode is set once, after the SDK reports its start, where the play store
// sets it both at the start and again on the report.
TEST_F(AdapterTest, AdcolonyOnItunesWaitsForTheStartReportForTestMode) {
  rt.native().device() = *pf::find_device_profile("iphone");
  boot("itunes", {{"native_plugins_enabled", true}});
  install_network("adcolony");
  make("adcolony").do_init({{"pid", "app"}, {"sid", J::array({"z"})}});
  // Zones given as an array are taken as they are, with no splitting.
  EXPECT_EQ(calls("init")[0][1], J::array({"z"}));
  EXPECT_TRUE(calls("set_test_mode").empty());
  sdk->report("init", "success");
  EXPECT_EQ(calls("set_test_mode").size(), 1u);
}

TEST_F(AdapterTest, ApplovinZonesAndRewardedNotReady) {
  boot();
  install_network("applovin");
  auto& a = make("applovin");
  a.do_init(J::object());
  // No app key is needed: empty parameters are enough for the plugin to be started.
  EXPECT_EQ(calls("init"), (std::vector<J>{J::array({false, false})}));
  EXPECT_EQ(calls("set_test_mode").size(), 1u);
  a.run("load_interstitial");
  a.run("load_interstitial", {{"sid", "zone"}});
  // Here a load without a hook does go out, with no argument; a `sid` is passed on as the zone.
  EXPECT_EQ(calls("load_interstitial"), (std::vector<J>{J::array(), J::array({"zone"})}));
  a.run("show_rewarded_video", {{"sid", "zone"}});
  EXPECT_TRUE(h.logged("Rewarded not ready"));
  // Unlike AdColony's interstitial, the rewarded video is shown only if it is ready, and nothing
  // has been loaded.
  EXPECT_TRUE(calls("show_video").empty());
  EXPECT_FALSE(a.offers("onSystemEvent"));
}

// ---- Appodeal ------------------------------------------------------------------

pf::NetworkSdkOptions appodeal_options() {
  // `shows` and `ready_checks` tie plugin calls to ad types, and `show_reports` gives the reports
  // that follow a show, in order. With `listener_operation` set, reports go to the listener handed
  // over in `init`, so a test must start the adapter before it reports anything.
  pf::NetworkSdkOptions o;
  o.provider = "appodeal";
  o.listener_operation = "init";
  o.shows = {{"show_interstitial", "interstitial"}, {"show_banner", "banner"}, {"show_video", "rewardedVideo"}};
  o.ready_checks = {
      {"is_interstitial_loaded", "interstitial"}, {"is_banner_loaded", "banner"}, {"is_video_loaded", "rewardedVideo"}};
  o.others = {"hide_banner"};
  o.show_reports = {{"interstitial", {"displayed", "closed"}}, {"rewardedVideo", {"playbackBegan", "playbackEnded"}}};
  return o;
}

// Keeps the provider under its own type, so that the tests can call its methods directly with a
// `Hook` besides starting it with JSON.
class AppodealTest : public AdapterTest {
 public:
  // Needs `boot` first, as the context refers to the current app and utils. The returned reference
  // lasts until the next call, which replaces the provider.
  AppodealProvider& make_appodeal() {
    ProviderContext ctx{*app, *utils, "appodeal"};
    appodeal = std::dynamic_pointer_cast<AppodealProvider>(make_appodeal_provider(ctx));
    return *appodeal;
  }
  // Runs before the base fixture's destructor, so the provider is let go before the base's own
  // members are.
  ~AppodealTest() override { appodeal.reset(); }
  std::shared_ptr<AppodealProvider> appodeal;
};

TEST_F(AppodealTest, LoadsAnswerAtOnceFromTheCache) {
  boot();
  install(kAppodealPlugin, appodeal_options());
  auto& a = make_appodeal();
  a.do_init({{"pid", "key"}, {"interstitial", true}, {"rewarded_video", true}});
  // The two flags that are true become the list of supported ad types, and the test mode follows
  // the app's settings.
  EXPECT_EQ(calls("init"), (std::vector<J>{J::array({{{"appKey", "key"}, {"testMode", app->tovira_settings.value("ads_test_mode", false)},
                                                        {"autoCache", true},
                                                        {"supportedAdTypes", {"interstitial", "rewarded_video"}}}})}));
  clear();
  a.load_interstitial(Hook{});  // nothing cached: a failure before the call returns
  ASSERT_EQ(results().size(), 1u);
  EXPECT_EQ(results()[0], (J{{"name", "interstitial_event"}, {"provider", "appodeal"}, {"action", "preload"}, {"success", false}}));
  sdk->set_holds("interstitial", true);
  sdk->report("interstitial", "cached");  // only logged: the load has answered
  EXPECT_EQ(results().size(), 1u);
  EXPECT_TRUE(logged("interstitial_loaded", "ads_appodeal"));
  a.load_interstitial(Hook{});
  EXPECT_EQ(results().back()["success"], true);
  a.show_interstitial(Hook{});
  // The show's "displayed" and "closed" reports need time to pass. With the failed and the
  // successful load before them they are results 2 and 3 of four.
  h.advance(300);
  ASSERT_EQ(results().size(), 4u);
  EXPECT_EQ(results()[2]["action"], "displayed");
  EXPECT_EQ(results()[3]["action"], "closed");

  sdk->set_holds("rewardedVideo", true);
  EXPECT_TRUE(a.rewarded_ready());
  a.show_rewarded_video(Hook{});
  h.advance(300);
  // The whole report is handed on under `_event`. This simulated end carries no reward data, so
  // `data` is present but null.
  EXPECT_EQ(results().back(), (J{{"name", "video_event"}, {"provider", "appodeal"}, {"action", "playback_ended"},
                                 {"success", true}, {"data", nullptr},
                                 {"_event", {{"name", ""}, {"provider", "appodeal"}, {"type", "rewardedVideo"}, {"status", "playbackEnded"}}}}));
}

// Every report the plugin hands to the listener of its start: displays,
// closes and the rewarded end become results; cached and failed reports
// only log, as the loads have answered from the cache already.
TEST_F(AppodealTest, EveryReportGivesItsResultAndLogAction) {
  // Of the rewarded reports only "playbackEnded" carries a success, and the last row, a rewarded
  // "closed", gives neither a result nor a log action.
  const ExpectedReport rows[] = {
      {"interstitial", "cached", "", "", nullptr, false, "interstitial_loaded", nullptr},
      {"interstitial", "failed", "", "", nullptr, false, "interstitial_noads", nullptr},
      {"interstitial", "displayed", "interstitial_event", "displayed", nullptr, false, "interstitial_displayed", nullptr},
      {"interstitial", "closed", "interstitial_event", "closed", nullptr, false, "interstitial_closed", nullptr},
      {"interstitial", "clicked", "", "", nullptr, false, "interstitial_clicked", nullptr},
      {"rewardedVideo", "cached", "", "", nullptr, false, "rewarded_loaded", nullptr},
      {"rewardedVideo", "failed", "", "", nullptr, false, "rewarded_noads", nullptr},
      {"rewardedVideo", "playbackBegan", "video_event", "displayed", nullptr, false, "rewarded_displayed", nullptr},
      {"rewardedVideo", "playbackEnded", "video_event", "playback_ended", true, false, "rewarded_finished", nullptr},
      {"rewardedVideo", "clicked", "", "", nullptr, false, "rewarded_clicked", nullptr},
      {"banner", "cached", "", "", nullptr, false, "banner_loaded", nullptr},
      {"banner", "failed", "", "", nullptr, false, "banner_noads", nullptr},
      {"banner", "clicked", "", "", nullptr, false, "banner_clicked", nullptr},
      {"rewardedVideo", "closed", "", "", nullptr, false, "", nullptr},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.type) + "/" + row.status);
    // A fresh app for each row, so that `results()[0]` below is the result of this row's report
    // and no earlier one.
    boot();
    install(kAppodealPlugin, appodeal_options());
    make_appodeal().do_init({{"pid", "key"}});
    clear();
    // `info` and `data` go with every report, though no row expects `info` to be passed on and
    // only the rewarded end is checked for its data.
    sdk->report(row.type, row.status, {{"info", "why"}, {"data", {{"amount", 1}}}});
    expect_outcome("appodeal", row);
    if (std::string(row.action) == "playback_ended") EXPECT_EQ(results()[0]["data"], (J{{"amount", 1}}));
  }
}

TEST_F(AppodealTest, BannerShowsAtItsAlignmentWhenCached) {
  boot();
  install(kAppodealPlugin, appodeal_options());
  auto& a = make_appodeal();
  a.do_init({{"pid", "key"}});
  // With neither ad type flag given, the key is left out altogether rather than sent as an empty
  // list.
  EXPECT_FALSE(calls("init")[0][0].contains("supportedAdTypes"));
  clear();
  Hook bottom;
  bottom.record = {{"yAlign", "bottom"}};
  // Nothing is held yet, so the load answers with a failure before it returns, as for
  // interstitials.
  a.load_banner(bottom);
  EXPECT_EQ(results().back()["success"], false);
  EXPECT_TRUE(h.logged("banner not available - load"));
  sdk->set_holds("banner", true);
  a.load_banner(Hook{});
  EXPECT_EQ(results().back()["success"], true);
  // The readiness question carries the alignment, which falls back to "top" for an empty hook.
  EXPECT_EQ(calls("is_banner_loaded").back(), J::array({"top"}));
  // A load that finds a banner also shows it; the failed one before it did not, hence one call for
  // two loads.
  EXPECT_EQ(calls("show_banner").size(), 1u);
  EXPECT_FALSE(a.offers("destroy_banner"));
}

TEST_F(AppodealTest, OneStartEvenWithoutAnAppKeyAndThePanelKeyFromTestSettings) {
  boot();
  install(kAppodealPlugin, appodeal_options());
  auto& a = make_appodeal();
  a.do_init(J::object());
  // The call without an app key has used up the start, so even a good key is ignored afterwards.
  a.do_init({{"pid", "key"}});
  EXPECT_TRUE(calls("init").empty());

  boot();
  install(kAppodealPlugin, appodeal_options());
  auto& b = make_appodeal();
  EXPECT_EQ(b.test(), nullptr);  // no test parameters in the build
  // Written while the provider exists: the next `test()` must find the file, so a null answer is
  // not remembered.
  ASSERT_TRUE(rt.storage().write(kTestSettingsFile, J{{"play", {{"appodeal", {{"init_params", {{"pid", "test-key"}}}}}}}}.dump()));
  auto panel = b.test();
  ASSERT_NE(panel, nullptr);
  // This provider has not been started by the test, so the panel's button makes its first start
  // and takes the key from `init_params`.
  h.tap(75, 15);  // "Init"
  ASSERT_EQ(calls("init").size(), 1u);
  EXPECT_EQ(calls("init")[0][0]["appKey"], "test-key");
}

}  // namespace
}  // namespace duster::test
