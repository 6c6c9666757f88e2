// The onemobile network: interstitials and banners, each load by the pair
// of the hook's `pid` and `sid`, on the Android stores only. The SDK starts
// only once an app id (`init_params.pid`) comes; until then every `init`
// tries again.
#include <string>

#include "core/app.h"
#include "lib_ads/providers/networks/networks.h"
#include "lib_ads/providers/networks/table_helpers.h"
#include "lib_ads/providers/test_panel.h"

namespace duster {

namespace {

using namespace tables;

// Without a plugin an app id still marks the module started and registers
// its listener; the call goes nowhere.
void start(NetworkAdapter& a, const J& params) { a.call("init", J::array({F(params, "pid")})); }

}  // namespace

std::vector<OperationRow> onemobile_operations() {
  std::vector<OperationRow> ops;
  ops.push_back({.name = "load_interstitial", .needs = {"pid", "sid"}, .log = "interstitial_load",
                 .call = "load_interstitial", .args = pid_and_sid});
  // Shown without asking whether one is loaded.
  ops.push_back({.name = "show_interstitial", .log = "interstitial_show", .call = "show_interstitial"});
  // `size` comes from the hook's `par`.
  ops.push_back({.name = "load_banner", .needs = {"pid", "sid"}, .log = "banner_load", .call = "load_banner",
                 .args = [](NetworkAdapter&, const J& p) {
                   return J::array({F(p, "pid"), F(p, "sid"), or_default(F(p, "yAlign"), "top"),
                                    or_default(F(p, "size"), "small")});
                 }});
  ops.push_back({.name = "show_banner", .call = "show_banner"});
  ops.push_back({.name = "hide_banner", .call = "hide_banner"});
  return ops;
}

InitSpec onemobile_init() {
  InitSpec s;
  s.line = "init";
  s.log_always = true;
  s.mark_first = false;
  s.needs = {"pid"};
  s.needs_plugin = false;
  s.start = start;
  s.listener_always = false;
  return s;
}

NetworkTable onemobile_table(ProviderContext&) {
  NetworkTable t;
  t.key = "onemobile";
  t.tag = "LIB_ADS_ONEMOBILE";
  t.category = "ads_onemobile";
  t.event_name = "OnemobileEvent";
  t.network_word = "onemobile";
  t.dump_title = "ONEMOBILE ADS EVENT:";
  t.filter = true;
  t.plugins = {.itunes = "", .windows_bridge = false, .android = "plugin.tovira.lib_ads.onemobile"};
  t.debug_mode = DebugModeCall::always;
  t.bridge_operation = "";
  t.banner_sticker = false;
  t.init = onemobile_init();
  t.operations = onemobile_operations();
  t.rewarded_ready = std::nullopt;
  t.system_events = true;
  t.on_system = {};
  t.rows = rows_of({interstitial_rows(), banner_rows()});
  t.panel_first_y = 15;
  t.panel_reads_test_params = true;
  t.panel = [](PanelBuilder& panel, NetworkAdapter& a, const J& params) {
    a.debug(params.dump());
    plain_panel(panel, a,
                {.init = F(params, "interstitial_params"),
                 .banner = F(params, "banner_params"),
                 .interstitial = F(params, "interstitial_params"),
                 .interstitial_ready = false,
                 .video = std::nullopt,
                 .rewarded = std::nullopt});
  };
  return t;
}

}  // namespace duster
