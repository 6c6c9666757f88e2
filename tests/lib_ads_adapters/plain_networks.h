#pragma once
// myTarget, onemobile, Smaato and StartApp: their stand-in SDKs, and their
// adapters made through the build's provider catalogue, as the library
// makes them.
#include <algorithm>

#include "lib_ads/provider_lib.h"
#include "lib_ads/providers/test_panel.h"
#include "platform/widget/button.h"
#include "tests/lib_ads_adapters/adapter_fixture.h"

namespace duster::test {

// The SDK of one of the four as its adapter uses it. Smaato's skippable
// video reports as an "interstitial"; StartApp answers readiness.
inline pf::NetworkSdkOptions plain_sdk_options(const std::string& key) {
  const std::map<std::string, std::string> events = {{"mytarget", "MyTargetEvent"},
                                                     {"onemobile", "OnemobileEvent"},
                                                     {"smaato", "SmaatoEvent"},
                                                     {"startapp", "StartAppEvent"}};
  pf::NetworkSdkOptions o;
  o.event_name = events.at(key);
  o.provider = key;
  o.loads = {{"load_interstitial", "interstitial"}, {"load_banner", "banner"}};
  o.shows = {{"show_interstitial", "interstitial"}};
  o.others = {"SetDebugMode", "init", "show_banner", "hide_banner"};
  o.show_reports = {{"interstitial", {"opened", "closed"}},
                    {"rewardedVideo", {"show_video_started", "show_video_finished"}}};
  if (key != "onemobile") {
    o.loads["load_video"] = "rewardedVideo";
    o.shows["show_video"] = "rewardedVideo";
  }
  if (key == "smaato") {
    o.loads["load_skippable_video"] = "interstitial";
    o.shows["show_skippable_video"] = "interstitial";
  }
  if (key == "startapp")
    o.ready_checks = {{"is_video_loaded", "rewardedVideo"}, {"is_interstitial_loaded", "interstitial"}};
  return o;
}

class PlainNetworkTest : public AdapterTest {
 public:
  std::shared_ptr<pf::NetworkSdk> install_plain(const std::string& key) {
    return install("plugin.tovira.lib_ads." + key, plain_sdk_options(key));
  }
  // The module of `key` from the build's catalogue.
  NetworkAdapter& make_plain(const std::string& key) {
    adapter.reset();
    ProviderContext ctx{*app, *utils, key};
    adapter = std::dynamic_pointer_cast<NetworkAdapter>(default_provider_catalog().at("lib_ads.lib_ads_" + key)(ctx));
    EXPECT_NE(adapter, nullptr);
    return *adapter;
  }
  // The SDK's calls in order, as "operation args".
  std::vector<std::string> sdk_calls() const {
    std::vector<std::string> out;
    for (const auto& c : sdk->calls()) out.push_back(c.operation + " " + c.args.dump());
    return out;
  }
  // The results' actions in order, as "event action[ success]".
  std::vector<std::string> answers() const {
    std::vector<std::string> out;
    for (const auto& r : results())
      out.push_back(r["name"].get<std::string>() + " " + r["action"].get<std::string>() +
                    (r.contains("success") ? " " + r["success"].dump() : ""));
    return out;
  }
  // Debug lines so far that hold `needle`.
  long count_lines(const std::string& needle) const {
    return std::count_if(h.log_lines().begin(), h.log_lines().end(),
                         [&](const std::string& l) { return l.find(needle) != std::string::npos; });
  }
  void supply_test_params(const std::string& key, const pf::Json& entry) {
    ASSERT_TRUE(rt.storage().write(kTestSettingsFile, pf::Json{{"play", {{key, entry}}}}.dump()));
  }
  // The panel's buttons as "label@y".
  static std::vector<std::string> layout(const pf::GroupPtr& panel) {
    std::vector<std::string> out;
    for (const auto& c : panel->children())
      if (auto b = std::dynamic_pointer_cast<pf::ImageButton>(c))
        out.push_back(PanelBuilder::label_of(*b) + "@" + std::to_string(static_cast<int>(b->y)));
    return out;
  }
};

}  // namespace duster::test
