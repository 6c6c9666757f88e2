// The settings table of each store, and what the device changes in it.
#include <gtest/gtest.h>

#include "core/settings.h"
#include "platform/net/http.h"

namespace duster {
namespace {

using pf::Json;

// Marks a missing key in the expected rows, so that "not set" and false stay two different
// results.
const Json kAbsent = "<absent>";

// Leaves the options other than store and device at their defaults. An empty store name is passed
// on as it is, which BuildStoreIsTheDefault relies on.
Json settings_for(const std::string& store, DeviceFacts device = {}) {
  SettingsOptions o;
  o.targetPlatform = store;
  o.device = device;
  return build_settings(o);
}

// The contains() check has to come first: operator[] on a const Json has no defined result for a
// key that is not there.
Json value_or_absent(const Json& s, const std::string& key) { return s.contains(key) ? s[key] : kAbsent; }

TEST(Settings, EachStoreSetsItsSwitches) {
  const std::vector<std::string> stores = {"play", "amazon", "itunes", "windows", "solvaranto"};
  const Json f = false, t = true;
  // Each row holds one value per store, in the order of `stores`. For push_notifications_delay the
  // 180 stands in the third column, so it belongs to itunes. A new store needs a new column in
  // every row, because expected[i] is read without a bounds check.
  const std::vector<std::pair<std::string, std::vector<Json>>> rows = {
      {"showAds", {t, f, f, kAbsent, f}},
      {"ads_provider_mode", {"config", kAbsent, kAbsent, kAbsent, kAbsent}},
      {"banners_disabled", {t, t, t, kAbsent, t}},
      {"force_show_rewarded", {f, f, f, kAbsent, f}},
      {"nativeutils_disabled", {kAbsent, t, t, kAbsent, kAbsent}},
      {"native_plugins_enabled", {t, t, t, t, f}},
      {"google_analytics", {f, f, f, f, f}},
      {"gaId", {kAbsent, kAbsent, kAbsent, kAbsent, kAbsent}},
      {"google_firebase", {t, f, f, t, f}},
      {"singular_enabled", {t, t, f, f, f}},
      {"parental_gate", {kAbsent, kAbsent, t, kAbsent, kAbsent}},
      {"push_notifications_delay", {kAbsent, kAbsent, 180, kAbsent, kAbsent}},
      {"hide_crosspromo", {f, f, f, f, t}},
      {"hide_gdpr_notice", {kAbsent, kAbsent, kAbsent, kAbsent, t}},
      {"hide_privacy_button", {kAbsent, kAbsent, kAbsent, kAbsent, t}},
      {"hide_popup_titles", {kAbsent, kAbsent, kAbsent, kAbsent, t}},
      {"use_device_language", {kAbsent, kAbsent, kAbsent, kAbsent, t}},
      {"disable_remote_config", {kAbsent, kAbsent, kAbsent, kAbsent, t}},
      {"allow_pitch", {f, f, f, kAbsent, kAbsent}},
      {"premium_version", {kAbsent, kAbsent, kAbsent, kAbsent, t}},
      {"rateDialog", {f, f, f, f, f}},
      {"ads_offset", {0, 0, 0, 0, 0}},
      {"push_notifications", {t, t, t, t, t}},
      {"debug", {f, f, f, f, f}},
      {"ads_test_mode", {f, f, f, f, f}},
      {"targetPlatform", {"play", "amazon", "itunes", "windows", "solvaranto"}},
  };
  for (size_t i = 0; i < stores.size(); ++i) {
    const Json s = settings_for(stores[i]);
    for (const auto& [key, expected] : rows)
      EXPECT_EQ(value_or_absent(s, key), expected[i]) << stores[i] << " / " << key;
  }
}

TEST(Settings, ConstantsOfEveryBuild) {
  const Json s = settings_for("play");
  EXPECT_EQ(s["app_version"], "1.40");
  EXPECT_EQ(s["design_game_width"], 360);
  EXPECT_EQ(s["design_game_height"], 704);
  EXPECT_EQ(s["orientation"], "landscape");
  EXPECT_EQ(s["session_data_file"], "session.dat");
  EXPECT_EQ(s["more_games_app_id"], "dusterlings");
  EXPECT_EQ(s["rate_dialog_title"], "Rate " + s["appName"].get<std::string>());
  EXPECT_EQ(s["rate_after_days"], 1);
  EXPECT_EQ(s["rate_after_first_run"], 86400);
  EXPECT_FALSE(s["ReviewURL"].get<std::string>().empty());
  EXPECT_EQ(settings_for("solvaranto")["ReviewURL"], "");
  EXPECT_EQ(s["singular_api_key"].get<std::string>().size(), 15u);
  EXPECT_EQ(s["singular_secret"].get<std::string>().size(), 32u);
  // Stops the test on a wrong count, since the lines below index up to entry 9 of a const array.
  ASSERT_EQ(s["notifications"].size(), 10u);
  EXPECT_EQ(s["notifications"][3]["alert"], "Show off your handyman skills. \U0001F9D1\U0001F527");
  EXPECT_EQ(s["notifications"][9]["category"], 3);
  EXPECT_EQ(s["notifications"][0]["custom"]["msg"], "bar");
}

// A store name without rules of its own must give the same table as windows, down to the keys that
// are absent. showAds, for one, must be missing from both.
TEST(Settings, UnknownStoreEndsLikeWindows) {
  Json huawei = settings_for("huawei"), windows = settings_for("windows");
  // These two keys are taken out of both tables first, so they may differ; whatever else differs
  // fails the comparison.
  for (Json* s : {&huawei, &windows}) s->erase("targetPlatform"), s->erase("ReviewURL");
  EXPECT_EQ(huawei, windows);
}

// Plain http is chosen for exactly one pair, Android with level 19. Levels 18 and 20 show that it
// is an equality and not a threshold, and iOS with 19 shows that the platform counts too.
TEST(Settings, NetworkModeFollowsTheApiLevel) {
  for (auto [platform, api, mode] : {std::tuple{"Android", 19, "http://"}, {"Android", 18, "https://"},
                                     {"Android", 20, "https://"}, {"iOS", 19, "https://"}}) {
    DeviceFacts d;
    d.platform = platform;
    d.api_level = api;
    EXPECT_EQ(settings_for("play", d)["network_mode"], mode) << platform << " " << api;
  }
}

TEST(Settings, DeviceAndDebugDerivedKeys) {
  DeviceFacts notch;
  // The safe width is 570 - 482 = 88 units short of the content width, which turns the loading
  // screen on. With equal widths it stays off.
  notch.content_width = 570;
  notch.safe_width = 482;
  EXPECT_EQ(settings_for("play", notch)["show_ad_loading_screen"], true);
  DeviceFacts plain;
  plain.content_width = plain.safe_width = 570;
  EXPECT_EQ(settings_for("play", plain)["show_ad_loading_screen"], false);

  SettingsOptions o;
  o.targetPlatform = "itunes";
  o.debug = true;
  // Set together with debug on itunes. The push delay drops from the 180 of the store table to 60,
  // while debug_osd stays false even in a debug build.
  o.device.simulator = true;
  Json s = build_settings(o);
  EXPECT_EQ(s["debug"], true);
  EXPECT_EQ(s["ads_test_mode"], true);
  EXPECT_EQ(s["force_simulated_ads"], true);
  EXPECT_EQ(s["debug_osd"], false);
  EXPECT_EQ(s["push_notifications_delay"], 60);
}

// The HTTP limits come from the table when they are whole numbers of bytes;
// anything else keeps the platform's default and is named.
TEST(Settings, HttpLimitsAreWholeNumbersOfBytes) {
  const pf::HttpLimits defaults;
  EXPECT_EQ(http_limits(settings_for("play")).max_body_bytes, defaults.max_body_bytes);
  EXPECT_EQ(http_limits(settings_for("play")).max_download_bytes, defaults.max_download_bytes);
  struct Case {
    Json value;
    std::optional<size_t> limit;  // nothing: refused
  };
  // Text is accepted when it reads as a whole number, and 1 is the smallest limit. Zero,
  // negatives, fractions, other text and booleans are refused. 1e300 is a whole number too, but
  // far beyond what size_t can hold.
  const Case cases[] = {
      {5000, 5000}, {"6000", 6000}, {1, 1}, {0, {}}, {-1, {}}, {1.5, {}}, {"lots", {}}, {true, {}}, {1e300, {}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> refused;
    const auto limits = http_limits({{"http_max_download_bytes", c.value}}, &refused);
    EXPECT_EQ(limits.max_download_bytes, c.limit.value_or(defaults.max_download_bytes)) << c.value;
    // A missing key is not a refusal: the body limit is absent in every case, yet `refused` never
    // names it.
    EXPECT_EQ(limits.max_body_bytes, defaults.max_body_bytes) << "missing: the default";
    EXPECT_EQ(refused, c.limit ? std::vector<std::string>{} : std::vector<std::string>{"http_max_download_bytes"})
        << c.value;
  }
}

// An empty store name falls back to build_store(). The result is compared with that call and not
// with a literal, so the test holds whichever store the build is for.
TEST(Settings, BuildStoreIsTheDefault) {
  EXPECT_EQ(settings_for("")["targetPlatform"], build_store());
}

}  // namespace
}  // namespace duster
