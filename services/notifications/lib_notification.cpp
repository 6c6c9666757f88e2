/*
 * Schedules a series of local reminders and renews it when the app's state changes. The
 * constructor picks the Android route or leaves it empty; init() then passes the settings, wait
 * and permission gates and ends in complete_init(), directly or through the permission answer.
 * That step starts the timer for register_notifications(), which cancels the old series, draws the
 * texts and hands slot after slot to schedule_slot(). The route (`android_` or `ios_`) decides
 * where scheduling and cancelling go; with neither, a slot is only logged.
 */
#include "services/notifications/lib_notification.h"

#include <cmath>

#include "core/app.h"
#include "core/utils.h"
#include "platform/core/random.h"
#include "platform/data/json.h"
#include "platform/extensions/extensions.h"
#include "platform/native/native.h"
#include "platform/runtime/runtime.h"
#include "platform/time/clock.h"

namespace duster {

using pf::Json;

namespace {
constexpr const char* kTag = "LIB_NOTIFICATION";
constexpr double kSlots[] = {3600,   21600,  43200,  86400,   172800,  259200,  345600,  432000,
                             518400, 604800, 1209600, 1814400, 2419200, 3024000, 3628800, 4233600};
constexpr double kLongAbsence = 1800;  // seconds in the background before a resume reschedules

// The Android extension as this machine has it: its notifications go to the
// platform's local notifications.
class NotificationsStandIn : public pf::StubExtension {
 public:
  NotificationsStandIn(std::string name, pf::Extensions& host, pf::Native& native)
      : StubExtension(std::move(name), host,
                      {"SetDebugMode", "SetExactMode", "schedule_notification", "cancel_all", "clear_notifications"}),
        native_(native) {
    // The first argument is the record. Without a numeric delay the result is null and nothing is
    // scheduled; a missing text becomes an empty alert. `text` is stored as `alert`, the field
    // name that the iOS route's entries also use.
    script("schedule_notification", [this](const Json& args, const pf::ExtensionCallback&) -> Json {
      const Json p = args.empty() ? Json::object() : args[0];
      auto delay = p.contains("delay") ? pf::to_number(p["delay"]) : std::nullopt;
      if (!p.is_object() || !delay) return nullptr;
      Json record = {{"alert", p.value("text", "")}};
      for (const char* k : {"group", "tag"})
        if (p.contains(k)) record[k] = p[k];
      return native_.schedule_notification(*delay, record);
    });
    script("cancel_all", [this](const Json&, const pf::ExtensionCallback&) -> Json {
      native_.cancel_all_notifications();
      return nullptr;
    });
  }

 private:
  pf::Native& native_;
};
}  // namespace

void register_notifications_standin(pf::Runtime& rt) {
  if (!rt.extensions().has(kNotificationsExtension))
    rt.extensions().add<NotificationsStandIn>(kNotificationsExtension, rt.native());
}

// The draws have a source of their own, seeded from the date: whether and
// when the series is scheduled never shifts the game's own random picks.
LibNotification::LibNotification(App& app) : app_(app), draws_(uint64_t(app.rt.clock().epoch_seconds())) {
  const bool debug = app.debug();
  for (int i = 0; i < 16; ++i) time_def.push_back(debug ? 20.0 * (i + 1) : kSlots[i]);
  const std::string target = app.tovira_settings.value("targetPlatform", std::string());
  const bool store_with_plugins = (target == "play" || target == "amazon" || target == "huawei") &&
                                  app.setting("native_plugins_enabled");
  // This route needs push notifications on, a real device and a target other than `itunes`; beyond
  // that, either the premium setting or one of the three named stores with native plugins will do.
  // If the extension does not load, `android_` stays null and later calls skip the route.
  if (app.setting("push_notifications") && !app.rt.native().device().is_simulator() && target != "itunes" &&
      (app.setting("premium_version") || store_with_plugins)) {
    register_notifications_standin(app.rt);
    android_ = app.rt.extensions().load(kNotificationsExtension);
    if (android_) {
      android_->call("SetDebugMode", {debug});
      android_->call("SetExactMode", {false});
    }
  }
  // A language choice reschedules the series in the new language.
  if (app.lib_languages) app.lib_languages->set_notification_link(this);
}

LibNotification::~LibNotification() {
  // These callbacks hold a bare `this`, so none may outlive the object. The permission answer is
  // guarded separately by the `alive_` token.
  register_timer_.cancel();
  for (auto& t : slot_timers_) t.cancel();
  if (system_listener_) app_.rt.remove_system_listener(system_listener_);
  if (app_.lib_languages) app_.lib_languages->set_notification_link(nullptr);
}

// Gives the fallback for a setting that is missing, not numeric or not finite, so a NaN limit
// cannot make the comparisons in init() fail silently.
double LibNotification::setting_number(const char* key, double fallback) const {
  const Json& s = app_.tovira_settings;
  auto n = s.contains(key) ? pf::to_number(s[key]) : std::nullopt;
  return (n && std::isfinite(*n)) ? *n : fallback;
}

bool LibNotification::notifications_enabled(bool check_initialized) const {
  return app_.setting("push_notifications") && pf::truthy(app_.session, "notifications") &&
         (!check_initialized || initialized_);
}

bool LibNotification::check_android_permission() const {
  const pf::Native& native = app_.rt.native();
  const pf::DeviceInfo& dev = native.device();
  return !(dev.is_android() && dev.api_level >= 33 && !native.has_permission(kNotificationPermission));
}

void LibNotification::request_android_permission(std::function<void(const Json&)> listener) {
  pf::PermissionRequest r;
  r.permissions = {kNotificationPermission};
  r.urgency = "Low";
  r.rationale_title = "Notifications permission required";
  r.rationale_description = "This app would like to send you notifications.";
  r.settings_title = "Notifications permission required";
  r.settings_description =
      "This app would like to send you notifications. Please, grant notifications permission within Settings.";
  app_.rt.native().request_permissions(std::move(r), std::move(listener));
}

bool LibNotification::init(const NotificationInitOptions& options) {
  // All exits of init() go through this, so the blocked flag lasts for one call: the gates below
  // read it first, a refused call clears it, and the next call passes them unless it has been set
  // again.
  auto done = [this] {
    app_.notifications_init_blocked = false;
    return initialized_;
  };
  if (!notifications_enabled()) {
    app_.log(kTag, "Local notifications disabled.");
    return done();
  }
  if (initialized_) return done();
  const Json& s = app_.tovira_settings;
  const double now = double(app_.rt.clock().epoch_seconds());
  const double ios_wait = setting_number("push_notifications_delay", 0);
  // The wait applies until it has been passed once; the session flag then skips it. The first
  // unblocked call merely notes the time: with a wait of 5, calls at 100 and 103 return and one at
  // 105 goes on. No timer is started, so a later call of init() has to find the wait over.
  if (ios_wait > 0 && s.value("targetPlatform", "") == "itunes" && !pf::truthy(app_.session, "notifications_alert_shown")) {
    if (app_.notifications_init_blocked) return done();
    const double exact = app_.rt.clock().epoch_seconds_exact();
    if (!first_run_) first_run_ = exact;
    if (exact - *first_run_ + 1e-9 < ios_wait) return done();
    app_.session["notifications_alert_shown"] = true;
    app_.make_utils().saveSession();
  }
  if (check_android_permission()) {
    complete_init(options);
    return done();
  }
  if (!options.user_initiated) {
    const Json first = app_.session.is_object() && app_.session.contains("first_run") ? app_.session["first_run"] : Json();
    const double first_run = pf::to_number(first).value_or(0);
    // Whole seconds; the nudge keeps a clock summed from 1000/60 ms frames
    // from reading 60 s as 59.
    const double running = std::floor(app_.rt.clock().now_ms() / 1000 + 1e-9);
    // Each condition refuses on its own. A missing `first_run` counts as 0, which makes the
    // elapsed time huge and passes the first-open delay. The running time is 60 s unless
    // configured: 59 is refused, 60 goes on.
    const bool refused = now - first_run < setting_number("fo_delay_notification", 0) ||
                         running < setting_number("notifications_request_min_seconds_running", 60) ||
                         (app_.notifications_init_blocked && !app_.setting("notifications_request_allow_while_init_blocked"));
    if (refused) {
      app_.log(kTag, "WARNING: permission request denied");
      return done();
    }
  }
  // While the answer is pending this stays false, so notifications_enabled() fails and another
  // init() or registration stops before it could ask a second time. on_permission_answer() writes
  // the real result.
  app_.session["notifications"] = false;
  if (!app_.session.contains("notifications_was_requested") || app_.session["notifications_was_requested"].is_null())
    app_.session["notifications_was_requested"] = true;
  app_.make_utils().logEvent("notifications_requested",
                             {{"requested", {{"value", true}, {"kind", "boolean"}}},
                              {"action", {{"value", "notifications_requested"}, {"kind", "string"}}}});
  // The answer may come after this object is gone; the weak token has then expired and the answer
  // is dropped.
  std::weak_ptr<bool> alive = alive_;
  request_android_permission([this, alive, options](const Json& answer) {
    if (!alive.expired()) on_permission_answer(options, answer);
  });
  return done();
}

void LibNotification::on_permission_answer(const NotificationInitOptions& options, const Json& answer) {
  // The result is read from the system again, not from `answer`, which serves only for
  // `never_ask_again` and as `raw_event` of the bus event.
  const bool granted = check_android_permission();
  app_.session["notifications"] = granted;
  Utils& utils = app_.make_utils();
  utils.saveSession();
  utils.logEvent("notifications_permission",
                 {{"allowed", {{"value", granted}, {"kind", "boolean"}}},
                  {"action", {{"value", granted ? "notifications_allowed" : "notifications_denied"}, {"kind", "string"}}}});
  if (granted) {
    complete_init(options);
  } else if (pf::truthy(answer, "never_ask_again")) {
    app_.native_alert("Notifications permission required",
                      "To enable notifications, please open the settings app manually and grant notifications "
                      "permission for this app.",
                      {"OK"}, nullptr);
  }
  app_.rt.bus().dispatch(
      {{"name", "lib_notification_event"}, {"action", "permission_request"}, {"has_permission", granted}, {"raw_event", answer}});
}

// Marks the module initialised and plans the first registration. The delay is 0 ms, or 1000 ms on
// an `itunes` device, and `register_delay` replaces either. `dont_register` leaves the timer out,
// as register_notifications() needs when it calls init() itself.
void LibNotification::complete_init(const NotificationInitOptions& options) {
  initialized_ = true;
  double delay = 0;
  if (app_.tovira_settings.value("targetPlatform", "") == "itunes" && !app_.rt.native().device().is_simulator()) {
    ios_ = true;
    app_.rt.native().set_badge(0);
    delay = 1000;
  }
  if (app_.setting("push_notifications_smart")) app_.log(kTag, "smart notifications module not available");
  if (options.register_delay) delay = *options.register_delay;
  if (!options.dont_register) {
    register_timer_.cancel();
    register_timer_ = app_.rt.timers().after(delay, [this] {
      register_timer_ = {};
      register_notifications();
    });
  }
  if (system_listener_) app_.rt.remove_system_listener(system_listener_);
  system_listener_ = app_.rt.add_system_listener([this](const std::string& type) { on_system_event(type); });
}

// The series is replaced only after the checks pass; a failed check leaves the existing one in
// place. If init() has to run first it is told not to register, otherwise its timer would build
// the series a second time. With no enabled text the old series is already cancelled and the
// result is still true.
bool LibNotification::register_notifications() {
  if (!notifications_enabled()) return false;
  if (!initialized_ && !init({.dont_register = true})) return false;
  cancel_notifications();
  const Json& list = app_.tovira_settings.contains("notifications") ? app_.tovira_settings["notifications"] : Json();
  std::vector<int> enabled;  // 1-based indices of the entries in the draw
  if (list.is_array())
    for (size_t i = 0; i < list.size(); ++i)
      if (list[i].is_object() && !pf::truthy(list[i], "disabled")) enabled.push_back(int(i) + 1);
  if (enabled.empty()) {
    app_.log(kTag, "no notification texts to schedule");
    return true;
  }
  // Without duplicates there is one slot per enabled text, at most 16: 5 texts fill the first five
  // slots. With duplicates all 16 are filled. Texts are drawn without replacement and the pool is
  // refilled when empty, for 5 texts at slots 1, 6, 11 and 16, so within one pool no text comes
  // twice.
  const int count = app_.setting("push_notifications_duplicates") ? 16 : std::min<int>(16, int(enabled.size()));
  std::vector<int> pool;
  for (int slot = 1; slot <= count; ++slot) {
    if (pool.empty()) pool = enabled;
    const auto at = size_t(draws_.range(0, int64_t(pool.size()) - 1));
    const int index = pool[at];
    pool.erase(pool.begin() + long(at));
    // A copy, so replacing the alert leaves the settings' own text intact for the next
    // registration.
    Json entry = list[size_t(index) - 1];
    const pf::Json* lang = app_.curr_lang;
    if (lang && lang->is_object() && lang->contains("notifications") && (*lang)["notifications"].is_array()) {
      if (!entry.contains("alert_orig")) entry["alert_orig"] = entry.value("alert", "");
      entry["alert"] = localised_alert(index, entry);
    }
    if (schedule_delay_ > 0) {
      // With a spacing of 50 ms, slot 3 is scheduled after 150 ms. The handles are kept so that
      // cancel_notifications() can stop slots not yet handed over.
      slot_timers_.push_back(
          app_.rt.timers().after(slot * schedule_delay_, [this, slot, entry] { schedule_slot(slot, entry); }));
    } else {
      schedule_slot(slot, entry);
    }
  }
  return true;
}

// Asks the language service first and reads the current language table only without it. An index
// past the table leaves the text empty. The table branch relies on the caller having checked
// `curr_lang`.
std::string LibNotification::localised_alert(int index, const Json& entry) const {
  std::string text;
  if (app_.utils && app_.utils->languages()) {
    text = app_.utils->languages()->get_text(index, "notifications").first;
  } else {
    const Json& texts = (*app_.curr_lang)["notifications"];
    if (size_t(index) <= texts.size() && texts[size_t(index) - 1].is_object())
      text = texts[size_t(index) - 1].value("text", "");
  }
  if (!text.empty()) return text;
  // A language without this text keeps the English one rather than showing
  // an empty notification.
  app_.log(kTag, "no translation of notification " + std::to_string(index) + ": the English text stays");
  return entry.value("alert_orig", entry.value("alert", ""));
}

// Slots count from 1, so slot 1 uses time_def[0]. The Android call receives text and delay alone,
// the iOS call the whole entry. Without a route the id stays null.
void LibNotification::schedule_slot(int slot, Json entry) {
  const double delay = time_def[size_t(slot) - 1];
  const std::string text = entry.value("alert", "");
  Json id;
  if (android_) {
    id = android_->call("schedule_notification", Json::array({{{"text", text}, {"delay", delay}}}));
  } else if (ios_) {
    id = app_.rt.native().schedule_notification(delay, entry);
  }
  app_.log(kTag, "slot " + std::to_string(slot) + " (" + pf::number_text(delay) + " s): " + text + " id " +
                     pf::to_text(id));
}

void LibNotification::cancel_notifications() {
  // Pending slot timers go first; one left running would add its notification after the platform's
  // list had been cleared.
  for (auto& t : slot_timers_) t.cancel();
  slot_timers_.clear();
  if (android_) {
    android_->call("cancel_all");
  } else if (ios_) {
    app_.rt.native().cancel_all_notifications();
  }
}

void LibNotification::set_schedule_delay(const Json& ms) {
  auto n = ms.is_number() ? pf::to_number(ms) : std::nullopt;
  if (n && *n > 0 && std::isfinite(*n)) {
    schedule_delay_ = *n;
    return;
  }
  app_.log(kTag, "ERROR: bad argument passed to set_schedule_delay: " + pf::to_text(ms));
}

Json LibNotification::set_notification(const Json& params) {
  if (!notifications_enabled(true)) return false;
  if (!params.is_object() || !params.contains("text") || params["text"].is_null() || !params.contains("delay") ||
      !pf::to_number(params["delay"])) {
    app_.log(kTag, "set_notification - bad params");
    return nullptr;
  }
  if (ios_) return nullptr;
  if (!android_) {
    app_.log(kTag, "Native lib not available");
    return nullptr;
  }
  Json record = {{"text", pf::to_text(params["text"])}, {"delay", *pf::to_number(params["delay"])}};
  for (const char* k : {"group", "tag"})
    if (params.contains(k)) record[k] = params[k];
  return android_->call("schedule_notification", Json::array({record}));
}

void LibNotification::clear_notifications(const Json& arg) {
  if (android_) {
    android_->call("clear_notifications", Json::array({arg}));
  } else if (!ios_) {
    app_.log(kTag, "Native lib not available");
  }
}

// No smart-notifications module is part of this game, so the mode never
// reaches one.
void LibNotification::set_smart_notifications(const std::string& mode, const Json&) {
  app_.log(kTag, app_.setting("push_notifications_smart") ? "smart notifications not available"
                                                          : "smart notifications disabled");
}

void LibNotification::on_system_event(const std::string& type) {
  const double now = app_.rt.clock().epoch_seconds_exact();
  if (type == "applicationSuspend") {
    suspended_at_ = now;
    set_smart_notifications("all");
  } else if (type == "applicationExit") {
    set_smart_notifications("all");
  } else if (type == "applicationResume") {
    if (app_.setting("push_notifications")) {
      if (app_.tovira_settings.value("targetPlatform", "") == "itunes") app_.rt.native().set_badge(0);
      // The difference is taken without sign, so a clock set back by more than 1800 s while
      // suspended also reschedules; an absence of exactly 1800 s does not. Without a recorded
      // suspend nothing is rescheduled.
      if (suspended_at_ && std::abs(now - *suspended_at_) > kLongAbsence) register_notifications();
    }
    set_smart_notifications("clear");
  }
}

}  // namespace duster
