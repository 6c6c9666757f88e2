// The InMobi network: interstitials, banners and rewarded videos by ad unit
// id (every call about one ad passes it), started with the build's account
// id (setting `inmobi_account_id`) as an age-restricted app. No Windows
// route, not even the Windows bridge.
#include <string>

#include "core/app.h"
#include "lib_ads/lib_ads_utils.h"
#include "lib_ads/providers/networks/networks.h"
#include "lib_ads/providers/networks/table_helpers.h"
#include "lib_ads/providers/test_panel.h"

namespace duster {

namespace {

using namespace tables;

// The array has one element in every case: a null pid gives [null], not an empty list. That is why
// the custom operations and the ready check below test the pid before they call this.
J pid_only(NetworkAdapter&, const J& p) { return J::array({F(p, "pid")}); }

// The type test guards the read, since taking a bool from another type fails. A null answer from
// the plugin therefore means false.
bool truth(const J& v) { return v.is_boolean() && v.get<bool>(); }

std::vector<MappingRow> inmobi_rows() {
  return rows_of({interstitial_rows(), banner_rows(), rewarded_rows(false)});
}

// Most operations are plain rows that name the plugin call and its arguments. The two show
// operations for full-screen ads are custom, because they log first and then decide on their own
// whether to call the plugin.
std::vector<OperationRow> inmobi_operations() {
  std::vector<OperationRow> ops;
  ops.push_back({.name = "load_interstitial",
                 .needs = {"pid"},
                 .log = "interstitial_load",
                 .call = "load_interstitial",
                 .args = pid_only});
  // Shown without asking whether one is loaded; logged also without an id.
  ops.push_back({.name = "show_interstitial", .custom = [](NetworkAdapter& a, const J& p) {
                   a.debug("show_interstitial");
                   a.log("interstitial_show");
                   // Both tests must pass before the call is made; the log above has been written
                   // by then, whichever way they turn out.
                   if (a.plugin() && !F(p, "pid").is_null()) a.call("show_interstitial", pid_only(a, p));
                 }});
  ops.push_back({.name = "load_banner",
                 .needs = {"pid"},
                 .log = "banner_load",
                 .call = "load_banner",
                 .args = [](NetworkAdapter&, const J& p) { return J::array({F(p, "pid"), or_default(F(p, "yAlign"), "top")}); },
                 .optional = true,
                 .missing_line = "load_banner not implemented"});
  // This row and the next name no needs and no arguments, so unlike load_banner they do not ask
  // for an ad unit id.
  ops.push_back({.name = "show_banner", .call = "show_banner", .optional = true, .missing_line = "show_banner not implemented"});
  ops.push_back({.name = "hide_banner", .call = "hide_banner", .optional = true, .missing_line = "hide_banner not implemented"});
  ops.push_back(
      {.name = "load_rewarded_video", .needs = {"pid"}, .log = "rewarded_load", .call = "load_video", .args = pid_only});
  ops.push_back({.name = "show_rewarded_video", .custom = [](NetworkAdapter& a, const J& p) {
                   a.debug("show_rewarded_video");
                   a.log("rewarded_show");
                   // The cheap tests come first: the ready check, which calls the plugin and
                   // writes a debug line, runs only with a plugin and an id. When no video is
                   // ready nothing is shown, and that debug line is the only trace of the reason.
                   if (a.plugin() && !F(p, "pid").is_null() && a.rewarded_ready(p)) a.call("show_video", pid_only(a, p));
                 }});
  return ops;
}

void inmobi_panel(PanelBuilder& panel, NetworkAdapter& a, const J& params) {
  const J interstitial = F(params, "interstitial_params"), rewarded = F(params, "rewarded_video_params");
  panel.button("Init", [&a, interstitial](auto&) { a.do_init(interstitial); });
  // Inside this function the name hides the mapping helper used in inmobi_rows. The builder
  // captures by reference because it runs only while the panel is made; the buttons outlive it, so
  // they copy `p` and hold only the adapter by reference.
  auto interstitial_rows = [&](const J& p, const std::string& suffix) {
    panel.new_group();
    panel.button("Load interstitial" + suffix, [&a, p](auto&) { a.run("load_interstitial", p); });
    panel.button("Show interstitial" + suffix, [&a, p](auto&) { a.run("show_interstitial", p); });
    panel.button("Interstitial ready" + suffix, [&a, p](auto&) {
      const bool ready = a.plugin() && truth(a.call("is_interstitial_loaded", J::array({F(p, "pid")})));
      a.debug("interstitial ready: " + flag_text(ready));
    });
  };
  // Takes the same pair of arguments as the interstitial builder, so that a second ad unit gets
  // its own group with the suffix on each label.
  auto rewarded_buttons = [&](const J& p, const std::string& suffix) {
    panel.new_group();
    add_rewarded_buttons(panel, a, p,
                         {.load = "Load Rewarded" + suffix, .show = "Show Rewarded" + suffix,
                          .ready = "Rewarded Ready" + suffix});
  };
  // The first set of buttons is made even when its params are null; a second set appears only if
  // the params carry one, which lets two ad units be tried side by side.
  interstitial_rows(interstitial, "");
  if (const J second = F(params, "interstitial_params_2"); !second.is_null()) interstitial_rows(second, " 2");
  rewarded_buttons(rewarded, "");
  if (const J second = F(params, "rewarded_video_params_2"); !second.is_null()) rewarded_buttons(second, " 2");
}

}  // namespace

// Nothing is kept between calls, so the context is not used and the operations capture no state.
NetworkTable inmobi_table(ProviderContext&) {
  NetworkTable t;
  t.key = "inmobi";
  t.tag = "LIB_ADS_INMOBI";
  t.category = "ads_inmobi";
  t.event_name = "InMobiEvent";
  t.network_word = "inmobi";
  t.dump_title = "INMOBI ADS EVENT:";
  t.filter = true;
  t.plugins = {.itunes = "plugin.tovira.lib_ads.inmobi",
               .windows_bridge = false,
               .android = "plugin.tovira.lib_ads.inmobi"};
  t.debug_mode = DebugModeCall::always;
  t.bridge_operation = "";
  t.banner_sticker = false;
  t.init.line = "init";
  t.init.log_always = true;
  t.init.mark_first = true;
  t.init.needs = {};
  // As init can run without a plugin, the start step below makes its own test before calling it.
  t.init.needs_plugin = false;
  t.init.listener_always = true;
  t.init.listener_first = false;
  // The account id, the consent flags (the request one as 1 or 0) and the
  // app's age restriction; `init_params` is not read.
  t.init.start = [](NetworkAdapter& a, const J&) {
    const int gdpr = a.utils().gdpr_request ? 1 : 0;
    // These lines are written before the plugin test, so the values can be checked on a build
    // without the extension too.
    a.debug("gdpr: " + std::to_string(gdpr));
    a.debug("age restricted: true");
    // The last argument is the fixed age restriction; the debug line above spells it out as
    // literal text, so the two must be changed together. The request flag goes as the number, the
    // consent value as it is stored.
    if (a.plugin()) a.call("init", {a.setting("inmobi_account_id"), a.utils().gdpr_consent, gdpr, true});
  };
  t.operations = inmobi_operations();
  t.rewarded_ready = ReadySpec{.custom = [](NetworkAdapter& a, const J& p) {
    // Without a plugin or an id the answer is false and `is_video_loaded` is not called. Both
    // show_rewarded_video and other callers of the adapter's `rewarded_ready` depend on this
    // answer.
    const bool ready = a.plugin() && !F(p, "pid").is_null() && truth(a.call("is_video_loaded", pid_only(a, p)));
    a.debug("is_rewarded_video_ready: " + flag_text(ready));
    return ready;
  }};
  t.system_events = true;
  t.on_system = {};
  t.rows = inmobi_rows();
  t.panel = inmobi_panel;
  return t;
}

}  // namespace duster
