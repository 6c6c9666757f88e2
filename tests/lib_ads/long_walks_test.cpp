// Waterfalls of twenty thousand hooks that the walks pass over, from a
// valid document the library has cached: every walk reaches the one hook
// that can serve, and the game gets its ad. Capped hooks are passed over
// one after another; failing hooks answer inside their load call, so each
// answer walks on from within the call before.
#include "lib_ads/lib_ads.h"
#include "tests/lib_ads/ads_fixture.h"

namespace duster::test {
namespace {

constexpr int kPassedOver = 20000;

class LongWalksTest : public AdsTest {
 public:
  // The library over a fresh cached document: 20000 hooks of `p` with
  // `extra`, then the hook "last" of `last`, all of type `ty`.
  LibAdsV2& make(const std::string& ty, const std::string& p, pf::Json extra, const std::string& last) {
    boot();
    app->tovira_settings["banners_disabled"] = false;
    stand_ins.clear();
    stand_in("tovira");
    stand_in("admob");
    pf::Json hooks = pf::Json::array();
    for (int i = 1; i <= kPassedOver; ++i) hooks.push_back(hook(p, "h" + std::to_string(i), i, ty, extra));
    hooks.push_back(hook(last, "last", kPassedOver + 1, ty, {{"s", 1}}));
    EXPECT_TRUE(app->utils->saveTable(document(hooks), "lib_ads_settings.json"));
    EXPECT_TRUE(app->utils->saveTable({{"last_update", rt.clock().epoch_seconds()}}, "lib_ads_data.json"));
    lib = std::make_shared<LibAdsV2>(*app, stand_in_catalog());
    app->lib_ads = lib;
    return *lib;
  }
  // The start (1000 ms), then the unit's first preload.
  void serve(const std::string& unit) {
    h.advance(1000);
    ASSERT_TRUE(lib->initialized.value_or(false));
    h.advance(lib->PRELOAD_AFTER_TIME[unit] * 1000 + 20);
  }
};

TEST_F(LongWalksTest, InterstitialWalkPassesOverCappedHooksToTheOneThatServes) {
  auto& l = make("interstitial", "admob", {{"cap", "0"}}, "admob");
  serve("interstitial");
  auto& admob = stand_ins["admob"];
  ASSERT_EQ(admob.loads, std::vector<std::string>{"last"});
  ASSERT_TRUE(l.check_will_show_interstitial("minigame_finished"));
  ASSERT_TRUE(l.show_interstitial("minigame_finished"));
  EXPECT_EQ(admob.shows, std::vector<std::string>{"last"});
  // After the close the walk passes over every hook, the last one capped
  // now: the cycle ends, and a second later the last hook loads again.
  h.advance(500 + 1000 + 50);
  EXPECT_EQ(admob.loads.size(), 1u);
  h.advance(1000);
  EXPECT_EQ(admob.loads.size(), 2u);
  EXPECT_TRUE(l.is_interstitial_available());
}

TEST_F(LongWalksTest, VideoWalkPassesOverCappedHooksToTheOneThatServes) {
  auto& l = make("rewarded_video", "admob", {{"cap", "0"}}, "admob");
  serve("video");
  auto& admob = stand_ins["admob"];
  ASSERT_EQ(admob.loads, std::vector<std::string>{"last"});
  ASSERT_TRUE(l.is_video_ready("reward").ready);
  l.show_video("reward");
  h.advance(600);
  EXPECT_EQ(admob.shows, std::vector<std::string>{"last"});
  EXPECT_EQ(events("rewarded_video_event").back()["action"], "playback_ended");
}

TEST_F(LongWalksTest, BannerAndPanelWalksRunThroughFailingHooksAndThenPassOverThem) {
  for (const std::string ty : {"banner", "panel"}) {
    SCOPED_TRACE(ty);
    auto& l = make(ty, "admob", pf::Json::object(), "tovira");
    auto& admob = stand_in("admob");
    admob.fill = false;
    serve(ty);
    // Each failure answers inside its load and walks on to the next hook.
    const auto& calls = [&](StandInProvider& p) -> std::vector<std::string>& {
      return ty == "banner" ? p.banner_calls : p.panel_calls;
    };
    EXPECT_EQ(calls(admob).size(), size_t(kPassedOver));
    ASSERT_FALSE(calls(stand_ins["tovira"]).empty());
    EXPECT_EQ(calls(stand_ins["tovira"]).back(), "load last");
    // The next walk passes over the recent failures to the last hook again.
    if (ty == "banner") l.show_banner(true);
    else l.preload_panel(true);
    EXPECT_EQ(calls(admob).size(), size_t(kPassedOver));
    EXPECT_EQ(std::count(calls(stand_ins["tovira"]).begin(), calls(stand_ins["tovira"]).end(), "load last"), 2);
  }
}

}  // namespace
}  // namespace duster::test
