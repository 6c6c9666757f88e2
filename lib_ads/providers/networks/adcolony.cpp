// The AdColony network: interstitials and rewarded videos by zone id, the
// zones handed to the SDK at its start.
#include <string>

#include "core/app.h"
#include "lib_ads/lib_ads_utils.h"
#include "lib_ads/providers/networks/networks.h"
#include "lib_ads/providers/networks/table_helpers.h"
#include "lib_ads/providers/test_panel.h"

namespace duster {

namespace {

using namespace tables;

// A text of zone ids separated by "," becomes their list (empty pieces
// dropped); a list passes unchanged.
J zone_list(NetworkAdapter& a, const J& sid) {
  // Null also takes this way out and comes back as null.
  if (!sid.is_string()) return sid;
  a.debug("Convert zones to table");
  J zones = J::array();
  const std::string text = sid.get<std::string>();
  size_t from = 0;
  // "a,,b" gives "a" from 0, an empty piece at 2 that is dropped, and "b" from 3. The bound
  // includes size() so that "a," ends with an empty piece, which substr allows at that position.
  // Spaces are kept: "a, b" yields " b".
  while (from <= text.size()) {
    const size_t comma = text.find(',', from);
    const std::string piece = text.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
    if (!piece.empty()) zones.push_back(piece);
    if (comma == std::string::npos) break;
    from = comma + 1;
  }
  return zones;
}

// Always has a value to send: false stands in when the setting is absent.
J test_mode(const NetworkAdapter& a) { return or_default(a.setting("ads_test_mode"), false); }

std::vector<MappingRow> adcolony_rows() {
  auto init_success = row("init", "success", "", "", {}, false, "");
  // Sends the test mode once the SDK has reported its start. The step makes no store test, so
  // stores other than "itunes" get the mode here as well as right after init.
  init_success.step = [](NetworkAdapter& a, const J&) {
    if (a.plugin()) a.call("set_test_mode", J::array({test_mode(a)}));
  };
  return rows_of({interstitial_rows(), rewarded_rows(true), {init_success}});
}

std::vector<OperationRow> adcolony_operations() {
  // The plugin takes the zone first and the app id second. The load rows demand only "sid", so a
  // record without "pid" passes null in the second place.
  auto zone_and_app = [](NetworkAdapter&, const J& p) { return J::array({F(p, "sid"), F(p, "pid")}); };
  std::vector<OperationRow> ops;
  ops.push_back({.name = "set_test_mode", .custom = [](NetworkAdapter& a, const J& flag) {
                   a.debug("set_test_mode");
                   if (a.plugin()) a.call("set_test_mode", J::array({flag}));
                 }});
  ops.push_back({.name = "load_interstitial",
                 .needs = {"sid"},
                 .log = "interstitial_load",
                 .call = "load_interstitial",
                 .args = zone_and_app});
  // Shown without asking whether one is loaded.
  ops.push_back({.name = "show_interstitial", .log = "interstitial_show", .call = "show_interstitial"});
  ops.push_back(
      {.name = "load_rewarded_video", .needs = {"sid"}, .log = "rewarded_load", .call = "load_video", .args = zone_and_app});
  // Written by hand because the show depends on the plugin, the zone and the ready answer
  // together. Both log lines come before that test, so a refused show is logged too.
  ops.push_back({.name = "show_rewarded_video", .custom = [](NetworkAdapter& a, const J& p) {
                   a.debug("show_rewarded_video");
                   a.log("rewarded_show");
                   if (!a.plugin() || F(p, "sid").is_null() || !a.rewarded_ready(p)) return;
                   // Cleared before the call, so that a report arriving during the show is not
                   // overwritten afterwards.
                   a.rewarded_video_preloaded = false;
                   a.call("show_video", J::array({F(p, "sid")}));
                 }});
  return ops;
}

// The buttons hold the adapter by reference, so it must outlive the panel; the parameter records
// are copied into them.
void adcolony_panel(PanelBuilder& panel, NetworkAdapter& a, const J& params) {
  const J init = F(params, "init_params"), interstitial = F(params, "interstitial_params"),
          rewarded = F(params, "rewarded_video_params");
  panel.button("Init", [&a, init](auto&) { a.do_init(init); });
  panel.new_group();
  panel.button("Load interstitial", [&a, interstitial](auto&) { a.run("load_interstitial", interstitial); });
  panel.button("Show interstitial", [&a](auto&) { a.run("show_interstitial"); });
  panel.button("Interstitial ready", [&a](auto&) {
    // Without a plugin the line reads "false" and no call is made.
    const J r = a.plugin() ? a.call("is_interstitial_loaded") : J(false);
    a.debug("Interstitial ready: " + r.dump());
  });
  panel.new_group();
  panel.button("Load Rewarded", [&a, rewarded](auto&) { a.run("load_rewarded_video", rewarded); });
  panel.button("Show Rewarded", [&a, rewarded](auto&) { a.run("show_rewarded_video", rewarded); });
  panel.button("Rewarded Ready", [&a, rewarded](auto&) {
    a.debug(std::string("video ready: ") + (a.rewarded_ready(rewarded) ? "true" : "false"));
  });
  panel.new_group();
  panel.button("Test mode ON", [&a](auto&) { a.run("set_test_mode", true); });
  panel.button("Test mode OFF", [&a](auto&) { a.run("set_test_mode", false); });
}

}  // namespace

// Needs nothing from the context: whatever differs by store is decided in the start step, when the
// adapter is at hand.
NetworkTable adcolony_table(ProviderContext&) {
  NetworkTable t;
  t.key = "adcolony";
  t.tag = "LIB_ADS_ADCOLONY";
  t.category = "ads_adcolony";
  t.event_name = "AdColonyEvent";
  t.network_word = "adcolony";
  t.dump_title = "ADCOLONY ADS EVENT:";
  t.filter = true;
  t.plugins = {.itunes = "plugin.tovira.lib_ads.adcolony",
               .windows_bridge = false,
               .android = "plugin.tovira.lib_ads.adcolony"};
  t.debug_mode = DebugModeCall::always;
  t.bridge_operation = "";
  t.banner_sticker = false;
  t.init.line = "init";
  t.init.log_always = true;
  t.init.mark_first = true;
  t.init.needs = {"pid", "sid"};
  // The start step runs its own plugin test, so the zones are still converted and dumped where no
  // plugin is loaded.
  t.init.needs_plugin = false;
  t.init.listener_always = true;
  t.init.start = [](NetworkAdapter& a, const J& params) {
    const J zones = zone_list(a, F(params, "sid"));
    a.dump(zones, "adcolony zones");
    if (!a.plugin()) return;
    // Must precede the test-mode call below. The four arguments are positional: app id, zone list,
    // then the two consent values.
    a.call("init", {F(params, "pid"), zones, a.utils().gdpr_consent, a.utils().gdpr_request});
    // On "itunes" test mode waits for the SDK's own start report.
    if (a.store() != "itunes") a.call("set_test_mode", J::array({test_mode(a)}));
  };
  t.operations = adcolony_operations();
  t.rewarded_ready = ReadySpec{.call = "is_video_loaded", .args = nullptr, .cache_fallback = false};
  t.system_events = true;
  t.on_system = {};
  t.rows = adcolony_rows();
  t.panel = adcolony_panel;
  return t;
}

}  // namespace duster
