// The Chartboost network: interstitials and rewarded videos (no banners),
// started with the app id and signature of `init_params`. Without a plugin
// its interstitials and its pause, resume and destroy go through the native
// bridge's `Chartboost` commands where the native side offers them; on
// "windows" the Windows bridge is published, which has none, so there it
// behaves as without a plugin.
#include <memory>
#include <string>

#include "core/app.h"
#include "lib_ads/lib_ads_utils.h"
#include "lib_ads/providers/networks/networks.h"
#include "lib_ads/providers/networks/table_helpers.h"
#include "lib_ads/providers/test_panel.h"
#include "platform/runtime/runtime.h"

namespace duster {

namespace {

using namespace tables;

std::vector<MappingRow> chartboost_rows() {
  return rows_of({interstitial_rows("opened", false), rewarded_rows(true)});
}

bool truth(const J& v) { return v.is_boolean() && v.get<bool>(); }

// The bridge route of pause, resume and destroy: never on "itunes".
bool on_bridge_route(NetworkAdapter& a) { return a.store() != "itunes" && a.bridge(); }

}  // namespace

// Whether an interstitial is loaded: the plugin's answer, else the bridge's
// (which answers at once), else false.
bool chartboost_is_loaded(NetworkAdapter& a) {
  if (a.plugin()) return truth(a.call("isLoaded"));
  if (a.bridge()) return truth(a.bridge_call(J::array({"isLoaded"})));
  return false;
}

// Shows a loaded interstitial; false (and nothing shown) when none is loaded.
bool chartboost_show_interstitial(NetworkAdapter& a) {
  const bool ready = chartboost_is_loaded(a);
  a.debug("show_interstitial " + flag_text(ready));
  a.log("interstitial_show");
  if (!ready) return false;
  if (a.plugin()) a.call("show");
  else a.bridge_call(J::array({"show"}));
  return true;
}

namespace {

std::vector<OperationRow> chartboost_operations() {
  std::vector<OperationRow> ops;
  {
    OperationRow r{.name = "load_interstitial", .log = "interstitial_load", .call = "load"};
    r.bridge = [](NetworkAdapter& a, const J&) { a.bridge_call(J::array({"load"})); };
    ops.push_back(r);
  }
  ops.push_back({.name = "isLoaded", .custom = [](NetworkAdapter& a, const J&) {
                   a.debug("isLoaded: " + flag_text(chartboost_is_loaded(a)));
                 }});
  ops.push_back({.name = "show_interstitial",
                 .custom = [](NetworkAdapter& a, const J&) { chartboost_show_interstitial(a); }});
  // Without video on the plugin (or without a plugin) the load answers with
  // a no-fill report of its own, so the waterfall moves on at once.
  ops.push_back({.name = "load_rewarded_video", .custom = [](NetworkAdapter& a, const J&) {
                   a.debug("load_rewarded_video");
                   a.log("rewarded_load");
                   if (a.plugin_offers("load_video")) {
                     a.call("load_video");
                     return;
                   }
                   a.dispatch({{"name", "ChartboostEvent"},
                               {"provider", "chartboost"},
                               {"type", "rewardedVideo"},
                               {"status", "noads"}});
                 }});
  ops.push_back({.name = "show_rewarded_video", .custom = [](NetworkAdapter& a, const J& p) {
                   a.debug("show_rewarded_video");
                   a.log("rewarded_show");
                   if (!a.plugin_offers("show_video") || !a.rewarded_ready(p)) return;
                   a.rewarded_video_preloaded = false;
                   a.call("show_video");
                 }});
  ops.push_back({.name = "on_pause", .custom = [](NetworkAdapter& a, const J& flag) {
                   const bool paused = truth(flag);
                   a.debug("pause_chartboost " + flag_text(paused));
                   if (on_bridge_route(a)) a.bridge_call(J::array({paused ? "on_pause" : "on_resume"}));
                 }});
  ops.push_back({.name = "on_destroy", .custom = [](NetworkAdapter& a, const J&) {
                   a.debug("destroy chartboost");
                   if (on_bridge_route(a)) a.bridge_call(J::array({"destroy"}));
                 }});
  return ops;
}

void chartboost_panel(PanelBuilder& panel, NetworkAdapter& a, const J& params, const std::shared_ptr<bool>& sdk_logging) {
  const J interstitial = F(params, "interstitial_params");
  panel.button("Init", [&a, interstitial](auto&) { a.do_init(interstitial); });
  panel.new_group();
  panel.button("Load interstitial", [&a](auto&) { a.run("load_interstitial"); });
  panel.button("Show interstitial", [&a](auto&) { a.run("show_interstitial"); });
  panel.new_group();
  add_rewarded_buttons(panel, a, nullptr);
  panel.new_group();
  panel.button("SDK logging", [&a, sdk_logging](auto&) {
    if (!a.plugin()) return;
    *sdk_logging = !*sdk_logging;
    a.call("SetSDKLogging", J::array({*sdk_logging}));
  });
}

}  // namespace

NetworkTable chartboost_table(ProviderContext&) {
  // The module field the panel's "SDK logging" flips (off at first).
  auto sdk_logging = std::make_shared<bool>(false);
  NetworkTable t;
  t.key = "chartboost";
  t.tag = "LIB_ADS_CHARTBOOST";
  t.category = "ads_chartboost";
  t.event_name = "ChartboostEvent";
  t.network_word = "chartboost";
  t.dump_title = "CHARTBOOST ADS EVENT:";
  t.filter = true;
  t.plugins = {.itunes = "plugin.tovira.lib_ads.chartboost",
               .windows_bridge = true,
               .android = "plugin.tovira.lib_ads.chartboost"};
  t.debug_mode = DebugModeCall::when_offered;
  t.bridge_operation = "Chartboost";
  t.banner_sticker = false;
  t.init.line = "init";
  t.init.log_always = false;
  t.init.mark_first = true;
  t.init.needs = {"pid", "sid"};
  t.init.needs_plugin = false;
  t.init.listener_always = true;
  t.init.listener_first = false;
  // App id and signature; no consent flags, no test mode, never the bridge.
  t.init.start = [](NetworkAdapter& a, const J& params) {
    if (a.plugin()) a.call("init", {F(params, "pid"), F(params, "sid")});
  };
  t.operations = chartboost_operations();
  t.rewarded_ready = ReadySpec{.custom = [](NetworkAdapter& a, const J&) {
    // Only a plugin with video knows; the cache is never asked.
    J answer;
    return a.call_if_offered("is_video_loaded", J::array(), &answer) && truth(answer);
  }};
  t.system_events = true;
  t.on_system = {
      {"applicationSuspend", [](NetworkAdapter& a, const J&) { a.run("on_pause", true); }},
      {"applicationResume", [](NetworkAdapter& a, const J&) { a.run("on_pause", false); }},
      {"applicationExit", [](NetworkAdapter& a, const J&) { a.run("on_destroy"); }},
  };
  t.rows = chartboost_rows();
  t.panel = [sdk_logging](PanelBuilder& panel, NetworkAdapter& a, const J& params) {
    chartboost_panel(panel, a, params, sdk_logging);
  };
  return t;
}

}  // namespace duster
