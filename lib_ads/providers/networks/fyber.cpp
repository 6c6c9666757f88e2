// The Fyber network: interstitials, banners and rewarded videos, started
// with the app id and security token of `init_params`. Every plugin call has
// a `Fyber` command of the native bridge in its place when no plugin is
// loaded: the Android stores load the plugin; "itunes" has no plugin and
// uses the native bridge the native side provides (the extension
// `toviraLib`, where it exists); on "windows" the Windows bridge is
// published, which has no `Fyber` commands, so there it behaves as without a
// plugin. Rewarded readiness is the module's cached flag alone.
#include <string>

#include "core/app.h"
#include "lib_ads/lib_ads_utils.h"
#include "lib_ads/providers/networks/networks.h"
#include "lib_ads/providers/networks/table_helpers.h"
#include "lib_ads/providers/test_panel.h"

namespace duster {

namespace {

using namespace tables;

std::vector<MappingRow> fyber_rows() {
  const std::string I = "interstitial_event";
  std::vector<MappingRow> rows = {
      row("interstitial", "loaded", I, "preload", true, false, "interstitial_loaded"),
      row("interstitial", "noads", I, "preload", false, true, "interstitial_noads"),
      row("interstitial", "displayed", I, "displayed", {}, false, "interstitial_displayed"),
      // An ad that fails while showing ends like any other.
      row("interstitial", "show_interstitial_error", I, "closed", {}, false, "interstitial_error"),
      row("interstitial", "show_interstitial_closed", I, "closed", {}, false, "interstitial_closed"),
      row("interstitial", "show_interstitial_clicked", "", "", {}, false, "interstitial_clicked"),
  };
  return rows_of({rows, banner_rows(),
                  rewarded_rows(true, {"show_video_finished", "show_video_error", "show_video_aborted",
                                       "show_video_started"})});
}

J banner_place(NetworkAdapter& a, const J& p) {
  return J::array({or_default(F(p, "yAlign"), "top"), or_default(a.setting("orientation"), "portrait")});
}

// An operation that calls the plugin, or sends `command` (with the same
// arguments) through the bridge.
OperationRow plugin_or_bridge(std::string name, std::string log, std::string call, std::string command,
                              ArgsFn args = nullptr) {
  OperationRow r{.name = std::move(name), .log = std::move(log), .call = std::move(call), .args = args};
  r.bridge = [command = std::move(command), args](NetworkAdapter& a, const J& p) {
    J sent = J::array({command});
    if (args)
      for (const auto& v : args(a, p)) sent.push_back(v);
    a.bridge_call(sent);
  };
  return r;
}

std::vector<OperationRow> fyber_operations() {
  std::vector<OperationRow> ops;
  // Shown without asking whether one is loaded.
  ops.push_back(plugin_or_bridge("load_interstitial", "interstitial_load", "load_interstitial", "load_interstitial"));
  ops.push_back(plugin_or_bridge("show_interstitial", "interstitial_show", "show_interstitial", "show_interstitial"));
  ops.push_back(plugin_or_bridge("load_banner", "banner_load", "load_banner", "create_banner", banner_place));
  ops.push_back(plugin_or_bridge("show_banner", "", "show_banner", "show_banner"));
  ops.push_back(plugin_or_bridge("hide_banner", "", "hide_banner", "hide_banner"));
  ops.push_back({.name = "destroy_banner", .custom = [](NetworkAdapter& a, const J&) {
                   a.debug("destroy_fyber_banner");
                   if (a.plugin()) a.call("destroy_banner");
                   else a.bridge_call(J::array({"destroy_banner"}));
                 }});
  ops.push_back(plugin_or_bridge("load_rewarded_video", "rewarded_load", "load_video", "load_video"));
  // Shown without asking; the cache is cleared on either route.
  {
    OperationRow r = plugin_or_bridge("show_rewarded_video", "rewarded_show", "show_video", "show_video");
    r.clear_cache = true;
    r.bridge = [](NetworkAdapter& a, const J&) {
      a.rewarded_video_preloaded = false;
      a.bridge_call(J::array({"show_video"}));
    };
    ops.push_back(r);
  }
  return ops;
}

void fyber_panel(PanelBuilder& panel, NetworkAdapter& a, const J& params) {
  // The app id and security token are the test settings', so no token ships
  // inside the build.
  const J init = or_default(F(params, "init_params"), J::object());
  panel.button("Init", [&a, init](auto&) { a.do_init(init); });
  panel.new_group();
  panel.button("Show banner", [&a](auto&) { a.run("load_banner"); });
  panel.button("Hide banner", [&a](auto&) { a.run("hide_banner"); });
  panel.new_group();
  panel.button("Load interstitial", [&a](auto&) { a.run("load_interstitial"); });
  panel.button("Show interstitial", [&a](auto&) { a.run("show_interstitial"); });
  panel.new_group();
  add_rewarded_buttons(panel, a, nullptr,
                       {.load = "Load rewarded", .show = "Show rewarded", .ready = "Rewarded ready", .line = "Rewarded ready: "});
}

}  // namespace

NetworkTable fyber_table(ProviderContext&) {
  NetworkTable t;
  t.key = "fyber";
  t.tag = "LIB_ADS_FYBER";
  t.category = "ads_fyber";
  t.event_name = "FyberEvent";
  t.network_word = "fyber";
  t.dump_title = "FYBER NATIVE ADS EVENT:";
  t.filter = true;
  t.plugins = {.itunes = "", .windows_bridge = true, .android = "plugin.tovira.lib_ads.fyber"};
  t.debug_mode = DebugModeCall::always;
  t.bridge_operation = "Fyber";
  t.banner_sticker = false;
  t.init.line = "init";
  t.init.log_always = false;
  t.init.mark_first = true;
  t.init.needs = {"pid", "sid"};
  t.init.needs_plugin = false;
  t.init.listener_always = true;
  t.init.listener_first = true;
  // App id and security token; no consent flags, no test mode.
  t.init.start = [](NetworkAdapter& a, const J& params) {
    if (a.plugin()) a.call("init", {F(params, "pid"), F(params, "sid")});
    else a.bridge_call({"init", F(params, "pid"), F(params, "sid")});
  };
  t.operations = fyber_operations();
  // The cached flag alone: the plugin is never asked.
  t.rewarded_ready = ReadySpec{.call = "", .args = nullptr, .cache_fallback = true};
  t.system_events = true;
  t.on_system = {{"applicationExit", [](NetworkAdapter& a, const J&) { a.run("destroy_banner"); }}};
  t.rows = fyber_rows();
  t.panel = fyber_panel;
  return t;
}

}  // namespace duster
