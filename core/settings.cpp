#include "core/settings.h"

#include <cmath>

#include "platform/data/json.h"
#include "platform/net/http.h"

#ifndef DUSTER_STORE
#define DUSTER_STORE "play"
#endif
// The attribution service's credentials come from the build configuration
// (DUSTER_SINGULAR_API_KEY, DUSTER_SINGULAR_SECRET); nothing prints them.
#ifndef DUSTER_SINGULAR_API_KEY
#define DUSTER_SINGULAR_API_KEY ""
#endif
#ifndef DUSTER_TOVIRA_FALLBACK_ADID
#define DUSTER_TOVIRA_FALLBACK_ADID ""
#endif
#ifndef DUSTER_SINGULAR_SECRET
#define DUSTER_SINGULAR_SECRET ""
#endif

namespace duster {

using pf::Json;

namespace {

constexpr const char* kAppName = "Dusterlings";
constexpr const char* kSku = "com.kettlewise.dusterlings";

// The local notification texts, in the order the notification service
// schedules them, with their categories.
Json notification_defs() {
  static constexpr struct {
    const char* alert;
    int category;
  } kDefs[] = {
      {"\U0001F9F9 Clean and fix the messy room. \U0001F9FD", 1},
      {"Let\u2019s do the laundry. \U0001F9FA", 2},
      {"\U0001F9DA Enjoy the fun of mini games. \U0001F337", 3},
      {"Show off your handyman skills. \U0001F9D1\U0001F527", 2},
      {"\U0001F6E0\uFE0F Roll up your sleeves. \U0001F4AA", 2},
      {"Come play with Rufflo. \U0001F98A", 1},
      {"Help out around the house. \U0001F3E1", 2},
      {"\U0001F477 Housework is waiting for you. \U0001F9F0", 3},
      {"Tidy up the room. \U0001F380", 3},
      {"\U0001F31F Let\u2019s clean it up! \U0001F31F", 3},
  };
  Json list = Json::array();
  for (const auto& d : kDefs)
    list.push_back({{"alert", d.alert}, {"badge", 1}, {"custom", {{"msg", "bar"}}}, {"category", d.category}});
  return list;
}

std::string review_url(const std::string& store) {
  if (store == "play") return std::string("https://play.google.com/store/apps/details?id=") + kSku;
  if (store == "amazon") return std::string("https://www.amazon.com/gp/mas/dl/android?p=") + kSku;
  if (store == "itunes") return "https://apps.apple.com/app/id1598201427?action=write-review";
  if (store == "windows") return "ms-windows-store://review/?ProductId=9NDUSTERLINGS";
  return {};
}

}  // namespace

std::string build_store() { return DUSTER_STORE; }

Json build_settings(const SettingsOptions& o) {
  const std::string store = o.targetPlatform.empty() ? build_store() : o.targetPlatform;
  const bool play = store == "play", amazon = store == "amazon", itunes = store == "itunes";
  const bool windows = store == "windows", partner = store == "solvaranto";
  Json s = Json::object();

  // 1. Design size and the build.
  s["design_game_width"] = 360;
  s["design_game_height"] = 704;
  s["app_version"] = "1.40";
  s["targetPlatform"] = store;
  s["native_plugins_enabled"] = true;
  s["debug"] = o.debug;

  // 2. Store block one.
  if (amazon || itunes) {
    s["showAds"] = false;
    s["force_show_rewarded"] = false;
    s["allow_pitch"] = false;
    if (itunes) s["nativeutils_disabled"] = true;
  } else if (play) {
    s["showAds"] = true;
    s["force_show_rewarded"] = false;
    s["allow_pitch"] = false;
  }

  // 3. Constants of every build.
  s["hide_crosspromo"] = false;
  s["child_directed"] = true;
  s["dff"] = false;
  s["show_ad_loading_screen"] = o.device.safe_width < o.device.content_width;
  s["force_simulated_ads"] = o.debug && o.device.simulator;
  s["ads_test_mode"] = o.debug;
  s["debug_osd"] = false;
  s["simulateAds"] = false;
  s["lib_system_ui_min_api"] = 19;
  s["orientation"] = "landscape";
  s["push_notifications"] = true;
  s["google_analytics"] = false;

  // 4, 5. Analytics and attribution.
  s["google_firebase"] = (amazon || itunes) ? false : s["native_plugins_enabled"].get<bool>();
  s["singular_enabled"] = play || amazon;
  s["singular_api_key"] = DUSTER_SINGULAR_API_KEY;
  s["singular_secret"] = DUSTER_SINGULAR_SECRET;
  // The key text of the in-house ads' tokens when the install has no
  // advertising id (build configuration).
  s["tovira_fallback_adid"] = DUSTER_TOVIRA_FALLBACK_ADID;
  // The InMobi account its plugin starts with (build configuration).
  s["inmobi_account_id"] = DUSTER_INMOBI_ACCOUNT_ID;

  // 6. Network scheme and the rate-dialog numbers.
  s["network_mode"] = (o.device.platform == "Android" && o.device.api_level == 19) ? "http://" : "https://";
  // The maker's configuration server, and the development one that debug
  // builds may ask instead (always over http).
  s["remote_config_host"] = "config.kettlewise.com";
  s["remote_config_local_host"] = "192.168.1.20";
  s["rateDialog"] = false;
  s["rate_after_days"] = 1;
  s["rate_after_first_run"] = 86400;
  // The largest server answer and download, in bytes after decompression
  // (the reasons for these sizes are beside pf::HttpLimits).
  s["http_max_body_bytes"] = pf::HttpLimits{}.max_body_bytes;
  s["http_max_download_bytes"] = pf::HttpLimits{}.max_download_bytes;

  // 7. Store block two.
  if (amazon) {
    s["banners_disabled"] = true;
    s["nativeutils_disabled"] = true;
  } else if (play) {
    s["ads_provider_mode"] = "config";
    s["banners_disabled"] = true;
  } else if (itunes) {
    s["banners_disabled"] = true;
    s["parental_gate"] = true;  // a build without ads asks its sum
    s["push_notifications_delay"] = o.debug ? 60 : 180;
  }
  if (play || amazon || itunes || partner) s["ads_offset"] = 0;
  if (!pf::truthy(s, "showAds")) {
    s.erase("ads_provider_mode");
    s["ads_offset"] = 0;
  }

  // 8. File name, names, identifiers, rate texts, store link.
  s["session_data_file"] = "session.dat";
  s["appName"] = kAppName;
  s["sku"] = kSku;
  s["more_games_app_id"] = "dusterlings";
  s["rate_dialog_title"] = std::string("Rate ") + kAppName;
  s["rate_dialog_message"] = std::string("If you enjoy using ") + kAppName +
                             ", would you mind taking a moment to rate it? It wouldn't take more than a minute. "
                             "Thanks for your support!";
  if (play || amazon || itunes || windows) s["ReviewURL"] = review_url(store);

  // 9. Notification texts.
  s["notifications"] = notification_defs();

  // 10. The partner build: no ads, no services, language from the device.
  // It is the premium build, which the notification service needs to know
  // to start there.
  if (partner) {
    s["native_plugins_enabled"] = false;
    s["showAds"] = false;
    s["force_show_rewarded"] = false;
    s.erase("ads_provider_mode");
    s["ads_offset"] = 0;
    s["banners_disabled"] = true;
    s["push_notifications"] = true;
    s["google_analytics"] = false;
    s["google_firebase"] = false;
    s["rateDialog"] = false;
    s["hide_crosspromo"] = true;
    s["hide_gdpr_notice"] = true;
    s["hide_privacy_button"] = true;
    s["ReviewURL"] = "";
    s["disable_remote_config"] = true;
    s["use_device_language"] = true;
    s["hide_popup_titles"] = true;
    s["premium_version"] = true;
  }
  return s;
}

pf::HttpLimits http_limits(const Json& settings, std::vector<std::string>* refused) {
  pf::HttpLimits limits;
  auto take = [&](const char* key, size_t& limit) {
    if (!settings.is_object() || !settings.contains(key)) return;
    const auto n = pf::to_number(settings[key]);
    // Up to 2^53, where doubles stop holding every whole number.
    if (n && *n >= 1 && *n <= 9007199254740992.0 && *n == std::floor(*n)) limit = size_t(*n);
    else if (refused) refused->push_back(key);
  };
  take("http_max_body_bytes", limits.max_body_bytes);
  take("http_max_download_bytes", limits.max_download_bytes);
  return limits;
}

}  // namespace duster
