#pragma once
// What the tests of the networks added after the first four share: their
// adapter made from a table function, and the replay of a network's mapping
// rows through `report(type, status)` of its stand-in SDK.
#include <string>
#include <vector>

#include "lib_ads/providers/test_panel.h"
#include "platform/widget/button.h"
#include "tests/lib_ads_adapters/adapter_fixture.h"

namespace duster::test {

using TableFn = NetworkTable (*)(ProviderContext&);

// One report of a network's SDK and what must come of it.
struct ExpectedReport {
  const char* type;
  const char* status;
  const char* event;  // "" : no result
  const char* action;
  pf::Json success;   // null: no success field
  bool info;          // the report's `info` is passed on
  const char* log;    // "" : nothing logged
  pf::Json cache;     // null: the rewarded cache untouched
};

class NetworkTest : public AdapterTest {
 public:
  NetworkAdapter& make_with(const std::string& key, TableFn table) {
    adapter.reset();
    ProviderContext ctx{*app, *utils, key};
    adapter = std::dynamic_pointer_cast<NetworkAdapter>(make_network_adapter(ctx, table(ctx)));
    return *adapter;
  }

  // A fresh app of that store with the network's SDK installed under
  // `plugin`, and its adapter made and started with `init_params`; what the
  // start did is forgotten.
  NetworkAdapter& started(const std::string& key, TableFn table, const std::string& plugin,
                          const pf::NetworkSdkOptions& sdk_opts, const pf::Json& init_params,
                          const std::string& store = "play", const pf::Json& settings = pf::Json::object()) {
    boot(store, settings);
    install(plugin, sdk_opts);
    auto& a = make_with(key, table);
    a.do_init(init_params);
    clear();
    return a;
  }

  // The actions of the results so far, in order.
  std::vector<std::string> actions() const {
    std::vector<std::string> out;
    for (const auto& r : results()) out.push_back(r.value("name", "") + " " + r.value("action", ""));
    return out;
  }

  // Each row, on a fresh app with the network's SDK installed under `plugin`
  // and its adapter started with `init_params`: the result, its log action
  // and the rewarded cache. Reports of another network word, another event
  // name, or an unknown status give nothing.
  void replay(const std::string& key, TableFn table, const std::string& plugin, const pf::NetworkSdkOptions& sdk_opts,
              const pf::Json& init_params, const std::vector<ExpectedReport>& rows) {
    for (const auto& row : rows) {
      SCOPED_TRACE(key + " " + row.type + "/" + row.status);
      auto& a = started(key, table, plugin, sdk_opts, init_params);
      ASSERT_NE(a.plugin(), nullptr);
      ASSERT_TRUE(a.initialized.value_or(false));
      // The cache starts opposite to what the row writes (or set, to see it kept).
      a.rewarded_video_preloaded = row.cache.is_null() ? true : !row.cache.get<bool>();
      sdk->report(row.type, row.status, {{"info", "why"}});

      expect_outcome(key, row);
      EXPECT_EQ(*a.rewarded_video_preloaded, row.cache.is_null() ? true : row.cache.get<bool>());
    }
    auto& a = started(key, table, plugin, sdk_opts, init_params);
    const std::string name = sdk_opts.event_name;
    for (const pf::Json& e :
         {pf::Json{{"name", name}, {"provider", "other"}, {"type", "interstitial"}, {"status", "loaded"}},
          pf::Json{{"name", "OtherEvent"}, {"provider", key}, {"type", "interstitial"}, {"status", "loaded"}},
          pf::Json{{"name", name}, {"provider", key}, {"type", "interstitial"}, {"status", "expired"}},
          pf::Json{{"name", name}, {"provider", key}, {"status", "loaded"}}})
      a.on_adsRequest(e);
    EXPECT_TRUE(results().empty());
    EXPECT_TRUE(analytics().empty());
  }
};

// The SDK of a network as its extension offers it: the event name and word,
// the loads and shows by ad type, readiness checks, the other calls.
inline pf::NetworkSdkOptions network_sdk(const std::string& event_name, const std::string& word,
                                         std::map<std::string, std::string> loads,
                                         std::map<std::string, std::string> shows,
                                         std::map<std::string, std::string> ready_checks,
                                         std::vector<std::string> others,
                                         std::map<std::string, std::vector<std::string>> show_reports) {
  pf::NetworkSdkOptions o;
  o.event_name = event_name;
  o.provider = word;
  o.loads = std::move(loads);
  o.shows = std::move(shows);
  o.ready_checks = std::move(ready_checks);
  o.others = std::move(others);
  o.show_reports = std::move(show_reports);
  return o;
}

// The panel's buttons as "label@y".
inline std::vector<std::string> panel_layout(const pf::GroupPtr& panel) {
  std::vector<std::string> out;
  for (const auto& c : panel->children())
    if (auto b = std::dynamic_pointer_cast<pf::ImageButton>(c)) {
      std::string y = std::to_string(b->y);
      y = y.substr(0, y.find('.') + 3);
      if (y.size() > 3 && y.ends_with(".00")) y.resize(y.size() - 3);
      out.push_back(PanelBuilder::label_of(*b) + "@" + y);
    }
  return out;
}

}  // namespace duster::test
