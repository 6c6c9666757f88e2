#pragma once
// `lib_singular`: attribution events through the attribution extension
// "plugin.tovira.singular": one "first_open" per install, the milestones
// "ads_displayed_01/05/10/20", one "ad_displayed" per displayed network ad,
// the ironSource impression records, and the analytics events named in the
// setting `singular_forwarded_events`. Its state lives in "singular.json".
//
// The credentials (settings `singular_api_key`, `singular_secret`) go to the
// extension's init and nowhere else: no debug line and no log file holds
// them. Debug lines carry the tag "LIB_SINGULAR".
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/ids.h"
#include "platform/runtime/event_bus.h"

namespace pf {
class Extension;
class Runtime;
}  // namespace pf

namespace duster {

class App;

inline constexpr const char* kSingularExtension = "plugin.tovira.singular";
inline constexpr const char* kSingularFile = "singular.json";

// What this machine has in place of the attribution extension: a recording
// stand-in that appends its calls to "analytics.log" (the credentials of
// its init written as "[hidden]") and answers log_event with true (sent).
// Added unless the runtime's host has an extension of that name already.
void register_attribution_standin(pf::Runtime& rt);

// The milestones, in order: name and displayed-ad count.
const std::vector<std::pair<std::string, int>>& ad_milestones();

class LibSingular {
 public:
  // Chooses the extension: the simulator's stub, the host's extension (when
  // native plugins are on), or none; all only while `singular_enabled`.
  explicit LibSingular(App& app);
  // Removes the listeners.
  ~LibSingular();
  LibSingular(const LibSingular&) = delete;
  LibSingular& operator=(const LibSingular&) = delete;

  void init();
  // Removes the three listeners and, when `on`, adds them again.
  void start(bool on);
  // True when the extension sent the event. `params` null: none.
  bool log_event(const std::string& name, const pf::Json& params = nullptr);
  bool log_impression(const std::string& provider, const pf::Json& impression);
  // Logs a system event's type; nothing registers it.
  void system(const std::string& type);

  // The file's content (null before init); every change is saved at once.
  void set_data(const std::string& key, const pf::Json& value, const std::string& category = "");
  pf::Json get_data(const std::string& key, const std::string& category = "") const;

  pf::Json singular_data;  // null until init loaded it
  bool log_first_open_event = true;
  bool initialized = false;
  bool has_extension() const { return ext_ != nullptr; }

 private:
  bool on_ad_event(const pf::Json& event);
  bool on_analytics_event(const pf::Json& event);

  App& app_;
  std::shared_ptr<pf::Extension> ext_;
  std::vector<pf::ListenerId> listeners_;
};

}  // namespace duster
