/*
 * Passes remote-config and installation calls to the analytics extension when it offers them.
 * Every call first asks offering(), so a missing extension and a missing operation take the same
 * path: a debug line, plus "failed" for callers that gave a callback. The pass_ helpers carry the
 * plain calls, while the fetch with a time-out lets a timer and the extension's answer compete
 * over one shared record. Callbacks given to the extension hold what they need themselves and do
 * not use this object, which may be gone by then.
 */
#include "services/firebase/lib_firebase.h"

#include "core/analytics_standins.h"
#include "core/app.h"
#include "platform/data/json.h"
#include "platform/extensions/extensions.h"
#include "platform/native/native.h"
#include "platform/runtime/runtime.h"
#include "platform/time/timers.h"

namespace duster {

using pf::Json;

namespace {
constexpr const char* kTag = "LIB_FIREBASE";
constexpr const char* kNotInitialised = "firebase not initialised";
constexpr double kDefaultTimeoutSeconds = 10;
}  // namespace

LibFirebase::LibFirebase(App& app) : app_(app) {
  if (!app.rt.native().device().is_simulator() && app.setting("native_plugins_enabled")) {
    ext_ = app.rt.extensions().load(kFirebaseAnalytics);
    if (ext_) ext_->call("SetDebugMode", {app.debug()});
  }
  // This sets the flag even when no extension was loaded. The "not initialised" debug lines depend
  // on offering() and not on the flag.
  init();
}

LibFirebase::~LibFirebase() = default;

// The pointer is borrowed from ext_, which keeps the extension alive; callers use it at once and
// do not store it.
pf::Extension* LibFirebase::offering(const std::string& operation) const {
  return (ext_ && ext_->offers(operation)) ? ext_.get() : nullptr;
}

// The extension may answer during the call or later; a later answer after
// this object is gone still reaches the caller, who asked for it.
void LibFirebase::pass_callback(const std::string& operation, Callback callback) {
  pf::Extension* ext = offering(operation);
  if (!ext) {
    app_.log(kTag, operation + ": " + kNotInitialised);
    // This failure reaches the caller before pass_callback() returns, so a callback must be ready
    // to run inside the call.
    if (callback) callback("failed", "");
    return;
  }
  ext->call(operation, Json::array(), [callback](const Json& answer) {
    if (callback) callback(answer, "");
  });
}

// For operations whose answer nobody needs: whatever the extension returns is dropped.
void LibFirebase::pass_value(const std::string& operation, const Json& arg, const char* missing_line) {
  if (pf::Extension* ext = offering(operation)) {
    ext->call(operation, Json::array({arg}));
    return;
  }
  app_.log(kTag, std::string(operation) + ": " + missing_line);
}

void LibFirebase::init_remote_config(const Json& arg) { pass_value("init_remote_config", arg, kNotInitialised); }

void LibFirebase::fetch_remote_config(Callback callback) { pass_callback("fetch_remote_config", std::move(callback)); }

void LibFirebase::fetch_remote_config_with_timeout(Callback callback, double seconds) {
  pf::Extension* ext = offering("fetch_remote_config");
  if (!ext) {
    app_.log(kTag, "fetch_remote_config_with_timeout: " + std::string(kNotInitialised));
    if (callback) callback("failed", "");
    return;
  }
  // Written as a negation so that NaN also falls back to the setting. With `seconds` 0 and a
  // setting of 4 the timer runs 4000 ms; with a setting of -1, or none, it runs 10000 ms.
  if (!(seconds > 0)) {
    const Json& s = app_.tovira_settings;
    auto setting = s.contains("firebase_remote_config_timeout") ? pf::to_number(s["firebase_remote_config_timeout"])
                                                                : std::nullopt;
    seconds = (setting && *setting > 0) ? *setting : kDefaultTimeoutSeconds;
  }
  // Owned jointly by the timer and the answer handler. Whichever comes first sets `completed`
  // before it runs the callback, and the other then finds the fetch decided.
  struct Fetch {
    bool completed = false;
    pf::TimerHandle timer;
    Callback callback;
  };
  auto fetch = std::make_shared<Fetch>();
  fetch->callback = std::move(callback);
  std::weak_ptr<bool> alive = alive_;
  // Copying the reference into a local lets the handler below capture the app without capturing
  // `this`.
  App& app = app_;
  // The timer first: an answer during the call must find it to cancel it.
  fetch->timer = app_.rt.timers().after(seconds * 1000, [fetch] {
    if (fetch->completed) return;
    fetch->completed = true;
    if (fetch->callback) fetch->callback("failed", "fetch timeout");
  });
  ext->call("fetch_remote_config", Json::array(), [fetch, alive, &app](const Json& answer) {
    if (fetch->completed) {
      // The app is touched only while this object still exists; after that a late answer is
      // dropped silently.
      if (!alive.expired()) app.log(kTag, "fetch_remote_config_with_timeout: already completed");
      return;
    }
    fetch->completed = true;
    fetch->timer.cancel();
    if (fetch->callback) fetch->callback(answer, "");
  });
}

void LibFirebase::remote_config_fetch_only(Callback callback) {
  pass_callback("remote_config_fetch_only", std::move(callback));
}

// The extension's operation has a longer name than this method, and it is that name which
// offering() looks up.
void LibFirebase::activate_last_fetched(Callback callback) {
  pass_callback("activate_last_fetched_remote_config", std::move(callback));
}

void LibFirebase::set_remote_config_defaults(const Json& defaults) {
  pass_value("set_remote_config_defaults", defaults, kNotInitialised);
}

// Answers directly instead of through a callback. Null is returned when the operation is missing,
// so callers should be ready for it.
Json LibFirebase::get_remote_config_value(const Json& key, const Json& second) {
  if (pf::Extension* ext = offering("get_remote_config_value"))
    return ext->call("get_remote_config_value", Json::array({key, second}));
  app_.log(kTag, "get_remote_config_value: " + std::string(kNotInitialised));
  return nullptr;
}

void LibFirebase::set_remote_config_cache_expiration(const Json& arg) {
  pass_value("set_remote_config_cache_expiration", arg, kNotInitialised);
}

void LibFirebase::ask_installation(const std::string& operation) {
  if (pf::Extension* ext = offering(operation)) {
    // The empty callback discards the answer: the caller gets neither the value nor a sign of
    // completion.
    ext->call(operation, Json::array(), [](const Json&) {});
    return;
  }
  app_.log(kTag, "firebase not initialised or function does not exist");
}

void LibFirebase::get_firebase_installation_id(const Json&) { ask_installation("get_firebase_installation_id"); }

void LibFirebase::get_firebase_installation_auth_token(const Json&) {
  ask_installation("get_firebase_installation_auth_token");
}

}  // namespace duster
