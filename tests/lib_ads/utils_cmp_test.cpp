// The ad utilities (analytics filter, test devices, advertising id, consent
// flags) and the consent-platform wrapper.
#include <regex>

#include "core/app.h"
#include "core/sounds.h"
#include "lib_ads/lib_cmp.h"
#include "platform/extensions/extensions.h"
#include "platform/input/input.h"
#include "tests/lib_ads/ads_fixture.h"

namespace duster::test {
namespace {

using AdsUtilsTest = AdsTest;

// Each row gives one logged action and the exact analytics lines expected, in order. The first row
// yields two lines from one call, while the same action under ads_tovira yields only its own.
TEST_F(AdsUtilsTest, LogForwardsFiveActionsAndAdDisplayedForNetworksOnly) {
  boot();
  LibAdsUtils u(*app);
  const struct {
    const char* category;
    const char* action;
    std::vector<std::string> sent;
  } cases[] = {
      {"ads_admob", "interstitial_displayed", {"interstitial_displayed ads_admob", "ad_displayed ads_admob interstitial"}},
      {"ads_tovira", "interstitial_displayed", {"interstitial_displayed ads_tovira"}},
      {"ads_admob", "rewarded_displayed", {"rewarded_displayed ads_admob", "ad_displayed ads_admob rewarded"}},
      {"ads_admob", "rewarded_finished", {"rewarded_finished ads_admob"}},
      {"ads_admob", "interstitial_clicked", {"interstitial_clicked ads_admob"}},
      {"ads_admob", "interstitial_loaded", {}},
  };
  for (const auto& c : cases) {
    rt.bus().set_recording(false);
    rt.bus().set_recording(true);
    // Taken after the recording toggle, so the slice below holds only what this row's log call
    // added, whatever earlier rows left in the record.
    const size_t before = analytics().size();
    u.log({{"category", c.category}, {"action", c.action}});
    auto all = analytics();
    EXPECT_EQ(std::vector<std::string>(all.begin() + before, all.end()), c.sent) << c.category << " " << c.action;
  }
  const size_t before = analytics().size();
  // Neither a null payload nor one without a category may add an event, so the count must stay as
  // it was.
  u.log(nullptr);
  u.log({{"action", "interstitial_displayed"}});
  EXPECT_EQ(analytics().size(), before);

  // The setting is written before a new LibAdsUtils is built. The same call gave two events in the
  // first row above and must now give none.
  app->tovira_settings["lib_ads_logging_disabled"] = true;
  LibAdsUtils quiet(*app);
  quiet.log({{"category", "ads_admob"}, {"action", "interstitial_displayed"}});
  EXPECT_EQ(analytics().size(), before);
}

TEST_F(AdsUtilsTest, TestDevicesPerStoreAndPluginDecision) {
  boot();
  LibAdsUtils u(*app);
  // An assertion rather than an expectation, because the next line dereferences the result.
  ASSERT_TRUE(u.get_test_devices());
  EXPECT_EQ(u.get_test_devices()->size(), 141u);
  // These compare the returned pointers, not the contents: amazon and huawei must share the very
  // list that play gets, and windows below has none.
  EXPECT_EQ(u.get_test_devices("amazon"), u.get_test_devices("play"));
  EXPECT_EQ(u.get_test_devices("huawei"), u.get_test_devices("play"));
  EXPECT_EQ(u.get_test_devices("windows"), nullptr);
  ASSERT_EQ(u.get_test_devices("itunes")->size(), 32u);
  // regex_match must cover the whole string, so each id is exactly 32 hex digits. The default list
  // is in upper case and the itunes list in lower case, so an id pasted in the wrong case fails
  // here.
  for (const auto& id : *u.get_test_devices()) EXPECT_TRUE(std::regex_match(id, std::regex("[0-9A-F]{32}")));
  for (const auto& id : *u.get_test_devices("itunes")) EXPECT_TRUE(std::regex_match(id, std::regex("[0-9a-f]{32}")));
  EXPECT_TRUE(u.use_android_plugins);
  EXPECT_FALSE(LibAdsUtils(boot("windows")).use_android_plugins);
}

TEST_F(AdsUtilsTest, AdvertisingIdFile) {
  boot();
  LibAdsUtils u(*app);
  EXPECT_FALSE(u.load_adid());
  // An empty id must not create the file; otherwise a later load would find a record with nothing
  // in it.
  u.save_adid("");
  EXPECT_FALSE(rt.storage().exists("adid.json"));
  u.save_adid("1234-abcd");
  EXPECT_EQ(app->utils->loadTable("adid.json"), (pf::Json{{"adid", "1234-abcd"}, {"uuid", false}}));
  // A second instance has never seen the id in memory, so getting it back proves that it was read
  // from the file and that loading also fills ADID.
  LibAdsUtils fresh(*app);
  EXPECT_EQ(fresh.load_adid(), "1234-abcd");
  EXPECT_EQ(fresh.ADID, "1234-abcd");
  fresh.delete_adid();
  EXPECT_FALSE(fresh.load_adid());
  // Deleting removes the file only. The id already loaded stays in ADID for the life of the
  // object.
  EXPECT_EQ(fresh.ADID, "1234-abcd");
  fresh.delete_adid();  // a missing file is no error
  // A record without an id gives an empty one; text that is not JSON none.
  ASSERT_TRUE(rt.storage().write("adid.json", R"({"uuid": true})"));
  EXPECT_EQ(fresh.load_adid(), "");
  ASSERT_TRUE(rt.storage().write("adid.json", "{not json"));
  EXPECT_FALSE(fresh.load_adid());
}

TEST_F(AdsUtilsTest, ConsentFlagsComeFromSettingsOnlyInDebugBuilds) {
  boot();
  app->tovira_settings["gdpr_request"] = true;
  app->tovira_settings["gdpr_consent"] = true;
  // Both settings are on before construction, yet the flags stay false because this boot is not a
  // debug one.
  LibAdsUtils release(*app);
  EXPECT_FALSE(release.gdpr_request);
  EXPECT_FALSE(release.gdpr_consent);
  // The second argument makes this a debug build. The settings are written again on the app of
  // this boot, and then the flags follow them.
  boot("play", true);
  app->tovira_settings["gdpr_request"] = true;
  app->tovira_settings["gdpr_consent"] = true;
  LibAdsUtils debug(*app);
  EXPECT_TRUE(debug.gdpr_request);
  EXPECT_TRUE(debug.gdpr_consent);
}

using CmpTest = AdsTest;

TEST_F(CmpTest, WithoutThePlatformEveryAnswerIsTheDefault) {
  boot();
  app->tovira_settings["lib_ads_wait_consent"] = true;
  auto ext = rt.extensions().add("plugin.tovira.sfbx");
  // These answers are the opposite of the defaults: with waiting on, they would make
  // can_display_ads false. A query that slipped through to the extension would therefore change a
  // result below.
  ext->offer("is_subject_to_gdpr", true).offer("consent_given", false);
  LibCmp cmp(*app);  // show_cmp is off in this build
  EXPECT_TRUE(cmp.can_display_ads());
  EXPECT_FALSE(cmp.is_subject_to_gdpr());
  EXPECT_FALSE(cmp.is_consent_accepted());
  EXPECT_EQ(cmp.get_all_consentables(), pf::Json::array());
  EXPECT_EQ(cmp.get_all_extra_vendors(), pf::Json::array());
  // Not even the constructor may touch the extension while show_cmp is off.
  EXPECT_TRUE(ext->calls().empty());
}

TEST_F(CmpTest, WaitingForConsentAsksThePlatform) {
  boot();
  app->tovira_settings["show_cmp"] = true;
  auto ext = rt.extensions().add("plugin.tovira.sfbx");
  const struct {
    // Ads are held back only when waiting is on, GDPR applies and consent is not given. The first
    // row is that case; each other row changes one of the three and allows ads.
    bool wait, gdpr, given, can;
  } cases[] = {{true, true, false, false}, {true, false, false, true}, {true, true, true, true}, {false, true, false, true}};
  for (const auto& c : cases) {
    app->tovira_settings["lib_ads_wait_consent"] = c.wait;
    ext->offer("set_debug_mode").offer("is_subject_to_gdpr", c.gdpr).offer("consent_given", c.given);
    LibCmp cmp(*app);
    // Drops the calls made during construction, so the check below sees only what can_display_ads
    // itself asked.
    ext->clear_calls();
    EXPECT_EQ(cmp.can_display_ads(), c.can) << c.wait << c.gdpr << c.given;
    if (!c.wait) {
      EXPECT_TRUE(ext->calls().empty());
    }
  }
}

TEST_F(CmpTest, InitStartsThePlatformForRewardedOnlyBuildsAndPlacesTheButton) {
  boot();
  app->tovira_settings["show_cmp"] = true;
  // Ads are off as a whole but rewarded ones are forced, and that alone must be enough for init to
  // start the platform.
  app->tovira_settings["showAds"] = false;
  app->tovira_settings["force_show_rewarded"] = true;
  auto ext = rt.extensions().add("plugin.tovira.sfbx");
  ext->offer("set_debug_mode").offer("is_subject_to_gdpr", true).offer("display_consent")
      .reply("init", {{"result", "success"}});
  LibCmp cmp(*app);
  pf::Json got;
  cmp.init({.settings_button = true, .display_consent = true, .callback = [&](const pf::Json& a) { got = a; }});
  // The attempt without a key must not use up the start: the same object is initialised again
  // below and then goes through.
  EXPECT_TRUE(ext->calls_of("init").empty());  // no app key
  app->tovira_settings["cmp_sfbx_appkey"] = "key-1";
  cmp.init({.settings_button = true, .display_consent = true, .callback = [&](const pf::Json& a) { got = a; }});
  ASSERT_EQ(ext->calls_of("init").size(), 1u);
  EXPECT_EQ(ext->calls_of("init")[0].args[0]["app_key"], "key-1");
  // The extension replied with the result only; is_gdpr is added from its is_subject_to_gdpr
  // answer before the callback runs.
  EXPECT_EQ(got, (pf::Json{{"result", "success"}, {"is_gdpr", true}}));
  EXPECT_EQ(ext->calls_of("display_consent").size(), 1u);
  EXPECT_TRUE(cmp.gdpr_settings_button());
}

TEST_F(CmpTest, OnlyATouchEndedOnTheSettingsButtonOpensTheSettings) {
  boot();
  app->tovira_settings["show_cmp"] = true;
  auto ext = rt.extensions().add("plugin.tovira.sfbx");
  ext->offer("set_debug_mode").offer("display_consent");
  LibCmp cmp(*app);
  int ended = 0;
  // on_ended counts finished touches of every kind, while opened() counts only those that reached
  // the platform. The two are compared after each gesture.
  auto b = cmp.create_default_settings_button({.x = 100, .y = 100, .on_ended = [&](const pf::TouchEvent&) { ++ended; }});
  auto& in = rt.input();
  auto opened = [&] { return ext->calls_of("display_consent").size(); };

  in.touch("began", 100, 100);
  EXPECT_DOUBLE_EQ(b->xScale, 0.9);
  // A cancelled touch still runs on_ended but must not open the settings.
  in.touch("cancelled", 100, 100);
  EXPECT_EQ(opened(), 0u);
  EXPECT_EQ(ended, 1);

  in.touch("began", 100, 100);
  // Sliding off the button restores its scale at once, before the finger lifts. The release
  // outside then counts as an ended touch but opens nothing.
  in.touch("moved", 300, 300);
  EXPECT_DOUBLE_EQ(b->xScale, 1);
  in.touch("ended", 300, 300);
  EXPECT_EQ(opened(), 0u);
  EXPECT_EQ(ended, 2);

  h.tap(100, 100);
  ASSERT_EQ(opened(), 1u);
  EXPECT_EQ(ext->calls_of("display_consent")[0].args, pf::Json::array({true}));
  EXPECT_EQ(ended, 3);
}

}  // namespace
}  // namespace duster::test
