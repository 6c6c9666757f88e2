#pragma once
// `lib_remote_config`: the configuration fetched once per run from the
// maker's configuration server. Its answer writes a few switches and
// first-open delays into `tovira_settings`, and then `remote_config_event`
// goes out on the bus:
//   {"name":"remote_config_event", "status":"refresh", "response":{...},
//    "rateDialog":..., "fo_delay_banner":..., ...}   (a field per mapped key
//    that has a value after the answer)
//   {"name":"remote_config_event", "status":"error", "info":"..."}
// Nothing is cached: every run starts from the built-in settings. The
// answer is outside input: a value of the wrong type or out of range keeps
// the built-in value with a debug line (tag "LIB_REMOTE_CONFIG").
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/display/node.h"
#include "platform/net/http.h"
#include "platform/runtime/event_bus.h"

namespace duster {

class App;

// One row of the mapping from the answer's short keys to settings keys.
struct RemoteConfigKey {
  enum class Kind { boolean, number, string };
  std::string setting;  // settings key
  std::string name;     // key in the answer
  Kind kind = Kind::boolean;
  pf::Json value;          // boolean: the text that means true
  pf::Json default_value;  // null: none
  bool force_default = false;  // write the default when the answer lacks the key and the setting is unset
};

// The six rows: rateDialog, more_tovira_games, show_crosspromo_icon and the
// three first-open delays.
const std::vector<RemoteConfigKey>& remote_config_keys();

// Largest first-open delay taken from an answer (ten years of seconds).
inline constexpr double kMaxRemoteDelay = 10.0 * 365 * 86400;

class RemoteConfig {
 public:
  explicit RemoteConfig(App& app);
  // Cancels a pending request: no event comes after the object is gone.
  ~RemoteConfig();
  RemoteConfig(const RemoteConfig&) = delete;
  RemoteConfig& operator=(const RemoteConfig&) = delete;

  std::string app_id;             // the setting more_games_app_id at creation
  std::string mode = "remote";    // "remote" or (debug builds) "local"
  pf::HttpRequestId download_request = 0;  // 0: none pending
  std::vector<std::string> exclude_settings;  // rows to skip, by settings key

  // The request URL, or nothing when the mode has no endpoint.
  std::optional<std::string> get_url() const;
  // "local" only in debug builds; everything else is "remote".
  void set_mode(const std::string& new_mode);
  // Sends the request (cancelling a pending one of this object).
  void get_config();
  // Applies an answer and raises "refresh"; "error" when it is no record.
  void parse_config(const pf::Json& answer);
  // Raises remote_config_event with name, status and every field of
  // `fields` that does not replace those two.
  void notify(const std::string& status, const pf::Json& fields);
  void cancel_request();
  void destroy() { cancel_request(); }
  // The request's completion: checks the answer, then parse_config.
  void on_answer(const pf::HttpResponse& response);

 private:
  void error(const std::string& info);
  std::optional<double> number_or_fallback(const RemoteConfigKey& row, const pf::Json& value) const;

  App& app_;
};

std::shared_ptr<RemoteConfig> new_config(App& app);
// Logs a system event's type; nothing registers it.
void remote_config_on_system_event(App& app, const std::string& type);
// The debug panel, at (x, y): "Get config" and "Mode: " with the mode, both
// acting on a configuration object of the panel's own that lives as long
// as the panel's buttons. No screen of the app opens it.
pf::GroupPtr remote_config_test(App& app, double x = 0, double y = 0);

}  // namespace duster
