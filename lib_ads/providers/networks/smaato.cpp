// The Smaato network: onemobile's start, interstitials and banners, plus a
// skippable video (hook type interstitial_video) and rewarded videos, every
// load by the hook's `pid` and `sid`, on the Android stores only. The SDK
// reports the skippable video as an "interstitial", so the library, which
// counts that video in its interstitial unit, hears it as one; there is no
// mapping of its own. Rewarded readiness is the adapter's own cache.
#include <string>

#include "core/app.h"
#include "lib_ads/providers/networks/networks.h"
#include "lib_ads/providers/networks/table_helpers.h"
#include "lib_ads/providers/test_panel.h"

namespace duster {

namespace {

using namespace tables;

std::vector<OperationRow> smaato_operations() {
  std::vector<OperationRow> ops = onemobile_operations();
  ops.push_back({.name = "load_video", .needs = {"pid", "sid"}, .log = "video_load", .call = "load_skippable_video",
                 .args = pid_and_sid});
  // Shown without an id and without asking whether one is loaded.
  ops.push_back({.name = "show_video", .log = "video_show", .call = "show_skippable_video"});
  ops.push_back({.name = "load_rewarded_video", .needs = {"pid", "sid"}, .log = "rewarded_load", .call = "load_video",
                 .args = pid_and_sid});
  ops.push_back(ready_rewarded_show());
  return ops;
}

}  // namespace

NetworkTable smaato_table(ProviderContext&) {
  NetworkTable t;
  t.key = "smaato";
  t.tag = "LIB_ADS_SMAATO";
  t.category = "ads_smaato";
  t.event_name = "SmaatoEvent";
  t.network_word = "smaato";
  t.dump_title = "SMAATO ADS EVENT:";
  t.filter = true;
  t.plugins = {.itunes = "", .windows_bridge = false, .android = "plugin.tovira.lib_ads.smaato"};
  t.debug_mode = DebugModeCall::always;
  t.bridge_operation = "";
  t.banner_sticker = false;
  t.init = onemobile_init();
  t.operations = smaato_operations();
  t.rewarded_ready = ReadySpec{.call = "", .args = nullptr, .cache_fallback = true};
  t.system_events = true;
  t.on_system = {};
  t.rows = rows_of({interstitial_rows(), banner_rows(), rewarded_rows(true)});
  t.panel_first_y = 15;
  t.panel_reads_test_params = true;
  t.panel = [](PanelBuilder& panel, NetworkAdapter& a, const J& params) {
    a.debug(params.dump());
    plain_panel(panel, a,
                {.init = F(params, "interstitial_params"),
                 .banner = F(params, "banner_params"),
                 .interstitial = F(params, "interstitial_params"),
                 .interstitial_ready = false,
                 .video = F(params, "video_params"),
                 .rewarded = F(params, "rewarded_video_params")});
  };
  return t;
}

}  // namespace duster
