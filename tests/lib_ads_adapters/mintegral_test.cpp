// The Mintegral adapter: its mapping rows replayed through the stand-in
// SDK, the consent flags of its start (from the consent platform, or the ad
// utilities' when the platform's plugin is missing), ads by two ids, its
// banner sizes and its test panel.
#include "platform/display/display.h"
#include "tests/lib_ads_adapters/three_networks_fixture.h"

namespace duster::test {
namespace {

using J = pf::Json;
using namespace table_words;

// The network's name is not in the rows, since the table serves one adapter, and there is no
// column for the rewarded cache. Only the interstitial "noads" passes the report's info on. The
// rows at the end expect no result and no log: they hold types and statuses this adapter must
// leave unanswered.
const ThreeNetworksReport kMintegralRows[] = {
    {"interstitial", "loaded", I, "preload", T, false, "interstitial_loaded"},
    {"interstitial", "noads", I, "preload", F, true, "interstitial_noads"},
    {"interstitial", "closed", I, "closed", U, false, "interstitial_closed"},
    {"interstitial", "opened", I, "displayed", U, false, "interstitial_displayed"},
    {"interstitial", "clicked", "", "", U, false, "interstitial_clicked"},
    {"banner", "loaded", B, "show", T, false, "banner_loaded"},
    {"banner", "noads", B, "show", F, false, "banner_noads"},
    {"banner", "clicked", "", "", U, false, "banner_clicked"},
    {"rewardedVideo", "loaded", V, "preload", T, false, "rewarded_loaded"},
    {"rewardedVideo", "noads", V, "preload", F, false, "rewarded_noads"},
    {"rewardedVideo", "show_video_finished", V, "playback_ended", T, false, "rewarded_finished"},
    {"rewardedVideo", "show_video_error", V, "playback_ended", F, false, "rewarded_error"},
    {"rewardedVideo", "show_video_aborted", V, "playback_ended", F, false, "rewarded_aborted"},
    {"rewardedVideo", "show_video_started", V, "displayed", U, false, "rewarded_displayed"},
    {"rewardedVideo", "clicked", "", "", U, false, "rewarded_clicked"},
    // No native ads, and the other networks' words are not Mintegral's.
    {"native_ad", "loaded", "", "", U, false, ""},
    {"interstitial", "failed", "", "", U, false, ""},
    {"interstitial", "displayed", "", "", U, false, ""},
    {"rewardedVideo", "reward", "", "", U, false, ""},
    {"panelView", "loaded", "", "", U, false, ""},
};

// Adds the row parameter to the shared fixture in a class of its own, so that the plain tests
// below can use `ThreeNetworksTest` without one.
class MintegralMapping : public ThreeNetworksTest, public ::testing::WithParamInterface<ThreeNetworksReport> {};

TEST_P(MintegralMapping, EachReportGivesItsResultAndLog) { replay("mintegral", GetParam()); }

INSTANTIATE_TEST_SUITE_P(EveryRow, MintegralMapping, ::testing::ValuesIn(kMintegralRows));

TEST_F(ThreeNetworksTest, MintegralIgnoresReportsOfOtherNetworks) {
  // The adapter must be started first: without its listener on the bus the empty result list would
  // prove nothing.
  started("mintegral");
  // Both events bear the name the adapter listens to, so the bus delivers them and the provider
  // alone has to rule them out, whether it is a different one or absent.
  for (const J& e : {J{{"name", "MintegralEvent"}, {"provider", "mobvista"}, {"type", "interstitial"}, {"status", "loaded"}},
                     J{{"name", "MintegralEvent"}, {"type", "interstitial"}, {"status", "loaded"}}})
    rt.bus().dispatch(e);
  EXPECT_TRUE(results().empty());
}

// Put into the settings as `mintegral_app_key` and expected back unchanged as the second argument
// of the SDK's start.
constexpr const char* kAppKey = "0123456789abcdef0123456789abcdef";

// The consent flags handed to the SDK's start, by what the consent platform
// can say. Without its plugin the platform knows nothing, and the ad
// utilities' flags (here both set by the debug settings) stay.
TEST_F(ThreeNetworksTest, MintegralStartsWithTheConsentPlatformsFlagsOrTheUtilitiesWhenItIsMissing) {
  struct Case {
    const char* what;
    bool wrapper, plugin;  // a consent wrapper is handed in; its plugin is loaded
    bool gdpr, accepted;   // what the platform answers
    // Kept as JSON so that the same value fits the expected argument array and, through `dump()`,
    // the expected log line.
    J consent, request;    // the start's third and fourth arguments
  };
  // The debug settings make both utility flags true, so a false in the last two rows can only come
  // from the platform. In the first two the platform would answer "not accepted", so a consent of
  // true shows it was not used. `accepted` becomes the consent flag and `gdpr` the request flag:
  // not subject but accepted gives true, false.
  const Case cases[] = {
      {"no consent wrapper", false, false, true, false, true, true},
      {"wrapper without its plugin", true, false, true, false, true, true},
      {"platform: subject, not accepted", true, true, true, false, false, true},
      {"platform: not subject, accepted", true, true, false, true, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The first two rows expect identical log lines, so lines left from one pass would satisfy the
    // checks of the next.
    h.clear_log();
    // `show_cmp` decides whether the wrapper loads its plugin. The extension itself is registered
    // in all four passes, so the second row gets a wrapper whose `plugin_loaded()` is false
    // through this setting.
    boot("play", {{"gdpr_consent", true}, {"gdpr_request", true}, {"mintegral_app_key", kAppKey}, {"show_cmp", c.plugin}});
    // The first two rows rest on both flags being set, so the test stops if the settings did not
    // arrive.
    ASSERT_TRUE(utils->gdpr_consent && utils->gdpr_request);
    // Removed before it is added again, so that the answers offered below are those of the current
    // row.
    rt.extensions().remove("plugin.tovira.sfbx");
    auto platform = rt.extensions().add("plugin.tovira.sfbx");
    platform->offer("set_debug_mode").offer("is_subject_to_gdpr", c.gdpr).offer("all_consents_accepted", c.accepted);
    std::unique_ptr<LibCmp> cmp = c.wrapper ? std::make_unique<LibCmp>(*app) : nullptr;
    // Confirms that the row's setup took effect before the adapter is made. With no wrapper the
    // left side is false, which matches the first row.
    ASSERT_EQ(cmp && cmp->plugin_loaded(), c.plugin);
    install_sdk("mintegral");
    make_adapter("mintegral", cmp.get()).do_init({{"pid", "app-id"}});
    EXPECT_EQ(calls("init"), (std::vector<J>{J::array({"app-id", kAppKey, c.consent, c.request})}));
    // Expected in all four rows, with or without a wrapper, so this line does not tell whose flags
    // were used. The two checks after it do.
    EXPECT_TRUE(h.logged("use_cmp_consent!"));
    EXPECT_TRUE(h.logged("gdpr_request: " + c.request.dump()));
    EXPECT_TRUE(h.logged("gdpr_consent: " + c.consent.dump()));
    // The adapter was given a raw pointer to `cmp`, which dies at the end of this pass, while
    // `adapter` belongs to the fixture and would outlive it. It therefore has to go first.
    adapter.reset();
  }
}

// Made by the library, the adapter asks the library's own consent wrapper.
TEST_F(NetworkInLibraryTest, MintegralStartedByTheLibraryTakesTheConsentPlatformsFlags) {
  boot("play");
  // Written into the settings before `start_library`, so that they are in place when the library
  // makes its wrapper and the adapter.
  app->tovira_settings["show_cmp"] = true;
  app->tovira_settings["mintegral_app_key"] = kAppKey;
  auto platform = rt.extensions().add("plugin.tovira.sfbx");
  platform->offer("set_debug_mode").offer("is_subject_to_gdpr", true).offer("all_consents_accepted", true);
  auto sdk = rt.extensions().add<pf::NetworkSdk>("plugin.tovira.lib_ads.mintegral", three_sdk_options("mintegral"));
  start_library(document({hook("mintegral", "app-id", 1)}), "mintegral");
  h.advance(100);
  // Must hold before the call is indexed below. It also shows that the library started the SDK
  // once.
  ASSERT_EQ(sdk->calls_of("init").size(), 1u);
  EXPECT_EQ(sdk->calls_of("init")[0].args, J::array({"app-id", kAppKey, true, true}));
}

// A start without `pid` still marks the adapter as initialized, logs the start and registers its
// listener, but does not reach the SDK. A later start with the right parameters changes nothing,
// which is why the second half boots again and makes a new adapter.
TEST_F(ThreeNetworksTest, MintegralStartOnceWithStickerOrMissingParams) {
  boot("play", {{"banner_sticker", 3}});
  install_sdk("mintegral");
  auto& a = make_adapter("mintegral");
  a.do_init(J::object());
  EXPECT_TRUE(h.logged("missing params"));
  EXPECT_TRUE(a.initialized.value_or(false));
  EXPECT_TRUE(logged("init", "ads_mintegral"));
  EXPECT_EQ(rt.bus().listener_count("MintegralEvent"), 1u);
  a.do_init({{"pid", "app-id"}});  // the one start is used up
  EXPECT_TRUE(calls("init").empty());

  boot("play", {{"banner_sticker", 3}});
  install_sdk("mintegral");
  make_adapter("mintegral").do_init({{"pid", "app-id"}});
  EXPECT_EQ(calls("init").size(), 1u);
  // The 3 is the `banner_sticker` setting given at boot, handed on with the sticker switched on.
  EXPECT_EQ(calls("set_auto_banner_sticker"), (std::vector<J>{J::array({true, 3})}));
  EXPECT_TRUE(h.logged("auto_banner_sticker: null"));
}

TEST_F(ThreeNetworksTest, MintegralAddressesEveryAdByBothIds) {
  auto& a = started("mintegral");
  const J both = {{"sid", "unit"}, {"tid", "placement"}}, sid_only = {{"sid", "unit"}};
  // Drops the start's lines, so that "missing params" below can only come from the load.
  h.clear_log();
  a.run("load_interstitial", sid_only);
  EXPECT_TRUE(h.logged("missing params"));
  EXPECT_TRUE(calls("load_interstitial").empty());
  EXPECT_FALSE(logged("interstitial_load", "ads_mintegral"));
  a.run("load_interstitial", both);
  EXPECT_EQ(calls("load_interstitial"), (std::vector<J>{J::array({"unit", "placement"})}));
  EXPECT_TRUE(logged("interstitial_load", "ads_mintegral"));
  h.frames(1);
  a.run("show_interstitial", sid_only);  // logged, nothing called
  EXPECT_TRUE(logged("interstitial_show", "ads_mintegral"));
  EXPECT_TRUE(calls("show_interstitial").empty());
  a.run("is_interstitial_ready", both);
  EXPECT_EQ(calls("is_interstitial_loaded"), (std::vector<J>{J::array({"unit", "placement"})}));
  a.run("show_interstitial", both);
  EXPECT_EQ(calls("show_interstitial"), (std::vector<J>{J::array({"unit", "placement"})}));

  // Rewarded: readiness needs both ids; a show only of a loaded video.
  clear();
  // With one id missing the answer is false without asking the SDK.
  EXPECT_FALSE(a.rewarded_ready(sid_only));
  EXPECT_TRUE(calls("is_video_loaded").empty());
  // Both ids are there but no video is loaded, so there is neither a call nor a log line. The
  // interstitial differs: its show is logged even when an id is missing.
  a.run("show_rewarded_video", both);
  EXPECT_TRUE(calls("show_video").empty());
  EXPECT_FALSE(logged("rewarded_show", "ads_mintegral"));
  a.run("load_rewarded_video", both);
  h.frames(1);
  a.run("show_rewarded_video", both);
  EXPECT_EQ(calls("show_video"), (std::vector<J>{J::array({"unit", "placement"})}));
  EXPECT_TRUE(logged("rewarded_show", "ads_mintegral"));

  // Without a plugin: debug lines only.
  boot("play", {{"native_plugins_enabled", false}});
  auto& b = make_adapter("mintegral");
  clear();
  b.run("load_interstitial", both);
  b.run("load_banner", both);
  EXPECT_FALSE(logged("interstitial_load", "ads_mintegral"));
  EXPECT_FALSE(logged("banner_load", "ads_mintegral"));
  // The ids were complete, so the absent plugin must not be reported as missing parameters.
  EXPECT_FALSE(h.logged("missing params"));
  EXPECT_FALSE(b.rewarded_ready(both));
}

TEST_F(ThreeNetworksTest, MintegralBannerSizes) {
  // The visible width is the content width plus the overhang on both sides. `screenOriginX` is
  // zero or negative, so a content width of 320 with an origin of -20 would give 320 + 40 = 360.
  // The runtime is booted first because the display is read from it.
  const double visible = [this] {
    boot();
    const auto& d = rt.display();
    return d.contentWidth() - 2 * d.screenOriginX();
  }();
  struct Case {
    J settings, hook, args;  // the hook beside its ids; the load's arguments after the ids
  };
  // The size name may come from the settings or from the hook. CUSTOM takes the hook's numbers,
  // also from text: "300" and 40 become 300 and 40. CALCULATED ignores the hook's 300 by 90 and
  // uses the visible width with a height of 50. SMART keeps the default 320 by 50.
  const Case cases[] = {
      {J::object(), J::object(), J::array({"top", "BANNER", 320, 50})},
      {{{"banner_size", "SMART"}}, {{"yAlign", "bottom"}}, J::array({"bottom", "SMART", 320, 50})},
      {J::object(), {{"banner_size", "CUSTOM"}, {"banner_width", "300"}, {"banner_height", 40}},
       J::array({"top", "CUSTOM", 300, 40})},
      {J::object(), {{"banner_size", "CALCULATED"}, {"banner_width", 300}, {"banner_height", 90}},
       J::array({"top", "CALCULATED", visible, 50})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.hook.dump());
    boot("play", c.settings);
    install_sdk("mintegral");
    auto& a = make_adapter("mintegral");
    J hook = c.hook;
    hook["sid"] = "unit", hook["tid"] = "placement";
    a.run("load_banner", hook);
    // The ids come first and the case's values follow, as in "unit", "placement", "bottom",
    // "SMART", 320, 50.
    J expected = J::array({"unit", "placement"});
    for (const auto& v : c.args) expected.push_back(v);
    EXPECT_EQ(calls("load_banner"), (std::vector<J>{expected}));
    EXPECT_TRUE(logged("banner_load", "ads_mintegral"));
  }
  // This is the adapter of the loop's last pass, whose SDK has already recorded one banner load. A
  // count of still 1 below therefore means that the hook without `tid` added none.
  auto& a = adapter;
  a->run("load_banner", {{"sid", "unit"}});
  EXPECT_EQ(calls("load_banner").size(), 1u);
  EXPECT_TRUE(h.logged("missing params"));
  a->run("hide_banner");
  a->run("destroy_banner");
  EXPECT_EQ(calls("hide_banner").size(), 1u);
  EXPECT_EQ(calls("destroy_banner").size(), 1u);
}

TEST_F(ThreeNetworksTest, MintegralPanelDrivesTheModule) {
  boot();
  supply_test_params("mintegral", {{"interstitial_params", {{"pid", "app-id"}, {"sid", "is"}, {"tid", "it"}}},
                                   {"rewarded_video_params", {{"sid", "rs"}, {"tid", "rt"}}},
                                   {"banner_params", {{"pid", "bp"}, {"sid", "bs"}, {"tid", "bt"}}}});
  install_sdk("mintegral");
  auto& a = make_adapter("mintegral");
  auto panel = a.test();
  ASSERT_NE(panel, nullptr);
  // Each entry is a label and its y position: 25 apart within a group, 50 between groups. The taps
  // below aim at these positions, so moving a row means changing them too.
  EXPECT_EQ(layout(panel),
            (std::vector<std::string>{"Init@15", "Load interstitial@65", "Show interstitial@90", "Interstitial Ready@115",
                                      "Load Rewarded@165", "Show Rewarded@190", "Rewarded Ready@215",
                                      "Banner pos: top@265", "Banner BANNER@290", "Banner LARGE@315",
                                      "Banner RECT@340", "Banner SMART@365", "Banner CUSTOM@390",
                                      "Banner CALCULATED@415", "Hide banner@465", "Unhide banner@490",
                                      "Destroy banner@515", "Banner sticker: ON@540"}));
  h.tap(75, 15);
  EXPECT_EQ(calls("init")[0][0], "app-id");
  h.tap(75, 115);  // "Interstitial Ready"
  ASSERT_EQ(events("info_event").size(), 1u);
  // The readiness is sent as the text "false", not as a boolean.
  EXPECT_EQ(events("info_event")[0], (J{{"name", "info_event"}, {"provider", "mintegral"}, {"interstitial_ready", "false"}}));
  h.tap(75, 215);  // "Rewarded Ready"
  EXPECT_EQ(events("info_event")[1]["rewarded_ready"], "false");
  EXPECT_EQ(calls("is_video_loaded"), (std::vector<J>{J::array({"rs", "rt"})}));
  panel->removeSelf();

  // Shifted up so that the banner rows lie on the screen.
  clear();
  // Moves the panel up by 250 while `layout` still reports positions within it. "Banner pos" at
  // 265 is thus tapped at 15, "Banner CUSTOM" at 390 at 140 and the sticker row at 540 at 290.
  panel = a.test(0, -250);
  h.tap(75, 15);   // "Banner pos: top" -> bottom
  EXPECT_EQ(layout(panel)[7], "Banner pos: bottom@265");
  h.tap(75, 140);  // "Banner CUSTOM"
  // The tap destroys the old banner at once and loads the new one only after a delay that ends
  // within the 120 ms below. The load then carries the "bottom" chosen by the first tap.
  EXPECT_EQ(calls("destroy_banner").size(), 1u);
  EXPECT_TRUE(calls("load_banner").empty());
  h.advance(120);
  EXPECT_EQ(calls("load_banner"), (std::vector<J>{J::array({"bs", "bt", "bottom", "CUSTOM", 400, 40})}));
  h.tap(75, 290);  // "Banner sticker: ON" twice
  h.tap(75, 290);
  EXPECT_TRUE(a.auto_banner_sticker);
  // The first tap switches the sticker off and the second on again, so the flag ends as it began.
  // Each tap sets the automatic sticker and also shows or hides the current one.
  EXPECT_EQ(calls("set_auto_banner_sticker"), (std::vector<J>{J::array({false, 2}), J::array({true, 2})}));
  EXPECT_EQ(calls("show_banner_sticker"), (std::vector<J>{J::array({false}), J::array({true})}));
  h.tap(75, 240);  // "Unhide banner"
  EXPECT_EQ(calls("show_banner").size(), 1u);
}

}  // namespace
}  // namespace duster::test
