// Rewarded videos, banners and panels, and the debug panel, driven through
// stand-in providers.
#include "lib_ads/lib_ads.h"
#include "platform/display/display.h"
#include "platform/native/native.h"
#include "platform/widget/button.h"
#include "tests/lib_ads/ads_fixture.h"

namespace duster::test {
namespace {

class UnitsTest : public AdsTest {
 public:
  LibAdsV2& make(const pf::Json& doc, const pf::Json& data = pf::Json::object()) {
    if (!app) boot();
    app->tovira_settings["banners_disabled"] = false;
    stand_in("tovira");
    stand_in("admob");
    EXPECT_TRUE(app->utils->saveTable(doc, "lib_ads_settings.json"));
    pf::Json d = data;
    d["last_update"] = rt.clock().epoch_seconds();
    EXPECT_TRUE(app->utils->saveTable(d, "lib_ads_data.json"));
    lib = std::make_shared<LibAdsV2>(*app, stand_in_catalog());
    app->lib_ads = lib;
    return *lib;
  }
  // Start (1000 ms), then the video unit's first preload.
  void serve_video() {
    h.advance(1000);
    ASSERT_TRUE(lib->initialized.value_or(false));
    h.advance(lib->PRELOAD_AFTER_TIME["video"] * 1000 + 20);
  }
  std::vector<std::string> video_events() {
    std::vector<std::string> out;
    for (const auto& e : events("rewarded_video_event"))
      out.push_back(e.value("action", "") + (pf::truthy(e, "success") ? " true" : " false"));
    return out;
  }
  static pf::Json video(const std::string& p, double pr, const std::string& par = "", pf::Json extra = pf::Json::object()) {
    extra["par"] = par;
    extra["cap"] = "5";
    return hook(p, p + "_v", pr, "rewarded_video", extra);
  }
  double now() const { return double(rt.clock().epoch_seconds()); }
};

TEST_F(UnitsTest, VideoReadinessReasons) {
  const std::string caps = R"({"day3":{"shows_per_day":3},"hour1":{"shows_per_hour":"1"},"off":{"shows_per_hour":0},
                              "none":{"other":1},"both":{"shows_per_day":2,"shows_per_hour":1}})";
  auto& l = make(document({video("admob", 1, caps)}));
  EXPECT_EQ(l.is_video_ready("day3").reason, "not_initialized");
  h.advance(1000);
  EXPECT_EQ(l.is_video_ready("day3", true).reason, "not_initialized");  // the unit's first preload is not due yet
  h.advance(l.PRELOAD_AFTER_TIME["video"] * 1000 + 20);
  auto& admob = stand_ins["admob"];
  ASSERT_EQ(admob.loads, std::vector<std::string>{"admob_v"});
  EXPECT_EQ(video_events(), std::vector<std::string>{"preload true"});

  auto is = [&](const std::string& name) { return l.is_video_ready(name, true); };
  // The library serves videos under showAds while force_show_rewarded is off.
  EXPECT_TRUE(is("day3").ready);
  EXPECT_EQ(is("day3").reason, "videos_disabled");
  l.show_rewarded = true;
  EXPECT_EQ(is("").reason, "unknown");
  EXPECT_EQ(is("none").reason, "unknown");
  EXPECT_EQ(is("off").reason, "hookname_disabled");

  const double t = now();
  struct Case {
    std::string name;
    std::vector<double> ages;
    bool ready;
    std::string reason;
  } cases[] = {
      {"day3", {86400, 100, 5}, false, "day_cap_reached"},  // exactly a day old still counts
      {"day3", {86401, 100, 5}, true, "unknown"},
      {"hour1", {3600}, true, "unknown"},                   // exactly an hour old does not count
      {"hour1", {3599}, false, "hour_cap_reached"},
      {"both", {3000, 10}, false, "hour_cap_reached"},      // both reached: the hour wins
  };
  for (const auto& c : cases) {
    pf::Json views = pf::Json::array();
    for (double a : c.ages) views.push_back(t - a);
    l.set_data(c.name, views, LibAdsV2::kVideoViews);
    const auto r = is(c.name);
    EXPECT_EQ(r.ready, c.ready) << c.name << " " << c.ages.size();
    EXPECT_EQ(r.reason, c.reason) << c.name << " " << c.ages.size();
  }
  // The pruned log is stored.
  EXPECT_EQ(l.get_data("day3", LibAdsV2::kVideoViews).size(), 2u);
  // A log of the wrong type holds no views: the caps stay on, and the log
  // starts anew, so the next show is counted.
  for (const pf::Json& bad : {pf::Json("3 views"), pf::Json(7), pf::Json{{"at", t}}}) {
    l.set_data("hour1", bad, LibAdsV2::kVideoViews);
    EXPECT_TRUE(is("hour1").ready) << bad;
    EXPECT_EQ(l.get_data("hour1", LibAdsV2::kVideoViews), pf::Json::array()) << bad;
  }

  // The hook's own faults.
  RoadMap& rm = l.ad_settings.road_map["video"];
  admob.video_ready = false;
  EXPECT_EQ(l.is_video_ready("", true).reason, "no_fill");
  EXPECT_FALSE(l.preload_timers.contains("video"));  // check_only arms nothing
  EXPECT_EQ(l.is_video_ready("").reason, "no_fill");
  EXPECT_TRUE(l.preload_timers["video"].alive());
  rm.hooks[0].ty = "banner";
  EXPECT_EQ(is("").reason, "bad_type");
  rm.hooks[0].ty = "rewarded_video";
  rm.counter = 2;
  EXPECT_EQ(is("").reason, "bad_hook_settings_2");
  rm.counter = 1;
  l.providers.providers_data["admob"].initialized = false;
  EXPECT_EQ(is("").reason, "bad_provider");
  l.providers.providers_data["admob"].initialized = true;
  l.providers.providers_data["admob"].lib->is_rewarded_video_ready = nullptr;
  EXPECT_EQ(is("").reason, "missing_check_function");
  l.rewarded_videos_disabled = true;
  EXPECT_EQ(is("").reason, "rewarded_videos_disabled");
}

// The preload timer that started a walk stays held after it fired, while
// the walk waits for its load: asking for readiness then arms no new walk,
// which would leave the load under way behind.
TEST_F(UnitsTest, ReadinessAskedDuringALoadLeavesTheLoadToAnswer) {
  auto& l = make(document({video("admob", 1), hook("admob", "second", 2, "rewarded_video", {{"cap", "5"}})}));
  auto& admob = stand_ins["admob"];
  admob.answer = false;
  serve_video();
  ASSERT_EQ(admob.loads, std::vector<std::string>{"admob_v"});
  EXPECT_EQ(l.is_video_ready().reason, "no_fill");
  h.advance(1500);
  EXPECT_EQ(admob.loads, std::vector<std::string>{"admob_v"});
  // The late answer is the awaited one.
  admob.video_ready = true;
  rt.bus().dispatch({{"name", "video_event"}, {"provider", "admob"}, {"action", "preload"}, {"success", true}});
  EXPECT_TRUE(l.is_video_ready().ready);
}

TEST_F(UnitsTest, VideoReasonsWithoutAWalkOrARoadMap) {
  auto& l = make(document({video("admob", 1)}));
  serve_video();
  l.ad_settings.road_map["video"].hooks.clear();
  EXPECT_EQ(l.is_video_ready("", true).reason, "bad_video_roadmap");

  boot();
  stand_ins.clear();
  auto& l2 = make(document({video("admob", 1)}));
  stand_ins["admob"].answer = false;  // a load that never answers
  serve_video();
  l2.ad_settings.road_map["video"].counter = 0;
  EXPECT_EQ(l2.is_video_ready("", true).reason, "bad_hook_settings_0");
}

TEST_F(UnitsTest, VideoShowLogsTheViewAndTheGameGetsPlaybackEnded) {
  auto& l = make(document({video("admob", 1)}), {{"ads_counter", {{"cnt", 0}}}});
  serve_video();
  auto& admob = stand_ins["admob"];
  ASSERT_TRUE(l.check_is_video_ready("level_end"));

  // A view log under a name that is also one of the library's keys leaves
  // the library's value alone.
  const auto last_update = l.get_data("last_update");
  l.show_video("last_update");
  EXPECT_EQ(l.get_data("last_update"), last_update);
  EXPECT_EQ(l.get_data("last_update", LibAdsV2::kVideoViews).size(), 1u);
  EXPECT_EQ(admob.shows.size(), 1u);
  // After a show and before the next load there is no hook.
  EXPECT_EQ(l.is_video_ready("", true).reason, "bad_hook_settings_0");
  h.advance(500 + 200);  // success then close, then the 0.1 s reload
  EXPECT_EQ(video_events(), (std::vector<std::string>{"preload true", "playback_ended true", "preload true"}));
  EXPECT_GT(l.global_last_ad_shown, 0);

  // A failed end and a close: two "playback_ended" false.
  admob.video_end = false;
  l.show_video();
  h.advance(700);
  // A close without an end: one.
  admob.video_end = nullptr;
  l.show_video();
  h.advance(700);
  EXPECT_EQ(video_events(), (std::vector<std::string>{"preload true", "playback_ended true", "preload true",
                                                     "playback_ended false", "playback_ended false", "preload true",
                                                     "playback_ended false", "preload true"}));
  EXPECT_EQ(admob.shows.size(), 3u);
}

TEST_F(UnitsTest, VideoWalkPassesOverFailuresAndRestsAtThePassEnd) {
  auto& l = make(document({video("admob", 1), video("tovira", 2)}));
  auto& admob = stand_in("admob");
  auto& tovira = stand_in("tovira");
  admob.fill = tovira.fill = false;
  serve_video();
  EXPECT_EQ(admob.loads.size(), 1u);
  h.advance(120);  // the next hook 0.1 s after the failure
  EXPECT_EQ(tovira.loads.size(), 1u);
  h.advance(120);  // pass over: both recent failures, so the walk rests 45 s
  EXPECT_EQ(admob.loads.size() + tovira.loads.size(), 2u);
  ASSERT_TRUE(l.preload_timers["video"].alive());
  admob.fill = true;
  h.advance(45000);  // both still within the no-fill pause: another rest
  EXPECT_EQ(admob.loads.size(), 1u);
  h.advance(45000);
  EXPECT_GE(admob.loads.size(), 2u);
  EXPECT_TRUE(l.check_is_video_ready());
}

TEST_F(UnitsTest, BannerWalkFrameAndSwitches) {
  boot();
  app->tovira_settings["banner_border"] = true;
  app->tovira_settings["orientation"] = "landscape";
  auto& l = make(document({hook("admob", "b1", 1, "banner", {{"yAlign", "bottom"}}), hook("tovira", "b2", 2, "banner")}));
  auto& admob = stand_in("admob");
  auto& tovira = stand_in("tovira");
  admob.fill = false;
  h.advance(1000);
  // The document applied draws the frame for the first hook, before any banner walk.
  EXPECT_TRUE(admob.banner_calls.empty());
  ASSERT_TRUE(l.banner_bg);
  auto& d = rt.display();
  EXPECT_DOUBLE_EQ(l.banner_bg->rotation, 180);  // the first hook sits at the bottom
  EXPECT_DOUBLE_EQ(l.banner_bg->y, d.visibleBottom() + 8);
  EXPECT_TRUE(l.banner_bg->isVisible);
  h.advance(l.PRELOAD_AFTER_TIME["banner"] * 1000 + 20);
  // The first hook fails, the next is asked at once and fills.
  EXPECT_EQ(admob.banner_calls, std::vector<std::string>{"load b1"});
  EXPECT_EQ(tovira.banner_calls, std::vector<std::string>{"load b2"});
  EXPECT_DOUBLE_EQ(l.PRELOAD_AFTER_TIME["banner"], 5);
  EXPECT_TRUE(l.banner_bg->isVisible);

  l.hide_banner();
  EXPECT_TRUE(l.keep_banner_hidden);
  EXPECT_EQ(tovira.banner_calls.back(), "hide b2");
  EXPECT_FALSE(l.banner_bg->isVisible);
  EXPECT_FALSE(l.show_banner(false, true));  // still held hidden
  EXPECT_TRUE(l.show_banner());              // walks on from the current position
  EXPECT_EQ(tovira.banner_calls.back(), "load b2");
  l.hide_banner(true);
  EXPECT_EQ(tovira.banner_calls.back(), "destroy b2");
  EXPECT_FALSE(l.banner_bg);

  // A whole walk without a banner rests 45 s.
  tovira.fill = false;
  l.ad_settings.reset_road_map("banner");
  for (auto& hk : l.ad_settings.road_map["banner"].hooks) hk.last_try.reset();
  l.show_banner(true);
  EXPECT_TRUE(l.preload_timers["banner"].alive());
  const auto calls = admob.banner_calls.size();
  h.advance(44000);
  EXPECT_EQ(admob.banner_calls.size(), calls);
}

TEST_F(UnitsTest, BannersOffOrWithinTheFirstOpenDelay) {
  boot();
  auto& l = make(document({hook("admob", "b1", 1, "banner")}));
  h.advance(1000 + 20);
  app->tovira_settings["banner_border"] = true;
  l.banners_disabled = true;
  EXPECT_FALSE(l.show_banner());
  l.hide_banner();
  EXPECT_TRUE(stand_ins["admob"].banner_calls.empty() || stand_ins["admob"].banner_calls.back() == "hide b1");
  EXPECT_FALSE(l.banner_bg);

  l.banners_disabled = false;
  app->session["first_run"] = now();
  app->tovira_settings["fo_delay_banner"] = 600;
  l.keep_banner_hidden = true;
  EXPECT_FALSE(l.show_banner());
  EXPECT_TRUE(l.keep_banner_hidden);  // the delay answers before the switch is cleared
  app->tovira_settings["fo_delay_banner"] = 0;
  h.advance(l.PRELOAD_AFTER_TIME["banner"] * 1000);
  EXPECT_TRUE(l.show_banner());
  EXPECT_FALSE(l.keep_banner_hidden);
  EXPECT_TRUE(l.first_open_checked_banner);
}

TEST_F(UnitsTest, PanelsLoadShowAndSkipOneShowAfterAnInterstitial) {
  auto& l = make(document({hook("admob", "i", 1), hook("admob", "p1", 1, "panel")}));
  auto& admob = stand_in("admob");
  h.advance(1000);
  h.advance(l.PRELOAD_AFTER_TIME["interstitial"] * 1000 + 20);
  // Loaded; the show waits while the panel is held hidden (as at load).
  EXPECT_EQ(admob.panel_calls, std::vector<std::string>{"load p1"});
  EXPECT_TRUE(l.show_panel());
  EXPECT_EQ(admob.panel_calls.back(), "show p1");
  l.hide_panel();
  EXPECT_EQ(admob.panel_calls.back(), "hide p1");
  EXPECT_FALSE(l.show_panel(false, true));  // held hidden
  ASSERT_TRUE(l.show_interstitial("change_scene", true, true, false));
  EXPECT_FALSE(l.show_panel());  // one show skipped
  EXPECT_TRUE(l.show_panel());
  EXPECT_FALSE(l.show_panel(true));
  EXPECT_TRUE(l.keep_panel_hidden);
}

TEST_F(UnitsTest, DebugPanelDrivesTheLibrary) {
  boot("play", true);
  auto& l = make(document({hook("admob", "i", 1), video("admob", 2), hook("admob", "b1", 3, "banner")}),
                 {{"ads_counter", {{"cnt", 3}}}, {"x", "keep"}});
  l.set_debug_params({{"get_remote_settings_disabled", true}});
  serve_video();
  auto panel = l.test(100, 20);
  ASSERT_EQ(panel->numChildren(), 19u);
  auto tap = [&](const std::string& id) {
    for (const auto& c : panel->children())
      if (auto b = std::dynamic_pointer_cast<pf::ImageButton>(c); b && b->id() == id) {
        const auto p = b->localToContent(0, 0);
        h.tap(p.x, p.y);
        return b;
      }
    ADD_FAILURE() << "no button " << id;
    return std::shared_ptr<pf::ImageButton>();
  };
  auto keep = tap("Keep banner hidden false");
  EXPECT_TRUE(l.keep_banner_hidden);
  tap("Show banner");
  EXPECT_FALSE(l.keep_banner_hidden);
  tap("Hide banner");
  EXPECT_TRUE(l.keep_banner_hidden);

  h.clear_log();
  tap("Is video ready");
  EXPECT_TRUE(h.logged("VIDEO READY: true"));
  tap("Video not available");  // the video is ready: it shows
  EXPECT_EQ(stand_ins["admob"].shows, std::vector<std::string>{"admob_v"});
  h.advance(700);
  ASSERT_FALSE(rt.native().alerts().empty());
  EXPECT_EQ(rt.native().alerts().back().title, "Thanks");
  rt.native().press_alert_button(1);

  tap("Reset times");
  EXPECT_EQ(l.global_last_ad_shown, 0);
  EXPECT_TRUE(l.get_data("ads_counter").is_null());
  EXPECT_EQ(l.get_data("x"), "keep");

  // Debug parameters: no fetch, other timings.
  l.set_debug_params({{"get_remote_settings_disabled", true}, {"min_time_between_ads", 5}, {"video_preload_delay", 3}});
  EXPECT_TRUE(l.get_remote_settings_disabled);
  EXPECT_DOUBLE_EQ(l.MIN_TIME_BETWEEN_ADS, 5);
  EXPECT_DOUBLE_EQ(l.PRELOAD_DELAY["video"], 3);
  l.dispatch_test_event("banner", {{"delay", 100}, {"action", "show"}, {"success", false}});
  h.advance(150);
  ASSERT_FALSE(events("banner_event").empty());
  EXPECT_EQ(events("banner_event").back()["provider"], "undefined");
}

TEST_F(UnitsTest, DebugParamsOnlyInDebugBuildsAndTheFetchSwitch) {
  auto& l = make(document({hook("admob", "i", 1)}));
  l.set_debug_params({{"min_time_between_ads", 5}});
  EXPECT_NE(l.MIN_TIME_BETWEEN_ADS, 5);

  boot("play", true);  // debug builds fetch at every start
  stand_ins.clear();
  auto& d = make(document({hook("admob", "i", 1)}));
  d.set_debug_params({{"get_remote_settings_disabled", true}});
  h.advance(1100);
  settle_http();
  EXPECT_TRUE(server.queries().empty());
  EXPECT_TRUE(d.initialized.value_or(false));
}

}  // namespace
}  // namespace duster::test
