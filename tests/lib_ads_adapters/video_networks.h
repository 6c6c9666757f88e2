#pragma once
// SuperAwesome, Unity Ads and Vungle as the ad library gets them: the
// module made from the build's catalogue under its module name, over the
// stand-in SDK of its network; and the replay of one mapping row.
#include <string>

#include "lib_ads/providers/test_panel.h"
#include "platform/widget/button.h"
#include "tests/lib_ads_adapters/adapter_fixture.h"

namespace duster::test {

// The network's SDK as its adapter sees it; `skip` leaves one optional call
// out of what the SDK offers.
inline pf::NetworkSdkOptions video_sdk_options(const std::string& key, const std::string& skip = "") {
  pf::NetworkSdkOptions o;
  o.provider = key;
  if (key == "superawesome") {
    o.event_name = "SuperawesomeEvent";
    // The skippable video is one more interstitial to the SDK.
    o.loads = {{"load_interstitial", "interstitial"}, {"load_skippable_video", "interstitial"}, {"load_video", "rewardedVideo"}};
    o.shows = {{"show_interstitial", "interstitial"}, {"show_skippable_video", "interstitial"}, {"show_video", "rewardedVideo"}};
    o.ready_checks = {{"is_interstitial_loaded", "interstitial"},
                      {"is_skippable_video_loaded", "interstitial"},
                      {"is_video_loaded", "rewardedVideo"}};
    o.others = {"SetDebugMode", "init", "set_test_mode", "set_parental_gate_mode", "check_webview", "set_webview_check"};
    o.show_reports = {{"interstitial", {"displayed", "closed"}},
                      {"rewardedVideo", {"show_video_started", "show_video_finished", "closed"}}};
  } else if (key == "unityads") {
    o.event_name = "UnityAdsEvent";
    o.loads = {{"load_skippable_video", "interstitial"}, {"load_video", "rewardedVideo"}};
    o.shows = {{"show_skippable_video", "interstitial"}, {"show_video", "rewardedVideo"}};
    o.ready_checks = {{"is_skippable_video_loaded", "interstitial"}, {"is_video_loaded", "rewardedVideo"}};
    o.others = {"SetDebugMode", "init"};
    o.show_reports = {{"interstitial", {"displayed", "finished"}},
                      {"rewardedVideo", {"show_video_started", "show_video_finished"}}};
  } else {
    o.event_name = "VungleEvent";
    o.loads = {{"load_interstitial", "interstitial"}, {"load_video", "rewardedVideo"}};
    o.shows = {{"show_interstitial", "interstitial"}, {"show_video", "rewardedVideo"}};
    o.ready_checks = {{"is_interstitial_loaded", "interstitial"}, {"is_video_loaded", "rewardedVideo"}};
    o.others = {"SetDebugMode", "init", "SetSDKLogging", "get_gdpr_status", "set_gdpr_status"};
    o.show_reports = {{"interstitial", {"opened", "closed"}},
                      {"rewardedVideo", {"show_video_started", "show_video_finished"}}};
  }
  std::erase(o.others, skip);
  return o;
}

class VideoNetworkTest : public AdapterTest {
 public:
  std::shared_ptr<pf::NetworkSdk> install_video(const std::string& key, const std::string& skip = "") {
    return install("plugin.tovira.lib_ads." + key, video_sdk_options(key, skip));
  }
  // The module the ad library would load for the provider key.
  NetworkAdapter& make_video(const std::string& key) {
    adapter.reset();
    ProviderContext ctx{*app, *utils, key};
    const auto catalogue = default_provider_catalog();
    adapter = std::dynamic_pointer_cast<NetworkAdapter>(catalogue.at("lib_ads.lib_ads_" + key)(ctx));
    EXPECT_NE(adapter, nullptr);
    return *adapter;
  }
  // An iPhone build, with native plugins unless the settings say otherwise
  // (the only store where Vungle arms its load checks).
  App& boot_itunes(const pf::Json& settings = pf::Json::object()) {
    rt.native().device() = *pf::find_device_profile("iphone");
    pf::Json s = settings;
    if (!s.contains("native_plugins_enabled")) s["native_plugins_enabled"] = true;
    return boot("itunes", s);
  }
  // Taps the panel's button whose row stands at `row_y`, the panel moved so
  // that the row lies well on the screen.
  void press(const pf::GroupPtr& panel, double row_y) {
    panel->y = 100 - row_y;
    h.tap(75, 100);
  }
  // The panel's buttons as "label@y".
  static std::vector<std::string> layout(const pf::GroupPtr& panel) {
    std::vector<std::string> out;
    for (const auto& c : panel->children())
      if (auto b = std::dynamic_pointer_cast<pf::ImageButton>(c))
        out.push_back(PanelBuilder::label_of(*b) + "@" + std::to_string(static_cast<int>(b->y)));
    return out;
  }
  // The plugin calls as (operation, arguments) in order.
  std::vector<std::string> call_list() const {
    std::vector<std::string> out;
    for (const auto& c : sdk->calls()) out.push_back(c.operation + c.args.dump());
    return out;
  }
};

// One report of a network's SDK and what must come of it.
struct ReportRow {
  const char* type;
  const char* status;
  const char* event;   // "" : no result
  const char* action;
  pf::Json success;    // null: no success field
  bool info;           // the report's `info` is passed on
  const char* log;     // "" : nothing logged
  pf::Json cache;      // null: the rewarded cache untouched
};

inline void PrintTo(const ReportRow& r, std::ostream* os) { *os << r.type << "/" << r.status; }

// Starts the network's module over its SDK, sends the report and checks the
// result, the log action and the rewarded cache.
inline void replay(VideoNetworkTest& t, const std::string& key, const ReportRow& row) {
  using J = pf::Json;
  t.boot();
  t.install_video(key);
  auto& a = t.make_video(key);
  a.do_init({{"pid", "app"}, {"sid", J::array({"placement"})}});
  ASSERT_TRUE(a.initialized.value_or(false));
  // The cache starts opposite to what the row writes (or set, to see it kept).
  a.rewarded_video_preloaded = row.cache.is_null() ? true : !row.cache.get<bool>();
  t.clear();
  t.sdk->report(row.type, row.status, {{"info", "why"}});

  t.expect_outcome(key, row);
  EXPECT_EQ(*a.rewarded_video_preloaded, row.cache.is_null() ? true : row.cache.get<bool>());
}

}  // namespace duster::test
