// The StartApp network: interstitials, banners and rewarded videos on the
// Android stores only. Only the SDK's start carries an id (the app id,
// `init_params.pid`); the loads carry none. Rewarded readiness is the
// plugin's answer.
#include <string>

#include "core/app.h"
#include "lib_ads/providers/networks/networks.h"
#include "lib_ads/providers/networks/table_helpers.h"
#include "lib_ads/providers/test_panel.h"

namespace duster {

namespace {

using namespace tables;

// The app id the panel's "Init" starts the SDK with (the panel reads no
// test parameters). An app id is public: every build of the app carries it.
constexpr const char* kPanelAppId = "200417385";

std::vector<OperationRow> startapp_operations() {
  std::vector<OperationRow> ops;
  ops.push_back({.name = "load_interstitial", .log = "interstitial_load", .call = "load_interstitial"});
  // Shown without asking whether one is loaded.
  ops.push_back({.name = "show_interstitial", .log = "interstitial_show", .call = "show_interstitial"});
  ops.push_back({.name = "load_banner", .log = "banner_load", .call = "load_banner",
                 .args = [](NetworkAdapter&, const J& p) { return J::array({or_default(F(p, "yAlign"), "top")}); }});
  ops.push_back({.name = "show_banner", .call = "show_banner"});
  ops.push_back({.name = "hide_banner", .call = "hide_banner"});
  ops.push_back({.name = "load_rewarded_video", .log = "rewarded_load", .call = "load_video"});
  // The cache is cleared before the show although readiness asks the plugin.
  ops.push_back(ready_rewarded_show());
  return ops;
}

}  // namespace

NetworkTable startapp_table(ProviderContext&) {
  NetworkTable t;
  t.key = "startapp";
  t.tag = "LIB_ADS_STARTAPP";
  t.category = "ads_startapp";
  t.event_name = "StartAppEvent";
  t.network_word = "startapp";
  t.dump_title = "STARTAPP ADS EVENT:";
  t.filter = true;
  t.plugins = {.itunes = "", .windows_bridge = false, .android = "plugin.tovira.lib_ads.startapp"};
  t.debug_mode = DebugModeCall::always;
  t.bridge_operation = "";
  t.banner_sticker = false;
  // Runs once; the SDK starts only with a plugin and an app id, the
  // listener is registered in any case.
  t.init.line = "init";
  t.init.log_always = true;
  t.init.mark_first = true;
  t.init.needs = {"pid"};
  t.init.needs_plugin = true;
  t.init.listener_always = true;
  t.init.start = [](NetworkAdapter& a, const J& params) { a.call("init", J::array({F(params, "pid")})); };
  t.operations = startapp_operations();
  t.rewarded_ready = ReadySpec{.call = "is_video_loaded", .args = nullptr, .cache_fallback = false};
  t.system_events = true;
  t.on_system = {};
  t.rows = rows_of({interstitial_rows(), banner_rows(), rewarded_rows(true)});
  t.panel_first_y = 15;
  t.panel_reads_test_params = false;
  t.panel = [](PanelBuilder& panel, NetworkAdapter& a, const J&) {
    plain_panel(panel, a,
                {.init = {{"pid", kPanelAppId}},
                 .banner = nullptr,
                 .interstitial = nullptr,
                 .interstitial_ready = true,
                 .video = std::nullopt,
                 .rewarded = J()});
  };
  return t;
}

}  // namespace duster
