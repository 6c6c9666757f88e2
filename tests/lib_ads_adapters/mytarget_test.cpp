// myTarget: the start with the consent flags alone, loads by ad unit, the
// rewarded cache as its only readiness, a plugin without banner calls, and
// its panel.
#include "tests/lib_ads_adapters/plain_networks.h"

namespace duster::test {
namespace {

using J = pf::Json;

TEST_F(PlainNetworkTest, MytargetStartsOnceWithTheConsentFlags) {
  boot();
  install_plain("mytarget");
  auto& a = make_plain("mytarget");
  a.do_init(nullptr);
  a.do_init({{"pid", "ignored"}, {"sid", "ignored"}});
  EXPECT_EQ(calls("init"), (std::vector<J>{J::array({utils->gdpr_consent, utils->gdpr_request})}));
  EXPECT_EQ(rt.bus().listener_count("MyTargetEvent"), 1u);
  EXPECT_TRUE(logged("init", "ads_mytarget"));

  // Without a plugin the module is started and listens all the same.
  boot("play", {{"native_plugins_enabled", false}});
  auto& b = make_plain("mytarget");
  b.do_init(nullptr);
  EXPECT_TRUE(*b.initialized);
  EXPECT_EQ(rt.bus().listener_count("MyTargetEvent"), 1u);
}

TEST_F(PlainNetworkTest, MytargetLoadsByAdUnitAndShowsWithoutAsking) {
  boot();
  install_plain("mytarget");
  auto& a = make_plain("mytarget");
  a.do_init(nullptr);
  clear();
  // Without the ad unit: no log, no call, no answer.
  for (const char* op : {"load_interstitial", "load_banner", "load_rewarded_video"}) a.run(op, {{"pid", "app"}});
  h.advance(100);
  EXPECT_TRUE(sdk->calls().empty());
  EXPECT_TRUE(results().empty());
  EXPECT_FALSE(h.logged("/ ads_mytarget"));

  a.run("show_interstitial");  // nothing loaded: asked for all the same
  a.run("load_interstitial", {{"sid", "int"}});
  a.run("load_banner", {{"sid", "ban"}});
  a.run("load_banner", {{"sid", "ban"}, {"yAlign", "bottom"}});
  a.run("hide_banner");
  a.run("show_banner");
  a.run("load_rewarded_video", {{"sid", "rv"}});
  EXPECT_EQ(sdk_calls(), (std::vector<std::string>{"show_interstitial []", "load_interstitial [\"int\"]",
                                                   "load_banner [\"ban\",\"top\"]", "load_banner [\"ban\",\"bottom\"]",
                                                   "hide_banner []", "show_banner []", "load_video [\"rv\"]"}));
  h.frames(1);
  EXPECT_EQ(answers(), (std::vector<std::string>{"interstitial_event preload true", "banner_event show true",
                                                 "banner_event show true", "video_event preload true"}));
  for (const char* action : {"interstitial_show", "interstitial_load", "banner_load", "rewarded_load"})
    EXPECT_TRUE(logged(action, "ads_mytarget")) << action;
}

TEST_F(PlainNetworkTest, MytargetRewardedReadinessIsItsCacheAlone) {
  boot();
  install_plain("mytarget");
  auto& a = make_plain("mytarget");
  a.do_init(nullptr);
  EXPECT_FALSE(a.rewarded_ready({{"sid", "rv"}}));  // before any report
  a.run("show_rewarded_video", {{"sid", "rv"}});  // not ready: only its log
  EXPECT_TRUE(calls("show_video").empty());
  EXPECT_TRUE(logged("rewarded_show", "ads_mytarget"));

  sdk->report("rewardedVideo", "loaded");  // the SDK holds nothing: the cache alone answers
  EXPECT_TRUE(a.rewarded_ready(nullptr));
  EXPECT_TRUE(a.is_rewarded_video_ready(Hook{}));
  EXPECT_TRUE(h.logged("is_rewarded_video_ready: true"));
  a.run("show_rewarded_video", {{"sid", "rv"}});
  EXPECT_EQ(calls("show_video"), (std::vector<J>{J::array()}));
  EXPECT_FALSE(a.rewarded_ready(nullptr));  // cleared by the show
  sdk->report("rewardedVideo", "loaded");
  sdk->report("rewardedVideo", "noads");
  EXPECT_FALSE(a.rewarded_ready(nullptr));
}

// A plugin without banner calls cannot load one: the adapter says so in its
// debug lines and answers the load as a no-fill, so the banner waterfall
// moves on. Without any plugin nothing answers, as for every operation.
TEST_F(PlainNetworkTest, MytargetPluginWithoutBannersAnswersNoFill) {
  boot();
  auto o = plain_sdk_options("mytarget");
  o.loads.erase("load_banner");
  std::erase(o.others, "show_banner");
  std::erase(o.others, "hide_banner");
  install("plugin.tovira.lib_ads.mytarget", o);
  auto& a = make_plain("mytarget");
  a.do_init(nullptr);
  clear();
  a.run("load_banner", {{"sid", "ban"}});
  ASSERT_EQ(answers(), (std::vector<std::string>{"banner_event show false"}));
  EXPECT_EQ(results()[0]["provider"], "mytarget");
  a.run("show_banner");
  a.run("hide_banner");
  for (const char* line : {"load_banner not implemented", "show_banner not implemented", "hide_banner not implemented"})
    EXPECT_TRUE(h.logged(line)) << line;
  EXPECT_TRUE(sdk->calls().empty());

  boot("play", {{"native_plugins_enabled", false}});
  auto& b = make_plain("mytarget");
  b.do_init(nullptr);
  b.run("load_banner", {{"sid", "ban"}});
  h.advance(100);
  EXPECT_TRUE(results().empty());
}

TEST_F(PlainNetworkTest, MytargetPanel) {
  boot();
  supply_test_params("mytarget", {{"interstitial_params", {{"sid", "int-test"}}},
                                  {"banner_params", {{"sid", "ban-test"}}},
                                  {"rewarded_video_params", {{"sid", "rv-test"}}}});
  install_plain("mytarget");
  auto& a = make_plain("mytarget");
  auto panel = a.test(0, 0);
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(layout(panel), (std::vector<std::string>{"Init@15", "Show banner@65", "Hide banner@90",
                                                     "Load interstitial@140", "Show interstitial@165",
                                                     "Load Rewarded@215", "Show Rewarded@240", "Rewarded Ready@265"}));
  for (double y : {15, 65, 90, 140, 165, 215, 265}) h.tap(75, y);
  h.frames(1);
  h.tap(75, 265);  // "Rewarded Ready" once the video has loaded
  h.tap(75, 240);  // "Show Rewarded"
  EXPECT_EQ(sdk_calls(),
            (std::vector<std::string>{"SetDebugMode [true]", "init [false,false]", "load_banner [\"ban-test\",\"top\"]",
                                      "hide_banner []", "load_interstitial [\"int-test\"]", "show_interstitial []",
                                      "load_video [\"rv-test\"]", "show_video []"}));
  EXPECT_TRUE(h.logged("video ready: false"));
  EXPECT_TRUE(h.logged("video ready: true"));
}

}  // namespace
}  // namespace duster::test
