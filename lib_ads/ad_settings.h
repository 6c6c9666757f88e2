#pragma once
// The ad settings document and what it is turned into.
//
// - The document comes from the cache "lib_ads_settings.json" when that is
//   valid, else from the built-in text; a valid server answer replaces the
//   cache. The refresh rule, the request and its answer are here too.
// - `parse_settings` rewrites and drops hooks as this build needs, builds
//   one record per provider (`providers_data`, with the module and its
//   `init_params`) and one waterfall per ad unit (`road_map`: "interstitial",
//   "video", "banner", "panel"), hooks in ascending priority, and the set of
//   interstitial hook names the game may use.
// - `ProviderHost` picks the modules per store (`provider_modules`), makes
//   each on first use and starts the providers 1000 ms apart.
// - `AdDataFile` is the library's state file "lib_ads_data.json".
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "lib_ads/provider_lib.h"
#include "platform/net/http.h"
#include "platform/net/url.h"
#include "platform/time/timers.h"

namespace duster {

class App;
class LibAdsUtils;
class LibCmp;

// The built-in texts: the ad settings document, and the provider list per
// store (written with trailing commas, which its reader accepts).
const char* builtin_ad_settings_text();
const char* builtin_provider_list_text();
// JSON that may carry a comma before a closing brace or bracket.
std::optional<pf::Json> parse_lenient_json(std::string_view text);
using pf::percent_encode;

// Provider key -> module name for a provider mode and a store.
std::map<std::string, std::string> provider_modules_for(const std::string& mode, const std::string& store);

struct ProviderRecord {
  std::string provider;
  ProviderLibPtr lib;
  pf::Json init_params;  // null until set
  bool initialized = false;
};

class ProviderHost {
 public:
  // The modules follow the settings `ads_provider_mode` and
  // `targetPlatform`.
  // `cmp`, the library's consent wrapper, is handed to every module made.
  ProviderHost(App& app, LibAdsUtils& utils, ProviderCatalog catalog, LibCmp* cmp = nullptr);
  ~ProviderHost() { cancel_provider_init_timers(); }
  ProviderHost(const ProviderHost&) = delete;
  ProviderHost& operator=(const ProviderHost&) = delete;

  std::map<std::string, std::string> provider_modules;
  std::map<std::string, ProviderRecord> providers_data;
  // When set, makes every module in place of the catalogue (which it gets
  // to reach the modules it keeps): the simulated ads of debug runs.
  std::function<ProviderLibPtr(ProviderContext&, const ProviderCatalog&)> module_source;

  // The module of a provider key, made on first use; null when the key has
  // no module in this build.
  ProviderLibPtr module(const std::string& key);

  struct InitSpan {
    double last_delay_ms = 0;
    int count = 0;
    double step_ms = 1000;
  };
  // Schedules `init` of every record not yet initialised, 0, 1000, 2000 ...
  // ms apart (in the order of the provider keys).
  InitSpan init_providers();
  bool is_provider_ready(const std::string& key) const;
  void cancel_provider_init_timers();
  // Marks every record not initialised and drops its module (re-start).
  void forget_modules();

 private:
  App& app_;
  LibAdsUtils& utils_;
  ProviderCatalog catalog_;
  LibCmp* cmp_;
  std::map<std::string, ProviderLibPtr> loaded_;
  std::vector<pf::TimerHandle> init_timers_;
};

// One ad unit's waterfall.
struct RoadMap {
  std::vector<Hook> hooks;  // ascending `pr`
  int counter = 0;          // current position, 1-based; 0: none
  std::optional<int> starting_id;
  std::optional<std::string> listen_to;
  std::optional<std::string> last_provider_shown;
  std::optional<std::vector<int>> skipped;
  bool mode_skipped = false;  // set-aside positions are being retried

  Hook* at(int position) { return position >= 1 && position <= int(hooks.size()) ? &hooks[position - 1] : nullptr; }

  // The pass came round to where it started: the positions set aside on the
  // way are retried next, first one first. None left: the pass is over.
  std::optional<int> take_skipped() {
    starting_id.reset();
    if (!skipped || skipped->empty()) return std::nullopt;
    mode_skipped = true;
    last_provider_shown.reset();
    const int position = skipped->front();
    skipped->erase(skipped->begin());
    return position;
  }
  // A position passed over for now (the same network just showed), to be
  // retried once the pass comes round.
  void set_aside(int position) {
    if (!skipped) skipped.emplace();
    skipped->push_back(position);
  }
  // A show of `hook` (one of `hooks`) is booked: the pass is over, its
  // set-aside positions go unless they are being retried, and every hook
  // of the same mediation id counts the display too.
  void book_show(Hook& hook) {
    last_provider_shown = hook.p;
    if (!mode_skipped) skipped.reset();
    hook.displayed += 1;
    if (hook.mid() != 0)
      for (auto& other : hooks)
        if (&other != &hook && other.mid() == hook.mid()) other.displayed = hook.displayed;
    counter = 0;
  }
  bool any_cap_reached() const {
    for (const auto& hk : hooks)
      if (hk.displayed >= hk.cap()) return true;
    return false;
  }
};

// "lib_ads_data.json": one JSON record, written whole at every change.
class AdDataFile {
 public:
  explicit AdDataFile(App& app) : app_(app) {}
  static constexpr const char* kFile = "lib_ads_data.json";
  pf::Json data = pf::Json::object();

  // `data` becomes the file's record (an empty one when it does not decode
  // to a record); without a file it stays as it is.
  void load_data_file();
  void save_data_file() const;
  void set_data(const std::string& key, const pf::Json& value, const std::string& category = "");
  // The stored value, or null.
  pf::Json get_data(const std::string& key, const std::string& category = "") const;

 private:
  App& app_;
};

// What a parse needs of the library's switches.
struct ParseSwitches {
  bool banners_disabled = false;
  bool rewarded_videos_disabled = false;
  bool show_rewarded = false;
  // When set, replaces the "ads off" rule: a hook is dropped when it
  // answers true for its provider key.
  std::function<bool(const std::string&)> check_provider_disabled;
};

class AdSettings {
 public:
  static constexpr const char* kCacheFile = "lib_ads_settings.json";

  AdSettings(App& app, LibAdsUtils& utils, ProviderHost& providers);

  pf::Json settings;  // the current document
  std::map<std::string, RoadMap> road_map;
  std::set<std::string> hook_names;
  bool is_eu = false;
  bool interstitials_disabled = false;  // set by every parse
  // Debug builds: replaces scheme, host and path of the request.
  std::string url_override;

  void load_settings();
  // Checks the document and writes its priorities back as numbers.
  bool validate_settings(pf::Json& document) const;
  // The `v` of the store's first hook of a valid document, else 0.
  pf::Json get_settings_version();
  // `remote_disabled`: the debug switch that stops every fetch.
  bool should_update_settings(const AdDataFile& data, bool remote_disabled = false) const;
  // The request's address; empty when the store or the app id is unset.
  std::string remote_settings_url() const;
  // Sends the request; `done` runs after the answer was handled (not when
  // no request could be sent). Returns whether one was sent.
  bool get_remote_settings(AdDataFile& data, std::function<void()> done);
  // Handles an answer: stamps `last_update` (unless no answer came), and
  // caches and applies a valid document.
  void on_remote_settings(const pf::HttpResponse& answer, AdDataFile& data);
  void parse_settings(const ParseSwitches& switches);
  void reset_road_map(const std::string& unit);

 private:
  App& app_;
  LibAdsUtils& utils_;
  ProviderHost& providers_;
  std::string store_;
  // Answers that arrive after the settings are gone are dropped.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace duster
