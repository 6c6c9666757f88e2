// What myTarget, onemobile, Smaato and StartApp share: every report of
// their SDKs replayed through the adapter (the result, the log action, the
// rewarded cache), the filter on event name and network word, where each
// finds its plugin, and the system events they only print.
#include "lib_ads/providers/windows_bridge.h"
#include "platform/native/native.h"
#include "tests/lib_ads_adapters/plain_networks.h"

namespace duster::test {
namespace {

using J = pf::Json;

// One report and what it becomes; `served` says for which of the four
// networks (myTarget, onemobile, Smaato, StartApp) the row exists: the
// others ignore the report.
struct Report {
  const char* type;
  const char* status;
  const char* event;  // "" : no result, only the log
  const char* action;
  J success;          // null: no success field
  bool info;          // the report's `info` is passed on
  const char* log;
  J cache;            // null: the rewarded cache untouched
  bool served[4];
};

constexpr const char* kNetworks[4] = {"mytarget", "onemobile", "smaato", "startapp"};
using namespace table_words;

const Report kReports[] = {
    {"interstitial", "loaded", I, "preload", T, false, "interstitial_loaded", U, {1, 1, 1, 1}},
    {"interstitial", "noads", I, "preload", F, true, "interstitial_noads", U, {1, 1, 1, 1}},
    {"interstitial", "closed", I, "closed", U, false, "interstitial_closed", U, {1, 1, 1, 1}},
    {"interstitial", "opened", I, "displayed", U, false, "interstitial_displayed", U, {1, 1, 1, 1}},
    {"interstitial", "clicked", "", "", U, false, "interstitial_clicked", U, {1, 1, 1, 1}},
    {"banner", "loaded", B, "show", T, false, "banner_loaded", U, {1, 1, 1, 1}},
    {"banner", "noads", B, "show", F, false, "banner_noads", U, {1, 1, 1, 1}},
    {"banner", "clicked", "", "", U, false, "banner_clicked", U, {1, 1, 1, 1}},
    {"rewardedVideo", "loaded", V, "preload", T, false, "rewarded_loaded", T, {1, 0, 1, 1}},
    {"rewardedVideo", "noads", V, "preload", F, false, "rewarded_noads", F, {1, 0, 1, 1}},
    {"rewardedVideo", "show_video_finished", V, "playback_ended", T, false, "rewarded_finished", U, {1, 0, 1, 1}},
    {"rewardedVideo", "show_video_error", V, "playback_ended", F, false, "rewarded_error", U, {1, 0, 1, 1}},
    {"rewardedVideo", "show_video_aborted", V, "playback_ended", F, false, "rewarded_aborted", U, {1, 0, 1, 1}},
    {"rewardedVideo", "show_video_started", V, "displayed", U, false, "rewarded_displayed", U, {1, 0, 1, 1}},
    {"rewardedVideo", "clicked", "", "", U, false, "rewarded_clicked", U, {1, 0, 1, 1}},
    // Statuses other networks send: nobody here maps them.
    {"interstitial", "displayed", "", "", U, false, "", U, {0, 0, 0, 0}},
    {"rewardedVideo", "show_video_cancelled", "", "", U, false, "", U, {0, 0, 0, 0}},
    {"native_ad", "loaded", "", "", U, false, "", U, {0, 0, 0, 0}},
};

struct Case {
  const char* network;
  const Report* report;
  bool served;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.network << " " << c.report->type << "/" << c.report->status; }

std::vector<Case> cases() {
  std::vector<Case> out;
  for (int n = 0; n < 4; ++n)
    for (const auto& r : kReports) out.push_back({kNetworks[n], &r, r.served[n]});
  return out;
}

class PlainMapping : public PlainNetworkTest, public ::testing::WithParamInterface<Case> {};

TEST_P(PlainMapping, EachReportGivesItsResultLogAndCache) {
  const Case& c = GetParam();
  const Report& row = *c.report;
  const std::string key = c.network;
  boot();
  install_plain(key);
  auto& a = make_plain(key);
  a.do_init({{"pid", "app"}});
  ASSERT_TRUE(a.initialized.value_or(false));
  ASSERT_EQ(rt.bus().listener_count(sdk->options().event_name), 1u);
  // The cache starts opposite to what the row writes (or set, to see it kept).
  a.rewarded_video_preloaded = row.cache.is_null() || !c.served ? true : !row.cache.get<bool>();
  clear();
  sdk->report(row.type, row.status, {{"info", "why"}});

  expect_outcome(key, row, c.served);
  EXPECT_EQ(*a.rewarded_video_preloaded, row.cache.is_null() || !c.served ? true : row.cache.get<bool>());
}

INSTANTIATE_TEST_SUITE_P(EveryReport, PlainMapping, ::testing::ValuesIn(cases()));

TEST_F(PlainNetworkTest, ReportsOfOtherNetworksAreIgnoredAndTheDumpHasItsTitle) {
  const std::map<std::string, std::string> titles = {{"mytarget", "MYTARGET ADS EVENT:"},
                                                     {"onemobile", "ONEMOBILE ADS EVENT:"},
                                                     {"smaato", "SMAATO ADS EVENT:"},
                                                     {"startapp", "STARTAPP ADS EVENT:"}};
  for (const auto& [key, title] : titles) {
    SCOPED_TRACE(key);
    boot();
    install_plain(key);
    auto& a = make_plain(key);
    a.do_init({{"pid", "app"}});
    clear();
    const std::string name = sdk->options().event_name;
    for (const J& e : {J{{"name", name}, {"provider", "admob"}, {"type", "interstitial"}, {"status", "loaded"}},
                       J{{"name", "AdmobEvent"}, {"provider", key}, {"type", "interstitial"}, {"status", "loaded"}},
                       J{{"name", name}, {"provider", key}, {"status", "loaded"}}})
      a.on_adsRequest(e);
    EXPECT_TRUE(results().empty());
    EXPECT_TRUE(analytics().empty());
    EXPECT_TRUE(h.logged(title));
  }
}

// Where each finds its plugin: myTarget on "itunes" too, the others on the
// Android stores only; none on "windows" (and none sets the native bridge
// there), none in the simulator or with native plugins off. A loaded plugin
// is told the debug mode at once.
TEST_F(PlainNetworkTest, PluginsByStore) {
  struct Choice {
    const char* store;
    const char* device;
    J settings;
    bool mytarget, others;
  };
  const Choice choices[] = {
      {"play", "android-phone", J::object(), true, true},
      {"amazon", "android-phone", J::object(), true, true},
      {"itunes", "iphone", {{"native_plugins_enabled", true}}, true, false},
      {"itunes", "iphone", {{"native_plugins_enabled", false}}, false, false},
      {"windows", "android-phone", {{"native_plugins_enabled", true}}, false, false},
      {"play", "android-phone", {{"native_plugins_enabled", false}}, false, false},
      {"play", "simulator", J::object(), false, false},
  };
  for (const auto& c : choices)
    for (const std::string key : kNetworks) {
      SCOPED_TRACE(std::string(c.store) + " " + c.device + " " + c.settings.dump() + " " + key);
      rt.native().device() = *pf::find_device_profile(c.device);
      boot(c.store, c.settings);
      install_plain(key);
      auto& a = make_plain(key);
      const bool expected = key == "mytarget" ? c.mytarget : c.others;
      EXPECT_EQ(a.plugin() != nullptr, expected);
      EXPECT_EQ(calls("SetDebugMode"), expected ? std::vector<J>{J::array({true})} : std::vector<J>{});
      EXPECT_FALSE(rt.extensions().has(kNativeBridge));
    }
}

TEST_F(PlainNetworkTest, SystemEventsArePrintedOnly) {
  for (const std::string key : kNetworks) {
    boot();
    install_plain(key);
    auto& a = make_plain(key);
    a.do_init({{"pid", "app"}});
    clear();
    for (const char* type : {"applicationStart", "applicationSuspend", "applicationResume", "applicationExit"})
      a.onSystemEvent(type);
    EXPECT_TRUE(h.logged("onSystemEvent: applicationResume"));
    EXPECT_TRUE(sdk->calls().empty()) << key;
    EXPECT_TRUE(results().empty()) << key;
  }
}

}  // namespace
}  // namespace duster::test
