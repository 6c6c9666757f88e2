// The Huawei Ads network: interstitials, rewarded videos and banners by ad
// unit id, through its extension on the Android stores only. The setting
// `huawei_ads_test_ids` puts the network's test units in place of the
// hooks' ids; banners follow `banners_disabled` as it stood when the module
// was made. It offers no system events.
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

// The network's test ad units.
const char* const kTestInterstitial[] = {"huawei-test-interstitial-image", "huawei-test-interstitial-video"};
constexpr const char* kTestRewarded = "huawei-test-rewarded";
constexpr const char* kTestBanner = "huawei-test-banner";

// The module's values: the banner switch, fixed when it is made, and which
// test interstitial was used last (0: none yet), for the app's life.
struct Huawei {
  // Set once in huawei_table, before the operations and the panel take their hold on the record. A
  // later change of the setting therefore reaches neither of them.
  bool banners = true;
  // Counts from 1, so the array position is this value minus 1; 0 can only be seen before the
  // first test load.
  int test_pid_index = 0;
};

// The type is tested first because reading a bool out of a value of another type fails. Null,
// numbers and strings all count as false, so a plugin call that answers with nothing reads as
// "no".
bool truth(const J& v) { return v.is_boolean() && v.get<bool>(); }

// Only a real boolean true turns the test units on; the text "true" or the number 1 leaves the
// hooks' ids in use. The setting is read again at each load, unlike the banner switch, which is
// kept in the record.
bool test_ids(const NetworkAdapter& a) { return truth(a.setting("huawei_ads_test_ids")); }

// Gives the hook's own pid, or the next test unit when test ids are on. The second case changes
// the shared record, so call it once per load: an extra call would skip a unit.
J interstitial_id(NetworkAdapter& a, Huawei& v, const J& p) {
  if (!test_ids(a)) return F(p, "pid");
  // Swings between 1 and 2 after the first use: 0 gives 1 + 0 = 1 (image), 1 gives 1 + 1 = 2
  // (video), 2 gives 1 + 0 = 1 (image again). The result is never 0, so the subtraction in the
  // next line stays inside the two-entry array.
  v.test_pid_index = 1 + v.test_pid_index % 2;
  const std::string id = kTestInterstitial[v.test_pid_index - 1];
  a.debug("Warning: using test id for interstitial - " + id);
  return id;
}

// There is a single rewarded test unit, so unlike interstitial_id this needs no turn counter and
// can be called without side effects beyond the debug line.
J rewarded_id(NetworkAdapter& a, const J& p) {
  if (!test_ids(a)) return F(p, "pid");
  a.debug(std::string("Warning: using test id for rewarded video - ") + kTestRewarded);
  return kTestRewarded;
}

// Called from load_banner while it builds the plugin arguments, so the warning shows up only for
// loads that really go out.
J banner_id(NetworkAdapter& a, const J& p) {
  if (!test_ids(a)) return F(p, "pid");
  a.debug(std::string("Warning: using test id for banner - ") + kTestBanner);
  return kTestBanner;
}

std::vector<MappingRow> huawei_rows() {
  // The banner waterfall waits for a banner answer after every load: the
  // plugin's banner reports get the rows every network's banners have.
  return rows_of({interstitial_rows("displayed"),
                  rewarded_rows(false, {"show_video_finished", "show_video_error", "show_video_cancelled",
                                        "show_video_started", "clicked"}),
                  banner_rows()});
}

// The checks run in a fixed order: the switch, the params, then the plugin. Each one that fails
// writes its own debug line and returns, so the log tells which condition stopped a load.
void load_banner(NetworkAdapter& a, const Huawei& v, const J& p) {
  a.debug("load_banner");
  if (!v.banners) {
    a.debug("banners disabled");
    return;
  }
  if (p.is_null()) {
    a.debug("no params specified");
    return;
  }
  // Logged before the plugin is asked, so a load counts here even where the extension does not
  // offer load_banner, but not when banners are off or the params are null.
  a.log("banner_load");
  if (!a.plugin_offers("load_banner")) {
    a.debug("callback not found: huawei_ads.load_banner");
    return;
  }
  // Width and height are tested for being there, not for their value: a width of 0 is passed on as
  // 0, and only a missing one becomes 320.
  const auto w = number(F(p, "banner_width"));
  const auto h = number(F(p, "banner_height"));
  // The arguments go by position: id, vertical place, size name, width, height. The size name
  // comes from the params, then from the `banner_size` setting, then falls back to "BANNER".
  a.call("load_banner", {banner_id(a, p), or_default(F(p, "yAlign"), "top"),
                         or_default(F(p, "banner_size"), or_default(a.setting("banner_size"), "BANNER")), w ? *w : 320.0,
                         h ? *h : 50.0});
}

// The rows that capture `v` share ownership of the record, so it lives as long as any of them
// does, and all of them see the same test counter.
std::vector<OperationRow> huawei_operations(const std::shared_ptr<Huawei>& v) {
  std::vector<OperationRow> ops;
  ops.push_back({.name = "load_interstitial", .custom = [v](NetworkAdapter& a, const J& p) {
                   a.debug("load_interstitial");
                   // The pid is required even when test ids are on, because this check comes
                   // before the test unit is chosen.
                   if (F(p, "pid").is_null()) return;
                   a.log("interstitial_load");
                   // Chosen before the plugin is looked for, so the test turn moves on and its
                   // warning is written even on a platform without the extension.
                   const J id = interstitial_id(a, *v, p);
                   if (a.plugin()) a.call("load_interstitial", J::array({id}));
                 }});
  ops.push_back({.name = "show_interstitial", .custom = [](NetworkAdapter& a, const J&) {
                   a.debug("show_interstitial");
                   a.log("interstitial_show");
                   if (!a.plugin()) return;
                   // The plugin is asked right before showing; anything but a boolean true counts
                   // as not ready, and the show call is then left out.
                   if (truth(a.call("is_interstitial_loaded"))) a.call("show_interstitial");
                   else a.debug("interstitial not ready");
                 }});
  ops.push_back({.name = "load_rewarded_video", .custom = [](NetworkAdapter& a, const J& p) {
                   a.debug("load_rewarded_video");
                   if (F(p, "pid").is_null()) return;
                   a.log("rewarded_load");
                   const J id = rewarded_id(a, p);
                   if (a.plugin()) a.call("load_video", J::array({id}));
                 }});
  ops.push_back({.name = "show_rewarded_video", .custom = [](NetworkAdapter& a, const J& p) {
                   a.debug("show_rewarded_video");
                   a.log("rewarded_show");
                   if (!a.plugin()) return;
                   // Readiness comes from the `rewarded_ready` entry that huawei_table sets, which
                   // asks the plugin's `is_video_loaded`.
                   if (a.rewarded_ready(p)) a.call("show_video");
                   else a.debug("rewarded not ready");
                 }});
  ops.push_back({.name = "load_banner", .custom = [v](NetworkAdapter& a, const J& p) { load_banner(a, *v, p); }});
  // These three share one body because the operation and the plugin function have the same name.
  // Each row keeps its own copy of that name, so it does not depend on the loop variable.
  for (const char* op : {"show_banner", "hide_banner", "destroy_banner"})
    ops.push_back({.name = op, .custom = [v, op = std::string(op)](NetworkAdapter& a, const J&) {
                     a.debug(op);
                     if (!v->banners) a.debug("banners disabled");
                     else a.call_if_offered(op);
                   }});
  return ops;
}

// The buttons hold the adapter by reference, so it must outlive the panel, while the params are
// copied into them. `v` is read only while the panel is being built.
void huawei_panel(PanelBuilder& panel, NetworkAdapter& a, const Huawei& v, const J& params) {
  const J interstitial_i = F(params, "interstitial_params_i"), interstitial_v = F(params, "interstitial_params_v"),
          rewarded = F(params, "rewarded_video_params");
  const J banner = or_default(F(params, "banner_params"), J::object());
  panel.button("Init", [&a](auto&) { a.do_init(nullptr); });
  if (v.banners) {
    panel.new_group();
    const auto position = add_banner_position_button(panel, a);
    add_banner_sticker_button(panel, a);
    add_banner_show_buttons(panel, a, banner, position, 320, 50);
    add_banner_visibility_buttons(panel, a);
  }
  panel.new_group();
  // With test ids on, this button and the next do the same thing: the pid in their params only has
  // to be present, and the shared counter decides between image and video, not the label.
  panel.button("Load interstitial image", [&a, interstitial_i](auto&) { a.run("load_interstitial", interstitial_i); });
  panel.button("Load interstitial video", [&a, interstitial_v](auto&) { a.run("load_interstitial", interstitial_v); });
  panel.button("Show interstitial", [&a](auto&) { a.run("show_interstitial"); });
  panel.button("is Interstitial Ready", [&a](auto&) {
    // The plugin test comes first, so without the extension the answer is false and no call is
    // made.
    const bool ready = a.plugin() && truth(a.call("is_interstitial_loaded"));
    a.debug("interstitial ready: " + flag_text(ready));
    a.dispatch({{"name", "info_event"}, {"provider", "huawei"}, {"interstitial_ready", ready}});
  });
  panel.new_group();
  panel.button("Load Rewarded", [&a, rewarded](auto&) { a.run("load_rewarded_video", rewarded); });
  panel.button("Show Rewarded", [&a](auto&) { a.run("show_rewarded_video"); });
  panel.button("is Rewarded Ready", [&a](auto&) {
    a.dispatch({{"name", "info_event"}, {"provider", "huawei"}, {"rewarded_ready", a.rewarded_ready(nullptr)}});
  });
  panel.new_group();
  // The ratings are string literals, which last for the whole run, so keeping the bare pointer in
  // each button is fine after the loop ends.
  for (const char* rating : {"W", "PI", "J", "A"})
    panel.button(std::string("Set Content ") + rating, [&a, rating](auto&) {
      a.debug(std::string("Set ad content rating: ") + rating);
      if (a.plugin()) a.call("set_content_rating", J::array({rating}));
    });
  // Clearing uses the same plugin function as setting a rating, but with no argument.
  panel.button("Clear Content Rating", [&a](auto&) {
    a.debug("Set ad content rating: UNKNOWN");
    if (a.plugin()) a.call("set_content_rating");
  });
}

}  // namespace

NetworkTable huawei_table(ProviderContext& ctx) {
  auto v = std::make_shared<Huawei>();
  const J off = ctx.app.tovira_settings.value("banners_disabled", J());
  // A missing or non-boolean setting leaves banners on; only a boolean true switches them off.
  v->banners = !(off.is_boolean() && off.get<bool>());
  NetworkTable t;
  t.key = "huawei";
  t.tag = "LIB_ADS_HUAWEI";
  t.category = "ads_huawei";
  t.event_name = "HuaweiAdsEvent";
  t.network_word = "huawei";
  t.dump_title = "HUAWEI ADS EVENT:";
  t.filter = true;
  t.plugins = {.itunes = "", .windows_bridge = false, .android = "plugin.tovira.huawei.ads"};
  t.debug_mode = DebugModeCall::when_offered;
  t.bridge_operation = "";
  t.banner_sticker = true;
  t.init.line = "init";
  t.init.log_always = true;
  t.init.mark_first = true;
  t.init.needs = {};
  t.init.needs_plugin = false;
  t.init.listener_always = true;
  t.init.listener_first = false;
  // No ids: the consent flags, then the banner sticker.
  t.init.start = [](NetworkAdapter& a, const J&) {
    // The start step looks for the plugin itself, since `needs_plugin` is false above and init may
    // get here without one.
    if (!a.plugin()) return;
    a.call("init", {a.utils().gdpr_consent, a.utils().gdpr_request});
    a.call("set_auto_banner_sticker", {a.auto_banner_sticker, a.banner_sticker_image});
    // The value is read back from the plugin rather than printed from the adapter, so the line
    // shows what the plugin holds after the call.
    a.debug("auto_banner_sticker: " + a.call("get_auto_banner_sticker").dump());
  };
  t.operations = huawei_operations(v);
  t.rewarded_ready = ReadySpec{.call = "is_video_loaded", .args = nullptr, .cache_fallback = false};
  t.system_events = false;
  t.on_system = {};
  t.rows = huawei_rows();
  // The panel gets the same record as the operations, so loads from its buttons and from the hooks
  // take turns through one test counter.
  t.panel = [v](PanelBuilder& panel, NetworkAdapter& a, const J& params) { huawei_panel(panel, a, *v, params); };
  return t;
}

}  // namespace duster
