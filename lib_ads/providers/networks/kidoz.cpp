// The Kidoz network: the SDK starts with two ids and every ad call goes
// without one; it maps every report of its event whatever network word the
// report carries, and is the one network that answers with panel results
// (although it offers no panel operations itself).
#include <string>

#include "core/app.h"
#include "lib_ads/providers/networks/networks.h"
#include "lib_ads/providers/networks/table_helpers.h"
#include "lib_ads/providers/test_panel.h"

namespace duster {

namespace {

using namespace tables;

std::vector<MappingRow> kidoz_rows() {
  const std::string I = "interstitial_event", B = "banner_event", P = "panel_event", V = "video_event";
  return {
      // A failed load says "failed" and carries no detail.
      row("interstitial", "loaded", I, "preload", true, false, "interstitial_loaded"),
      row("interstitial", "failed", I, "preload", false, false, "interstitial_noads"),
      row("interstitial", "closed", I, "closed", {}, false, "interstitial_closed"),
      row("interstitial", "displayed", I, "displayed", {}, false, "interstitial_displayed"),
      row("banner", "loaded", B, "show", true, false, "banner_loaded"),
      row("banner", "failed", B, "show", false, false, "banner_noads"),
      row("panelView", "loaded", P, "preload", true, false, "panel_loaded"),
      row("panelView", "failed", P, "preload", false, false, "panel_noads"),
      row("panelView", "closed", P, "closed", {}, false, "panel_closed"),
      row("panelView", "displayed", P, "displayed", {}, false, "panel_displayed"),
      row("rewardedVideo", "loaded", V, "preload", true, false, "rewarded_loaded"),
      row("rewardedVideo", "failed", V, "preload", false, false, "rewarded_noads"),
      row("rewardedVideo", "reward", V, "playback_ended", true, false, "rewarded_finished"),
      // A video ends with "closed"; the library turns a close without an
      // earlier reward into a failed end.
      row("rewardedVideo", "closed", V, "closed", {}, false, "rewarded_closed"),
      row("rewardedVideo", "displayed", V, "displayed", {}, false, "rewarded_displayed"),
  };
}

std::vector<OperationRow> kidoz_operations() {
  std::vector<OperationRow> ops;
  ops.push_back({.name = "load_interstitial", .log = "interstitial_load", .call = "load_interstitial"});
  // Shown without asking whether one is loaded.
  ops.push_back({.name = "show_interstitial", .log = "interstitial_show", .call = "show_interstitial"});
  ops.push_back({.name = "load_rewarded_video", .log = "rewarded_load", .call = "load_video"});
  ops.push_back(
      {.name = "show_rewarded_video", .log = "rewarded_show", .call = "show_video", .ready_call = "is_video_loaded"});
  return ops;
}

void kidoz_panel(PanelBuilder& panel, NetworkAdapter& a, const J& params) {
  const J init = F(params, "init_params");
  panel.button("Kidoz Init", [&a, init](auto&) { a.do_init(init); });
  panel.new_group();
  panel.button("Load interstitial", [&a](auto&) { a.run("load_interstitial"); });
  panel.button("Show interstitial", [&a](auto&) { a.run("show_interstitial"); });
  panel.button("Interstitial ready", [&a](auto&) {
    const J r = a.plugin() ? a.call("is_interstitial_loaded") : J(false);
    a.debug("interstitial ready: " + r.dump());
  });
  panel.new_group();
  panel.button("Load Rewarded", [&a](auto&) { a.run("load_rewarded_video"); });
  panel.button("Show Rewarded", [&a](auto&) { a.run("show_rewarded_video"); });
  // The answer shows only in the readiness check's own debug line.
  panel.button("is Rewarded Ready", [&a](auto&) { a.rewarded_ready(nullptr); });
}

}  // namespace

NetworkTable kidoz_table(ProviderContext&) {
  NetworkTable t;
  t.key = "kidoz";
  t.tag = "LIB_ADS_KIDOZ";
  t.category = "ads_kidoz";
  t.event_name = "KidozEvent";
  t.network_word = "kidoz";
  t.dump_title = "KIDOZ ADS EVENT:";
  t.filter = false;
  t.plugins = {.itunes = "plugin.tovira.lib_ads.kidoz", .windows_bridge = false, .android = "plugin.tovira.lib_ads.kidoz"};
  t.debug_mode = DebugModeCall::always;
  t.debug_mode_call = "SetDebugMode";
  t.bridge_operation = "";
  t.banner_sticker = false;
  // Both ids or no start (and no "init" logged), but the first call uses the
  // one start up and the listener is registered all the same.
  t.init.line = "init";
  t.init.log_always = false;
  t.init.mark_first = true;
  t.init.needs = {"pid", "sid"};
  t.init.needs_plugin = false;
  t.init.listener_always = true;
  t.init.start = [](NetworkAdapter& a, const J& params) {
    if (a.plugin()) a.call("init", J::array({F(params, "pid"), F(params, "sid")}));
  };
  t.operations = kidoz_operations();
  t.rewarded_ready = ReadySpec{.call = "is_video_loaded", .args = nullptr, .cache_fallback = false};
  t.system_events = false;
  t.on_system = {};
  t.rows = kidoz_rows();
  t.panel = kidoz_panel;
  return t;
}

}  // namespace duster
