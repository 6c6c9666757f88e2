// The Mintegral network (Android stores only): every ad is addressed by two
// ids of the hook, `sid` then `tid`, and the SDK is started with the consent
// flags of the consent platform while `use_cmp_consent` holds, with banners
// and their sticker.
#include <memory>
#include <string>
#include <utility>

#include "core/app.h"
#include "lib_ads/lib_ads_utils.h"
#include "lib_ads/lib_cmp.h"
#include "lib_ads/providers/networks/networks.h"
#include "lib_ads/providers/networks/table_helpers.h"
#include "lib_ads/providers/test_panel.h"
#include "platform/runtime/runtime.h"

namespace duster {

namespace {

using namespace tables;

// The module's private values, fixed when it is made.
struct Mintegral {
  // True when the module is made; nothing in the app changes it.
  bool use_cmp_consent = true;
  // The library's consent wrapper (null when the module is made without it).
  LibCmp* cmp = nullptr;
};

std::string flag(bool b) { return b ? "true" : "false"; }

// The two ids of one ad unit, `sid` first.
J ids(const J& p) { return J::array({F(p, "sid"), F(p, "tid")}); }

// With the plugin, an operation on one ad goes on only when the hook holds
// both ids; otherwise "missing params" and nothing is called.
bool has_ids(NetworkAdapter& a, const J& p) {
  if (!F(p, "sid").is_null() && !F(p, "tid").is_null()) return true;
  a.debug("missing params");
  return false;
}

// The consent (first) and request (second) flags handed to the SDK's start.
// While `use_cmp_consent` holds they come from the consent platform; when its
// extension is not loaded the platform knows nothing, so the flags of the ad
// utilities stay (rather than two "false" that would drop a consent given).
std::pair<bool, bool> consent_flags(NetworkAdapter& a, const Mintegral& v) {
  bool consent = a.utils().gdpr_consent, request = a.utils().gdpr_request;
  if (v.use_cmp_consent) {
    a.debug("use_cmp_consent!");
    if (v.cmp && v.cmp->plugin_loaded()) {
      request = v.cmp->is_subject_to_gdpr();
      consent = v.cmp->is_consent_accepted();
    } else {
      a.debug("consent plugin not loaded: the ad utilities' flags stay");
    }
    a.debug("gdpr_request: " + flag(request));
    a.debug("gdpr_consent: " + flag(consent));
  }
  return {consent, request};
}

// The common rows of interstitials, banners and rewarded videos, without
// the rewarded cache.
std::vector<MappingRow> mintegral_rows() { return rows_of({interstitial_rows(), banner_rows(), rewarded_rows(false)}); }

// A load of one ad: with the plugin and both ids, its log action and the
// plugin call with the two ids.
OperationRow load_by_ids(const char* name, const char* log, const char* call) {
  return {.name = name, .custom = [name, log, call](NetworkAdapter& a, const J& p) {
            a.debug(name);
            if (!a.plugin() || !has_ids(a, p)) return;
            a.log(log);
            a.call(call, ids(p));
          }};
}

// The banner's arguments: sid, tid, alignment, size, width, height.
J banner_args(NetworkAdapter& a, const J& p) {
  const J size = or_default(F(p, "banner_size"), or_default(a.setting("banner_size"), "BANNER"));
  const auto w = number(F(p, "banner_width"));
  const auto h = number(F(p, "banner_height"));
  double width = w ? *w : 320.0, height = h ? *h : 50.0;
  if (size == "CALCULATED") width = visible_width(a), height = 50;
  return J::array({F(p, "sid"), F(p, "tid"), or_default(F(p, "yAlign"), "top"), size, width, height});
}

bool interstitial_ready(NetworkAdapter& a, const J& p) {
  a.debug("is_interstitial_ready");
  bool ready = false;
  if (a.plugin() && has_ids(a, p)) {
    const J r = a.call("is_interstitial_loaded", ids(p));
    ready = r.is_boolean() && r.get<bool>();
  }
  a.debug("is_interstitial_ready: " + flag(ready));
  return ready;
}

std::vector<OperationRow> mintegral_operations() {
  std::vector<OperationRow> ops;
  ops.push_back(load_by_ids("load_interstitial", "interstitial_load", "load_interstitial"));
  // Shown without asking whether one is loaded.
  ops.push_back({.name = "show_interstitial", .custom = [](NetworkAdapter& a, const J& p) {
                   a.debug("show_interstitial");
                   a.log("interstitial_show");
                   if (a.plugin() && has_ids(a, p)) a.call("show_interstitial", ids(p));
                 }});
  ops.push_back({.name = "is_interstitial_ready",
                 .custom = [](NetworkAdapter& a, const J& p) { interstitial_ready(a, p); }});
  ops.push_back(load_by_ids("load_rewarded_video", "rewarded_load", "load_video"));
  ops.push_back({.name = "show_rewarded_video", .custom = [](NetworkAdapter& a, const J& p) {
                   a.debug("show_rewarded_video");
                   if (!a.plugin() || !has_ids(a, p)) return;
                   const J ready = a.call("is_video_loaded", ids(p));
                   if (!(ready.is_boolean() && ready.get<bool>())) return;
                   a.log("rewarded_show");
                   a.call("show_video", ids(p));
                 }});
  // Loads and shows at once; the library drops banner hooks while banners
  // are off, so the setting is not looked at here.
  ops.push_back({.name = "load_banner", .custom = [](NetworkAdapter& a, const J& p) {
                   a.debug("load_banner");
                   if (!a.plugin() || !has_ids(a, p)) return;
                   a.log("banner_load");
                   a.call("load_banner", banner_args(a, p));
                 }});
  for (const char* op : {"show_banner", "hide_banner", "destroy_banner"}) ops.push_back({.name = op, .call = op});
  return ops;
}

void mintegral_panel(PanelBuilder& panel, NetworkAdapter& a, const J& params) {
  a.dump(params, "mintegral test params");
  const J interstitial = F(params, "interstitial_params"), rewarded = F(params, "rewarded_video_params");
  const J banner = or_default(F(params, "banner_params"), J::object());
  auto info = [&a](const char* key, bool ready) {
    a.dispatch({{"name", "info_event"}, {"provider", "mintegral"}, {key, flag(ready)}});
  };
  panel.button("Init", [&a, interstitial](auto&) { a.do_init(interstitial); });
  panel.new_group();
  panel.button("Load interstitial", [&a, interstitial](auto&) { a.run("load_interstitial", interstitial); });
  panel.button("Show interstitial", [&a, interstitial](auto&) { a.run("show_interstitial", interstitial); });
  panel.button("Interstitial Ready", [&a, interstitial, info](auto&) {
    const bool ready = interstitial_ready(a, interstitial);
    a.debug("interstitial ready: " + flag(ready));
    info("interstitial_ready", ready);
  });
  panel.new_group();
  panel.button("Load Rewarded", [&a, rewarded](auto&) { a.run("load_rewarded_video", rewarded); });
  panel.button("Show Rewarded", [&a, rewarded](auto&) { a.run("show_rewarded_video", rewarded); });
  panel.button("Rewarded Ready", [&a, rewarded, info](auto&) {
    const bool ready = a.rewarded_ready(rewarded);
    a.debug("video ready: " + flag(ready));
    info("rewarded_ready", ready);
  });
  // The banner position the banner buttons use, flipped by its own button.
  auto position = std::make_shared<std::string>("top");
  panel.new_group();
  panel.button("Banner pos: top", [&a, position](pf::ImageButton& b) {
    *position = *position == "top" ? "bottom" : "top";
    PanelBuilder::relabel(b, "Banner pos: " + *position);
    a.debug("set banner pos: " + *position);
  });
  auto show = [&](const std::string& label, J extra) {
    panel.button(label, [&a, banner, extra, position](auto&) {
      a.run("destroy_banner");
      J p = {{"pid", F(banner, "pid")}, {"sid", F(banner, "sid")}, {"tid", F(banner, "tid")}, {"yAlign", *position}};
      for (const auto& [k, val] : extra.items()) p[k] = val;
      a.app().rt.timers().after(100, [&a, p] { a.run("load_banner", p); });
    });
  };
  show("Banner BANNER", J::object());
  show("Banner LARGE", {{"banner_size", "LARGE"}});
  show("Banner RECT", {{"banner_size", "RECTANGLE"}});
  show("Banner SMART", {{"banner_size", "SMART"}});
  show("Banner CUSTOM", {{"banner_size", "CUSTOM"}, {"banner_width", 400}, {"banner_height", 40}});
  show("Banner CALCULATED", {{"banner_size", "CALCULATED"}});
  panel.new_group();
  panel.button("Hide banner", [&a](auto&) { a.run("hide_banner"); });
  panel.button("Unhide banner", [&a](auto&) { a.run("show_banner"); });
  panel.button("Destroy banner", [&a](auto&) { a.run("destroy_banner"); });
  add_banner_sticker_button(panel, a);
}

}  // namespace

NetworkTable mintegral_table(ProviderContext& ctx) {
  auto v = std::make_shared<Mintegral>();
  v->cmp = ctx.cmp;
  NetworkTable t;
  t.key = "mintegral";
  t.tag = "LIB_ADS_MINTEGRAL";
  t.category = "ads_mintegral";
  t.event_name = "MintegralEvent";
  t.network_word = "mintegral";
  t.dump_title = "MINTEGRAL ADS EVENT:";
  t.filter = true;
  t.plugins = {.itunes = "", .windows_bridge = false, .android = "plugin.tovira.lib_ads.mintegral"};
  t.debug_mode = DebugModeCall::always;
  t.debug_mode_call = "set_debug_mode";
  t.bridge_operation = "";
  t.banner_sticker = true;
  t.init.line = "init";
  t.init.log_always = true;
  t.init.mark_first = true;
  t.init.needs = {};
  t.init.needs_plugin = false;
  t.init.listener_always = true;
  // The flags are read at this moment: a later change of consent does not
  // reach the SDK.
  t.init.start = [v](NetworkAdapter& a, const J& params) {
    const auto [consent, request] = consent_flags(a, *v);
    if (F(params, "pid").is_null()) {
      a.debug("missing params");
      return;
    }
    if (!a.plugin()) return;
    a.call("init", J::array({F(params, "pid"), a.setting(kMintegralAppKeySetting), consent, request}));
    if (a.call_if_offered("set_auto_banner_sticker", {a.auto_banner_sticker, a.banner_sticker_image}))
      a.debug("auto_banner_sticker: " + a.call("get_auto_banner_sticker").dump());
  };
  t.operations = mintegral_operations();
  t.rewarded_ready = ReadySpec{.call = "is_video_loaded",
                               .args = [](NetworkAdapter&, const J& p) { return ids(p); },
                               .cache_fallback = false,
                               .line = "is_rewarded_video_ready: ",
                               .needs = {"sid", "tid"},
                               .missing_line = "missing params"};
  t.system_events = true;
  t.on_system = {};
  t.rows = mintegral_rows();
  t.panel = mintegral_panel;
  return t;
}

}  // namespace duster
