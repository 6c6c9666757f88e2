/*
 * Forwards ad and analytics events from the runtime's event bus to the attribution extension. The
 * constructor settles which extension is used, if one is; init() then needs both credentials
 * before it starts the listeners, loads the saved record and reports a first open. Displayed ads
 * and the analytics events chosen in the settings reach log_event(), whose answer decides whether
 * a milestone is marked as sent. The ad handler keeps its counter in singular_data, reading it
 * through get_data() and writing it back through set_data(), which also saves the file.
 */
#include "services/attribution/lib_singular.h"

#include "core/app.h"
#include "core/utils.h"
#include "platform/data/json.h"
#include "platform/extensions/extensions.h"
#include "platform/native/native.h"
#include "platform/runtime/runtime.h"

namespace duster {

using pf::Json;

namespace {
constexpr const char* kTag = "LIB_SINGULAR";

// The stand-in of a production run: a log of what was sent, without the
// credentials.
class AttributionStandIn : public pf::AppendingExtension {
 public:
  AttributionStandIn(std::string name, pf::Extensions& host, pf::Storage& storage)
      : AppendingExtension(std::move(name), host, storage,
                           {"SetDebugMode", "init", "log_event", "log_impression_ironsource",
                            "get_limit_data_sharing"}) {
    // log_event() counts an event as sent only on an answer of true, so this answer is what lets a
    // milestone be marked in the saved counter.
    offer("log_event", true);
    offer("log_impression_ironsource", true);
    offer("get_limit_data_sharing", true);
  }

 protected:
  Json handle(const std::string& operation, const Json& args, const pf::ExtensionCallback& callback) override {
    // Only an init whose first argument is a record needs masking; everything else goes to the
    // base class unchanged. This must match the shape that LibSingular::init() sends, an array
    // holding one record.
    if (operation != "init" || !args.is_array() || args.empty() || !args[0].is_object())
      return AppendingExtension::handle(operation, args, callback);
    // The masking works on a copy because the arguments are const and belong to the caller.
    Json shown = args;
    for (const char* secret : {"api_key", "api_secret"})
      if (shown[0].contains(secret)) shown[0][secret] = "[hidden]";
    return AppendingExtension::handle(operation, shown, callback);
  }
};

// The simulator has no attribution service: each call says so and answers
// false, so nothing is counted as sent.
std::shared_ptr<pf::Extension> simulator_stub(App& app) {
  auto stub = std::make_shared<pf::StubExtension>(kSingularExtension, app.rt.extensions());
  for (const char* op : {"init", "log_event", "SetDebugMode"})
    stub->script(op, [&app, op](const Json&, const pf::ExtensionCallback&) {
      // `op` is captured as a pointer to a string literal, so it stays valid for as long as the
      // stub keeps this handler.
      app.log(kTag, std::string("WARNING: Singular.") + op + " not available on simulator");
      return Json(false);
    });
  return stub;
}
}  // namespace

void register_attribution_standin(pf::Runtime& rt) {
  if (!rt.extensions().has(kSingularExtension))
    rt.extensions().add<AttributionStandIn>(kSingularExtension, rt.storage());
}

// The names double as keys in the saved "ads_counter" record, so a renamed milestone would be sent
// again on an install that has already passed it.
const std::vector<std::pair<std::string, int>>& ad_milestones() {
  static const std::vector<std::pair<std::string, int>> rows = {
      {"ads_displayed_01", 1}, {"ads_displayed_05", 5}, {"ads_displayed_10", 10}, {"ads_displayed_20", 20}};
  return rows;
}

LibSingular::LibSingular(App& app) : app_(app) {
  // With the setting off, ext_ stays null: init() then stops before it adds listeners, and
  // log_event() and log_impression() return false.
  if (!app.setting("singular_enabled")) return;
  if (app.rt.native().device().is_simulator()) {
    ext_ = simulator_stub(app);
  } else if (app.setting("native_plugins_enabled")) {
    register_attribution_standin(app.rt);
    ext_ = app.rt.extensions().load(kSingularExtension);
  }
  if (ext_) ext_->call("SetDebugMode", {app.debug()});
}

// The listeners capture `this`, so they must leave the bus before the object goes.
LibSingular::~LibSingular() { start(false); }

void LibSingular::init() {
  if (!ext_) {
    app_.log(kTag, "plugin not ready");
    return;
  }
  const Json& s = app_.tovira_settings;
  // The type is tested before the text is read, since get_ref throws on a value that is not a
  // string.
  auto present = [&](const char* key) {
    return s.contains(key) && s[key].is_string() && !s[key].get_ref<const std::string&>().empty();
  };
  if (!present("singular_api_key") || !present("singular_secret")) {
    app_.log(kTag, "missing credentials data");
    return;
  }
  initialized = true;
  ext_->call("init", Json::array({{{"api_key", s["singular_api_key"]},
                                   {"api_secret", s["singular_secret"]},
                                   {"logging", app_.debug()},
                                   {"limit_data_sharing", "true"}}}));
  start(true);
  Utils& utils = app_.make_utils();
  singular_data = utils.loadTable(kSingularFile);
  // A missing file and one that holds no record both count as a first open. The record is saved
  // even when no event was sent, so the next run finds an object and skips this branch.
  if (!singular_data.is_object()) {
    if (!singular_data.is_null()) app_.log(kTag, std::string(kSingularFile) + " is not a record: starting afresh");
    singular_data = Json::object();
    if (log_first_open_event) {
      const auto now = app_.rt.clock().epoch_seconds();
      singular_data["first_open"] = now;
      log_event("first_open", {{"_timestamp", now}});
    }
    utils.saveTable(singular_data, kSingularFile);
  }
  if (app_.debug() && ext_->offers("get_limit_data_sharing"))
    app_.log(kTag, "limit data sharing: " + pf::to_text(ext_->call("get_limit_data_sharing")));
}

void LibSingular::start(bool on) {
  // Removing the old listeners first keeps a repeated init() or start(true) from handling each
  // event twice.
  for (auto id : listeners_) app_.rt.bus().remove(id);
  listeners_.clear();
  if (!on) return;
  auto& bus = app_.rt.bus();
  listeners_.push_back(bus.add("interstitial_event", [this](const Json& e) { return on_ad_event(e); }));
  listeners_.push_back(bus.add("video_event", [this](const Json& e) { return on_ad_event(e); }));
  listeners_.push_back(bus.add("analytics_event", [this](const Json& e) { return on_analytics_event(e); }));
}

// Counts a displayed ad, sends the milestones that are due and then reports the ad itself.
// get_data() returns a copy, so the changed counter takes effect only through set_data().
bool LibSingular::on_ad_event(const Json& e) {
  if (e.value("action", Json()) != "displayed") return false;
  Json counter = get_data("ads_counter");
  if (!counter.is_object()) counter = Json::object();
  // An absent count is an ordinary start from 0; only a stored value that cannot be read as a
  // number gets a debug line.
  const auto cnt = counter.contains("cnt") ? pf::to_number(counter["cnt"]) : std::optional<double>(0);
  if (!cnt) app_.log(kTag, "ads_counter.cnt is not a number: counting from 0");
  counter["cnt"] = cnt.value_or(0) + 1;
  const double count = counter["cnt"].get<double>();
  // Testing for at least the needed count, not for equality, gives a failed milestone another
  // chance. If "ads_displayed_05" is not sent at count 5, it stays unmarked and is tried again at
  // count 6.
  for (const auto& [name, needed] : ad_milestones())
    if (!counter.contains(name) && count >= needed && log_event(name)) counter[name] = true;
  set_data("ads_counter", counter);
  const std::string provider = e.contains("provider") ? pf::to_text(e["provider"]) : "nil";
  // Ads of the excluded provider still count toward the milestones above. An event without a
  // provider is reported under the network "ads_nil".
  if (provider != "tovira")
    log_event("ad_displayed", {{"network", "ads_" + provider},
                               {"ad_type", e.value("name", "") == "video_event" ? "rewarded" : "interstitial"}});
  return false;
}

bool LibSingular::on_analytics_event(const Json& e) {
  const std::string name = e.contains("log_name") ? pf::to_text(e["log_name"]) : "nil";
  const Json& list = app_.tovira_settings.contains("singular_forwarded_events")
                         ? app_.tovira_settings["singular_forwarded_events"]
                         : Json();
  // The name must equal a list entry exactly; a setting that is absent or not an array forwards
  // nothing.
  const bool forwarded = list.is_array() && std::find(list.begin(), list.end(), Json(name)) != list.end();
  if (!forwarded) {
    app_.log(kTag, "Event not set to forward to singular: " + name);
    return false;
  }
  Json params = {{"_timestamp", app_.rt.clock().epoch_seconds()}};
  if (e.contains("log_params") && e["log_params"].is_object())
    for (const auto& [key, value] : e["log_params"].items())
      params[key] = (value.is_object() && value.contains("value") && value.contains("kind")) ? value["value"] : value;
  log_event(name, params);
  return false;
}

bool LibSingular::log_event(const std::string& name, const Json& params) {
  if (!ext_) {
    app_.log(kTag, "plugin not ready");
    return false;
  }
  if (name.empty()) {
    app_.log(kTag, "missing event name");
    return false;
  }
  Json record = {{"name", name}};
  // The parameters travel as JSON text inside the record, not as a nested object. The replace
  // handler swaps invalid UTF-8 for a substitute character, where the default handler would throw.
  if (!params.is_null()) record["data"] = params.dump(-1, ' ', false, Json::error_handler_t::replace);
  app_.log(kTag, "log_event: " + name);
  // The extension answers true when it sent the event.
  return ext_->call("log_event", Json::array({record})) == Json(true);
}

// True means that the record was handed over; unlike log_event(), this does not look at the
// extension's answer.
bool LibSingular::log_impression(const std::string& provider, const Json& impression) {
  if (!ext_) {
    app_.log(kTag, "plugin not ready");
    return false;
  }
  if (impression.is_null()) {
    app_.log(kTag, "missing impressionData");
    return false;
  }
  if (provider != "ironsource") {
    app_.log(kTag, "WARNING: log_impression - bad provider: " + provider);
    return false;
  }
  if (!ext_->offers("log_impression_ironsource")) return false;
  ext_->call("log_impression_ironsource", Json::array({impression}));
  return true;
}

void LibSingular::system(const std::string& type) { app_.log(kTag, "system event: " + type); }

void LibSingular::set_data(const std::string& key, const Json& value, const std::string& category) {
  if (!singular_data.is_object()) {
    app_.log(kTag, "set_data: missing singular data");
    return;
  }
  if (category.empty()) {
    singular_data[key] = value;
  } else {
    // A missing category starts as null and becomes an object here, as does one that holds another
    // type. Setting "cnt" to 2 in category "ads" gives {"ads": {"cnt": 2}}.
    Json& record = singular_data[category];
    if (!record.is_object()) record = Json::object();
    record[key] = value;
  }
  app_.make_utils().saveTable(singular_data, kSingularFile);
}

// Null stands for every kind of absence: no loaded record, no such category or no such key. Each
// lookup checks with contains() first, because a const Json must not be indexed with a missing
// key.
Json LibSingular::get_data(const std::string& key, const std::string& category) const {
  if (!singular_data.is_object()) return nullptr;
  const Json* record = &singular_data;
  if (!category.empty()) {
    if (!singular_data.contains(category) || !singular_data[category].is_object()) return nullptr;
    record = &singular_data[category];
  }
  return record->contains(key) ? (*record)[key] : Json();
}

}  // namespace duster
