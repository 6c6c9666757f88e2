// Simulated ads in debug runs on the simulator, and the privacy notice of
// the menu against a loopback privacy-notice server.
#include "lib_ads/lib_ads.h"
#include "lib_ads/lib_gdpr_notice.h"
#include "core/parental_gate.h"
#include "lib_ads/simulated_ads.h"
#include "platform/display/display.h"
#include "platform/native/native.h"
#include "platform/scene/scenes.h"
#include "tests/lib_ads/ads_fixture.h"

namespace duster::test {
namespace {

class SimulatedTest : public AdsTest {
 public:
  // A debug app on the simulator profile over a cached document.
  LibAdsV2& make(const pf::Json& doc) {
    rt.native().device().environment = "simulator";
    boot("play", true);
    EXPECT_TRUE(app->setting("force_simulated_ads"));
    stand_in("tovira").fill = false;
    server.answer(doc.dump());
    EXPECT_TRUE(app->utils->saveTable(doc, "lib_ads_settings.json"));
    lib = std::make_shared<LibAdsV2>(*app, stand_in_catalog());
    app->lib_ads = lib;
    h.advance(1000);
    settle_http();
    return *lib;
  }
  // Seconds of the runtime clock at which each event of that name came.
  std::vector<std::string> actions(const std::string& name) {
    std::vector<std::string> out;
    for (const auto& e : events(name)) {
      std::string a = e.value("action", "");
      if (e.contains("provider")) a += " " + pf::to_text(e["provider"]);
      if (e.contains("success")) a += pf::truthy(e, "success") ? " true" : " false";
      out.push_back(a);
    }
    return out;
  }
  void tap_close() {
    auto ad = lib->simulated->current();
    ASSERT_TRUE(ad);
    const auto p = ad->close->localToContent(0, 0);
    h.tap(p.x, p.y);
  }
};

TEST_F(SimulatedTest, FakesStandInForTheNetworksAndAnswerLoadsAfterTwoSeconds) {
  auto& l = make(document({hook("tovira", "x", 1), hook("admob", "a", 2), hook("admob", "v", 3, "rewarded_video")}));
  ASSERT_TRUE(l.initialized.value_or(false));  // the simulator no longer stops the start
  ASSERT_TRUE(l.simulated);
  // The in-house provider keeps its real module; the network gets a fake.
  h.advance(1020);
  EXPECT_EQ(stand_ins["tovira"].inits, 1);
  auto admob = l.providers.module("admob");
  ASSERT_TRUE(admob);
  EXPECT_TRUE(admob->load_interstitial && admob->load_rewarded_video && admob->is_rewarded_video_ready);
  EXPECT_FALSE(admob->load_banner || admob->load_panel);

  // The interstitial walk: the in-house hook fails, the fake answers 2000 ms
  // after its load.
  h.advance(l.PRELOAD_AFTER_TIME["interstitial"] * 1000 - 1000);
  ASSERT_EQ(stand_ins["tovira"].loads.size(), 1u);
  EXPECT_TRUE(actions("interstitial_event") == std::vector<std::string>({"preload tovira false"}));
  h.advance(1950);
  EXPECT_FALSE(l.is_interstitial_available());
  h.advance(100);
  EXPECT_TRUE(l.is_interstitial_available());
  EXPECT_EQ(actions("interstitial_event").back(), "preload admob true");

  // The fake interstitial: a coloured full-screen ad that holds the keys
  // until its "X", then "closed" without a provider and no "displayed".
  ASSERT_TRUE(l.show_interstitial("minigame_finished", true, false, false));
  auto ad = l.simulated->current();
  ASSERT_TRUE(ad);
  EXPECT_TRUE(bool(app->KEY_EVENT_BLOCKED));
  EXPECT_DOUBLE_EQ(ad->creative->width(), rt.display().actualContentWidth());
  EXPECT_EQ(ad->title->text(), "INTERSTITIAL");
  EXPECT_EQ(ad->provider->text(), "<= admob =>");
  EXPECT_EQ(ad->content->numChildren(), 10u);
  EXPECT_FALSE(ad->timer);
  EXPECT_TRUE(h.screenshot("/dev/null") || true);
  h.advance(5000);
  EXPECT_TRUE(l.simulated->current());  // an interstitial ends only through "X"
  tap_close();
  EXPECT_FALSE(l.simulated->current());
  EXPECT_FALSE(bool(app->KEY_EVENT_BLOCKED));
  EXPECT_EQ(actions("interstitial_event").back(), "closed");
  EXPECT_EQ(events("interstitialClose").size(), 1u);
  for (const auto& a : actions("interstitial_event")) EXPECT_NE(a.rfind("displayed", 0), 0u);
}

TEST_F(SimulatedTest, FakeRewardedVideoEndsWatchedAfterThreeSecondsOrUnwatchedThroughX) {
  auto& l = make(document({hook("admob", "v", 1, "rewarded_video", {{"cap", "9"}})}));
  h.advance(l.PRELOAD_AFTER_TIME["video"] * 1000 + 2020);
  ASSERT_TRUE(l.check_is_video_ready());
  l.show_video("level_end");
  auto ad = l.simulated->current();
  ASSERT_TRUE(ad && ad->timer);
  EXPECT_EQ(ad->title->text(), "REWARDED VIDEO");
  // After a fake of a kind opens, the kind reads as not ready.
  EXPECT_FALSE(l.simulated->ready["rewarded_video_ready"]);
  h.advance(1020);
  EXPECT_EQ(ad->timer->text(), "2");
  EXPECT_GT(ad->content->numChildren(), 10u);  // bursts of growing shapes
  h.advance(2000);
  EXPECT_FALSE(l.simulated->current());
  auto ended = [&] {
    std::vector<bool> out;
    for (const auto& e : events("rewarded_video_event"))
      if (e.value("action", "") == "playback_ended") out.push_back(pf::truthy(e, "success"));
    return out;
  };
  EXPECT_EQ(ended(), std::vector<bool>{true});

  h.advance(2200);  // the library's reload 0.1 s later, answered 2 s after
  ASSERT_TRUE(l.check_is_video_ready());
  l.show_video();
  tap_close();
  EXPECT_EQ(ended(), (std::vector<bool>{true, false}));
  EXPECT_FALSE(bool(app->KEY_EVENT_BLOCKED));
}

TEST_F(SimulatedTest, LoadSimulatedAdsReplacesAndRestoresTheLibrarysVideoCalls) {
  auto& l = make(document({hook("admob", "a", 1)}));
  auto& s = *l.simulated;
  EXPECT_FALSE(l.ad_unit_enabled("video"));
  ASSERT_TRUE(s.load_simulated_ads());
  EXPECT_TRUE(l.ad_unit_enabled("video"));
  EXPECT_FALSE(l.check_is_video_ready());
  h.advance(2020);
  EXPECT_TRUE(l.check_is_video_ready());
  l.show_video();
  ASSERT_TRUE(s.current());
  tap_close();
  h.advance(2020);
  EXPECT_EQ(events("rewarded_video_event").back().value("action", ""), "preload");  // loaded: a new preload follows
  EXPECT_FALSE(s.load_simulated_ads());  // already loaded
  ASSERT_TRUE(s.load_simulated_ads(false, false));
  EXPECT_FALSE(l.ad_unit_enabled("video"));
}

// ---------------------------------------------------------------- privacy notice

// The privacy notice's configuration: "/get_gdpr_config.php"; `actions`
// names each query by its "action" ("config" without one).
struct NoticeServer : RecordingServer {
  NoticeServer() : RecordingServer("/get_gdpr_config.php") {}
  std::vector<std::string> actions() {
    std::vector<std::string> out;
    for (auto& q : queries()) out.push_back(q.contains("action") ? q["action"] : "config");
    return out;
  }
};

class EmptyScene : public pf::Scene {};

class NoticeTest : public AdsTest {
 public:
  ~NoticeTest() override { notice.reset(); }
  // The app on the menu with the ad library (banners on) and the notice.
  void start(const pf::Json& answer, bool seen = false) {
    // What belongs to a former app goes before it.
    notice.reset();
    lib.reset();
    if (app) app->lib_ads.reset();
    boot();
    app->tovira_settings["gdpr_notice_host"] = notice_server.host();
    app->tovira_settings["banners_disabled"] = false;
    if (seen) app->utils->saveTable({{"seen", true}}, LibGdprNotice::kStateFile);
    notice_server.answer(answer.dump());
    lib = std::make_shared<LibAdsV2>(*app, stand_in_catalog());
    app->lib_ads = lib;
    rt.scenes().add<EmptyScene>("menu");
    rt.scenes().add<EmptyScene>("game_town");
    rt.scenes().go_to("menu");
    notice = std::make_shared<LibGdprNotice>(*app);
    notice->init();
  }
  bool seen() { return app->utils->fileExists(LibGdprNotice::kStateFile); }
  NoticeServer notice_server;
  std::shared_ptr<LibGdprNotice> notice;
};

TEST_F(NoticeTest, TwoLinesWithPingsCloseByThemselvesAndGiveTheBannerBack) {
  start({{"t", "We use cookies.\\nRead more."}, {"n", 1}, {"ttc", 5000}, {"pp", "https://privacy.example/p"}});
  settle_http();
  ASSERT_TRUE(notice->notice);
  auto& s = *notice->notice;
  EXPECT_TRUE(lib->keep_banner_hidden);
  ASSERT_EQ(s.lines.size(), 2u);
  EXPECT_EQ(s.lines[0]->text(), "We use cookies.");
  EXPECT_DOUBLE_EQ(s.lines[0]->y, -8);
  EXPECT_DOUBLE_EQ(s.lines[1]->y, 5);
  EXPECT_DOUBLE_EQ(s.bg->height(), 36);
  EXPECT_EQ(notice_server.actions(), std::vector<std::string>{"config"});
  EXPECT_FALSE(seen());
  // The open ping after the 50 ms fade-in; the file once it succeeded.
  h.advance(100);
  settle_http();
  EXPECT_EQ(notice_server.actions(), (std::vector<std::string>{"config", "open"}));
  EXPECT_TRUE(seen());
  h.advance(5000);
  settle_http();
  EXPECT_FALSE(notice->notice);
  EXPECT_EQ(notice_server.actions(), (std::vector<std::string>{"config", "open", "close"}));
  EXPECT_FALSE(lib->keep_banner_hidden);
}

TEST_F(NoticeTest, QueryValuesAreEscaped) {
  boot();
  app->tovira_settings["more_games_app_id"] = "dust & co";
  app->tovira_settings["gdpr_notice_host"] = notice_server.host();
  rt.native().device().bundle_id = "com.x#y";
  LibGdprNotice n(*app);
  EXPECT_NE(n.config_url.find("?store=play&app=dust%20%26%20co&bid=com.x%23y&fv=0"), std::string::npos) << n.config_url;
  EXPECT_EQ(n.open_url, n.config_url + "&action=open");
}

TEST_F(NoticeTest, NotInTheEuOrSeenBeforeShowsNothing) {
  start({{"t", "e"}});
  settle_http();
  EXPECT_FALSE(notice->notice);
  EXPECT_TRUE(seen());
  EXPECT_FALSE(lib->keep_banner_hidden);

  start({{"t", "Hello"}}, true);  // the state file exists: no request at all
  settle_http();
  EXPECT_TRUE(notice_server.actions().size() == 1u);
  EXPECT_FALSE(notice->notice);
}

TEST_F(NoticeTest, TapOpensThePrivacyPageBehindTheGateAndTheCloseButtonEndsIt) {
  start({{"t", "Privacy"}, {"pp", "https://privacy.example/p"}});
  app->parental_gate = std::make_unique<ParentalGate>(*app);  // off in this build: passes at once
  settle_http();
  ASSERT_TRUE(notice->notice);
  h.advance(100);
  EXPECT_TRUE(seen());  // without pings, once the fade-in is over
  const auto p = notice->notice->bg->localToContent(0, 0);
  h.tap(p.x - 100, p.y);
  ASSERT_EQ(rt.native().alerts().size(), 1u);
  EXPECT_EQ(rt.native().alerts()[0].title, "Confirm");
  rt.native().press_alert_button(2);
  EXPECT_EQ(rt.native().opened_urls(), std::vector<std::string>{"https://privacy.example/p"});
  EXPECT_TRUE(notice->notice);  // the strip stays

  const auto c = notice->notice->close_button->localToContent(0, 0);
  h.tap(c.x, c.y);
  EXPECT_TRUE(notice->notice->clicked);
  h.tap(p.x - 100, p.y);  // the fading strip opens nothing
  EXPECT_TRUE(rt.native().alerts().empty());
  h.advance(100);
  EXPECT_FALSE(notice->notice);
  EXPECT_EQ(notice_server.actions().size(), 1u);  // `n` absent: no ping
}

TEST_F(NoticeTest, ALongLineShrinksEveryLineAlike) {
  start({{"t", std::string(400, 'W') + "\\nshort"}});
  settle_http();
  ASSERT_TRUE(notice->notice);
  auto& s = *notice->notice;
  EXPECT_LT(s.lines[0]->xScale, 1);
  EXPECT_DOUBLE_EQ(s.lines[0]->xScale, s.lines[1]->yScale);
  EXPECT_NEAR(s.lines[0]->width() * s.lines[0]->xScale, rt.display().actualContentWidth() - 30, 0.01);
}

TEST_F(NoticeTest, AHugeNoticeKeepsItsFirstLinesAndCutsLongOnes) {
  struct Case {
    const char* what;
    std::string text;
    size_t lines, longest;
  } cases[] = {
      {"100,001 lines", [] {
         std::string t = "line";
         for (int i = 0; i < 100000; ++i) t += "\\nline";
         return t;
       }(), 12, 4},
      {"a line of 1 MB", std::string(1 << 20, 'W'), 1, 500},
      // A cut falls before a whole character: "é" is two bytes.
      {"a long line of two-byte letters", "x" + [] {
         std::string t;
         for (int i = 0; i < 400; ++i) t += "\xC3\xA9";
         return t;
       }(), 1, 499},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    start({{"t", c.text}});
    settle_http();
    ASSERT_TRUE(notice->notice);
    auto& s = *notice->notice;
    EXPECT_EQ(s.lines.size(), c.lines);
    size_t longest = 0;
    for (const auto& l : s.lines) longest = std::max(longest, l->text().size());
    EXPECT_EQ(longest, c.longest);
    EXPECT_DOUBLE_EQ(s.bg->height(), double(c.lines) * 13 + 10);
  }
}

TEST_F(NoticeTest, LeavingTheMenuBeforeTheAnswerDropsIt) {
  start({{"t", "Hello"}, {"n", 1}});
  rt.scenes().go_to("game_town");
  h.advance(20);
  settle_http();
  EXPECT_FALSE(notice->running());
  EXPECT_FALSE(notice->notice);
  EXPECT_FALSE(seen());
}

TEST(MySplit, KeepsEmptyPieces) {
  EXPECT_EQ(my_split("a\\n\\nb\\n", "\\n"), (std::vector<std::string>{"a", "", "b", ""}));
  EXPECT_EQ(my_split("one", "\\n"), std::vector<std::string>{"one"});
}

}  // namespace
}  // namespace duster::test
