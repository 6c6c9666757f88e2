#pragma once
// An app on the headless harness with the ad utilities, the stand-in SDK of
// a network installed under its extension name, and the network's adapter
// made from its table as the catalogue makes it.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/app.h"
#include "core/session.h"
#include "core/utils.h"
#include "lib_ads/lib_ads_utils.h"
#include "lib_ads/providers/adapter.h"
#include "lib_ads/providers/networks/networks.h"
#include "platform/extensions/network_sdk.h"
#include "platform/runtime/runtime.h"
#include "tests/support/harness.h"

namespace duster::test {

// The words of the mapping tables: the library's result events, and the
// flags (true, false, none) a row expects.
namespace table_words {
constexpr const char *I = "interstitial_event", *V = "video_event", *B = "banner_event", *N = "native_ad_event",
                     *P = "panel_event";
inline const pf::Json T = true, F = false, U = nullptr;
}  // namespace table_words

// AdMob's SDK as the adapter sees it through its extension.
inline pf::NetworkSdkOptions admob_sdk_options() {
  pf::NetworkSdkOptions o;
  o.event_name = "AdmobEvent";
  o.provider = "admob";
  o.loads = {{"load_interstitial", "interstitial"},
             {"load_video", "rewardedVideo"},
             {"load_banner", "banner"},
             {"load_native_ad", "native_ad"}};
  o.shows = {{"show_interstitial", "interstitial"}, {"show_video", "rewardedVideo"}};
  o.ready_checks = {{"is_interstitial_loaded", "interstitial"}, {"is_video_loaded", "rewardedVideo"}};
  o.others = {"SetDebugMode",         "set_init_on_background_thread", "init",        "set_test_devices",
              "set_test_mode",        "set_auto_banner_sticker",       "get_auto_banner_sticker",
              "show_banner",          "hide_banner",                   "destroy_banner", "show_native_ad",
              "show_banner_sticker",  "list_test_devices",             "open_ad_inspector"};
  o.show_reports = {{"interstitial", {"opened", "closed"}},
                    {"rewardedVideo", {"show_video_started", "show_video_finished"}}};
  return o;
}

// The SDK of a table-driven network: AdMob's, or the shape the others share
// (interstitials and rewarded videos by zone, banners where offered).
inline pf::NetworkSdkOptions sdk_options(const std::string& key) {
  if (key == "admob") return admob_sdk_options();
  pf::NetworkSdkOptions o;
  const std::map<std::string, std::string> events = {
      {"ironsource", "IronsourceEvent"}, {"adcolony", "AdColonyEvent"}, {"applovin", "ApplovinEvent"}};
  o.event_name = events.at(key);
  o.provider = key;
  o.loads = {{"load_interstitial", "interstitial"}, {"load_video", "rewardedVideo"}};
  o.shows = {{"show_interstitial", "interstitial"}, {"show_video", "rewardedVideo"}};
  o.ready_checks = {{"is_interstitial_loaded", "interstitial"}, {"is_video_loaded", "rewardedVideo"}};
  o.others = {"SetDebugMode", "init", "set_test_mode"};
  o.show_reports = {{"interstitial", {key == "applovin" ? "displayed" : "opened", "closed"}},
                    {"rewardedVideo", {key == "ironsource" ? "opened" : "show_video_started", "show_video_finished"}}};
  if (key == "ironsource") {
    o.loads["load_banner"] = "banner";
    for (const char* op : {"show_banner", "hide_banner", "destroy_banner", "set_banners_enabled",
                           "enable_impression_listener", "set_auto_banner_sticker", "get_auto_banner_sticker",
                           "check_integration", "set_rv_manual_mode", "set_level_play_listeners"})
      o.others.push_back(op);
  }
  return o;
}

inline NetworkTable table_of(const std::string& key, ProviderContext& ctx) {
  if (key == "admob") return admob_table(ctx);
  if (key == "ironsource") return ironsource_table(ctx);
  if (key == "adcolony") return adcolony_table(ctx);
  return applovin_table(ctx);
}

class AdapterTest : public ::testing::Test {
 public:
  // A fresh app of that store; `settings` are written over its table.
  App& boot(const std::string& store = "play", const pf::Json& settings = pf::Json::object(), bool debug = true) {
    adapter.reset();
    app = std::make_unique<App>(rt, AppOptions{.targetPlatform = store, .debug = debug});
    app->make_utils();
    load_session(*app);
    for (const auto& [k, v] : settings.items()) app->tovira_settings[k] = v;
    utils = std::make_unique<LibAdsUtils>(*app);
    rt.bus().set_recording(true);
    mark = rt.bus().recorded().size();
    return *app;
  }
  std::shared_ptr<pf::NetworkSdk> install(const std::string& name, pf::NetworkSdkOptions options) {
    sdk = rt.extensions().add<pf::NetworkSdk>(name, std::move(options));
    return sdk;
  }
  std::shared_ptr<pf::NetworkSdk> install_admob(const std::string& name = "plugin.tovira.lib_ads.admob") {
    return install(name, admob_sdk_options());
  }
  std::shared_ptr<pf::NetworkSdk> install_network(const std::string& key) {
    return install("plugin.tovira.lib_ads." + key, sdk_options(key));
  }
  NetworkAdapter& make(const std::string& key) {
    adapter.reset();
    ProviderContext ctx{*app, *utils, key};
    adapter = std::dynamic_pointer_cast<NetworkAdapter>(make_network_adapter(ctx, table_of(key, ctx)));
    return *adapter;
  }
  NetworkAdapter& make_admob() { return make("admob"); }

  std::vector<pf::Json> events(const std::string& name) const {
    std::vector<pf::Json> out;
    const auto& r = rt.bus().recorded();
    for (size_t i = mark; i < r.size(); ++i)
      if (r[i].value("name", "") == name) out.push_back(r[i]);
    return out;
  }
  // The ad results sent since the last clear().
  std::vector<pf::Json> results() const {
    std::vector<pf::Json> out;
    const auto& r = rt.bus().recorded();
    for (size_t i = mark; i < r.size(); ++i) {
      const auto& e = r[i];
      const std::string n = e.value("name", "");
      if (n == "interstitial_event" || n == "video_event" || n == "banner_event" || n == "panel_event" ||
          n == "native_ad_event")
        out.push_back(e);
    }
    return out;
  }
  // Analytics events as "name network".
  std::vector<std::string> analytics() const {
    std::vector<std::string> out;
    for (const auto& e : events("analytics_event")) {
      std::string line = e.value("log_name", "");
      if (e["log_params"].is_object() && e["log_params"].contains("network"))
        line += " " + e["log_params"]["network"].get<std::string>();
      out.push_back(line);
    }
    return out;
  }
  // What one SDK report, sent with info "why", gave since the last clear():
  // `row`'s result (none when its event is "" or the report is not
  // `served`), with the report riding along, and its log action (or
  // nothing logged under the network's category).
  template <class Row>
  void expect_outcome(const std::string& key, const Row& row, bool served = true) const {
    const auto r = results();
    if (!served || std::string(row.event).empty()) {
      EXPECT_TRUE(r.empty());
    } else {
      ASSERT_EQ(r.size(), 1u);
      EXPECT_EQ(r[0]["name"], row.event);
      EXPECT_EQ(r[0]["provider"], key);
      EXPECT_EQ(r[0]["action"], row.action);
      EXPECT_EQ(r[0].contains("success") ? r[0]["success"] : pf::Json(), row.success);
      EXPECT_EQ(r[0].contains("info") ? r[0]["info"] : pf::Json(), row.info ? pf::Json("why") : pf::Json());
      EXPECT_EQ(r[0]["_event"]["status"], row.status);
    }
    const std::string category = "ads_" + key;
    if (!served || std::string(row.log).empty()) {
      EXPECT_FALSE(h.logged("/ " + category)) << "nothing logged";
    } else {
      EXPECT_TRUE(logged(row.log, category)) << row.log;
    }
  }
  // Whether the ad log got `action` under `category` (those it does not
  // forward to analytics leave their debug line).
  bool logged(const std::string& action, const std::string& category = "ads_admob") const {
    for (const auto& a : analytics())
      if (a == action + " " + category) return true;
    return h.logged("not on list): " + action + " / " + category);
  }
  std::vector<pf::Json> calls(const std::string& operation) const {
    std::vector<pf::Json> out;
    if (sdk)
      for (const auto& c : sdk->calls_of(operation)) out.push_back(c.args);
    return out;
  }
  // Events, log lines and SDK calls so far are forgotten.
  void clear() {
    mark = rt.bus().recorded().size();
    h.clear_log();
    if (sdk) sdk->clear_calls();
  }

  pf::test::Harness h;
  pf::Runtime& rt = h.rt();
  std::unique_ptr<App> app;
  std::unique_ptr<LibAdsUtils> utils;
  std::shared_ptr<pf::NetworkSdk> sdk;
  std::shared_ptr<NetworkAdapter> adapter;
  size_t mark = 0;  // recorded events before it are forgotten
};

}  // namespace duster::test
