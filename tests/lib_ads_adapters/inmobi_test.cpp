// The InMobi adapter: every mapping row, where its plugin loads, its start
// with the account id and consent flags, calls by ad unit id, and its panel.
#include "lib_ads/providers/test_panel.h"
#include "lib_ads/providers/windows_bridge.h"
#include "platform/native/native.h"
#include "tests/lib_ads_adapters/network_replay.h"

namespace duster::test {
namespace {

using J = pf::Json;

// Used both to install the simulated SDK and to replay the table, so it has to match the name the
// adapter looks up.
constexpr const char* kPlugin = "plugin.tovira.lib_ads.inmobi";
// Passed in as a build setting, so that the first argument of init can be compared exactly. It has
// the form AccountIdIsABuildSetting demands: 32 lowercase hex digits.
constexpr const char* kAccount = "0123456789abcdef0123456789abcdef";

// Simulated plugin for these tests. An interstitial show reports "opened" and not "displayed", and
// there is no destroy function for banners, so the adapter has to live with hide_banner alone.
pf::NetworkSdkOptions inmobi_sdk() {
  return network_sdk("InMobiEvent", "inmobi",
                     {{"load_interstitial", "interstitial"}, {"load_video", "rewardedVideo"}, {"load_banner", "banner"}},
                     {{"show_interstitial", "interstitial"}, {"show_video", "rewardedVideo"}},
                     {{"is_interstitial_loaded", "interstitial"}, {"is_video_loaded", "rewardedVideo"}},
                     {"SetDebugMode", "init", "show_banner", "hide_banner"},
                     {{"interstitial", {"opened", "closed"}},
                      {"rewardedVideo", {"show_video_started", "show_video_finished"}}});
}

class Inmobi : public NetworkTest {
 public:
  // Boots the "play" store with the plugin installed and a known account id. Each call begins a
  // new call record, which the loop in Panel relies on.
  NetworkAdapter& start() {
    return started("inmobi", inmobi_table, kPlugin, inmobi_sdk(), nullptr, "play", {{"inmobi_account_id", kAccount}});
  }
};

using namespace table_words;

// Here "opened" gives the displayed result and "displayed" gives nothing. An aborted video ends as
// a failed playback, while "show_video_cancelled" is not one of this network's words. An ad type
// the table does not know, such as native_ad, gives neither result nor log.
TEST_F(Inmobi, EveryMappingRow) {
  replay("inmobi", inmobi_table, kPlugin, inmobi_sdk(), nullptr,
         {
             {"interstitial", "loaded", I, "preload", T, false, "interstitial_loaded", U},
             {"interstitial", "noads", I, "preload", F, true, "interstitial_noads", U},
             {"interstitial", "closed", I, "closed", U, false, "interstitial_closed", U},
             {"interstitial", "opened", I, "displayed", U, false, "interstitial_displayed", U},
             {"interstitial", "displayed", "", "", U, false, "", U},
             {"interstitial", "clicked", "", "", U, false, "interstitial_clicked", U},
             {"banner", "loaded", B, "show", T, false, "banner_loaded", U},
             {"banner", "noads", B, "show", F, false, "banner_noads", U},
             {"banner", "clicked", "", "", U, false, "banner_clicked", U},
             {"rewardedVideo", "loaded", V, "preload", T, false, "rewarded_loaded", U},
             {"rewardedVideo", "noads", V, "preload", F, false, "rewarded_noads", U},
             {"rewardedVideo", "show_video_finished", V, "playback_ended", T, false, "rewarded_finished", U},
             {"rewardedVideo", "show_video_error", V, "playback_ended", F, false, "rewarded_error", U},
             {"rewardedVideo", "show_video_aborted", V, "playback_ended", F, false, "rewarded_aborted", U},
             {"rewardedVideo", "show_video_cancelled", "", "", U, false, "", U},
             {"rewardedVideo", "show_video_started", V, "displayed", U, false, "rewarded_displayed", U},
             {"rewardedVideo", "clicked", "", "", U, false, "rewarded_clicked", U},
             {"native_ad", "loaded", "", "", U, false, "", U},
         });
}

// Creates the adapter once per store, without starting it, and checks whether it picked up the
// plugin. The Windows case keeps the Android device profile, so the store alone must rule the
// plugin out.
TEST_F(Inmobi, PluginOnItunesAndAndroidNothingOnWindows) {
  struct Case {
    const char* store;
    const char* device;
    bool plugin;
  };
  const Case cases[] = {{"play", "android-phone", true}, {"itunes", "iphone", true}, {"windows", "android-phone", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.store);
    rt.native().device() = *pf::find_device_profile(c.device);
    boot(c.store, {{"native_plugins_enabled", true}});
    // Installed for every store, Windows included, so a null plugin there comes from the adapter
    // not taking it and not from an empty registry.
    install(kPlugin, inmobi_sdk());
    auto& a = make_with("inmobi", inmobi_table);
    EXPECT_EQ(a.plugin() != nullptr, c.plugin);
    // The debug switch is set while the adapter is being made, as do_init has not been called
    // here.
    EXPECT_EQ(calls("SetDebugMode").size(), c.plugin ? 1u : 0u);
    EXPECT_FALSE(rt.extensions().has(kNativeBridge));  // not even the Windows bridge
  }
}

// Boots without giving an account id, so the value that reaches init has to come from the build's
// own settings. Only its form is checked.
TEST_F(Inmobi, AccountIdIsABuildSetting) {
  boot();
  install(kPlugin, inmobi_sdk());
  make_with("inmobi", inmobi_table).do_init(nullptr);
  // Stops the test before the indexing below, which needs at least one recorded call.
  ASSERT_EQ(calls("init").size(), 1u);
  const J account = calls("init")[0][0];
  ASSERT_TRUE(account.is_string());
  EXPECT_EQ(account.get<std::string>().size(), 32u);
  // The search returns npos only when every character is in the list; an uppercase letter at
  // position 3, for example, would make it return 3 and fail.
  EXPECT_EQ(account.get<std::string>().find_first_not_of("0123456789abcdef"), std::string::npos);
}

// Runs the start once for each value of the consent request flag, with consent itself given both
// times.
TEST_F(Inmobi, StartsOnceWithAccountConsentAndAgeRestriction) {
  for (const bool request : {true, false}) {
    SCOPED_TRACE(request);
    boot("play", {{"inmobi_account_id", kAccount}});
    // The flags are set after the boot and before do_init, which passes them on.
    utils->gdpr_request = request;
    utils->gdpr_consent = true;
    install(kPlugin, inmobi_sdk());
    auto& a = make_with("inmobi", inmobi_table);
    a.do_init({{"pid", "ignored"}});
    // The repeated start must leave both the init call and the listener at one.
    a.do_init(nullptr);
    // The request flag travels as the number 1 or 0, while the values on either side of it stay
    // booleans. The id in the hook is not used.
    EXPECT_EQ(calls("init"), (std::vector<J>{J::array({kAccount, true, request ? 1 : 0, true})}));
    EXPECT_TRUE(h.logged(std::string("gdpr: ") + (request ? "1" : "0")));
    EXPECT_TRUE(h.logged("age restricted: true"));
    EXPECT_EQ(rt.bus().listener_count("InMobiEvent"), 1u);
  }
}

// Loads, shows and readiness checks each go to the plugin with the ad unit id from the hook. The
// test goes from calls without an id, through shows before loading, to the normal order.
TEST_F(Inmobi, CallsByAdUnit) {
  auto& a = start();
  // Without an id: loads do nothing, shows only log, readiness is false.
  for (const char* op : {"load_interstitial", "load_rewarded_video", "load_banner", "show_interstitial",
                         "show_rewarded_video"})
    a.run(op, J::object());
  EXPECT_FALSE(a.rewarded_ready(J::object()));
  // The whole call record is checked, so even a readiness question sent without an id would fail
  // here.
  EXPECT_TRUE(sdk->calls().empty());
  EXPECT_TRUE(logged("interstitial_show", "ads_inmobi"));
  EXPECT_TRUE(logged("rewarded_show", "ads_inmobi"));
  EXPECT_FALSE(logged("interstitial_load", "ads_inmobi"));

  // The interstitial is shown without asking, even when none is loaded.
  a.run("show_interstitial", {{"pid", "i"}});
  EXPECT_EQ(calls("show_interstitial"), (std::vector<J>{J::array({"i"})}));
  a.run("show_rewarded_video", {{"pid", "r"}});  // asked first: not ready
  EXPECT_TRUE(calls("show_video").empty());
  EXPECT_EQ(calls("is_video_loaded"), (std::vector<J>{J::array({"r"})}));

  a.run("load_interstitial", {{"pid", "i"}});
  a.run("load_rewarded_video", {{"pid", "r"}});
  a.run("load_banner", {{"pid", "b"}});
  // The same banner id is loaded again to compare positions: the load above names none and goes
  // out as "top", this one as "bottom".
  a.run("load_banner", {{"pid", "b"}, {"yAlign", "bottom"}});
  // Gives the load answers time to arrive; without it the rewarded show below would again find
  // nothing ready.
  h.frames(1);
  a.run("show_rewarded_video", {{"pid", "r"}});
  EXPECT_EQ(calls("load_interstitial"), (std::vector<J>{J::array({"i"})}));
  EXPECT_EQ(calls("load_video"), (std::vector<J>{J::array({"r"})}));
  EXPECT_EQ(calls("load_banner"), (std::vector<J>{J::array({"b", "top"}), J::array({"b", "bottom"})}));
  // Two rewarded shows were asked for with this id, but only the one after the load may reach the
  // plugin.
  EXPECT_EQ(calls("show_video"), (std::vector<J>{J::array({"r"})}));
  EXPECT_EQ(a.destroy_banner, nullptr);  // the library falls back to hide_banner
  a.run("hide_banner");
  EXPECT_EQ(calls("hide_banner").size(), 1u);
}

// Banner calls on a plugin that has no banner functions must end in a log line, not in a failed
// call.
TEST_F(Inmobi, BannerCallsTheLibraryLacks) {
  boot();
  auto o = inmobi_sdk();
  // Loading functions are kept apart from the other functions, so both lists have to be cut. The
  // debug switch and init stay, as the adapter still needs them.
  o.loads.erase("load_banner");
  o.others = {"SetDebugMode", "init"};
  install(kPlugin, o);
  auto& a = make_with("inmobi", inmobi_table);
  a.run("load_banner", {{"pid", "b"}});
  a.run("show_banner");
  a.run("hide_banner");
  for (const char* line : {"load_banner not implemented", "show_banner not implemented", "hide_banner not implemented"})
    EXPECT_TRUE(h.logged(line)) << line;
  // The load attempt is logged even though the plugin has no function to carry it out.
  EXPECT_TRUE(logged("banner_load", "ads_inmobi"));
}

// Checks that a second ad unit in the test settings adds its own group of rows, and that the taps
// use the ids from those settings.
TEST_F(Inmobi, Panel) {
  struct Case {
    J entry;
    std::vector<std::string> layout;
  };
  // Each extra unit adds three rows and a gap, 100 in all. The second interstitial takes position
  // 165, so "Load Rewarded" moves from 165 to 265, and its own second group starts at 365.
  const Case cases[] = {
      {{{"interstitial_params", {{"pid", "i-t"}}}, {"rewarded_video_params", {{"pid", "r-t"}}}},
       {"Init@15", "Load interstitial@65", "Show interstitial@90", "Interstitial ready@115", "Load Rewarded@165",
        "Show Rewarded@190", "Rewarded Ready@215"}},
      {{{"interstitial_params", {{"pid", "i-t"}}},
        {"rewarded_video_params", {{"pid", "r-t"}}},
        {"interstitial_params_2", {{"pid", "i2-t"}}},
        {"rewarded_video_params_2", {{"pid", "r2-t"}}}},
       {"Init@15", "Load interstitial@65", "Show interstitial@90", "Interstitial ready@115", "Load interstitial 2@165",
        "Show interstitial 2@190", "Interstitial ready 2@215", "Load Rewarded@265", "Show Rewarded@290",
        "Rewarded Ready@315", "Load Rewarded 2@365", "Show Rewarded 2@390", "Rewarded Ready 2@415"}},
  };
  for (const auto& c : cases) {
    auto& a = start();
    // Written after the start and before the panel is opened, since the rows depend on this entry.
    ASSERT_TRUE(rt.storage().write(kTestSettingsFile, J{{"play", {{"inmobi", c.entry}}}}.dump()));
    auto panel = a.test();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel_layout(panel), c.layout);
    // The first interstitial group sits at the same place in both layouts, so the same taps, load
    // at 65 and ready at 115, fit both cases. No time is let pass between them, so readiness is
    // still false.
    h.tap(75, 65);
    h.tap(75, 115);
    EXPECT_EQ(calls("load_interstitial"), (std::vector<J>{J::array({"i-t"})}));
    EXPECT_EQ(calls("is_interstitial_loaded"), (std::vector<J>{J::array({"i-t"})}));
    EXPECT_TRUE(h.logged("interstitial ready: false"));
    // Takes the panel away before the next case opens its own at the same position.
    panel->removeSelf();
  }
}

}  // namespace
}  // namespace duster::test
