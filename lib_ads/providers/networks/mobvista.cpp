// The Mobvista network: interstitials, skippable videos in the interstitial
// unit (hooks of type "interstitial_video", through `load_video` and
// `show_video`) and rewarded videos, each ad unit by the hook's `sid`; the
// SDK starts with the app key it shares with Mintegral.
//
// The plugin reports skippable videos under the type "interstitial", so
// their answers reach the library as the interstitial results that it waits
// for after `load_video` and `show_video` ("preload", "displayed",
// "closed"); there is no mapping row of a type of their own.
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

// The common rows of interstitials and rewarded videos, without the rewarded
// cache.
std::vector<MappingRow> mobvista_rows() { return rows_of({interstitial_rows(), rewarded_rows(false)}); }

std::vector<OperationRow> mobvista_operations() {
  std::vector<OperationRow> ops;
  ops.push_back(
      {.name = "load_interstitial", .needs = {"sid"}, .log = "interstitial_load", .call = "load_interstitial", .args = unit});
  // The shows go without an id and without asking whether an ad is loaded.
  ops.push_back({.name = "show_interstitial", .log = "interstitial_show", .call = "show_interstitial"});
  ops.push_back({.name = "load_video", .needs = {"sid"}, .log = "video_load", .call = "load_skippable_video", .args = unit});
  ops.push_back({.name = "show_video", .log = "video_show", .call = "show_skippable_video"});
  ops.push_back({.name = "load_rewarded_video", .needs = {"sid"}, .log = "rewarded_load", .call = "load_video", .args = unit});
  // Logged even when the hook lacks the ids; the show passes `tid` first.
  ops.push_back({.name = "show_rewarded_video", .custom = [](NetworkAdapter& a, const J& p) {
                   a.debug("show_rewarded_video");
                   a.log("rewarded_show");
                   if (!a.plugin() || F(p, "tid").is_null() || F(p, "sid").is_null() || !a.rewarded_ready(p)) return;
                   a.call("show_video", J::array({F(p, "tid"), F(p, "sid")}));
                 }});
  return ops;
}

void mobvista_panel(PanelBuilder& panel, NetworkAdapter& a, const J& params) {
  a.dump(params, "mobvista test params");
  const J interstitial = F(params, "interstitial_params"), rewarded = F(params, "rewarded_video_params"),
          video = F(params, "video_params");
  auto plugin_says = [&a](const char* call) {
    const J r = a.plugin() ? a.call(call) : J(false);
    return r.dump();
  };
  panel.button("Init", [&a, interstitial](auto&) { a.do_init(interstitial); });
  panel.new_group();
  panel.button("Load interstitial", [&a, interstitial](auto&) { a.run("load_interstitial", interstitial); });
  panel.button("Show interstitial", [&a](auto&) { a.run("show_interstitial"); });
  panel.button("Interstitial Ready", [&a, plugin_says](auto&) {
    a.debug("interstitial ready: " + plugin_says("is_interstitial_loaded"));
  });
  panel.new_group();
  panel.button("Load Video", [&a, video](auto&) { a.run("load_video", video); });
  panel.button("Show Video", [&a, video](auto&) { a.run("show_video", video); });
  panel.button("Video Ready", [&a, plugin_says](auto&) {
    a.debug("skippable video ready: " + plugin_says("is_skippable_video_loaded"));
  });
  panel.new_group();
  panel.button("Load Rewarded", [&a, rewarded](auto&) { a.run("load_rewarded_video", rewarded); });
  panel.button("Show Rewarded", [&a, rewarded](auto&) { a.run("show_rewarded_video", rewarded); });
  panel.button("Rewarded Ready", [&a, rewarded](auto&) {
    a.debug(std::string("video ready: ") + (a.rewarded_ready(rewarded) ? "true" : "false"));
  });
}

}  // namespace

NetworkTable mobvista_table(ProviderContext&) {
  NetworkTable t;
  t.key = "mobvista";
  t.tag = "LIB_ADS_MOBVISTA";
  t.category = "ads_mobvista";
  t.event_name = "MobvistaEvent";
  t.network_word = "mobvista";
  t.dump_title = "MOBVISTA NATIVE ADS EVENT:";
  t.filter = true;
  t.plugins = {.itunes = "plugin.tovira.lib_ads.mobvista",
               .windows_bridge = false,
               .android = "plugin.tovira.lib_ads.mobvista"};
  t.debug_mode = DebugModeCall::always;
  t.debug_mode_call = "SetDebugMode";
  t.bridge_operation = "";
  t.banner_sticker = false;
  t.init.line = "init";
  t.init.log_always = true;
  t.init.mark_first = true;
  t.init.needs = {"pid"};
  t.init.needs_plugin = false;
  t.init.listener_always = true;
  t.init.start = [](NetworkAdapter& a, const J& params) {
    if (!a.plugin()) return;
    a.call("init", J::array({F(params, "pid"), a.setting(kMintegralAppKeySetting), a.utils().gdpr_consent,
                             a.utils().gdpr_request}));
  };
  t.operations = mobvista_operations();
  t.rewarded_ready = ReadySpec{.call = "is_video_loaded", .args = unit, .cache_fallback = false, .needs = {"sid"}};
  t.system_events = true;
  t.on_system = {};
  t.rows = mobvista_rows();
  t.panel = mobvista_panel;
  return t;
}

}  // namespace duster
