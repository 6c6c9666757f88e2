#pragma once
// The Kidoz, Mintegral and Mobvista adapters over their stand-in SDKs, and
// the replay of one SDK report through an adapter's mapping rows.
#include <ostream>
#include <string>

#include "lib_ads/lib_ads.h"
#include "lib_ads/lib_cmp.h"
#include "lib_ads/providers/test_panel.h"
#include "platform/widget/button.h"
#include "tests/lib_ads/ads_fixture.h"
#include "tests/lib_ads_adapters/adapter_fixture.h"

namespace duster::test {

// The SDK of one of the three as its adapter sees it. Kidoz says "failed"
// for no fill and ends a watched video with "reward" then "closed";
// Mobvista reports its skippable videos under the type "interstitial".
inline pf::NetworkSdkOptions three_sdk_options(const std::string& key) {
  pf::NetworkSdkOptions o;
  o.provider = key;
  o.loads = {{"load_interstitial", "interstitial"}, {"load_video", "rewardedVideo"}};
  o.shows = {{"show_interstitial", "interstitial"}, {"show_video", "rewardedVideo"}};
  o.ready_checks = {{"is_interstitial_loaded", "interstitial"}, {"is_video_loaded", "rewardedVideo"}};
  o.others = {"init"};
  if (key == "kidoz") {
    o.event_name = "KidozEvent";
    o.others.push_back("SetDebugMode");
    o.noads_status = "failed";
    o.show_reports = {{"interstitial", {"displayed", "closed"}}, {"rewardedVideo", {"displayed", "reward", "closed"}}};
    return o;
  }
  o.show_reports = {{"interstitial", {"opened", "closed"}},
                    {"rewardedVideo", {"show_video_started", "show_video_finished"}}};
  if (key == "mintegral") {
    o.event_name = "MintegralEvent";
    o.loads["load_banner"] = "banner";
    for (const char* op : {"set_debug_mode", "show_banner", "hide_banner", "destroy_banner", "set_auto_banner_sticker",
                           "get_auto_banner_sticker", "show_banner_sticker"})
      o.others.push_back(op);
    return o;
  }
  o.event_name = "MobvistaEvent";
  o.others.push_back("SetDebugMode");
  o.loads["load_skippable_video"] = "interstitial";
  o.shows["show_skippable_video"] = "interstitial";
  o.ready_checks["is_skippable_video_loaded"] = "interstitial";
  return o;
}

// One report of a network's SDK and what must come of it.
struct ThreeNetworksReport {
  const char* type;
  const char* status;
  const char* event;  // "" : no result
  const char* action;
  pf::Json success;   // null: no success field
  bool info;          // the report's `info` is passed on
  const char* log;    // "" : nothing logged
};

inline void PrintTo(const ThreeNetworksReport& r, std::ostream* os) { *os << r.type << "/" << r.status; }

class ThreeNetworksTest : public AdapterTest {
 public:
  // The app's store with its Android plugin (or none, by the settings).
  NetworkAdapter& make_adapter(const std::string& key, LibCmp* cmp = nullptr) {
    adapter.reset();
    ProviderContext ctx{*app, *utils, key, cmp};
    NetworkTable t = key == "kidoz" ? kidoz_table(ctx) : key == "mintegral" ? mintegral_table(ctx) : mobvista_table(ctx);
    adapter = std::dynamic_pointer_cast<NetworkAdapter>(make_network_adapter(ctx, std::move(t)));
    return *adapter;
  }
  std::shared_ptr<pf::NetworkSdk> install_sdk(const std::string& key) {
    return install("plugin.tovira.lib_ads." + key, three_sdk_options(key));
  }
  // A started adapter of `key` over its SDK, with everything so far forgotten.
  NetworkAdapter& started(const std::string& key, const pf::Json& init_params = {{"pid", "app"}, {"sid", "start"}}) {
    boot();
    install_sdk(key);
    auto& a = make_adapter(key);
    a.do_init(init_params);
    clear();
    return a;
  }

  // The SDK reports the row's status; the result, the log action and the
  // result's fields must be the row's.
  void replay(const std::string& key, const ThreeNetworksReport& row) {
    started(key);
    sdk->report(row.type, row.status, {{"info", "why"}});
    expect_outcome(key, row);
  }

  // The panel's buttons as "label@y".
  static std::vector<std::string> layout(const pf::GroupPtr& panel) {
    std::vector<std::string> out;
    for (const auto& c : panel->children())
      if (auto b = std::dynamic_pointer_cast<pf::ImageButton>(c))
        out.push_back(PanelBuilder::label_of(*b) + "@" + std::to_string(static_cast<int>(b->y)));
    return out;
  }
  // The build's test parameters: `entry` for `key` in the "play" store.
  void supply_test_params(const std::string& key, const pf::Json& entry) {
    ASSERT_TRUE(rt.storage().write(kTestSettingsFile, pf::Json{{"play", {{key, entry}}}}.dump()));
  }
};

// The ad library with this build's catalogue over a cached document, one
// network switched on beside the store's list (no store names these three).
class NetworkInLibraryTest : public AdsTest {
 public:
  // The library is made and has started (1000 ms later).
  void start_library(const pf::Json& doc, const std::string& key) {
    ASSERT_TRUE(app->utils->saveTable(doc, "lib_ads_settings.json"));
    ASSERT_TRUE(app->utils->saveTable({{"last_update", rt.clock().epoch_seconds()}}, "lib_ads_data.json"));
    lib = std::make_shared<LibAdsV2>(*app, default_provider_catalog());
    app->lib_ads = lib;
    lib->providers.provider_modules[key] = "lib_ads.lib_ads_" + key;
    h.advance(1000);
    ASSERT_TRUE(lib->initialized.value_or(false));
  }
};

}  // namespace duster::test
