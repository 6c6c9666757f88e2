/*
 * Asks the configuration server for an answer and turns it into entries of `tovira_settings` plus
 * one bus event. `get_config` builds the URL and sends the request, `on_answer` turns away failed
 * or unusable answers, and `parse_config` walks the key table, writes the settings and raises
 * "refresh". Failures after sending go through `error`, which raises the same event with status
 * "error"; a missing URL is only logged. The settings are written before the event is dispatched,
 * so a listener may read either.
 */
#include "services/remote_config/lib_remote_config.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "core/app.h"
#include "game/debug_button.h"
#include "platform/data/json.h"
#include "platform/display/display.h"
#include "platform/native/native.h"
#include "platform/runtime/runtime.h"

namespace duster {

using pf::Json;

namespace {
constexpr const char* kTag = "LIB_REMOTE_CONFIG";
constexpr const char* kPath = "/c/tovira_rc.php";
}  // namespace

const std::vector<RemoteConfigKey>& remote_config_keys() {
  using K = RemoteConfigKey::Kind;
  // The boolean rows have no default, so an answer without their key leaves the setting as it was.
  // The delay rows write 0 in that case, but only into a setting that is unset or null.
  static const std::vector<RemoteConfigKey> rows = {
      {"rateDialog", "rd", K::boolean, "1", nullptr, false},
      {"more_tovira_games", "mg", K::boolean, "1", nullptr, false},
      {"show_crosspromo_icon", "xp", K::boolean, "1", nullptr, false},
      {"fo_delay_notification", "fod_not", K::number, nullptr, 0, true},
      {"fo_delay_banner", "fod_ban", K::number, nullptr, 0, true},
      {"fo_delay_interstitial", "fod_int", K::number, nullptr, 0, true},
  };
  return rows;
}

RemoteConfig::RemoteConfig(App& app) : app_(app) {
  // Copied once, unlike the other settings in the URL, which `get_url` reads again for each
  // request.
  app_id = app.tovira_settings.value("more_games_app_id", std::string());
}

RemoteConfig::~RemoteConfig() { destroy(); }

std::optional<std::string> RemoteConfig::get_url() const {
  const Json& s = app_.tovira_settings;
  std::string endpoint;
  if (mode == "remote") {
    endpoint = s.value("network_mode", std::string("https://")) + s.value("remote_config_host", std::string()) + kPath;
  } else if (mode == "local") {
    endpoint = "http://" + s.value("remote_config_local_host", std::string()) + kPath;
  } else {
    app_.log(kTag, "FATAL ERROR: bad mode");
    return std::nullopt;
  }
  const pf::DeviceInfo& dev = app_.rt.native().device();
  // Only a session whose `coppa` reads "false" sends as=1; a missing session or key sends as=0.
  const bool as = app_.session.is_object() && app_.session.contains("coppa") &&
                  pf::to_text(app_.session["coppa"]) == "false";
  return endpoint + "?a=" + app_id + "&s=" + s.value("targetPlatform", std::string()) +
         "&v=" + (s.contains("app_version") ? pf::to_text(s["app_version"]) : std::string("nil")) +
         "&vs=" + dev.app_version + "&b=" + dev.build + (as ? "&as=1" : "&as=0");
}

void RemoteConfig::set_mode(const std::string& new_mode) {
  mode = (app_.debug() && new_mode == "local") ? "local" : "remote";
}

void RemoteConfig::get_config() {
  const auto url = get_url();
  if (!url) {
    app_.log(kTag, "get_config: missing url");
    return;
  }
  // Must come before the new id is stored: overwriting a pending id would leave the older request
  // beyond the destructor's reach, with a callback holding a dead `this`.
  cancel_request();
  app_.log(kTag, "get_config: " + *url);
  // The destructor cancels the request, so the callback never outlives us.
  download_request = app_.rt.http().get(*url, [this](const pf::HttpResponse& r) { on_answer(r); });
}

void RemoteConfig::on_answer(const pf::HttpResponse& r) {
  // Cleared before any event goes out, so a listener that calls `get_config` again does not cancel
  // a finished request, and its new id is not wiped afterwards.
  download_request = 0;
  if (r.network_error) return error(r.error);
  if (r.status != 200 && r.status != 304) return error("bad response code: " + std::to_string(r.status));
  auto answer = pf::parse_json(r.body);
  if (!answer || !answer->is_object() || !pf::truthy(*answer, "success")) {
    app_.log(kTag, "answer not usable: " + r.body.substr(0, 200));
    return error("unsuccessful config response");
  }
  parse_config(*answer);
}

void RemoteConfig::error(const std::string& info) {
  app_.log(kTag, "error: " + info);
  notify("error", {{"info", info}});
}

// Tries the answer's value, then the setting named with "_default_value", then the row's default;
// with none of them the caller leaves the setting alone. For example, -5 under "fod_ban" is out of
// range, so `fo_delay_banner_default_value` is used, or 0 where that is absent.
std::optional<double> RemoteConfig::number_or_fallback(const RemoteConfigKey& row, const Json& value) const {
  auto n = pf::to_number(value);
  if (n && std::isfinite(*n) && *n >= 0 && *n <= kMaxRemoteDelay) return n;
  app_.log(kTag, "bad value for " + row.name + ": " + pf::to_text(value).substr(0, 100));
  const Json& s = app_.tovira_settings;
  const std::string fallback_key = row.setting + "_default_value";
  if (s.contains(fallback_key)) {
    if (auto f = pf::to_number(s[fallback_key])) return f;
  }
  if (auto d = pf::to_number(row.default_value)) return d;
  return std::nullopt;
}

void RemoteConfig::parse_config(const Json& answer) {
  if (!answer.is_object()) return error("parse_config: bad config data");
  Json& s = app_.tovira_settings;
  Json payload = Json::object();
  for (const auto& row : remote_config_keys()) {
    if (std::find(exclude_settings.begin(), exclude_settings.end(), row.setting) != exclude_settings.end()) {
      app_.log(kTag, "WARNING: parse_config: excluded " + row.setting);
      // An excluded row also gets no field of its own in the event, though its raw value still
      // travels inside "response".
      continue;
    }
    // A JSON null is no value: the answer lacks the key.
    const bool has = answer.contains(row.name) && !answer[row.name].is_null();
    if (has) {
      const Json& v = answer[row.name];
      switch (row.kind) {
        case RemoteConfigKey::Kind::number:
          if (auto n = number_or_fallback(row, v)) s[row.setting] = *n;
          break;
        case RemoteConfigKey::Kind::string:
        case RemoteConfigKey::Kind::boolean:
          if (v.is_structured()) {
            app_.log(kTag, "bad value for " + row.name + ": " + v.dump().substr(0, 100));
          } else if (row.kind == RemoteConfigKey::Kind::string) {
            s[row.setting] = pf::to_text(v);
          } else {
            // Compares texts, so with the row value "1" the answer "1" gives true, and "0" or
            // "yes" writes false instead of keeping the old setting.
            s[row.setting] = pf::to_text(v) == pf::to_text(row.value);
          }
          break;
      }
    } else if (row.force_default && !row.default_value.is_null() &&
               (!s.contains(row.setting) || s[row.setting].is_null())) {
      s[row.setting] = row.default_value;
    }
    // Reports the setting as it now stands, whether it came from the answer, a default or the
    // built-in settings.
    if (s.contains(row.setting) && !s[row.setting].is_null()) payload[row.setting] = s[row.setting];
  }
  payload["response"] = answer;
  notify("refresh", payload);
}

void RemoteConfig::notify(const std::string& status, const Json& fields) {
  Json event = {{"name", "remote_config_event"}, {"status", status}};
  if (fields.is_object())
    for (const auto& [key, value] : fields.items())
      if (!event.contains(key)) event[key] = value;
  app_.rt.bus().dispatch(event);
}

void RemoteConfig::cancel_request() {
  if (download_request) app_.rt.http().cancel(download_request);
  download_request = 0;
}

std::shared_ptr<RemoteConfig> new_config(App& app) { return std::make_shared<RemoteConfig>(app); }

void remote_config_on_system_event(App& app, const std::string& type) { app.log(kTag, "system event: " + type); }

pf::GroupPtr remote_config_test(App& app, double x, double y) {
  auto group = app.rt.display().new_group();
  group->x = x, group->y = y;
  // The buttons hold the panel's configuration object; it goes with them,
  // and its destructor cancels a request still under way.
  auto config = new_config(app);
  auto add = [&](const std::string& label, double at, std::function<void(pf::ImageButton&)> action) {
    pf::ButtonOptions o = debug_button_look(label);
    o.x = 75, o.y = at;
    // Captures by value because the handler outlives this function; `add` itself runs only here
    // and can capture by reference.
    o.onEvent = [config, action](pf::ButtonEvent& e) {
      if (e.phase == "ended" && e.target) action(*e.target);
    };
    pf::new_image_button(app.rt, group.get(), o);
  };
  add("Get config", 15, [config](pf::ImageButton&) { config->get_config(); });
  add("Mode: " + config->mode, 45, [config](pf::ImageButton& b) {
    config->set_mode(config->mode == "local" ? "remote" : "local");
    // Reads the mode back, since `set_mode` keeps "remote" outside debug builds even when "local"
    // is asked for.
    relabel_debug_button(b, "Mode: " + config->mode);
  });
  return group;
}

}  // namespace duster
