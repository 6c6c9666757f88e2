// myTarget and Smaato inside the ad library's waterfalls, over their
// stand-in SDKs, beside a stand-in in-house provider: a myTarget plugin
// without banners hands the banner walk on, and Smaato's skippable video
// serves the interstitial unit although it reports as an interstitial.
#include "lib_ads/lib_ads.h"
#include "tests/lib_ads/ads_fixture.h"
#include "tests/lib_ads_adapters/plain_networks.h"

namespace duster::test {
namespace {

class PlainWaterfall : public AdsTest {
 public:
  ~PlainWaterfall() override {
    lib.reset();
    if (app) app->lib_ads.reset();
  }
  // The library over the build's catalogue with the in-house stand-in, the
  // document's networks enabled beside it.
  LibAdsV2& make(const pf::Json& doc, const std::string& network) {
    app->tovira_settings["banners_disabled"] = false;
    stand_in("tovira");
    ProviderCatalog catalog = default_provider_catalog();
    catalog["lib_ads.lib_ads_tovira"] = stand_in_catalog()["lib_ads.lib_ads_tovira"];
    EXPECT_TRUE(app->utils->saveTable(doc, "lib_ads_settings.json"));
    EXPECT_TRUE(app->utils->saveTable({{"last_update", rt.clock().epoch_seconds()}}, "lib_ads_data.json"));
    lib = std::make_shared<LibAdsV2>(*app, catalog);
    app->lib_ads = lib;
    lib->providers.provider_modules[network] = "lib_ads.lib_ads_" + network;
    return *lib;
  }
  std::shared_ptr<LibAdsV2> lib;
};

TEST_F(PlainWaterfall, MytargetWithoutBannerCallsHandsTheBannerWalkOn) {
  boot("play");
  auto o = plain_sdk_options("mytarget");
  o.loads.erase("load_banner");
  std::erase(o.others, "show_banner");
  std::erase(o.others, "hide_banner");
  auto sdk = rt.extensions().add<pf::NetworkSdk>("plugin.tovira.lib_ads.mytarget", o);
  auto& l = make(document({hook("mytarget", "b1", 1, "banner"), hook("tovira", "b2", 2, "banner")}), "mytarget");
  h.advance(1000);
  ASSERT_TRUE(l.initialized.value_or(false));
  h.advance(l.PRELOAD_AFTER_TIME["banner"] * 1000 + 1100);
  ASSERT_EQ(sdk->calls_of("init").size(), 1u);
  // myTarget could not load one and said so; the in-house banner was asked next and filled.
  EXPECT_TRUE(h.logged("load_banner not implemented"));
  EXPECT_EQ(stand_ins["tovira"].banner_calls, std::vector<std::string>{"load b2"});
  EXPECT_DOUBLE_EQ(l.PRELOAD_AFTER_TIME["banner"], 5);
}

TEST_F(PlainWaterfall, SmaatoSkippableVideoServesTheInterstitialUnit) {
  boot("play");
  auto sdk = rt.extensions().add<pf::NetworkSdk>("plugin.tovira.lib_ads.smaato", plain_sdk_options("smaato"));
  pf::Json skippable = hook("smaato", "app", 1, "interstitial_video");
  skippable["sid"] = "skip";
  auto& l = make(document({skippable}), "smaato");
  h.advance(1000);
  ASSERT_TRUE(l.initialized.value_or(false));
  h.advance(l.PRELOAD_AFTER_TIME["interstitial"] * 1000 + 1100);
  // Started with its hook's app id, then asked for the skippable video.
  EXPECT_EQ(sdk->calls_of("init").size(), 1u);
  ASSERT_EQ(sdk->calls_of("load_skippable_video").size(), 1u);
  EXPECT_EQ(sdk->calls_of("load_skippable_video")[0].args, pf::Json::array({"app", "skip"}));
  ASSERT_TRUE(l.is_interstitial_available());

  ASSERT_TRUE(l.show_interstitial("minigame_finished", true, false, false));
  h.advance(1000);
  EXPECT_EQ(sdk->calls_of("show_skippable_video").size(), 1u);
  EXPECT_EQ(events("interstitialClose").size(), 1u);
}

}  // namespace
}  // namespace duster::test
