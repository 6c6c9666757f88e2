// The SuperAwesome network: interstitials, skippable videos (the
// interstitial unit's interstitial_video hooks) and rewarded videos, each by
// the hook's ad unit `pid`. The plugin starts without an id and, where the
// game's parental gate is on, in its own parental-gate mode.
#include <memory>
#include <string>

#include "core/app.h"
#include "core/parental_gate.h"
#include "lib_ads/lib_ads_utils.h"
#include "lib_ads/providers/networks/networks.h"
#include "lib_ads/providers/networks/table_helpers.h"
#include "lib_ads/providers/test_panel.h"

namespace duster {

namespace {

using namespace tables;

// Wraps the hook's `pid` in a one-item list, the argument form shared by the plain operations and
// the readiness question. A hook without the field would give [null], so whoever uses it as an
// argument builder also names "pid" in its `needs`.
J ad_unit(NetworkAdapter&, const J& p) { return J::array({F(p, "pid")}); }

// Whether the game asks its parental gate before a link out: the gate's own
// answer where the game has made it, else the setting it reads.
bool gate_on(App& app) { return app.parental_gate ? app.parental_gate->gate_on() : app.setting("parental_gate"); }

// Maps a report's type and status to an event, an action and a log word. A load's two answers
// share the action "preload" and differ in success: "loaded" gives true, "noads" false. No row
// passes the `cache` argument of `row`, so these reports leave the rewarded cache unwritten, in
// line with `cache_fallback = false` in the table. The clicked rows name no event and carry only a
// log word.
std::vector<MappingRow> superawesome_rows() {
  const std::string I = "interstitial_event", V = "video_event";
  return {
      // The skippable videos report as interstitials too.
      row("interstitial", "loaded", I, "preload", true, false, "interstitial_loaded"),
      row("interstitial", "noads", I, "preload", false, true, "interstitial_noads"),
      row("interstitial", "displayed", I, "displayed", {}, false, "interstitial_displayed"),
      row("interstitial", "closed", I, "closed", {}, false, "interstitial_closed"),
      row("interstitial", "clicked", "", "", {}, false, "interstitial_clicked"),
      row("rewardedVideo", "loaded", V, "preload", true, false, "rewarded_loaded"),
      row("rewardedVideo", "noads", V, "preload", false, false, "rewarded_noads"),
      row("rewardedVideo", "show_video_started", V, "displayed", {}, false, "rewarded_displayed"),
      row("rewardedVideo", "show_video_finished", V, "playback_ended", true, false, "rewarded_finished"),
      row("rewardedVideo", "show_video_error", V, "playback_ended", false, false, "rewarded_error"),
      // The end of every rewarded video, watched or not.
      row("rewardedVideo", "closed", V, "closed", {}, false, "rewarded_closed"),
      row("rewardedVideo", "clicked", "", "", {}, false, "rewarded_clicked"),
  };
}

// Five of the six operations are plain rows built by `op`; the rewarded show is written out by
// hand because it asks for readiness between its log and its call.
std::vector<OperationRow> superawesome_operations() {
  // Every operation needs the hook's ad unit; without it nothing is logged.
  auto op = [](const char* name, const char* log, const char* call) {
    return OperationRow{.name = name, .needs = {"pid"}, .log = log, .call = call, .args = ad_unit};
  };
  std::vector<OperationRow> ops;
  ops.push_back(op("load_interstitial", "interstitial_load", "load_interstitial"));
  // The shows do not ask whether an ad is loaded.
  ops.push_back(op("show_interstitial", "interstitial_show", "show_interstitial"));
  // The operation names and the plugin's names cross here: the operation `load_video` calls
  // `load_skippable_video`, while the plugin's own `load_video` belongs to `load_rewarded_video`
  // below. The skippable video also shares the interstitial's log words, as its reports do.
  ops.push_back(op("load_video", "interstitial_load", "load_skippable_video"));
  ops.push_back(op("show_video", "interstitial_show", "show_skippable_video"));
  ops.push_back(op("load_rewarded_video", "rewarded_load", "load_video"));
  // The order of the checks decides what is recorded: without a `pid` there is only the debug
  // line, while with one "rewarded_show" is logged even if there is no plugin or the video turns
  // out not to be ready.
  ops.push_back({.name = "show_rewarded_video", .custom = [](NetworkAdapter& a, const J& p) {
                   a.debug("show_rewarded_video");
                   const J pid = F(p, "pid");
                   if (pid.is_null()) return;
                   a.log("rewarded_show");
                   if (!a.plugin()) return;
                   // The question and the show use the same `pid`, so the answer is about the very
                   // unit that would be shown.
                   const J ready = a.call("is_video_loaded", J::array({pid}));
                   // Only a boolean true counts as ready. A null or an answer of another type
                   // takes the debug branch, and the type test keeps `get<bool>` from being
                   // applied to it.
                   if (ready.is_boolean() && ready.get<bool>()) a.call("show_video", J::array({pid}));
                   else a.debug("Rewarded not ready " + (pid.is_string() ? pid.get<std::string>() : pid.dump()));
                 }});
  return ops;
}

// Each ad kind has its own record in `params`; an absent one becomes null and is handed on as
// such. The buttons copy their record but hold the adapter by reference, so the adapter must
// outlive the panel.
void superawesome_panel(PanelBuilder& panel, NetworkAdapter& a, const J& params) {
  const J interstitial = F(params, "interstitial_params"), video = F(params, "video_params"),
          rewarded = F(params, "rewarded_video_params");
  // A readiness row asks the plugin only when there is one.
  auto ready_line = [&a](const std::string& text, const char* call, const J& p) {
    // `one_or_none` differs from `ad_unit` when the record has no `pid`: it sends an empty list,
    // not [null]. Without a plugin the line ends in "false".
    const J r = a.plugin() ? a.call(call, one_or_none(p, "pid")) : J(false);
    a.debug(text + r.dump());
  };
  // The interstitial record is passed only because `do_init` takes one; the start function in the
  // table ignores its parameters.
  panel.button("Init", [&a, interstitial](auto&) { a.do_init(interstitial); });
  panel.new_group();
  panel.button("Load interstitial", [&a, interstitial](auto&) { a.run("load_interstitial", interstitial); });
  panel.button("Show interstitial", [&a, interstitial](auto&) { a.run("show_interstitial", interstitial); });
  panel.button("Interstitial ready", [ready_line, interstitial](auto&) {
    ready_line("interstitial ready: ", "is_interstitial_loaded", interstitial);
  });
  panel.new_group();
  panel.button("Load video", [&a, video](auto&) { a.run("load_video", video); });
  panel.button("Show video", [&a, video](auto&) { a.run("show_video", video); });
  panel.button("Video ready", [ready_line, video](auto&) {
    ready_line("video ready: ", "is_skippable_video_loaded", video);
  });
  panel.new_group();
  panel.button("Load rewarded", [&a, rewarded](auto&) { a.run("load_rewarded_video", rewarded); });
  panel.button("Show rewarded", [&a, rewarded](auto&) { a.run("show_rewarded_video", rewarded); });
  // Unlike the two readiness rows above, this one goes through the adapter, so it exercises the
  // `rewarded_ready` spec of the table, including its need for a `pid`.
  panel.button("Rewarded ready", [&a, rewarded](auto&) {
    a.debug(std::string("rewarded ready: ") + (a.rewarded_ready(rewarded) ? "true" : "false"));
  });
  panel.new_group();
  // These two buttons speak to the plugin directly and leave the game's own gate and its setting
  // as they are.
  panel.button("Parental gate on", [&a](auto&) { a.call_if_offered("set_parental_gate_mode", J::array({true})); });
  panel.button("Parental gate off", [&a](auto&) { a.call_if_offered("set_parental_gate_mode", J::array({false})); });
  panel.new_group();
  panel.button("Test mode on", [&a](auto&) { a.call_if_offered("set_test_mode", J::array({true})); });
  panel.button("Test mode off", [&a](auto&) { a.call_if_offered("set_test_mode", J::array({false})); });
  panel.new_group();
  panel.button("Check webview", [&a](auto&) { a.call_if_offered("check_webview"); });
  // The flag is shared so that it outlives this function and keeps its value between presses;
  // every newly built panel starts again from false.
  auto webview_check = std::make_shared<bool>(false);
  panel.button("Enable webview chk", [&a, webview_check](pf::ImageButton& b) {
    *webview_check = !*webview_check;
    // The flag is flipped before it is sent, and the label then names the next press: the first
    // press sends true and the button reads "Disable webview chk".
    a.call_if_offered("set_webview_check", J::array({*webview_check}));
    PanelBuilder::relabel(b, *webview_check ? "Disable webview chk" : "Enable webview chk");
  });
}

}  // namespace

NetworkTable superawesome_table(ProviderContext&) {
  NetworkTable t;
  t.key = "superawesome";
  t.tag = "LIB_ADS_SUPERAWESOME";
  t.category = "ads_superawesome";
  t.event_name = "SuperawesomeEvent";
  t.network_word = "superawesome";
  t.dump_title = "SUPERAWESOME ADS EVENT:";
  t.filter = true;
  t.plugins = {.itunes = "plugin.tovira.lib_ads.superawesome",
               .windows_bridge = false,
               .android = "plugin.tovira.lib_ads.superawesome"};
  t.debug_mode = DebugModeCall::when_offered;
  t.bridge_operation = "";
  t.banner_sticker = false;
  // The first call uses the one start up, whatever it is given: the SDK
  // starts without an id.
  t.init.line = "init";
  t.init.log_always = true;
  t.init.mark_first = true;
  t.init.needs = {};
  // The start is let through without a plugin, so the start function has to check for one itself.
  t.init.needs_plugin = false;
  t.init.listener_always = true;
  t.init.start = [](NetworkAdapter& a, const J&) {
    if (!a.plugin()) return;
    a.call("init");
    // An unset `ads_test_mode` is sent as false, so the plugin is given a value either way; a
    // setting that is present goes through unchanged.
    a.call("set_test_mode", J::array({or_default(a.setting("ads_test_mode"), false)}));
    // Only the "on" state is sent. With the gate off nothing is said about it, and the plugin
    // keeps the mode it has.
    if (gate_on(a.app())) a.call_if_offered("set_parental_gate_mode", J::array({true}));
  };
  t.operations = superawesome_operations();
  // The same argument builder serves the loads and this question, so both speak of the same ad
  // unit.
  t.rewarded_ready = ReadySpec{.call = "is_video_loaded", .args = ad_unit, .cache_fallback = false, .needs = {"pid"}};
  t.system_events = false;
  t.on_system = {};
  t.rows = superawesome_rows();
  t.panel_first_y = 0;
  t.panel = superawesome_panel;
  return t;
}

}  // namespace duster
