// onemobile: the start that waits for an app id, loads by `pid` and `sid`,
// the banner defaults, and its panel.
#include "tests/lib_ads_adapters/plain_networks.h"

namespace duster::test {
namespace {

using J = pf::Json;

// A start without an app id, whether the parameters are empty or null, must not register a
// listener or use up the start. The first id then counts for good, and later ones are ignored.
TEST_F(PlainNetworkTest, OnemobileStartsOnlyOnceAnAppIdComes) {
  boot();
  install_plain("onemobile");
  auto& a = make_plain("onemobile");
  a.do_init(J::object());
  a.do_init(nullptr);
  EXPECT_FALSE(a.initialized.value_or(false));
  EXPECT_EQ(rt.bus().listener_count("OnemobileEvent"), 0u);
  EXPECT_TRUE(calls("init").empty());
  EXPECT_EQ(count_lines("init / ads_onemobile"), 2);  // every call logs while not started
  sdk->report("interstitial", "loaded");          // nobody listens yet
  EXPECT_TRUE(results().empty());

  a.do_init({{"pid", "app"}});
  a.do_init({{"pid", "other"}});
  EXPECT_TRUE(*a.initialized);
  // Only the first id reaches the plugin; the call with "other" finds the module started.
  EXPECT_EQ(calls("init"), (std::vector<J>{J::array({"app"})}));
  EXPECT_EQ(rt.bus().listener_count("OnemobileEvent"), 1u);
  // Two refused calls and the one that started make three lines; the call after the start logs
  // nothing.
  EXPECT_EQ(count_lines("init / ads_onemobile"), 3);

  // Without a plugin an app id still starts the module.
  boot("play", {{"native_plugins_enabled", false}});
  // For ironSource a missing plugin blocks the start; here the id alone decides, and the listener
  // is registered too.
  auto& b = make_plain("onemobile");
  b.do_init({{"pid", "app"}});
  EXPECT_TRUE(*b.initialized);
  EXPECT_EQ(rt.bus().listener_count("OnemobileEvent"), 1u);
}

TEST_F(PlainNetworkTest, OnemobileLoadsTakeBothIdsAndBannersHaveDefaults) {
  boot();
  install_plain("onemobile");
  auto& a = make_plain("onemobile");
  a.do_init({{"pid", "app"}});
  clear();
  // Each half lacks one of the two ids. Both loads must then do nothing, without a plugin call or
  // a log line.
  for (const J& half : {J{{"pid", "p"}}, J{{"sid", "s"}}}) {
    a.run("load_interstitial", half);
    a.run("load_banner", half);
  }
  EXPECT_TRUE(sdk->calls().empty());
  EXPECT_FALSE(h.logged("/ ads_onemobile"));

  a.run("load_interstitial", {{"pid", "p"}, {"sid", "s"}});
  a.run("show_interstitial");
  a.run("load_banner", {{"pid", "p"}, {"sid", "s"}});
  a.run("load_banner", {{"pid", "p"}, {"sid", "s"}, {"yAlign", "bottom"}, {"size", "large"}});
  a.run("hide_banner");
  a.run("show_banner");
  // The whole sequence is compared, so order counts too. A banner without options gets "top" and
  // "small", and the hook's `yAlign` and `size` replace them one by one.
  EXPECT_EQ(sdk_calls(), (std::vector<std::string>{
                             "load_interstitial [\"p\",\"s\"]", "show_interstitial []",
                             "load_banner [\"p\",\"s\",\"top\",\"small\"]",
                             "load_banner [\"p\",\"s\",\"bottom\",\"large\"]", "hide_banner []", "show_banner []"}));
  // No rewarded videos here.
  EXPECT_FALSE(a.offers("load_rewarded_video"));
  EXPECT_FALSE(a.offers("is_rewarded_video_ready"));
  EXPECT_FALSE(a.offers("destroy_banner"));
}

// The size a document gives in a hook's `par` reaches the banner load.
TEST_F(PlainNetworkTest, OnemobileBannerSizeFromTheHooksPar) {
  boot();
  install_plain("onemobile");
  auto& a = make_plain("onemobile");
  Hook hook;
  // The ids are only in the hook's fields and the size only in its record, so the load has to draw
  // on both.
  hook.p = "onemobile", hook.ty = "banner", hook.pid = "p", hook.sid = "s";
  hook.record = {{"p", "onemobile"}, {"ty", "banner"}, {"par", {{"size", "medium"}}}, {"size", "medium"}};
  a.load_banner(hook);
  EXPECT_EQ(calls("load_banner"), (std::vector<J>{J::array({"p", "s", "top", "medium"})}));
}

TEST_F(PlainNetworkTest, OnemobilePanel) {
  boot();
  const J entry = {{"interstitial_params", {{"pid", "app-test"}, {"sid", "int-test"}}},
                   {"banner_params", {{"pid", "app-test"}, {"sid", "ban-test"}}}};
  // The parameters must be in place before `test()`, which logs the entry and builds the rows from
  // it.
  supply_test_params("onemobile", entry);
  install_plain("onemobile");
  auto& a = make_plain("onemobile");
  auto panel = a.test(0, 0);
  ASSERT_NE(panel, nullptr);
  EXPECT_TRUE(h.logged(entry.dump()));  // the whole entry first
  EXPECT_EQ(layout(panel), (std::vector<std::string>{"Init@15", "Show banner@65", "Hide banner@90",
                                                     "Load interstitial@140", "Show interstitial@165"}));
  // Taps every row from top to bottom. The panel is at 0, 0, so the rows' own y values are the
  // places to tap.
  for (double y : {15, 65, 90, 140, 165}) h.tap(75, y);
  // "Init" gives two calls, with the debug mode set before the plugin's `init`. The banner row
  // passes no options, so the defaults "top" and "small" appear again.
  EXPECT_EQ(sdk_calls(), (std::vector<std::string>{"SetDebugMode [true]", "init [\"app-test\"]",
                                                   "load_banner [\"app-test\",\"ban-test\",\"top\",\"small\"]",
                                                   "hide_banner []", "load_interstitial [\"app-test\",\"int-test\"]",
                                                   "show_interstitial []"}));
}

}  // namespace
}  // namespace duster::test
