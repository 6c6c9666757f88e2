// The AppLovin network: interstitials and rewarded videos by zone (a hook
// without a zone asks for the default one); system events do not reach it.
#include <string>

#include "core/app.h"
#include "lib_ads/lib_ads_utils.h"
#include "lib_ads/providers/networks/networks.h"
#include "lib_ads/providers/networks/table_helpers.h"
#include "lib_ads/providers/test_panel.h"

namespace duster {

namespace {

using namespace tables;

// Describes one ad network as data: applovin_table fills a NetworkTable with the start routine,
// the operations, the readiness query, the event rows and the test panel. Loads, shows and
// readiness queries take their arguments from the same zone helper, so calls given the same params
// concern the same zone. The functions here keep no state between calls: each lambda works on the
// adapter it is handed, and the one setting fixed when the table is built is the flag that picks
// the panel's buttons.
J zone(NetworkAdapter&, const J& p) { return one_or_none(p, "sid"); }

// Each row is keyed by the type and status of a plugin event. The three ways a rewarded video can
// end share playback_ended, and the flag tells them apart: show_video_finished gives true, while
// show_video_error and show_video_cancelled give false. Clicks have empty event and phase strings,
// leaving just their last name.
std::vector<MappingRow> applovin_rows() {
  const std::string I = "interstitial_event", V = "video_event";
  return {
      row("interstitial", "loaded", I, "preload", true, false, "interstitial_loaded"),
      row("interstitial", "noads", I, "preload", false, true, "interstitial_noads"),
      row("interstitial", "closed", I, "closed", {}, false, "interstitial_closed"),
      row("interstitial", "displayed", I, "displayed", {}, false, "interstitial_displayed"),
      row("interstitial", "clicked", "", "", {}, false, "interstitial_clicked"),
      row("rewardedVideo", "loaded", V, "preload", true, false, "rewarded_loaded"),
      row("rewardedVideo", "noads", V, "preload", false, false, "rewarded_noads"),
      row("rewardedVideo", "show_video_finished", V, "playback_ended", true, false, "rewarded_finished"),
      row("rewardedVideo", "show_video_error", V, "playback_ended", false, false, "rewarded_error"),
      row("rewardedVideo", "show_video_cancelled", V, "playback_ended", false, false, "rewarded_cancelled"),
      row("rewardedVideo", "show_video_started", V, "displayed", {}, false, "rewarded_displayed"),
      row("rewardedVideo", "clicked", "", "", {}, false, "rewarded_clicked"),
  };
}

std::vector<OperationRow> applovin_operations() {
  std::vector<OperationRow> ops;
  ops.push_back({.name = "load_interstitial", .log = "interstitial_load", .call = "load_interstitial", .args = zone});
  // Shown without asking whether one is loaded.
  ops.push_back({.name = "show_interstitial", .log = "interstitial_show", .call = "show_interstitial", .args = zone});
  ops.push_back({.name = "load_rewarded_video", .log = "rewarded_load", .call = "load_video", .args = zone});
  // Custom because the show depends on readiness for the same params. The show is logged before
  // either check, so an attempt without a plugin or without a loaded video still counts as
  // rewarded_show.
  ops.push_back({.name = "show_rewarded_video", .custom = [](NetworkAdapter& a, const J& p) {
                   a.debug("show_rewarded_video");
                   a.log("rewarded_show");
                   if (!a.plugin()) return;
                   if (a.rewarded_ready(p)) a.call("show_video", zone(a, p));
                   else a.debug("Rewarded not ready");
                 }});
  return ops;
}

// Buttons hold the adapter by reference, so it must outlive the panel; the params are copied into
// each callback because these locals end with this function.
void applovin_panel(PanelBuilder& panel, NetworkAdapter& a, const J& params, bool max) {
  const J interstitial = F(params, "interstitial_params"), rewarded = F(params, "rewarded_video_params");
  auto text = [](bool b) { return std::string(b ? "true" : "false"); };
  // Null is enough here, since init.needs is empty and the start routine ignores its params.
  panel.button("Init", [&a](auto&) { a.do_init(nullptr); });
  panel.new_group();
  panel.button("Load interstitial", [&a, interstitial](auto&) { a.run("load_interstitial", interstitial); });
  panel.button("Show interstitial", [&a, interstitial](auto&) { a.run("show_interstitial", interstitial); });
  panel.button("is Interstitial Ready", [&a, interstitial, text](auto&) {
    // No operation covers interstitial readiness, so the button asks the plugin directly, and
    // without a plugin the answer is false.
    const J r = a.plugin() ? a.call("is_interstitial_loaded", one_or_none(interstitial, "sid")) : J(false);
    // The type test must come first: get<bool> on a non-boolean answer would throw.
    const bool ready = r.is_boolean() && r.get<bool>();
    a.debug("interstitial ready: " + text(ready));
    a.dispatch({{"name", "info_event"}, {"provider", "applovin"}, {"interstitial_ready", text(ready)}});
  });
  if (!max) {
    panel.new_group();
    panel.button("Load interstitial NO zone", [&a](auto&) { a.run("load_interstitial"); });
  }
  panel.new_group();
  panel.button("Load Rewarded", [&a, rewarded](auto&) { a.run("load_rewarded_video", rewarded); });
  panel.button("Show Rewarded", [&a, rewarded](auto&) { a.run("show_rewarded_video", rewarded); });
  panel.button("is Rewarded Ready", [&a, rewarded, text](auto&) {
    const bool ready = a.rewarded_ready(rewarded);
    a.debug("video ready: " + text(ready));
    a.dispatch({{"name", "info_event"}, {"provider", "applovin"}, {"rewarded_ready", text(ready)}});
  });
  if (!max) {
    panel.new_group();
    // Run without params, so zone finds no sid to pass on.
    panel.button("Load Rewarded NO zone", [&a](auto&) { a.run("load_rewarded_video"); });
  } else {
    panel.new_group();
    panel.button("Mediation Debugger", [&a](auto&) { a.call_if_offered("show_mediation_debugger"); });
  }
}

}  // namespace

NetworkTable applovin_table(ProviderContext& ctx) {
  const J m = ctx.app.tovira_settings.value("applovin_max", J());
  // Only a missing, null or false setting turns this off. For example, true gives true, but so do
  // 0 and an empty string, because they are neither null nor boolean.
  const bool max = !m.is_null() && !(m.is_boolean() && !m.get<bool>());
  NetworkTable t;
  t.key = "applovin";
  t.tag = "LIB_ADS_APPLOVIN";
  t.category = "ads_applovin";
  t.event_name = "ApplovinEvent";
  t.network_word = "applovin";
  t.dump_title = "APPLOVIN ADS EVENT:";
  t.filter = true;
  t.plugins = {.itunes = "plugin.tovira.lib_ads.applovin",
               .windows_bridge = false,
               .android = "plugin.tovira.lib_ads.applovin"};
  t.debug_mode = DebugModeCall::when_offered;
  t.bridge_operation = "";
  t.banner_sticker = false;
  t.init.line = "init";
  t.init.log_always = true;
  t.init.mark_first = true;
  t.init.needs = {};
  t.init.needs_plugin = false;
  t.init.listener_always = true;
  // The adapter reads no `init_params`: the SDK starts without an app id.
  t.init.start = [](NetworkAdapter& a, const J&) {
    if (!a.plugin()) return;
    a.call("init", {a.utils().gdpr_consent, a.utils().gdpr_request});
    // J::array makes the single value a one-element argument list; bare braces around one value
    // can be taken as the value itself.
    a.call("set_test_mode", J::array({or_default(a.setting("ads_test_mode"), false)}));
  };
  t.operations = applovin_operations();
  t.rewarded_ready = ReadySpec{.call = "is_video_loaded", .args = zone, .cache_fallback = false};
  t.system_events = false;
  t.on_system = {};
  t.rows = applovin_rows();
  t.panel_first_y = 0;
  // Copies max, because the panel is built after this function has returned; a later change of the
  // setting does not alter the buttons.
  t.panel = [max](PanelBuilder& panel, NetworkAdapter& a, const J& params) { applovin_panel(panel, a, params, max); };
  return t;
}

}  // namespace duster
