// The "itunes" interstitial waterfall with the real Vungle and Unity Ads
// adapters: Vungle's plugin never answers a load by itself, its load check
// answers for it 15 s later, and the walk goes on.
#include "lib_ads/lib_ads.h"
#include "platform/native/native.h"
#include "tests/lib_ads/ads_fixture.h"
#include "tests/lib_ads_adapters/video_networks.h"

namespace duster::test {
namespace {

class ItunesWaterfall : public AdsTest {
 public:
  ~ItunesWaterfall() override {
    lib.reset();
    if (app) app->lib_ads.reset();
  }
  // The library of an "itunes" build that shows ads, over the build's
  // catalogue and a cached document of `hooks`, with a Vungle SDK that
  // answers no load by itself; run until its first interstitial load.
  std::shared_ptr<pf::NetworkSdk> start(const pf::Json& hooks) {
    rt.native().device() = *pf::find_device_profile("iphone");
    boot("itunes");
    // This game's "itunes" build shows no ads; here it is one that does.
    app->tovira_settings["showAds"] = true;
    app->tovira_settings["ads_provider_mode"] = "config";
    auto vungle = rt.extensions().add<pf::NetworkSdk>("plugin.tovira.lib_ads.vungle", video_sdk_options("vungle"));
    vungle->latency_ms = 1e9;
    const pf::Json doc = document(hooks, "change_scene,minigame_finished,minigame_exit", "itunes");
    EXPECT_TRUE(app->utils->saveTable(doc, "lib_ads_settings.json"));
    EXPECT_TRUE(app->utils->saveTable({{"last_update", rt.clock().epoch_seconds()}}, "lib_ads_data.json"));
    lib = std::make_shared<LibAdsV2>(*app, default_provider_catalog());
    app->lib_ads = lib;
    h.advance(1000);
    EXPECT_TRUE(lib->initialized.value_or(false));
    h.advance(lib->PRELOAD_AFTER_TIME["interstitial"] * 1000 + 1100);
    return vungle;
  }
  std::shared_ptr<LibAdsV2> lib;
};

TEST_F(ItunesWaterfall, ASilentVungleLoadGivesWayToAUnitySkippableVideo) {
  auto unity = rt.extensions().add<pf::NetworkSdk>("plugin.tovira.lib_ads.unityads", video_sdk_options("unityads"));
  auto vungle = start({hook("vungle", "vungle_app", 1), hook("unityads", "unity_app", 2, "interstitial_video")});
  ASSERT_EQ(vungle->calls_of("load_interstitial").size(), 1u);
  EXPECT_EQ(vungle->calls_of("load_interstitial")[0].args, pf::Json::array({"sid_vungle_app"}));
  EXPECT_TRUE(unity->calls_of("load_skippable_video").empty());

  h.advance(15100);
  // The check's answer (no `_event`) moved the walk on.
  const auto answers = events("interstitial_event");
  ASSERT_FALSE(answers.empty());
  EXPECT_EQ(answers[0], (pf::Json{{"name", "interstitial_event"}, {"action", "preload"}, {"provider", "vungle"},
                                  {"success", false}}));
  h.advance(3000);
  ASSERT_EQ(unity->calls_of("load_skippable_video").size(), 1u);
  EXPECT_EQ(unity->calls_of("load_skippable_video")[0].args, pf::Json::array({"sid_unity_app"}));
  ASSERT_TRUE(lib->is_interstitial_available());

  ASSERT_TRUE(lib->show_interstitial("minigame_finished", true, false, false));
  h.advance(2000);
  std::vector<std::string> seen;
  for (const auto& e : events("interstitial_event"))
    if (e.value("provider", "") == "unityads") seen.push_back(e.value("action", ""));
  EXPECT_EQ(seen, (std::vector<std::string>{"preload", "displayed", "closed"}));
  EXPECT_EQ(events("interstitialClose").size(), 1u);
}

// The SDK's answer to the first of two Vungle hooks ends its check before
// the library hears it: the library walks on inside the answer and loads the
// second hook, whose new check must survive to answer for the silent SDK.
TEST_F(ItunesWaterfall, TheNextHooksLoadCheckSurvivesTheAnswerItWasArmedIn) {
  auto vungle = start({hook("vungle", "v1", 1), hook("vungle", "v2", 2)});
  ASSERT_EQ(vungle->calls_of("load_interstitial").size(), 1u);
  vungle->report("interstitial", "noads");
  ASSERT_EQ(vungle->calls_of("load_interstitial").size(), 2u);
  EXPECT_EQ(vungle->calls_of("load_interstitial")[1].args, pf::Json::array({"sid_v2"}));
  h.advance(15100);
  const auto answers = events("interstitial_event");
  ASSERT_EQ(answers.size(), 2u);
  EXPECT_FALSE(answers[1].contains("_event")) << "the check's own answer";
  // The walk goes on: after the pause both hooks are asked again.
  h.advance(120000);
  EXPECT_GT(vungle->calls_of("load_interstitial").size(), 2u);
}

}  // namespace
}  // namespace duster::test
