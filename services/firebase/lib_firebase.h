#pragma once
// `lib_firebase`: the remote-config and installation calls of the analytics
// extension "plugin.firebaseAnalytics", wrapped so that they still answer
// when the extension (or one of its operations) is missing, plus a fetch with
// a time-out. No part of the game uses it yet; it is ready for a caller that
// wants this remote configuration beside the app's own. Debug lines carry
// the tag "LIB_FIREBASE".
#include <functional>
#include <memory>
#include <string>

#include "platform/runtime/event_bus.h"

namespace pf {
class Extension;
}

namespace duster {

class App;

class LibFirebase {
 public:
  // A callback gets the extension's own answer unchanged; the module's own
  // failures are "failed", with "fetch timeout" as `detail` after a time-out.
  using Callback = std::function<void(const pf::Json& result, const std::string& detail)>;

  // Takes the extension outside the simulator when native plugins are on,
  // sets its debug mode, and marks itself initialised.
  explicit LibFirebase(App& app);
  ~LibFirebase();
  LibFirebase(const LibFirebase&) = delete;
  LibFirebase& operator=(const LibFirebase&) = delete;

  void init() { initialised = true; }
  void init_remote_config(const pf::Json& arg);
  void fetch_remote_config(Callback callback);
  // The first of the extension's answer and the time-out wins; the callback
  // is called exactly once. `seconds` <= 0: the setting
  // firebase_remote_config_timeout, else 10.
  void fetch_remote_config_with_timeout(Callback callback, double seconds = 0);
  void remote_config_fetch_only(Callback callback);
  void activate_last_fetched(Callback callback);
  void set_remote_config_defaults(const pf::Json& defaults);
  pf::Json get_remote_config_value(const pf::Json& key, const pf::Json& second = nullptr);
  void set_remote_config_cache_expiration(const pf::Json& arg);
  void get_firebase_installation_id(const pf::Json& unused = nullptr);
  void get_firebase_installation_auth_token(const pf::Json& unused = nullptr);

  bool initialised = false;
  bool has_extension() const { return ext_ != nullptr; }

 private:
  // The extension when it offers `operation`, else null.
  pf::Extension* offering(const std::string& operation) const;
  void pass_callback(const std::string& operation, Callback callback);
  void pass_value(const std::string& operation, const pf::Json& arg, const char* missing_line);
  void ask_installation(const std::string& operation);

  App& app_;
  std::shared_ptr<pf::Extension> ext_;
  // Alive while the object is: late answers of the extension check it.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace duster
