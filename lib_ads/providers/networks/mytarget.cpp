// The myTarget network: interstitials, banners and rewarded videos by ad
// unit (the hook's `sid`), on "itunes" and the Android stores. The SDK starts
// with the consent flags alone; rewarded readiness is the adapter's own
// cache, never the plugin's.
#include <string>

#include "core/app.h"
#include "lib_ads/lib_ads_utils.h"
#include "lib_ads/providers/networks/networks.h"
#include "lib_ads/providers/networks/table_helpers.h"
#include "lib_ads/providers/test_panel.h"

namespace duster {

namespace {

using namespace tables;

J unit(NetworkAdapter&, const J& p) { return J::array({F(p, "sid")}); }

// A load that its plugin cannot make: with a plugin that has no banner
// calls nothing would ever answer, and the banner waterfall would wait at
// this network for good; a no-fill answer lets it move on.
void load_banner(NetworkAdapter& a, const J& p) {
  a.debug("load_banner");
  const J sid = F(p, "sid");
  if (sid.is_null()) return;
  a.log("banner_load");
  if (a.plugin_offers("load_banner")) {
    a.call("load_banner", {sid, or_default(F(p, "yAlign"), "top")});
    return;
  }
  a.debug("load_banner not implemented");
  if (a.plugin())
    a.dispatch({{"name", "banner_event"}, {"provider", a.table().key}, {"action", "show"}, {"success", false}});
}

std::vector<OperationRow> mytarget_operations() {
  std::vector<OperationRow> ops;
  ops.push_back({.name = "load_interstitial", .needs = {"sid"}, .log = "interstitial_load", .call = "load_interstitial",
                 .args = unit});
  // Shown without asking whether one is loaded.
  ops.push_back({.name = "show_interstitial", .log = "interstitial_show", .call = "show_interstitial"});
  ops.push_back({.name = "load_banner", .custom = load_banner});
  ops.push_back({.name = "show_banner", .call = "show_banner", .optional = true, .missing_line = "show_banner not implemented"});
  ops.push_back({.name = "hide_banner", .call = "hide_banner", .optional = true, .missing_line = "hide_banner not implemented"});
  ops.push_back({.name = "load_rewarded_video", .needs = {"sid"}, .log = "rewarded_load", .call = "load_video", .args = unit});
  ops.push_back(ready_rewarded_show());
  return ops;
}

void mytarget_panel(PanelBuilder& panel, NetworkAdapter& a, const J& params) {
  plain_panel(panel, a,
              {.init = nullptr,
               .banner = F(params, "banner_params"),
               .interstitial = F(params, "interstitial_params"),
               .interstitial_ready = false,
               .video = std::nullopt,
               .rewarded = F(params, "rewarded_video_params")});
}

}  // namespace

NetworkTable mytarget_table(ProviderContext&) {
  NetworkTable t;
  t.key = "mytarget";
  t.tag = "LIB_ADS_MYTARGET";
  t.category = "ads_mytarget";
  t.event_name = "MyTargetEvent";
  t.network_word = "mytarget";
  t.dump_title = "MYTARGET ADS EVENT:";
  t.filter = true;
  t.plugins = {.itunes = "plugin.tovira.lib_ads.mytarget",
               .windows_bridge = false,
               .android = "plugin.tovira.lib_ads.mytarget"};
  t.debug_mode = DebugModeCall::always;
  t.bridge_operation = "";
  t.banner_sticker = false;
  // It reads no `init_params`; the listener is registered with or without
  // a plugin.
  t.init.line = "init";
  t.init.log_always = true;
  t.init.mark_first = true;
  t.init.needs = {};
  t.init.needs_plugin = true;
  t.init.listener_always = true;
  t.init.start = [](NetworkAdapter& a, const J&) { a.call("init", {a.utils().gdpr_consent, a.utils().gdpr_request}); };
  t.operations = mytarget_operations();
  t.rewarded_ready = ReadySpec{.call = "", .args = nullptr, .cache_fallback = true};
  t.system_events = true;
  t.on_system = {};
  t.rows = rows_of({interstitial_rows(), banner_rows(), rewarded_rows(true)});
  t.panel_first_y = 15;
  t.panel_reads_test_params = true;
  t.panel = mytarget_panel;
  return t;
}

}  // namespace duster
