// The Unity Ads network: skippable videos (the interstitial unit's
// interstitial_video hooks) and rewarded videos by the hook's placement
// `sid`; no plain interstitials. It starts only once it is given its app id.
#include <memory>
#include <string>

#include "core/app.h"
#include "lib_ads/lib_ads_utils.h"
#include "lib_ads/providers/networks/networks.h"
#include "lib_ads/providers/networks/table_helpers.h"
#include "lib_ads/providers/test_panel.h"

namespace duster {

namespace {

using namespace tables;

// Wraps the hook's `sid` in a one-item list. The loads, the shows and both readiness questions use
// it, so they all name the same placement.
J placement(NetworkAdapter&, const J& p) { return J::array({F(p, "sid")}); }

// A rewarded video that ends gives "playback_ended" with success true for "show_video_finished"
// and false for "show_video_aborted"; that flag is what tells a full view from a broken one. The
// skippable video's end carries no success value. No row writes the rewarded cache.
std::vector<MappingRow> unityads_rows() {
  const std::string I = "interstitial_event", V = "video_event";
  return {
      // The skippable video reports as an interstitial; its end is "finished".
      row("interstitial", "loaded", I, "preload", true, false, "interstitial_loaded"),
      row("interstitial", "noads", I, "preload", false, false, "interstitial_noads"),
      row("interstitial", "displayed", I, "displayed", {}, false, "interstitial_displayed"),
      row("interstitial", "finished", I, "closed", {}, false, "interstitial_closed"),
      row("rewardedVideo", "loaded", V, "preload", true, false, "rewarded_loaded"),
      row("rewardedVideo", "noads", V, "preload", false, false, "rewarded_noads"),
      row("rewardedVideo", "show_video_started", V, "displayed", {}, false, "rewarded_displayed"),
      row("rewardedVideo", "show_video_finished", V, "playback_ended", true, false, "rewarded_finished"),
      row("rewardedVideo", "show_video_aborted", V, "playback_ended", false, false, "rewarded_aborted"),
  };
}

std::vector<OperationRow> unityads_operations() {
  // Each operation logs first, then needs the hook's placement.
  auto op = [](const char* name, const char* log, const char* call, const char* ready_call) {
    // `ready_call` must not be null, because its first character decides whether a readiness
    // question has arguments. The loads pass no name and get an unset `ArgsFn`; the shows name a
    // plugin call and ask it with the placement.
    return OperationRow{.name = name,
                        .needs = {"sid"},
                        .log = log,
                        .call = call,
                        .args = placement,
                        .ready_call = ready_call,
                        .ready_args = ready_call[0] ? placement : ArgsFn(),
                        .log_before_needs = true};
  };
  // As operation names, `load_video` and `show_video` mean the skippable video, but as plugin
  // calls they mean the rewarded one. Swapping a call or its readiness name would drive the other
  // ad kind.
  return {
      op("load_video", "interstitial_load", "load_skippable_video", ""),
      op("show_video", "interstitial_show", "show_skippable_video", "is_skippable_video_loaded"),
      op("load_rewarded_video", "rewarded_load", "load_video", ""),
      op("show_rewarded_video", "rewarded_show", "show_video", "is_video_loaded"),
  };
}

// `api_debug` comes from the table and is not made here, so its value survives this function and
// carries over to a panel built later.
void unityads_panel(PanelBuilder& panel, NetworkAdapter& a, const J& params, const std::shared_ptr<bool>& api_debug) {
  const J video = F(params, "video_params"), rewarded = F(params, "rewarded_video_params");
  // The start needs a `pid`, so this button starts the SDK only when the video record carries the
  // app id beside its placement.
  panel.button("Init", [&a, video](auto&) { a.do_init(video); });
  panel.new_group();
  panel.button("Load video", [&a, video](auto&) { a.run("load_video", video); });
  panel.button("Show video", [&a, video](auto&) { a.run("show_video", video); });
  panel.button("is Video Ready", [&a, video](auto&) {
    // A record without `sid` asks with an empty list, and without a plugin the answer is false.
    const J r = a.plugin() ? a.call("is_skippable_video_loaded", one_or_none(video, "sid")) : J(false);
    a.debug("video ready: " + r.dump());
  });
  panel.new_group();
  panel.button("Load Rewarded", [&a, rewarded](auto&) { a.run("load_rewarded_video", rewarded); });
  panel.button("Show Rewarded", [&a, rewarded](auto&) { a.run("show_rewarded_video", rewarded); });
  panel.button("is Rewarded Ready", [&a, rewarded](auto&) { a.rewarded_ready(rewarded); });
  panel.new_group();
  panel.button("Enable API debug", [&a, api_debug](pf::ImageButton& b) {
    *api_debug = !*api_debug;
    a.debug(std::string("set API debug (wont work if global debug is off): ") + (*api_debug ? "true" : "false"));
    // The call takes both debug switches, the app's first and the panel's second, so the app's is
    // sent again unchanged. With app debug on, the first press sends [true, true] and the next
    // [true, false].
    a.call("SetDebugMode", {a.app().debug(), *api_debug});
    PanelBuilder::relabel(b, *api_debug ? "Disable API debug" : "Enable API debug");
  });
}

}  // namespace

NetworkTable unityads_table(ProviderContext&) {
  // The plugin's second debug switch: off from load until the panel flips it.
  auto api_debug = std::make_shared<bool>(false);
  NetworkTable t;
  t.key = "unityads";
  t.tag = "LIB_ADS_UNITYADS";
  t.category = "ads_unityads";
  t.event_name = "UnityAdsEvent";
  t.network_word = "unityads";
  t.dump_title = "UNITY ADS EVENT:";
  t.filter = true;
  t.plugins = {.itunes = "plugin.tovira.lib_ads.unityads",
               .windows_bridge = false,
               .android = "plugin.tovira.lib_ads.unityads"};
  t.debug_mode = DebugModeCall::always;
  // The flag's value is copied here while it is still false, so this list stays [false] however
  // often the panel flips the switch later.
  t.debug_mode_args_after = J::array({*api_debug});
  t.bridge_operation = "";
  t.banner_sticker = false;
  // Only a call with the app id starts it (and is logged); a call without
  // leaves the start for a later one. Reports come only from the plugin.
  t.init.line = "init";
  t.init.log_always = false;
  t.init.mark_first = false;
  t.init.needs = {"pid"};
  // A missing plugin does not hold back the start itself, hence the check at the head of the start
  // function.
  t.init.needs_plugin = false;
  t.init.listener_always = false;
  t.init.listener_needs_plugin = true;
  t.init.start = [](NetworkAdapter& a, const J& params) {
    if (!a.plugin()) return;
    // Test mode, consent and the consent request are read when the start runs, not when the table
    // is built, so values set before the start with the app id are the ones that reach the SDK. An
    // unset test mode counts as false.
    a.call("init", {F(params, "pid"), or_default(a.setting("ads_test_mode"), false), a.utils().gdpr_consent,
                    a.utils().gdpr_request});
  };
  t.operations = unityads_operations();
  // This is the same plugin question that the rewarded show asks through its own `ready_call`;
  // keep the two in step.
  t.rewarded_ready = ReadySpec{.call = "is_video_loaded", .args = placement, .cache_fallback = false, .needs = {"sid"}};
  t.system_events = false;
  t.on_system = {};
  t.rows = unityads_rows();
  t.unmatched = [](NetworkAdapter& a, const J& event) {
    const J type = F(event, "type");
    // A report of either known type passes without a word even when its status has no row, as
    // "clicked" has none here.
    if (type != "interstitial" && type != "rewardedVideo")
      a.debug(type.get<std::string>() + " - placement type not set yet - load / show wasnt called yet");
  };
  t.panel_first_y = 15;
  // The captured pointer keeps the debug flag alive for as long as the table's panel function
  // exists.
  t.panel = [api_debug](PanelBuilder& panel, NetworkAdapter& a, const J& params) {
    unityads_panel(panel, a, params, api_debug);
  };
  return t;
}

}  // namespace duster
