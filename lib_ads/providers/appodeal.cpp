/*
 * Answers the game's ad hooks from what the Appodeal plugin has already cached and turns the
 * plugin's later reports into bus events. The constructor loads the plugin and ties the hooks to
 * run, which does the work by operation name; do_init hands the plugin its options and a listener
 * once. Load operations dispatch their result before they return, while displays, closings and
 * finished videos come back through on_adsRequest and the mapping table. The two paths share the
 * plugin pointer, and an alive flag keeps late reports away from a destroyed provider.
 */
#include "lib_ads/providers/appodeal.h"

#include "core/app.h"
#include "core/utils.h"
#include "lib_ads/lib_ads_utils.h"
#include "lib_ads/providers/test_panel.h"
#include "platform/runtime/runtime.h"

namespace duster {

namespace {

using J = pf::Json;

constexpr const char* kTag = "LIB_ADS_APPODEAL";

// Gives null for a non-object, a missing key and a stored null alike, so callers need a single
// is_null test.
J field(const J& p, const char* key) { return p.is_object() && p.contains(key) ? p[key] : J(); }

// The panel runs banner operations with a null record, which ends up here as "top".
J y_align_of(const J& hook) {
  const J y = field(hook, "yAlign");
  return y.is_null() ? J("top") : y;
}

// Only a JSON true counts: 1 or "true" reads as false, and so does a missing key.
bool flag(const J& p, const char* key) {
  const J v = field(p, key);
  return v.is_boolean() && v.get<bool>();
}

// What a report becomes: the result (empty: none) and the log action.
struct Mapping {
  const char* type;
  const char* status;
  // An empty event means the report is logged but nothing is dispatched; action is then unused.
  const char* event;
  const char* action;
  const char* log;
};

// Each type and status pair occurs once, so row order does not matter. A pair without a row, such
// as "banner" with "displayed", is dropped with neither log nor event.
constexpr Mapping kMappings[] = {
    {"interstitial", "cached", "", "", "interstitial_loaded"},
    {"interstitial", "failed", "", "", "interstitial_noads"},
    {"interstitial", "displayed", "interstitial_event", "displayed", "interstitial_displayed"},
    {"interstitial", "closed", "interstitial_event", "closed", "interstitial_closed"},
    {"interstitial", "clicked", "", "", "interstitial_clicked"},
    {"rewardedVideo", "cached", "", "", "rewarded_loaded"},
    {"rewardedVideo", "failed", "", "", "rewarded_noads"},
    {"rewardedVideo", "playbackBegan", "video_event", "displayed", "rewarded_displayed"},
    {"rewardedVideo", "playbackEnded", "video_event", "playback_ended", "rewarded_finished"},
    {"rewardedVideo", "clicked", "", "", "rewarded_clicked"},
    {"banner", "cached", "", "", "banner_loaded"},
    {"banner", "failed", "", "", "banner_noads"},
    {"banner", "clicked", "", "", "banner_clicked"},
};

}  // namespace

AppodealProvider::AppodealProvider(ProviderContext& ctx) : app_(ctx.app), utils_(ctx.utils) {
  // The network's plugin is there on every store, from the moment the module loads.
  plugin_ = app_.rt.extensions().load(kAppodealPlugin);
  // The hooks hold a bare this, so they must not be called once the provider is gone.
  init = [this](const J& p) { do_init(p); };
  load_interstitial = [this](const Hook&) { run("load_interstitial"); };
  show_interstitial = [this](const Hook&) { run("show_interstitial"); };
  // The banner hooks pass their record on because the alignment is read from it; the other
  // operations need nothing from theirs.
  load_banner = [this](const Hook& h) { run("load_banner", h.record); };
  hide_banner = [this](const Hook& h) { run("hide_banner", h.record); };
  load_rewarded_video = [this](const Hook&) { run("load_rewarded_video"); };
  show_rewarded_video = [this](const Hook&) { run("show_rewarded_video"); };
  is_rewarded_video_ready = [this](const Hook&) { return rewarded_ready(); };
}

// The listener owns a share of this flag, so it can still read false after the provider's own
// members are destroyed.
AppodealProvider::~AppodealProvider() { *alive_ = false; }

void AppodealProvider::debug(const std::string& text) const { app_.log(kTag, text); }

void AppodealProvider::log(const std::string& action) const {
  utils_.log({{"category", "ads_appodeal"}, {"action", action}});
}

// Builds the plugin method from the type: "video" asks is_video_loaded with no arguments, "banner"
// with "top" asks is_banner_loaded with ["top"]. Without a plugin, or on an answer that is not a
// boolean, the ad counts as not cached.
bool AppodealProvider::cached(const std::string& type, const J& y_align) {
  if (!plugin_) return false;
  const J r = plugin_->call("is_" + type + "_loaded", y_align.is_null() ? J::array() : J::array({y_align}));
  return r.is_boolean() && r.get<bool>();
}

void AppodealProvider::do_init(const J& params) {
  debug("init");
  if (initialized.value_or(false)) return;
  // Set first: a call without an app key uses the one start up.
  initialized = true;
  const J key = field(params, "pid");
  if (key.is_null()) return;
  log("init");
  J types = J::array();
  if (flag(params, "banner")) types.push_back("banner");
  if (flag(params, "interstitial")) types.push_back("interstitial");
  if (flag(params, "rewarded_video")) types.push_back("rewarded_video");
  if (app_.debug() && app_.utils) app_.utils->print_r(types, "supported ad types:");
  J options = {{"appKey", key}, {"testMode", app_.tovira_settings.value("ads_test_mode", J(false))},
               {"autoCache", kAutoCache}};
  // The key is left out when no type is flagged, instead of sending an empty list.
  if (!types.empty()) options["supportedAdTypes"] = types;
  if (!plugin_) return;
  // The copied alive pointer is tested before this is touched, since the plugin may report after
  // the destructor has run.
  plugin_->call("init", J::array({options}), [this, alive = alive_](const J& report) {
    if (*alive) on_adsRequest(report);
  });
}

// An unknown operation name is only written to the debug log. "show_banner" has no hook of its
// own: it is reached from "load_banner" and from the panel.
void AppodealProvider::run(const std::string& operation, const J& params) {
  debug(operation);
  if (operation == "load_interstitial") {
    log("interstitial_load");
    // Dispatched even without a plugin, with success false, so whoever waits for the preload gets
    // an answer.
    app_.rt.bus().dispatch(
        {{"name", "interstitial_event"}, {"provider", "appodeal"}, {"action", "preload"}, {"success", cached("interstitial")}});
  } else if (operation == "show_interstitial") {
    log("interstitial_show");
    // A true answer from cached also proves that plugin_ is set, so no separate null test is
    // needed here.
    if (cached("interstitial")) plugin_->call("show_interstitial");
    else debug("interstitial not available");
  } else if (operation == "load_banner") {
    log("banner_load");
    const bool ready = cached("banner", y_align_of(params));
    // The banner is shown before the event goes out, so listeners hear "show" after the plugin
    // call. The nested run asks the plugin about the cache once more.
    if (ready) run("show_banner", params);
    else debug("banner not available - load");
    app_.rt.bus().dispatch({{"name", "banner_event"}, {"provider", "appodeal"}, {"action", "show"}, {"success", ready}});
  } else if (operation == "show_banner") {
    const J y = y_align_of(params);
    if (cached("banner", y)) plugin_->call("show_banner", J::array({y}));
    else debug("banner not available - show");
  } else if (operation == "hide_banner") {
    if (plugin_) plugin_->call("hide_banner");
  } else if (operation == "load_rewarded_video") {
    log("rewarded_load");
    app_.rt.bus().dispatch(
        {{"name", "video_event"}, {"provider", "appodeal"}, {"action", "preload"}, {"success", cached("video")}});
  } else if (operation == "show_rewarded_video") {
    log("rewarded_show");
    // Rewarded videos are "video" in plugin calls but "rewardedVideo" in reports; mixing the two
    // names would match nothing.
    if (cached("video")) plugin_->call("show_video");
    else debug("rewardedVideo not available");
  }
}

bool AppodealProvider::rewarded_ready() {
  const bool ready = cached("video");
  debug(std::string("is_rewarded_video_ready: ") + (ready ? "true" : "false"));
  return ready;
}

void AppodealProvider::on_adsRequest(const J& report) {
  debug("--------------------------------------------------");
  if (app_.debug() && app_.utils) app_.utils->print_r(report, "APPODEAL ADS EVENT:");
  debug("--------------------------------------------------");
  // A missing type or status becomes empty text, which equals no row.
  const std::string type = report.value("type", ""), status = report.value("status", "");
  for (const auto& m : kMappings) {
    if (type != m.type || status != m.status) continue;
    log(m.log);
    if (*m.event) {
      J result = {{"name", m.event}, {"provider", "appodeal"}, {"action", m.action}, {"_event", report}};
      // For "rewardedVideo" with "playbackEnded" the event is video_event with action
      // playback_ended, success true and the report's data, or null if it has none.
      if (std::string(m.action) == "playback_ended") {
        result["success"] = true;
        result["data"] = field(report, "data");
      }
      app_.rt.bus().dispatch(result);
    }
    return;
  }
}

pf::GroupPtr AppodealProvider::test(double x, double y) {
  debug("Generate test buttons");
  const auto params = test_params(app_, "appodeal");
  if (!params) {
    debug("no test parameters in this build");
    return nullptr;
  }
  // The app key is the test parameters', so no key ships inside the build.
  const J init_params = field(*params, "init_params");
  PanelBuilder panel(app_, x, y);
  // Copied by value into the buttons, because this local is gone by the time one is pressed.
  auto ready_line = [this](const char* text, const char* type) {
    debug(std::string(text) + (cached(type) ? "true" : "false"));
  };
  // Works once: later presses stop at the initialized test in do_init.
  panel.button("Init", [this, init_params](auto&) { do_init(init_params); });
  panel.new_group();
  panel.button("Load banner", [this](auto&) { run("load_banner"); });
  panel.button("Show banner", [this](auto&) { run("show_banner"); });
  panel.button("Hide banner", [this](auto&) { run("hide_banner"); });
  panel.button("Banner ready", [ready_line](auto&) { ready_line("banner ready: ", "banner"); });
  panel.new_group();
  panel.button("Load interstitial", [this](auto&) { run("load_interstitial"); });
  panel.button("Show interstitial", [this](auto&) { run("show_interstitial"); });
  panel.button("Interstitial ready", [ready_line](auto&) { ready_line("interstitial ready: ", "interstitial"); });
  panel.new_group();
  panel.button("Load rewarded", [this](auto&) { run("load_rewarded_video"); });
  panel.button("Show rewarded", [this](auto&) { run("show_rewarded_video"); });
  panel.button("Rewarded ready", [this](auto&) { rewarded_ready(); });
  return panel.panel();
}

ProviderLibPtr make_appodeal_provider(ProviderContext& ctx) { return std::make_shared<AppodealProvider>(ctx); }

}  // namespace duster
