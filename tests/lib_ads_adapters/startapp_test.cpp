// StartApp: the start with its app id, loads without ids, readiness from
// the plugin, and its panel, which needs no test parameters.
#include "tests/lib_ads_adapters/plain_networks.h"

namespace duster::test {
namespace {

using J = pf::Json;

// Each case starts the adapter twice, the second time with another id. All three end initialized
// with one listener, but only the case with a pid and a loaded plugin reaches the plugin's init.
TEST_F(PlainNetworkTest, StartappStartsOnceAndListensInAnyCase) {
  struct Case {
    J settings, init_params;
    std::vector<J> init_calls;
  };
  // In the second case the first start has no pid, yet it still uses up the one start: the later
  // "200000002" never reaches the plugin, so its init_calls stay empty.
  const Case cases[] = {
      {J::object(), {{"pid", "200000001"}}, {J::array({"200000001"})}},
      {J::object(), J::object(), {}},
      {{{"native_plugins_enabled", false}}, {{"pid", "200000001"}}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.settings.dump() + " " + c.init_params.dump());
    // The count of start lines below runs over the whole log, so a line left by the previous case
    // would make it 2.
    h.clear_log();
    boot("play", c.settings);
    install_plain("startapp");
    auto& a = make_plain("startapp");
    a.do_init(c.init_params);
    a.do_init({{"pid", "200000002"}});  // once per run
    EXPECT_TRUE(*a.initialized);
    // A second listener would make the adapter handle each SDK report twice.
    EXPECT_EQ(rt.bus().listener_count("StartAppEvent"), 1u);
    EXPECT_EQ(calls("init"), c.init_calls);
    EXPECT_EQ(count_lines("init / ads_startapp"), 1);
  }
}

TEST_F(PlainNetworkTest, StartappLoadsCarryNoIds) {
  boot();
  install_plain("startapp");
  auto& a = make_plain("startapp");
  a.do_init({{"pid", "200000001"}});
  // Drops the start's own plugin calls, so that the exact list below holds these six operations
  // only.
  clear();
  a.run("load_banner");  // no hook at all: "top"
  a.run("load_banner", {{"yAlign", "bottom"}, {"sid", "ignored"}});
  a.run("load_interstitial");
  // Sent before a frame has passed, so the load is still unanswered. The list shows no
  // is_interstitial_loaded between the two calls: the show does not ask first.
  a.run("show_interstitial");
  a.run("load_rewarded_video", {{"pid", "ignored"}});
  a.run("hide_banner");
  EXPECT_EQ(sdk_calls(), (std::vector<std::string>{"load_banner [\"top\"]", "load_banner [\"bottom\"]",
                                                   "load_interstitial []", "show_interstitial []", "load_video []",
                                                   "hide_banner []"}));
  for (const char* action : {"banner_load", "interstitial_load", "interstitial_show", "rewarded_load"})
    EXPECT_TRUE(logged(action, "ads_startapp")) << action;
}

TEST_F(PlainNetworkTest, StartappRewardedReadinessAsksThePlugin) {
  boot();
  install_plain("startapp");
  auto& a = make_plain("startapp");
  a.do_init({{"pid", "200000001"}});
  // Set against the plugin's state on purpose: a false answer can then come only from
  // is_video_loaded.
  a.rewarded_video_preloaded = true;
  EXPECT_FALSE(a.rewarded_ready(nullptr));  // the plugin holds none: the cache is not asked
  a.run("show_rewarded_video");
  EXPECT_TRUE(calls("show_video").empty());

  a.run("load_rewarded_video");
  h.frames(1);
  EXPECT_TRUE(a.rewarded_ready(nullptr));
  a.run("show_rewarded_video");
  EXPECT_EQ(calls("show_video"), (std::vector<J>{J::array()}));
  EXPECT_FALSE(*a.rewarded_video_preloaded);  // cleared before the show all the same

  // With native plugins off there is nothing to ask, and readiness is false even with the cache
  // set. make_plain resets the fixture's adapter, so `a` must not be used from here on.
  boot("play", {{"native_plugins_enabled", false}});
  auto& b = make_plain("startapp");
  b.rewarded_video_preloaded = true;
  EXPECT_FALSE(b.rewarded_ready(nullptr));
}

TEST_F(PlainNetworkTest, StartappPanelWithoutTestParameters) {
  boot();
  install_plain("startapp");
  auto& a = make_plain("startapp");
  auto panel = a.test(0, 0);
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(layout(panel),
            (std::vector<std::string>{"Init@15", "Show banner@65", "Hide banner@90", "Load interstitial@140",
                                      "Show interstitial@165", "Interstitial ready@190", "Load Rewarded@240",
                                      "Show Rewarded@265", "Rewarded Ready@290"}));
  clear();
  // The taps follow the y values of the layout above. 190 comes right after the interstitial load
  // at 140 with no frame between, hence "interstitial ready: false"; the same button says true
  // after the frame.
  for (double y : {15, 65, 140, 190, 240}) h.tap(75, y);
  ASSERT_EQ(calls("init").size(), 1u);
  const std::string id = calls("init")[0][0].get<std::string>();
  // No test parameters supply the id, so only its form is checked: nine characters, all digits.
  EXPECT_EQ(id.size(), 9u);
  EXPECT_EQ(id.find_first_not_of("0123456789"), std::string::npos);
  EXPECT_EQ(calls("load_banner"), (std::vector<J>{J::array({"top"})}));
  EXPECT_TRUE(h.logged("interstitial ready: false"));
  h.frames(1);
  h.tap(75, 190);
  h.tap(75, 290);
  EXPECT_TRUE(h.logged("interstitial ready: true"));
  EXPECT_TRUE(h.logged("video ready: true"));
}

}  // namespace
}  // namespace duster::test
