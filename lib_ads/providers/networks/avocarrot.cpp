// The Avocarrot network: interstitials, banners and rewarded videos by
// placement id, through its extension on the Android stores only (none on
// "itunes", no native bridge).
#include <string>

#include "core/app.h"
#include "lib_ads/lib_ads_utils.h"
#include "lib_ads/providers/networks/networks.h"
#include "lib_ads/providers/networks/table_helpers.h"
#include "lib_ads/providers/test_panel.h"

namespace duster {

namespace {

using namespace tables;

// The panel's own placements: it reads no test settings.
const J kPanelBanner = {{"pid", "3f6c1f52-8d0e-4b8a-9a27-5c1e4d7b2a90"}, {"yAlign", "top"}, {"size", "small"}};
// Serves the panel's init params as well as its interstitial ones; the start routine ignores what
// it is given, so the placement matters just for the interstitial.
const J kPanelInterstitial = {{"pid", "a9d2e7c4-61b3-4f0d-8e55-2b7f90c3d1e6"}};
const J kPanelRewarded = {{"pid", "c47e0b9a-2d5f-4a18-b6c3-9e1d8f2a7b54"}};

// Yields exactly one argument whatever p holds, so the operations that use it list pid in needs.
J pid_only(NetworkAdapter&, const J& p) { return J::array({F(p, "pid")}); }

std::vector<MappingRow> avocarrot_rows() {
  // The rewarded list names show_video_aborted as the unfinished ending and has no
  // show_video_error.
  return rows_of({interstitial_rows("displayed"), banner_rows(),
                  rewarded_rows(true, {"show_video_finished", "show_video_aborted", "show_video_started", "clicked"})});
}

// The placement is named when an ad is loaded: the three load operations need a pid, while the
// interstitial and banner shows send no arguments.
std::vector<OperationRow> avocarrot_operations() {
  std::vector<OperationRow> ops;
  ops.push_back({.name = "load_interstitial",
                 .needs = {"pid"},
                 .log = "interstitial_load",
                 .call = "load_interstitial",
                 .args = pid_only});
  ops.push_back({.name = "show_interstitial",
                 .log = "interstitial_show",
                 .call = "show_interstitial",
                 .ready_call = "is_interstitial_ready"});
  ops.push_back({.name = "load_banner",
                 .needs = {"pid"},
                 .log = "banner_load",
                 .call = "load_banner",
                 .args = [](NetworkAdapter&, const J& p) {
                   // The plugin takes these by position, so the order matters. With just a pid of
                   // "x" the arguments are "x", "top", "small".
                   return J::array({F(p, "pid"), or_default(F(p, "yAlign"), "top"), or_default(F(p, "size"), "small")});
                 }});
  ops.push_back({.name = "show_banner", .call = "show_banner"});
  ops.push_back({.name = "hide_banner", .call = "hide_banner"});
  ops.push_back(
      {.name = "load_rewarded_video", .needs = {"pid"}, .log = "rewarded_load", .call = "load_video", .args = pid_only});
  ops.push_back(ready_rewarded_show());
  // Refreshes the cache from the plugin's answer, whenever it comes.
  ops.push_back({.name = "is_rewarded_video_ready_check_async", .custom = [](NetworkAdapter& a, const J&) {
                   a.debug("is_rewarded_video_ready_check_async");
                   if (!a.plugin()) return;
                   // Goes to the plugin object itself, because the result arrives in a callback
                   // and not as a return value. The callback holds the adapter by reference and is
                   // wrapped by guarded. It asks is_video_loaded, whereas the table's readiness
                   // query uses is_video_ready, so a change to one does not carry over to the
                   // other.
                   a.plugin()->call("is_video_loaded", J::array(), a.guarded([&a](const J& answer) {
                     const bool ready = answer.is_boolean() && answer.get<bool>();
                     // Overwrites the flag both ways: an answer of false, or one that is not a
                     // boolean, clears an earlier true.
                     a.rewarded_video_preloaded = ready;
                     a.debug("is_rewarded_video_ready_check_native: " + flag_text(ready));
                   }));
                 }});
  return ops;
}

// The third argument is the test device list, not the test params that other panels receive in
// that place.
void avocarrot_panel(PanelBuilder& panel, NetworkAdapter& a, const J& devices) {
  plain_panel(panel, a,
              {.init = kPanelInterstitial, .banner = kPanelBanner, .interstitial = kPanelInterstitial,
               .rewarded = kPanelRewarded});
  panel.new_group();
  // The outer array is the argument list and the device list is its single element: devices ["a",
  // "b"] are sent as [["a", "b"]].
  panel.button("Set Test Devices", [&a, devices](auto&) { a.call_if_offered("set_test_devices", J::array({devices})); });
  panel.button("List Test Devices", [&a](auto&) { a.call_if_offered("list_test_devices"); });
  // Clearing sends one argument that is an empty list; a plain J::array() would send no argument
  // at all.
  panel.button("Clear Test Devices", [&a](auto&) { a.call_if_offered("set_test_devices", J::array({J::array()})); });
}

}  // namespace

// Builds the whole description once. The start routine and the operations get their adapter at
// call time, so the device list is the single value carried over from the context.
NetworkTable avocarrot_table(ProviderContext& ctx) {
  // Taken when the module is made; only the panel uses it.
  const J devices = test_device_list(ctx.utils);
  NetworkTable t;
  t.key = "avocarrot";
  t.tag = "LIB_ADS_AVOCARROT";
  t.category = "ads_avocarrot";
  t.event_name = "AvocarrotEvent";
  t.network_word = "avocarrot";
  t.dump_title = "AVOCARROT ADS EVENT:";
  t.filter = true;
  t.plugins = {.itunes = "", .windows_bridge = false, .android = "plugin.tovira.lib_ads.avocarrot"};
  t.debug_mode = DebugModeCall::always;
  t.bridge_operation = "";
  t.banner_sticker = false;
  t.init.line = "init";
  t.init.log_always = true;
  t.init.mark_first = true;
  t.init.needs = {};
  t.init.needs_plugin = false;
  t.init.listener_always = true;
  t.init.listener_first = false;
  // Test mode is all the SDK's start takes: no ids, no consent flags.
  t.init.start = [](NetworkAdapter& a, const J&) {
    // Without a plugin, starting does nothing here; with one, the test mode setting goes in with
    // false as its default.
    if (a.plugin()) a.call("init", J::array({or_default(a.setting("ads_test_mode"), false)}));
  };
  t.operations = avocarrot_operations();
  // Asked without arguments, so the answer is not tied to a pid, and the cached flag is not used
  // as a fallback.
  t.rewarded_ready = ReadySpec{.call = "is_video_ready", .args = nullptr, .cache_fallback = false};
  t.system_events = true;
  t.on_system = {};
  t.rows = avocarrot_rows();
  t.panel_reads_test_params = false;
  // Captures the devices by copy, since the local list is gone by the time the panel is built, and
  // leaves the params it is handed unused, in step with panel_reads_test_params being false.
  t.panel = [devices](PanelBuilder& panel, NetworkAdapter& a, const J&) { avocarrot_panel(panel, a, devices); };
  return t;
}

}  // namespace duster
