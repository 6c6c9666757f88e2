// The ironSource network: demand-only mode (every ad asked for by instance
// id) or mediation mode (the SDK's own waterfall, with banners), the SDK's
// impression records forwarded to attribution and analytics, and its test
// suite for debug builds.
#include <memory>
#include <string>

#include "core/app.h"
#include "core/utils.h"
#include "lib_ads/lib_ads_utils.h"
#include "lib_ads/providers/networks/networks.h"
#include "lib_ads/providers/networks/table_helpers.h"
#include "lib_ads/providers/test_panel.h"
#include "platform/data/json.h"
#include "platform/display/display.h"
#include "platform/runtime/runtime.h"
#include "platform/widget/button.h"
#include "services/attribution/lib_singular.h"

namespace duster {

namespace {

using namespace tables;

// The module's private values, fixed when it is made.
struct Ironsource {
  // When on, it rules out demand-only mode and is the one mode in which banners can be enabled.
  bool mediation = false;
  // Not used in this code except as the last argument of the plugin's init.
  bool disable_dff = false;
  bool log_singular = false;
  bool log_firebase = false;
  // True when at least one of the two log targets is on; without it the impression listener is not
  // even enabled.
  bool impressions = false;
  bool demand_only = true;
  // Decides three things: which banner operations exist, whether the panel has banner buttons, and
  // what the plugin is told before init.
  bool banners = false;
  bool attribution = false;  // the attribution module takes impressions
  // Held here so that repeated calls of load_test_suite give back one button instead of stacking
  // new ones.
  std::shared_ptr<pf::ImageButton> test_suite_button;
};

// Anything except null and false counts as on, so 0, an empty string and even the text "false"
// switch a setting on. The key is looked up before it is read, and settings that are not an object
// count as off.
bool setting_on(const pf::Json& settings, const char* key) {
  if (!settings.is_object() || !settings.contains(key)) return false;
  const J& v = settings[key];
  return !v.is_null() && !(v.is_boolean() && !v.get<bool>());
}

// Works out the mode once, in order of precedence: mediation first, then an explicit
// `ironsource_demandOnly`, then demand-only as the default. With mediation on,
// `ironsource_demandOnly` is not looked at, so setting both to true still gives demand_only =
// false.
std::shared_ptr<Ironsource> values_of(const App& app) {
  const auto& s = app.tovira_settings;
  auto v = std::make_shared<Ironsource>();
  v->mediation = setting_on(s, "ironsource_mediation");
  v->disable_dff = setting_on(s, "ironsource_disable_dff");
  v->log_singular = setting_on(s, "ironsource_impressions_log_singular");
  v->log_firebase = setting_on(s, "ironsource_impressions_log_firebase");
  v->impressions = v->log_singular || v->log_firebase;
  if (v->mediation) {
    v->demand_only = false;
    v->banners = !setting_on(s, "banners_disabled");
  } else if (s.contains("ironsource_demandOnly") && !s["ironsource_demandOnly"].is_null()) {
    // Reached only when the key holds something other than null. An explicit false leaves both
    // modes off, while a null or missing key goes to the default below and gives true.
    v->demand_only = setting_on(s, "ironsource_demandOnly");
    v->banners = false;
  } else {
    v->demand_only = true;
    v->banners = false;
  }
  // Both settings are needed. on_impression also checks that the module object exists, since the
  // settings alone do not prove it was made.
  v->attribution = v->log_singular && setting_on(s, "singular_enabled");
  return v;
}

std::string flag(bool b) { return b ? "true" : "false"; }

// Runs for each impression event once the start step has registered it. The record arrives as JSON
// text inside the event; it is parsed once and then handed to each target that is switched on,
// independently of the other.
void on_impression(NetworkAdapter& a, const Ironsource& v, const J& event) {
  a.debug("on_IronsourceImpressionEvent()");
  const J data = F(event, "impressionData");
  if (!data.is_string()) return;
  std::string why;
  // A parse failure turns into null and leaves its reason in `why`. The object test below then
  // drops it, along with text that is valid JSON but not a record, such as "[1]".
  const J impression = pf::parse_json(data.get<std::string>(), &why).value_or(J());
  if (!why.empty()) a.debug("impressionData refused: " + why);
  if (!impression.is_object()) return;
  a.dump(impression, "impressionData");
  if (v.attribution && a.app().lib_singular) {
    a.debug("log impression to singular");
    a.app().lib_singular->log_impression("ironsource", impression);
  }
  if (v.log_firebase && a.app().utils) {
    a.debug("log impression to firebase");
    // Wraps a value with the name of its type, so a revenue of 0.012 becomes {"value": 0.012,
    // "kind": "double"}.
    auto typed = [](const J& value, const char* kind) { return J{{"value", value}, {"kind", kind}}; };
    // Attribution gets the whole record, analytics only these six fields. The platform name and
    // the currency are fixed text; the others are taken from the record.
    a.app().utils->logEvent("ad_impression", {
                                                 {"ad_platform", typed("ironSource", "string")},
                                                 {"ad_source", typed(F(impression, "adNetwork"), "string")},
                                                 {"ad_format", typed(F(impression, "adUnit"), "string")},
                                                 {"ad_unit_name", typed(F(impression, "instanceName"), "string")},
                                                 {"currency", typed("USD", "string")},
                                                 {"value", typed(F(impression, "revenue"), "double")},
                                             });
  }
}

std::vector<MappingRow> ironsource_rows() {
  // Loaded and noads share the "preload" action and differ in the true or false that follows. In
  // the same way a finished video ends playback with true, an error or an abort with false.
  const std::string V = "video_event";
  // Its rewarded videos report "opened" and "closed" as interstitials do.
  return rows_of({interstitial_rows(),
                  {
                      row("rewardedVideo", "loaded", V, "preload", true, false, "rewarded_loaded"),
                      row("rewardedVideo", "noads", V, "preload", false, false, "rewarded_noads"),
                      row("rewardedVideo", "show_video_finished", V, "playback_ended", true, false, "rewarded_finished"),
                      row("rewardedVideo", "show_video_error", V, "playback_ended", false, false, "rewarded_error"),
                      row("rewardedVideo", "show_video_aborted", V, "playback_ended", false, false, "rewarded_aborted"),
                      row("rewardedVideo", "opened", V, "displayed", {}, false, "rewarded_displayed"),
                      row("rewardedVideo", "closed", V, "closed", {}, false, "rewarded_closed"),
                      row("rewardedVideo", "clicked", "", "", {}, false, "rewarded_clicked"),
                  },
                  banner_rows()});
}

// The caller's banner switch picks the rows when the table is built, so the set of operations does
// not change afterwards.
std::vector<OperationRow> ironsource_operations(bool banners) {
  // Shared by load, show and the interstitial ready check, so that all of them speak about the
  // same instance id.
  auto by_instance = [](NetworkAdapter&, const J& p) { return one_or_none(p, "sid"); };
  std::vector<OperationRow> ops;
  ops.push_back({.name = "load_interstitial",
                 .needs_hook = true,
                 .log = "interstitial_load",
                 .call = "load_interstitial",
                 .args = by_instance});
  // The ready call gets the same argument as the show call; with different ones the check would
  // speak for another instance.
  ops.push_back({.name = "show_interstitial",
                 .log = "interstitial_show",
                 .call = "show_interstitial",
                 .args = by_instance,
                 .ready_call = "is_interstitial_loaded",
                 .ready_args = by_instance});
  ops.push_back({.name = "load_rewarded_video", .log = "rewarded_load", .call = "load_video", .args = by_instance});
  // The ready question goes through the table's `rewarded_ready` entry, which also passes the
  // instance id.
  ops.push_back({.name = "show_rewarded_video",
                 .log = "rewarded_show",
                 .call = "show_video",
                 .args = by_instance,
                 .ask_rewarded_ready = true,
                 .clear_cache = true});
  if (banners) {
    OperationRow load{.name = "load_banner", .needs = {"sid"}, .log = "banner_load", .call = "load_banner"};
    load.args = [](NetworkAdapter& a, const J& p) {
      const auto w = number(F(p, "banner_width"));
      const auto h = number(F(p, "banner_height"));
      // Here too the order is fixed: instance id, vertical place, size name, width, height. The
      // size name is looked for in the params, then in the settings, and ends at "BANNER"; 320 and
      // 50 stand in only for a missing width or height, not for a zero.
      return J::array({F(p, "sid"), or_default(F(p, "yAlign"), "top"),
                       or_default(F(p, "banner_size"), or_default(a.setting("banner_size"), "BANNER")), w ? *w : 320.0,
                       h ? *h : 50.0});
    };
    load.optional = true;
    ops.push_back(load);
    for (const char* op : {"show_banner", "hide_banner", "destroy_banner"})
      ops.push_back({.name = op, .call = op, .optional = true});
  } else {
    // The four operations stay defined with banners off, so a hook that runs one gets a debug line
    // and no plugin call.
    for (const char* op : {"load_banner", "show_banner", "hide_banner", "destroy_banner"})
      ops.push_back({.name = op, .custom = [](NetworkAdapter& a, const J&) { a.debug("banners disabled"); }});
  }
  return ops;
}

// The test-suite switch: in a debug build or when forced, and only while
// the settings ask for the suite.
std::shared_ptr<pf::ImageButton> load_test_suite(NetworkAdapter& a, Ironsource& v, bool force) {
  // `force` replaces only the debug-build condition, not the setting. A release build with force
  // and the setting on goes ahead; a debug build without the setting gets a null pointer.
  if ((!a.app().debug() && !force) || !on(a, "ironsource_test_suite")) return nullptr;
  // Asked for on every call, even when the button already exists. A plugin that does not offer it
  // only causes a debug line, and the button is still made.
  if (!a.call_if_offered("enable_test_suite", J::array({true}))) a.debug("test suite not available");
  if (!v.test_suite_button) {
    pf::ButtonOptions o = PanelBuilder::look("IS Test Suite");
    const auto& d = a.app().rt.display();
    // Centred across the content and half its own height above the visible bottom: with a bottom
    // of 480 and a height of 40, y is 460.
    o.x = d.contentWidth() / 2;
    o.y = d.visibleBottom() - o.height / 2;
    o.onEvent = [&a](pf::ButtonEvent& e) {
      // The phase is tested first, so the suite is launched once per finished tap and not on the
      // other phases of the touch.
      if (e.phase == "ended" && !a.call_if_offered("launch_test_suite")) a.debug("test suite not available");
    };
    v.test_suite_button = pf::new_image_button(a.app().rt, nullptr, o);
  }
  return v.test_suite_button;
}

// The buttons refer to the adapter and copy their params, so the adapter must outlive the panel.
// The groups after the common ones depend on the mode: per-instance buttons in demand-only mode,
// banner buttons when banners are on.
void ironsource_panel(PanelBuilder& panel, NetworkAdapter& a, Ironsource& v, const J& params) {
  const J interstitial = F(params, "interstitial_params"), rewarded = F(params, "rewarded_video_params");
  const J banner = or_default(F(params, "banner_params"), J::object());
  // The event carries readiness as the text "true" or "false", not as a boolean, so a listener
  // must compare strings.
  auto info = [&a](const char* key, bool ready) {
    a.dispatch({{"name", "info_event"}, {"provider", "ironsource"}, {key, flag(ready)}});
  };
  // Used by the general button and by each per-instance one. It is copied into them together with
  // `info`, because both are locals that end with this function.
  auto interstitial_ready = [&a, info](const J& p) {
    // With no plugin the reply is a plain false, so the lines below need no separate case for it.
    const J r = a.plugin() ? a.call("is_interstitial_loaded", one_or_none(p, "sid")) : J(false);
    const bool ready = r.is_boolean() && r.get<bool>();
    a.debug("interstitial ready: " + flag(ready));
    info("interstitial_ready", ready);
  };
  panel.button("Init", [&a, interstitial](auto&) { a.do_init(interstitial); });
  panel.new_group();
  panel.button("Load interstitial", [&a, interstitial](auto&) { a.run("load_interstitial", interstitial); });
  panel.button("Show interstitial", [&a, interstitial](auto&) { a.run("show_interstitial", interstitial); });
  panel.button("Interstitial Ready", [interstitial, interstitial_ready](auto&) { interstitial_ready(interstitial); });
  panel.new_group();
  panel.button("Load Rewarded", [&a, rewarded](auto&) { a.run("load_rewarded_video", rewarded); });
  panel.button("Show Rewarded", [&a, rewarded](auto&) { a.run("show_rewarded_video", rewarded); });
  panel.button("Rewarded Ready", [&a, rewarded, info](auto&) {
    const bool ready = a.rewarded_ready(rewarded);
    a.debug("video ready: " + flag(ready));
    info("rewarded_ready", ready);
  });
  panel.new_group();
  panel.button("Check integration", [&a](auto&) {
    if (a.plugin()) a.call("check_integration");
  });
  if (on(a, "ironsource_test_suite")) {
    // Drops any button kept from an earlier call, such as the one from init, so that the panel
    // places a newly made one. Forcing is needed for a panel opened outside a debug build, and
    // since the setting was just checked, the call cannot return null here.
    v.test_suite_button.reset();
    panel.place(load_test_suite(a, v, true));
  }
  if (v.demand_only) {
    const J ints = F(params, "interstitial_params_do");
    // A value that is not a list gives no buttons. Each entry is copied into its three buttons,
    // because the list itself ends with this block.
    if (ints.is_array())
      for (const auto& e : ints) {
        const std::string name = e.value("name", "");
        panel.new_group();
        panel.button("Int Load: " + name, [&a, e](auto&) { a.run("load_interstitial", e); });
        panel.button("Int Show: " + name, [&a, e](auto&) { a.run("show_interstitial", e); });
        panel.button("Int Ready: " + name, [e, interstitial_ready](auto&) { interstitial_ready(e); });
      }
    panel.skip(25);
    const J rvs = F(params, "rewarded_params_do");
    if (rvs.is_array())
      for (const auto& e : rvs) {
        const std::string name = e.value("name", "");
        panel.new_group();
        panel.button("RV Load: " + name, [&a, e](auto&) { a.run("load_rewarded_video", e); });
        panel.button("RV Show: " + name, [&a, e](auto&) { a.run("show_rewarded_video", e); });
        panel.button("RV Ready: " + name, [&a, e, info](auto&) {
          // Asks the plugin directly for this entry's instance, where the general button above
          // goes through the adapter's ready check.
          const J r = a.plugin() ? a.call("is_video_loaded", one_or_none(e, "sid")) : J(false);
          const bool ready = r.is_boolean() && r.get<bool>();
          a.debug("rewarded ready: " + flag(ready));
          info("rewarded_ready", ready);
        });
      }
  }
  // Banner controls come last so that this return can leave them out; anything added below it
  // shows only when banners are on.
  if (!v.banners) return;
  panel.new_group();
  const auto position = add_banner_position_button(panel, a);
  add_banner_show_buttons(panel, a, banner, position, 400, 40, 31.25);
  panel.step(31.25);
  add_banner_visibility_buttons(panel, a);
  add_banner_sticker_button(panel, a);
}

}  // namespace

NetworkTable ironsource_table(ProviderContext& ctx) {
  // One record is shared by the start step, the impression listener and the panel. It is filled
  // before the table is, because the init line and the banner rows are made from it here.
  auto v = values_of(ctx.app);
  NetworkTable t;
  t.key = "ironsource";
  t.tag = "LIB_ADS_IRONSOURCE";
  t.category = "ads_ironsource";
  t.event_name = "IronsourceEvent";
  t.network_word = "ironsource";
  t.dump_title = "IRONSOURCE ADS EVENT:";
  t.filter = true;
  t.plugins = {.itunes = "plugin.tovira.lib_ads.ironsource",
               .windows_bridge = false,
               .android = "plugin.tovira.lib_ads.ironsource"};
  t.debug_mode = DebugModeCall::always;
  t.debug_mode_args_after = J::array({false});
  t.bridge_operation = "";
  t.banner_sticker = true;
  t.init.line = "init (demandOnly_mode = " + flag(v->demand_only) + ", mediation = " + flag(v->mediation) + ")";
  t.init.log_always = true;
  t.init.mark_first = false;
  t.init.needs = {"pid"};
  // The start step calls the plugin without looking for it first, so it relies on this
  // requirement, as it does on the pid named above.
  t.init.needs_plugin = true;
  t.init.listener_always = false;
  // The order matters: modes, banner switch, impression listener and test suite are all set up
  // before the plugin's init is called, and the sticker and the integration check follow it.
  t.init.start = [v](NetworkAdapter& a, const J& params) {
    for (const auto& [call, key, text] :
         {std::tuple{"set_rv_manual_mode", "ironsource_rv_manual_mode", "Set ironsource rv_manual_mode to: "},
          std::tuple{"set_level_play_listeners", "ironsource_level_play_listeners",
                     "Set ironsource level_play_listeners to: "}}) {
      // Only null is skipped. A setting of false is sent on as false, so a build can switch the
      // option off explicitly as well as on.
      const J value = a.setting(key);
      if (a.plugin_offers(call) && !value.is_null()) {
        a.debug(text + value.dump());
        a.call(call, J::array({value}));
      }
    }
    // Sent in both directions, so the plugin is also told when banners are off.
    if (a.plugin_offers("set_banners_enabled")) {
      a.debug("Set ironsource banners_enabled to: " + flag(v->banners));
      a.call("set_banners_enabled", J::array({v->banners}));
    }
    // The event is listened to only if impressions are wanted and the plugin offers the call. The
    // listener keeps its own share of the record, so it stays valid after this function ends.
    if (v->impressions && a.call_if_offered("enable_impression_listener", J::array({true})))
      a.listen("IronsourceImpressionEvent", [&a, v](const J& e) { on_impression(a, *v, e); });
    // The returned button is not needed here because the record keeps it.
    if (a.app().debug()) load_test_suite(a, *v, false);
    // The plugin reads these by position. In mediation mode with `disable_dff` off, the four flags
    // after the consent values are true, true, false, false.
    a.call("init", {F(params, "pid"), a.utils().gdpr_consent, a.utils().gdpr_request, v->mediation, true, v->demand_only,
                    v->disable_dff});
    // The read-back runs only when the plugin took the sticker call, so one without it is not
    // asked for a value.
    if (a.call_if_offered("set_auto_banner_sticker", {a.auto_banner_sticker, a.banner_sticker_image}))
      a.debug("auto_banner_sticker: " + a.call("get_auto_banner_sticker").dump());
    if (a.app().debug() && v->mediation) a.call_if_offered("check_integration");
  };
  // Only the banner flag is passed, by value, so these rows hold no share of the record.
  t.operations = ironsource_operations(v->banners);
  t.rewarded_ready = ReadySpec{.call = "is_video_loaded",
                               .args = [](NetworkAdapter&, const J& p) { return one_or_none(p, "sid"); },
                               .cache_fallback = false};
  t.system_events = true;
  t.on_system = {};
  t.rows = ironsource_rows();
  t.panel = [v](PanelBuilder& panel, NetworkAdapter& a, const J& params) { ironsource_panel(panel, a, *v, params); };
  return t;
}

}  // namespace duster
