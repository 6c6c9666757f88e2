// The Vungle network: interstitials and rewarded videos by the hook's
// placement `sid`, all placements handed to the SDK at its start. On
// "itunes" the plugin may stay silent after a load, so each load there arms
// a load check that answers it from the plugin's readiness when no answer
// came first.
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "core/app.h"
#include "lib_ads/lib_ads_utils.h"
#include "lib_ads/providers/networks/networks.h"
#include "lib_ads/providers/networks/table_helpers.h"
#include "lib_ads/providers/test_panel.h"
#include "platform/runtime/runtime.h"
#include "platform/time/timers.h"

namespace duster {

namespace {

using namespace tables;

J placement(NetworkAdapter&, const J& p) { return J::array({F(p, "sid")}); }

std::string text_of(const J& v) { return v.is_string() ? v.get<std::string>() : v.dump(); }

// The module's own state beside the engine's fields.
struct VungleState {
  // The load checks by ad kind ("interstitial", "rewardedVideo"), at most one
  // per kind; a fired one stays until its kind is next cancelled.
  std::map<std::string, pf::TimerHandle> loaded_check_timers;
  double loaded_check_delay = 10;  // seconds
  std::optional<bool> logging_enabled;  // the panel's SDK logging switch

  // The checks die with the module: none fires into a module that is gone.
  ~VungleState() {
    for (auto& [kind, timer] : loaded_check_timers) timer.cancel();
  }
};
using StatePtr = std::shared_ptr<VungleState>;

void cancel_check(NetworkAdapter& a, VungleState& s, const std::string& kind) {
  auto it = s.loaded_check_timers.find(kind);
  if (it == s.loaded_check_timers.end()) return;
  a.debug("cancel timer " + kind);
  it->second.cancel();
  s.loaded_check_timers.erase(it);
}

// A check that fires answers the load itself from the plugin's readiness
// (no `_event`, no log, the rewarded cache left alone).
void run_check(NetworkAdapter& a, const std::string& kind, const J& where) {
  a.debug("execute timer " + kind + " " + text_of(where));
  if (!a.plugin()) return;
  const bool rewarded = kind == "rewardedVideo";
  const J r = a.call(rewarded ? "is_video_loaded" : "is_interstitial_loaded", J::array({where}));
  a.dispatch({{"name", rewarded ? "video_event" : "interstitial_event"},
              {"action", "preload"},
              {"provider", "vungle"},
              {"success", r.is_boolean() && r.get<bool>()}});
}

// set_loaded_check_timer(start, kind, placement), its arguments as a list.
void set_loaded_check_timer(NetworkAdapter& a, const StatePtr& state, const J& args) {
  auto arg = [&args](size_t i) { return args.is_array() && i < args.size() ? args[i] : J(); };
  const J start = arg(0), kind = arg(1), where = arg(2);
  VungleState& s = *state;
  const bool starting = start.is_boolean() && start.get<bool>();
  if (!kind.is_null()) {
    const std::string k = text_of(kind);
    cancel_check(a, s, k);
    if (!starting || where.is_null()) return;
    a.debug("start timer " + k + " " + text_of(where));
    // The module outlives the timer: its state cancels the checks when it goes.
    s.loaded_check_timers[k] =
        a.app().rt.timers().after(s.loaded_check_delay * 1000, [&a, k, where] { run_check(a, k, where); });
  } else if (start.is_boolean() && !starting) {
    a.debug("cancel all check timers");
    while (!s.loaded_check_timers.empty()) cancel_check(a, s, s.loaded_check_timers.begin()->first);
  } else {
    a.debug("timer name not specified");
  }
}

void check_timer(NetworkAdapter& a, const StatePtr& state, bool start, const std::string& kind, const J& where = {}) {
  set_loaded_check_timer(a, state, J::array({start, kind, where}));
}

std::vector<MappingRow> vungle_rows(const StatePtr& state) {
  const std::string I = "interstitial_event", V = "video_event";
  // The answers to a load end its check, before they reach the library:
  // the library walks on inside the answer and may arm the next check.
  auto ends_check = [state](MappingRow r, const char* kind) {
    r.step = [state, kind = std::string(kind)](NetworkAdapter& a, const J&) { check_timer(a, state, false, kind); };
    return r;
  };
  return {
      ends_check(row("interstitial", "loaded", I, "preload", true, false, "interstitial_loaded"), "interstitial"),
      ends_check(row("interstitial", "noads", I, "preload", false, true, "interstitial_noads"), "interstitial"),
      row("interstitial", "opened", I, "displayed", {}, false, "interstitial_displayed"),
      row("interstitial", "closed", I, "closed", {}, false, "interstitial_closed"),
      row("interstitial", "clicked", "", "", {}, false, "interstitial_clicked"),
      ends_check(row("rewardedVideo", "loaded", V, "preload", true, false, "rewarded_loaded", true), "rewardedVideo"),
      ends_check(row("rewardedVideo", "noads", V, "preload", false, false, "rewarded_noads", false), "rewardedVideo"),
      row("rewardedVideo", "show_video_started", V, "displayed", {}, false, "rewarded_displayed"),
      row("rewardedVideo", "show_video_finished", V, "playback_ended", true, false, "rewarded_finished"),
      row("rewardedVideo", "show_video_error", V, "playback_ended", false, false, "rewarded_error"),
      row("rewardedVideo", "show_video_aborted", V, "playback_ended", false, false, "rewarded_aborted"),
      row("rewardedVideo", "clicked", "", "", {}, false, "rewarded_clicked"),
  };
}

std::vector<OperationRow> vungle_operations(const StatePtr& state) {
  // A load logs first; with the plugin and a placement it arms the check on
  // "itunes", then loads.
  auto load = [state](const char* name, const char* log, const char* kind, const char* call) {
    return OperationRow{.name = name, .custom = [state, name, log, kind, call](NetworkAdapter& a, const J& p) {
                          a.debug(name);
                          a.log(log);
                          const J where = F(p, "sid");
                          if (!a.plugin() || where.is_null()) return;
                          if (a.store() == "itunes") check_timer(a, state, true, kind, where);
                          a.call(call, J::array({where}));
                        }};
  };
  std::vector<OperationRow> ops;
  ops.push_back({.name = "set_loaded_check_timer",
                 .custom = [state](NetworkAdapter& a, const J& args) { set_loaded_check_timer(a, state, args); }});
  ops.push_back(load("load_interstitial", "interstitial_load", "interstitial", "load_interstitial"));
  // Shown without asking whether one is loaded.
  ops.push_back({.name = "show_interstitial",
                 .needs = {"sid"},
                 .log = "interstitial_show",
                 .call = "show_interstitial",
                 .args = placement,
                 .log_before_needs = true});
  ops.push_back(load("load_rewarded_video", "rewarded_load", "rewardedVideo", "load_video"));
  ops.push_back({.name = "show_rewarded_video",
                 .needs = {"sid"},
                 .log = "rewarded_show",
                 .call = "show_video",
                 .args = placement,
                 .ask_rewarded_ready = true,
                 .clear_cache = true,
                 .log_before_needs = true});
  return ops;
}

void vungle_panel(PanelBuilder& panel, NetworkAdapter& a, const J& params, const StatePtr& state) {
  const J init = or_default(F(params, "init_params"), J::object()), interstitial = F(params, "interstitial_params"),
          rewarded = F(params, "rewarded_video_params");
  auto init_with = [&a, init](bool restrict_id) {
    J p = init;
    p["restrict_device_id"] = restrict_id;
    a.do_init(p);
  };
  panel.button("Init", [init_with](auto&) { init_with(false); });
  panel.button("Init - restrict ID", [init_with](auto&) { init_with(true); });
  panel.new_group();
  panel.button("Load interstitial", [&a, interstitial](auto&) { a.run("load_interstitial", interstitial); });
  panel.button("Show interstitial", [&a, interstitial](auto&) { a.run("show_interstitial", interstitial); });
  panel.button("Interstitial ready", [&a, interstitial](auto&) {
    const J r = a.plugin() ? a.call("is_interstitial_loaded", one_or_none(interstitial, "sid")) : J(false);
    a.debug("interstitial ready: " + r.dump());
  });
  panel.new_group();
  panel.button("Load Rewarded", [&a, rewarded](auto&) { a.run("load_rewarded_video", rewarded); });
  panel.button("Show Rewarded", [&a, rewarded](auto&) { a.run("show_rewarded_video", rewarded); });
  panel.button("Rewarded Ready", [&a, rewarded](auto&) {
    a.debug(std::string("video ready: ") + (a.rewarded_ready(rewarded) ? "true" : "false"));
  });
  if (a.plugin_offers("SetSDKLogging")) {
    panel.new_group();
    panel.button("Logging toggle", [&a, state](pf::ImageButton& b) {
      const bool on = !state->logging_enabled.value_or(false);
      state->logging_enabled = on;
      a.call("SetSDKLogging", J::array({on}));
      PanelBuilder::relabel(b, on ? "Turn SDK logging OFF" : "Turn SDK logging ON");
    });
  }
  const bool get = a.plugin_offers("get_gdpr_status"), set = a.plugin_offers("set_gdpr_status");
  if (get || set) panel.new_group();
  if (get)
    panel.button("Get GDPR Status", [&a](auto&) { a.debug("GDPR status: " + a.call("get_gdpr_status").dump()); });
  if (set)
    panel.button("GDPR Status Toggle", [&a](pf::ImageButton& b) {
      J now;
      a.call_if_offered("get_gdpr_status", J::array(), &now);
      const int status = now == 1 ? 4 : 1;
      a.call("set_gdpr_status", J::array({status}));
      PanelBuilder::relabel(b, status == 1 ? "Set GDPR Consent to 0" : "Set GDPR Consent to 1");
    });
}

}  // namespace

NetworkTable vungle_table(ProviderContext& ctx) {
  auto state = std::make_shared<VungleState>();
  NetworkTable t;
  t.key = "vungle";
  t.tag = "LIB_ADS_VUNGLE";
  t.category = "ads_vungle";
  t.event_name = "VungleEvent";
  t.network_word = "vungle";
  t.dump_title = "VUNGLE ADS EVENT:";
  t.filter = true;
  t.plugins = {.itunes = "plugin.tovira.lib_ads.vungle", .windows_bridge = false, .android = "plugin.tovira.lib_ads.vungle"};
  t.debug_mode = DebugModeCall::when_offered;
  t.bridge_operation = "";
  t.banner_sticker = false;
  if (ctx.app.tovira_settings.value("targetPlatform", J()) == "itunes") state->loaded_check_delay = 15;
  // Starts once; the SDK only with its app id and the placements, and the
  // listener in any case.
  t.init.line = "init";
  t.init.log_always = true;
  t.init.mark_first = true;
  t.init.needs = {};
  t.init.needs_plugin = false;
  t.init.listener_always = true;
  t.init.start = [](NetworkAdapter& a, const J& params) {
    const J app_id = F(params, "pid"), placements = F(params, "sid");
    a.dump(placements, "vungle placements");
    if (!a.plugin() || app_id.is_null() || placements.is_null()) return;
    const J restrict_id = F(params, "restrict_device_id");
    a.call("init", {app_id, placements, a.utils().gdpr_consent, a.utils().gdpr_request,
                    restrict_id.is_null() ? J(a.utils().vungle_restrict_device_id) : restrict_id, true});
  };
  t.operations = vungle_operations(state);
  t.rewarded_ready = ReadySpec{.call = "is_video_loaded", .args = placement, .cache_fallback = false, .needs = {"sid"}};
  t.system_events = true;
  t.on_system = {{"applicationExit", [](NetworkAdapter& a, const J&) { a.run("set_loaded_check_timer", J::array({false})); }}};
  t.rows = vungle_rows(state);
  t.panel_first_y = 0;
  t.panel = [state](PanelBuilder& panel, NetworkAdapter& a, const J& params) { vungle_panel(panel, a, params, state); };
  return t;
}

}  // namespace duster
