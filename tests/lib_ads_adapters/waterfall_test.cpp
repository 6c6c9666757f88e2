// The play build's interstitial waterfall with the real AdMob adapter over
// the stand-in SDK, beside a stand-in in-house provider: the two take turns.
#include "lib_ads/lib_ads.h"
#include "lib_ads/providers/networks/networks.h"
#include "platform/extensions/network_sdk.h"
#include "tests/lib_ads/ads_fixture.h"
#include "tests/lib_ads_adapters/adapter_fixture.h"

namespace duster::test {
namespace {

class PlayWaterfall : public AdsTest {};

TEST_F(PlayWaterfall, InHouseAndAdmobAlternate) {
  boot("play");
  auto sdk = rt.extensions().add<pf::NetworkSdk>("plugin.tovira.lib_ads.admob", admob_sdk_options());
  stand_in("tovira");
  ProviderCatalog catalog = default_provider_catalog();
  // Only the in-house entry is swapped. AdMob keeps its entry from the default catalogue, so its
  // loads and shows end up in `sdk`.
  catalog["lib_ads.lib_ads_tovira"] = stand_in_catalog()["lib_ads.lib_ads_tovira"];
  const pf::Json doc =
      document({hook("tovira", "tovira_pid", 1), hook("admob", "admob_unit", 2)});
  // Both tables must be saved before the library runs, since its hooks come from this document.
  ASSERT_TRUE(app->utils->saveTable(doc, "lib_ads_settings.json"));
  ASSERT_TRUE(app->utils->saveTable({{"last_update", rt.clock().epoch_seconds()}}, "lib_ads_data.json"));
  lib = std::make_shared<LibAdsV2>(*app, catalog);
  app->lib_ads = lib;

  h.advance(1000);
  ASSERT_TRUE(lib->initialized.value_or(false));
  // The delay is scaled by 1000 for the millisecond clock, with 1100 ms on top so that the first
  // show finds an ad loaded.
  h.advance(lib->PRELOAD_AFTER_TIME["interstitial"] * 1000 + 1100);
  // AdMob was started with its hook's app id.
  ASSERT_EQ(sdk->calls_of("init").size(), 1u);
  EXPECT_EQ(sdk->calls_of("init")[0].args[0], "sid_admob_unit");

  for (int i = 0; i < 4; ++i) {
    ASSERT_TRUE(lib->show_interstitial("minigame_finished", true, false, false));
    h.advance(500 + 1000 + 50);
    // A pass takes 1550 ms, or 2550 ms when the next ad is not ready yet; without the extra second
    // the next show could fail.
    if (!lib->is_interstitial_available()) h.advance(1000);
  }
  std::vector<std::string> shown;
  for (const auto& e : events("interstitial_event"))
    if (e.value("action", "") == "displayed") shown.push_back(e.value("provider", ""));
  // Strict turns, although the in-house hook holds number 1 throughout.
  EXPECT_EQ(shown, (std::vector<std::string>{"tovira", "admob", "tovira", "admob"}));
  EXPECT_EQ(events("interstitialClose").size(), 4u);
  EXPECT_EQ(sdk->calls_of("show_interstitial").size(), 2u);
  for (const auto& c : sdk->calls_of("load_interstitial")) EXPECT_EQ(c.args, pf::Json::array({"admob_unit"}));
}

}  // namespace
}  // namespace duster::test
