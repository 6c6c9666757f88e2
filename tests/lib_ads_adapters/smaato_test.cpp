// Smaato: onemobile's start and loads, the skippable video that its SDK
// reports as an interstitial, rewarded videos ready by the cache, and its
// panel.
#include "tests/lib_ads_adapters/plain_networks.h"

namespace duster::test {
namespace {

using J = pf::Json;

TEST_F(PlainNetworkTest, SmaatoStartsLikeOnemobile) {
  boot();
  install_plain("smaato");
  auto& a = make_plain("smaato");
  a.do_init(J::object());
  EXPECT_FALSE(a.initialized.value_or(false));
  EXPECT_EQ(rt.bus().listener_count("SmaatoEvent"), 0u);
  a.do_init({{"pid", "app"}});
  a.do_init({{"pid", "app"}});
  EXPECT_EQ(calls("init"), (std::vector<J>{J::array({"app"})}));
  EXPECT_EQ(rt.bus().listener_count("SmaatoEvent"), 1u);
}

// The skippable video is heard as an interstitial: loaded, displayed and
// closed come as `interstitial_event`. Its show asks nothing first.
TEST_F(PlainNetworkTest, SmaatoSkippableVideoReportsAsAnInterstitial) {
  boot();
  install_plain("smaato");
  auto& a = make_plain("smaato");
  a.do_init({{"pid", "app"}});
  clear();
  a.run("show_video");  // nothing loaded: the plugin is asked all the same
  a.run("load_video", {{"pid", "app"}});  // no `sid`: nothing
  a.run("load_video", {{"pid", "app"}, {"sid", "skip"}});
  h.frames(1);
  a.run("show_video");
  h.advance(300);
  EXPECT_EQ(sdk_calls(), (std::vector<std::string>{"show_skippable_video []", "load_skippable_video [\"app\",\"skip\"]",
                                                   "show_skippable_video []"}));
  EXPECT_EQ(answers(), (std::vector<std::string>{"interstitial_event preload true", "interstitial_event displayed",
                                                 "interstitial_event closed"}));
  EXPECT_TRUE(logged("video_load", "ads_smaato"));
  EXPECT_TRUE(logged("video_show", "ads_smaato"));
  // The library reaches it through its interstitial-video operations.
  EXPECT_TRUE(a.offers("load_video"));
  EXPECT_TRUE(a.offers("show_video"));
}

TEST_F(PlainNetworkTest, SmaatoRewardedVideosByBothIdsReadyByTheCache) {
  boot();
  install_plain("smaato");
  auto& a = make_plain("smaato");
  a.do_init({{"pid", "app"}});
  clear();
  a.run("load_rewarded_video", {{"sid", "rv"}});
  EXPECT_TRUE(calls("load_video").empty());
  a.run("load_rewarded_video", {{"pid", "app"}, {"sid", "rv"}});
  EXPECT_EQ(calls("load_video"), (std::vector<J>{J::array({"app", "rv"})}));
  EXPECT_FALSE(a.rewarded_ready(nullptr));  // the answer is not in yet
  h.frames(1);
  EXPECT_TRUE(a.rewarded_ready(nullptr));
  a.run("show_rewarded_video");
  EXPECT_FALSE(*a.rewarded_video_preloaded);
  h.advance(300);
  EXPECT_EQ(answers(), (std::vector<std::string>{"video_event preload true", "video_event displayed",
                                                 "video_event playback_ended true"}));
  a.run("show_rewarded_video");  // used up: nothing more is asked
  EXPECT_EQ(calls("show_video").size(), 1u);
}

TEST_F(PlainNetworkTest, SmaatoPanel) {
  boot();
  const J entry = {{"interstitial_params", {{"pid", "app-test"}, {"sid", "int-test"}}},
                   {"banner_params", {{"pid", "app-test"}, {"sid", "ban-test"}, {"size", "large"}}},
                   {"video_params", {{"pid", "app-test"}, {"sid", "skip-test"}}},
                   {"rewarded_video_params", {{"pid", "app-test"}, {"sid", "rv-test"}}}};
  supply_test_params("smaato", entry);
  install_plain("smaato");
  auto& a = make_plain("smaato");
  auto panel = a.test(0, 0);
  ASSERT_NE(panel, nullptr);
  EXPECT_TRUE(h.logged(entry.dump()));
  EXPECT_EQ(layout(panel),
            (std::vector<std::string>{"Init@15", "Show banner@65", "Hide banner@90", "Load interstitial@140",
                                      "Show interstitial@165", "Load video@215", "Show video@240", "Load Rewarded@290",
                                      "Show Rewarded@315", "Rewarded Ready@340"}));
  clear();
  for (double y : {15, 65, 215, 240, 290}) h.tap(75, y);
  h.frames(1);
  h.tap(75, 340);
  EXPECT_EQ(sdk_calls(), (std::vector<std::string>{"init [\"app-test\"]",
                                                   "load_banner [\"app-test\",\"ban-test\",\"top\",\"large\"]",
                                                   "load_skippable_video [\"app-test\",\"skip-test\"]",
                                                   "show_skippable_video []", "load_video [\"app-test\",\"rv-test\"]"}));
  EXPECT_TRUE(h.logged("video ready: true"));
}

}  // namespace
}  // namespace duster::test
