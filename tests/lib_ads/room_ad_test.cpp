// End to end, headless: a mini-game finished in a room whose ad library has
// a provider that fills. The end popup waits for the interstitial, which
// shows and closes; one coin is paid; the next mini-game inside the minimum
// time between ads shows nothing.
#include "lib_ads/lib_ads.h"
#include "tests/lib_ads/ads_fixture.h"
#include "tests/shell3/room_fixture.h"

namespace duster {
namespace {

class RoomAdTest : public RoomTest {
 public:
  ~RoomAdTest() override {
    if (app) app->lib_ads.reset();
  }
  test::StandInProvider admob{.key = "admob"};
};

TEST_F(RoomAdTest, TheEndPopupWaitsForTheInterstitialAndTheNextOneIsHeldBack) {
  enter(std::vector<int>{1, 3});
  // A server document that lists the game's hook names, fresh in the cache.
  auto doc = test::AdsTest::document({test::AdsTest::hook("admob", "a", 1, "interstitial", {{"s", 1}})},
                                     "minigame_finished,minigame_exit");
  ASSERT_TRUE(app->utils->saveTable(doc, "lib_ads_settings.json"));
  ASSERT_TRUE(app->utils->saveTable({{"last_update", rt->clock().epoch_seconds()}}, "lib_ads_data.json"));
  ProviderCatalog catalog;
  catalog["lib_ads.lib_ads_admob"] = [this](ProviderContext&) { return admob.make(*app); };
  auto lib = std::make_shared<LibAdsV2>(*app, catalog);
  app->lib_ads = lib;
  h.advance(1000 + 7000 + 100);  // start, then the first preload
  ASSERT_EQ(admob.loads.size(), 1u);

  const int coins_before = coins();
  auto& game = open(1);
  for (const auto& t : std::vector<std::string>(game.tools)) {
    wipe(game, t);
    h.advance(600);
  }
  // The popup is up, its button held back until the ad is over.
  std::shared_ptr<EndGamePopup> popup;
  for (int i = 0; i < 60 && !(popup && popup->button); ++i) {
    h.frames(1);
    popup = item_as<EndGamePopup>(ui(), "dialog");
  }
  ASSERT_TRUE(popup && popup->button);
  EXPECT_FALSE(popup->button->isVisible);
  EXPECT_TRUE(admob.shows.empty());
  h.advance(1050);
  ASSERT_EQ(admob.shows.size(), 1u);
  EXPECT_FALSE(popup->button->isVisible);
  EXPECT_EQ(events("interstitialClose").size(), 0u);
  h.advance(500);  // the stand-in closes its ad
  EXPECT_EQ(events("interstitialClose").size(), 1u);
  h.advance(1500);
  EXPECT_TRUE(popup->button->isVisible);
  EXPECT_EQ(coins(), coins_before + 1);
  tap(*popup->button);
  h.advance(300 + 1000 + 100);
  EXPECT_FALSE(item(ui(), "dialog"));

  // A new ad is loaded, but the next request comes too soon after the last.
  h.advance(1500);
  EXPECT_TRUE(lib->is_interstitial_available());
  play_minigame(3);
  EXPECT_EQ(admob.shows.size(), 1u);
  EXPECT_EQ(coins(), coins_before + 2);
  EXPECT_EQ(stored_coins(), coins_before + 2);
}

}  // namespace
}  // namespace duster
