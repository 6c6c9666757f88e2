// The Mobvista adapter: its mapping rows replayed through the stand-in SDK,
// skippable videos answered as interstitials (also through the library's
// interstitial waterfall), ads by the hook's `sid`, and its test panel.
#include "tests/lib_ads_adapters/three_networks_fixture.h"

namespace duster::test {
namespace {

using J = pf::Json;
using namespace table_words;

// Only the interstitial "noads" passes the report's info on. A "skippableVideo" report is left
// unanswered because the answers for such videos arrive under the type "interstitial", as the
// tests below show.
const ThreeNetworksReport kMobvistaRows[] = {
    {"interstitial", "loaded", I, "preload", T, false, "interstitial_loaded"},
    {"interstitial", "noads", I, "preload", F, true, "interstitial_noads"},
    {"interstitial", "closed", I, "closed", U, false, "interstitial_closed"},
    {"interstitial", "opened", I, "displayed", U, false, "interstitial_displayed"},
    {"interstitial", "clicked", "", "", U, false, "interstitial_clicked"},
    {"rewardedVideo", "loaded", V, "preload", T, false, "rewarded_loaded"},
    {"rewardedVideo", "noads", V, "preload", F, false, "rewarded_noads"},
    {"rewardedVideo", "show_video_finished", V, "playback_ended", T, false, "rewarded_finished"},
    {"rewardedVideo", "show_video_error", V, "playback_ended", F, false, "rewarded_error"},
    {"rewardedVideo", "show_video_aborted", V, "playback_ended", F, false, "rewarded_aborted"},
    {"rewardedVideo", "show_video_started", V, "displayed", U, false, "rewarded_displayed"},
    {"rewardedVideo", "clicked", "", "", U, false, "rewarded_clicked"},
    // No banners and no native ads; skippable videos have no type of their own.
    {"banner", "loaded", "", "", U, false, ""},
    {"native_ad", "loaded", "", "", U, false, ""},
    {"skippableVideo", "loaded", "", "", U, false, ""},
    {"interstitial", "failed", "", "", U, false, ""},
};

// Keeps the row parameter out of `ThreeNetworksTest`, which the plain tests below use as it is.
class MobvistaMapping : public ThreeNetworksTest, public ::testing::WithParamInterface<ThreeNetworksReport> {};

// The rows do not name their network, so it is given here and `replay` does the rest.
TEST_P(MobvistaMapping, EachReportGivesItsResultAndLog) { replay("mobvista", GetParam()); }

INSTANTIATE_TEST_SUITE_P(EveryRow, MobvistaMapping, ::testing::ValuesIn(kMobvistaRows));

TEST_F(ThreeNetworksTest, MobvistaIgnoresReportsOfOtherNetworks) {
  started("mobvista");
  // The event name is the right one in both, so they reach the adapter and only the provider can
  // exclude them: first that of the sibling network, then none.
  for (const J& e : {J{{"name", "MobvistaEvent"}, {"provider", "mintegral"}, {"type", "interstitial"}, {"status", "loaded"}},
                     J{{"name", "MobvistaEvent"}, {"type", "interstitial"}, {"status", "loaded"}}})
    rt.bus().dispatch(e);
  EXPECT_TRUE(results().empty());
}

TEST_F(ThreeNetworksTest, MobvistaSkippableVideoIsAnsweredAsAnInterstitial) {
  auto& a = started("mobvista");
  const J hook = {{"pid", "app-id"}, {"sid", "video-unit"}, {"ty", "interstitial_video"}};
  a.run("show_video", hook);  // shown without asking, even with none loaded
  // The SDK's show takes no unit, so the call is expected with an empty argument list although the
  // hook has a `sid`.
  EXPECT_EQ(calls("show_skippable_video"), (std::vector<J>{J::array()}));
  EXPECT_TRUE(calls("is_skippable_video_loaded").empty());
  a.run("load_video", {{"pid", "app-id"}});  // no unit: nothing
  EXPECT_FALSE(logged("video_load", "ads_mobvista"));
  a.run("load_video", hook);
  EXPECT_EQ(calls("load_skippable_video"), (std::vector<J>{J::array({"video-unit"})}));
  EXPECT_TRUE(logged("video_load", "ads_mobvista"));
  // The load has to complete before the second show, or that one would find no video either.
  h.frames(1);
  a.run("show_video", hook);
  EXPECT_TRUE(logged("video_show", "ads_mobvista"));
  h.advance(300);
  std::vector<std::string> seen;
  for (const auto& r : results()) seen.push_back(r["name"].get<std::string>() + " " + r["action"].get<std::string>());
  // Covers all results since the start, so it also proves that the first show, made with nothing
  // loaded, gave no answer. The names are those of the interstitial, although only video
  // operations were run.
  EXPECT_EQ(seen, (std::vector<std::string>{"interstitial_event preload", "interstitial_event displayed",
                                            "interstitial_event closed"}));
  EXPECT_EQ(results()[0]["success"], true);
}

// A document whose one interstitial hook is a skippable Mobvista video
// ("mobvista3" in the document): the library loads it through `load_video`,
// shows it through `show_video` and closes the game's wait on its answers.
TEST_F(NetworkInLibraryTest, MobvistaSkippableVideoServesTheInterstitialUnit) {
  boot("play");
  auto sdk = rt.extensions().add<pf::NetworkSdk>("plugin.tovira.lib_ads.mobvista", three_sdk_options("mobvista"));
  // The hook names "mobvista3" while the plugin and the module are "mobvista", so this also needs
  // the library to lead the one to the other.
  start_library(document({hook("mobvista3", "app-id", 1, "interstitial_video")}), "mobvista");
  // The preload delay is multiplied by 1000 for the clock, and 1100 ms are added for the load to
  // start and be answered.
  h.advance(lib->PRELOAD_AFTER_TIME["interstitial"] * 1000 + 1100);
  EXPECT_EQ(sdk->calls_of("init").size(), 1u);
  ASSERT_EQ(sdk->calls_of("load_skippable_video").size(), 1u);
  // The load must carry the `sid` of the hook, not its `pid`.
  EXPECT_EQ(sdk->calls_of("load_skippable_video")[0].args, J::array({"sid_app-id"}));
  EXPECT_TRUE(sdk->calls_of("load_interstitial").empty());
  // The show below depends on the loaded video counting as an interstitial, so the test stops here
  // if it does not.
  ASSERT_TRUE(lib->is_interstitial_available());

  ASSERT_TRUE(lib->show_interstitial("minigame_finished", true, false, false));
  h.advance(500 + 1000 + 50);
  EXPECT_EQ(sdk->calls_of("show_skippable_video").size(), 1u);
  // Exactly one close event: none would leave the game waiting, and a second would end its wait
  // twice.
  EXPECT_EQ(events("interstitialClose").size(), 1u);
}

TEST_F(ThreeNetworksTest, MobvistaStartsWithTheAppKeyAndAddressesAdsBySid) {
  constexpr const char* key = "fedcba9876543210fedcba9876543210";
  // Only the consent flag is set, so the expected true, false also fixes the order of the last two
  // arguments of the start.
  boot("play", {{"mintegral_app_key", key}, {"gdpr_consent", true}});
  install_sdk("mobvista");
  auto& a = make_adapter("mobvista");
  a.do_init({{"pid", "app-id"}});
  EXPECT_EQ(calls("init"), (std::vector<J>{J::array({"app-id", key, true, false})}));
  clear();
  a.run("load_interstitial", {{"pid", "app-id"}, {"sid", "int-unit"}});
  EXPECT_EQ(calls("load_interstitial"), (std::vector<J>{J::array({"int-unit"})}));
  h.frames(1);
  a.run("show_interstitial", {{"sid", "int-unit"}});
  // The unit is given when loading only; the show passes no arguments.
  EXPECT_EQ(calls("show_interstitial"), (std::vector<J>{J::array()}));

  a.run("load_rewarded_video", {{"tid", "t"}});  // no unit: nothing
  EXPECT_FALSE(logged("rewarded_load", "ads_mobvista"));
  a.run("load_rewarded_video", {{"sid", "rv-unit"}});
  EXPECT_EQ(calls("load_video"), (std::vector<J>{J::array({"rv-unit"})}));
  // The video must be loaded by the next show, so that the missing `tid` is the one reason why
  // nothing is shown.
  h.frames(1);
  a.run("show_rewarded_video", {{"sid", "rv-unit"}});  // no `tid`: logged, not shown
  EXPECT_TRUE(logged("rewarded_show", "ads_mobvista"));
  EXPECT_TRUE(calls("show_video").empty());
  EXPECT_FALSE(a.rewarded_ready({{"tid", "t"}}));
  EXPECT_EQ(calls("is_video_loaded").size(), 0u);  // never asked without a unit
  a.run("show_rewarded_video", {{"sid", "rv-unit"}, {"tid", "rv-placement"}});
  // The placement comes before the unit here, the reverse of Mintegral's order.
  EXPECT_EQ(calls("show_video"), (std::vector<J>{J::array({"rv-placement", "rv-unit"})}));

  // A first start without `pid` uses the one start up.
  boot();
  install_sdk("mobvista");
  auto& b = make_adapter("mobvista");
  b.do_init(J::object());
  b.do_init({{"pid", "app-id"}});
  EXPECT_TRUE(calls("init").empty());
  // The start without `pid` did register the listener, and the second call did not add another.
  EXPECT_EQ(rt.bus().listener_count("MobvistaEvent"), 1u);
  b.onSystemEvent("applicationSuspend");
  EXPECT_TRUE(h.logged("onSystemEvent: applicationSuspend"));
  // Mobvista has no banners, and `offers` lets a caller learn this before running the operation.
  EXPECT_FALSE(b.offers("load_banner"));
}

TEST_F(ThreeNetworksTest, MobvistaPanelDrivesTheModule) {
  boot();
  supply_test_params("mobvista", {{"interstitial_params", {{"pid", "app-id"}, {"sid", "is"}}},
                                  {"rewarded_video_params", {{"sid", "rs"}, {"tid", "rt"}}},
                                  {"video_params", {{"sid", "vs"}}}});
  install_sdk("mobvista");
  auto& a = make_adapter("mobvista");
  auto panel = a.test();
  ASSERT_NE(panel, nullptr);
  // There are no banner rows, and the last row lies at 315, so the taps below need no shifted
  // panel.
  EXPECT_EQ(layout(panel),
            (std::vector<std::string>{"Init@15", "Load interstitial@65", "Show interstitial@90", "Interstitial Ready@115",
                                      "Load Video@165", "Show Video@190", "Video Ready@215", "Load Rewarded@265",
                                      "Show Rewarded@290", "Rewarded Ready@315"}));
  h.tap(75, 15);
  EXPECT_EQ(calls("init")[0][0], "app-id");
  h.tap(75, 165);  // "Load Video"
  EXPECT_EQ(calls("load_skippable_video"), (std::vector<J>{J::array({"vs"})}));
  // "Video Ready" would still answer false without this frame, in which the load completes.
  h.frames(1);
  h.tap(75, 215);  // "Video Ready"
  EXPECT_TRUE(h.logged("skippable video ready: true"));
  h.tap(75, 115);  // "Interstitial Ready": the skippable video is the interstitial's ad
  EXPECT_TRUE(h.logged("interstitial ready: true"));
  h.tap(75, 190);  // "Show Video"
  // Counts the call without comparing arguments; it shows that the button leads to the skippable
  // video's own show.
  EXPECT_EQ(calls("show_skippable_video").size(), 1u);
}

}  // namespace
}  // namespace duster::test
