#pragma once
// The adapter engine: one `NetworkAdapter` class serves every ad network that
// has the common adapter shape, fed by one `NetworkTable` per network
// (lib_ads/providers/networks/<network>.cpp). The table says everything the
// networks do differently, each variation an explicit field:
//
// - the names: provider key, debug tag, log category, the SDK's event name
//   and network word, the title of the event dump;
// - the plugin choice when the module is made (`PluginChoice`: the "itunes"
//   plugin, whether "windows" publishes the Windows bridge as `toviraLib`,
//   the Android plugin), and how `SetDebugMode` is called;
// - the one-time start (`InitSpec`);
// - the operations (`OperationRow`: debug line, hook fields it needs, log
//   action, the plugin call and its arguments, a readiness question before a
//   show, the rewarded cache, and the native bridge route);
// - rewarded readiness (`ReadySpec`), the system events, the banner sticker;
// - the mapping of the SDK's reports to the library's result events
//   (`MappingRow`: type and status to result event, action, success, info,
//   log action, rewarded cache), and whether reports are filtered on event
//   name and network word;
// - the debug test panel (`panel`, drawn with the PanelBuilder).
//
// What the engine does the same for every network:
// - an operation writes its debug line with its name first; a hook field it
//   needs that is missing stops it there (no log, no call, no answer); then
//   its log action, then the plugin call; with no plugin but the native
//   bridge `toviraLib` offering the table's bridge operation, the row's
//   bridge route; with neither, nothing more (loads stay unanswered);
// - a report of the SDK is dumped, filtered, looked up by type and status;
//   its row logs first, writes the rewarded cache, takes the network's own
//   step, then dispatches a fresh result {name, provider, action[, success]
//   [, info], _event} on the bus (last: the library may walk on and load
//   again inside the dispatch);
//   a type or status without a row goes to the table's `unmatched` step, or
//   is ignored;
// - `init` registers the report listener once (removed, then added), and the
//   adapter removes it when it goes, so no report reaches a dead module.
//
// The native bridge `toviraLib` is the extension of that name on the
// runtime's extension host (the native side provides it where it exists; on
// "windows" the adapters that have a Windows rule publish the Windows bridge
// there). Its `Admob`, `Chartboost`, `Fyber` command operations take the
// command first.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lib_ads/provider_lib.h"
#include "platform/core/ids.h"
#include "platform/display/node.h"
#include "platform/extensions/extensions.h"

namespace pf {
class ImageButton;
}

namespace duster {

class NetworkAdapter;
class PanelBuilder;

// The arguments of a plugin or bridge call, from the operation's parameters
// (the hook as a record, `init_params`, or null when called without one).
using ArgsFn = std::function<pf::Json(NetworkAdapter&, const pf::Json& params)>;
// A step of a network's own.
using StepFn = std::function<void(NetworkAdapter&, const pf::Json& params)>;

// One report of the SDK (type, status) and what it becomes.
struct MappingRow {
  std::string type, status;
  std::string event;               // result event name; empty: no result, only the log
  std::string action;              // the result's action
  std::optional<bool> success;     // the result's success, where it carries one
  bool info = false;               // copy the report's `info` into the result
  std::string log;                 // log action; empty: none
  std::optional<bool> cache;       // written to `rewarded_video_preloaded` before the dispatch
  StepFn step;                     // a network's extra step, before the dispatch (params: the report)
};

// The plugin chosen when the module is made, by the first rule that holds:
// 1. `native_plugins_enabled` and "itunes": `itunes`;
// 2. "windows": no plugin; the Windows bridge becomes `toviraLib` when
//    `windows_bridge` (an adapter without a Windows rule skips this rule);
// 3. `native_plugins_enabled` and `use_android_plugins`: `android`;
// 4. none. An empty name loads nothing under its rule.
struct PluginChoice {
  std::string itunes;
  bool windows_bridge = false;
  std::string android;
};

// How the plugin's debug switch (`debug_mode_call`) is called on a loaded plugin.
enum class DebugModeCall { none, when_offered, always };

// The one-time start. `init(init_params)` writes `line` and stops when
// already initialized. The start is complete when every `needs` field of
// `init_params` is there and, with `needs_plugin`, a plugin is loaded.
// - `log_always`: "init" is logged before completeness is looked at;
//   otherwise only for a complete start.
// - `mark_first`: `initialized` is set whether or not the start is
//   complete (an incomplete first call uses the one start up); otherwise an
//   incomplete call stops there, not initialized, so a later one may start.
// - `start` (the start's plugin calls) runs only for a complete start;
//   `listener_always`: the report listener is registered after it whether or
//   not it ran (when the call got that far), otherwise only after it.
struct InitSpec {
  std::string line = "init";
  bool log_always = true;
  bool mark_first = true;
  std::vector<std::string> needs;
  bool needs_plugin = false;
  StepFn start;
  bool listener_always = true;
  // The report listener is registered only when a plugin is loaded (a
  // network whose reports can only come from its plugin).
  bool listener_needs_plugin = false;
  // The report listener is registered before `start` rather than after it,
  // so that a report the start answers at once is heard.
  bool listener_first = false;
};

// One operation of the module.
struct OperationRow {
  std::string name;                 // "load_interstitial": also its debug line
  bool needs_hook = false;          // called without a hook it stops after the debug line
  std::vector<std::string> needs;   // hook fields without which it stops after the debug line
  std::string log;                  // log action; empty: none
  std::string call;                 // the plugin call; empty: none
  ArgsFn args;                      // its arguments; null: none
  bool optional = false;            // the call is made only when the plugin offers it...
  std::string missing_line;         // ...else this debug line (empty: silent)
  std::string ready_call;           // a show asks this plugin call first and stops unless true
  ArgsFn ready_args;
  bool ask_rewarded_ready = false;  // a show asks `is_rewarded_video_ready` first
  bool clear_cache = false;         // `rewarded_video_preloaded` false just before the call
  StepFn bridge;                    // the native bridge route; null: nothing on it
  StepFn custom;                    // replaces every step, the debug line too
  bool log_before_needs = false;    // the log action comes before the hook fields are looked at
};

// `is_rewarded_video_ready(hook)`: the plugin's `call`, else the cached flag
// (`cache_fallback`) or false; prints `line` with the answer. An empty `call`:
// the cached flag alone, plugin or not (the network never asks its plugin).
// With a plugin and a `needs` field missing from the hook the plugin is not
// asked: it prints `missing_line` (when given) and answers false.
struct ReadySpec {
  std::string call;
  ArgsFn args;
  bool cache_fallback = true;
  std::string line = "is_rewarded_video_ready: ";
  std::vector<std::string> needs;  // hook fields the plugin needs to be asked
  std::string missing_line;
  // A network's own answer: replaces every step above, the line too.
  std::function<bool(NetworkAdapter&, const pf::Json& params)> custom;
};

struct NetworkTable {
  std::string key;           // provider key: the result's `provider`, module "lib_ads.lib_ads_<key>"
  std::string tag;           // debug tag, "LIB_ADS_ADMOB"
  std::string category;      // log category, "ads_admob"
  std::string event_name;    // the SDK's report, "AdmobEvent"
  std::string network_word;  // its `provider`, "admob"
  std::string dump_title;    // "ADMOB ADS EVENT:"
  bool filter = true;        // reports must carry event_name and network_word
  PluginChoice plugins;
  DebugModeCall debug_mode = DebugModeCall::none;
  std::string debug_mode_call = "SetDebugMode";  // the plugin's debug switch
  pf::Json debug_mode_args_after = pf::Json::array();  // further arguments after `debug`
  std::string bridge_operation;  // the `toviraLib` command operation ("Admob"); empty: no bridge route
  bool banner_sticker = false;   // holds `banner_sticker_image` and `auto_banner_sticker`
  InitSpec init;
  std::vector<OperationRow> operations;
  std::optional<ReadySpec> rewarded_ready;  // unset: no `is_rewarded_video_ready`
  // System event type ("applicationSuspend", ...) -> step; `system_events`
  // false: the module offers no `onSystemEvent`.
  bool system_events = true;
  std::map<std::string, StepFn> on_system;
  std::vector<MappingRow> rows;
  // A report that passed the filter but has no row (params: the report);
  // null: ignored.
  StepFn unmatched;
  // Where the panel's first button stands.
  double panel_first_y = 15;
  // The panel reads the build's test parameters (no panel without them);
  // false: it is made in any build, its buttons given an empty record.
  bool panel_reads_test_params = true;
  // The debug panel's buttons, given the provider's test parameters.
  std::function<void(PanelBuilder&, NetworkAdapter&, const pf::Json& test_params)> panel;
};

class NetworkAdapter : public ProviderLib {
 public:
  NetworkAdapter(ProviderContext& ctx, NetworkTable table);
  ~NetworkAdapter() override;

  // --- the module's public fields ---
  std::optional<bool> initialized;
  std::optional<bool> rewarded_video_preloaded;
  double banner_sticker_image = 2;
  bool auto_banner_sticker = true;
  // The display object the banner-info button clears (set by a plugin's
  // sticker drawing; nothing here sets it).
  pf::NodePtr banner_sticker;

  // --- operations ---
  void do_init(const pf::Json& init_params);
  // Runs the operation of that name with a hook record (null: no hook).
  void run(const std::string& operation, const pf::Json& params = nullptr);
  bool has_operation(const std::string& operation) const;
  bool rewarded_ready(const pf::Json& params);
  // The listener of the SDK's reports.
  void on_adsRequest(const pf::Json& event);
  void on_system_event(const std::string& type);
  // The debug panel at (x, y): nothing when the build has no test parameters.
  pf::GroupPtr test(double x = 0, double y = 0);

  // --- what tables use ---
  App& app() const { return app_; }
  LibAdsUtils& utils() const { return utils_; }
  const NetworkTable& table() const { return table_; }
  const std::shared_ptr<pf::Extension>& plugin() const { return plugin_; }
  bool plugin_offers(const std::string& call) const;
  // Calls the plugin (null without one).
  pf::Json call(const std::string& call, const pf::Json& args = pf::Json::array());
  // Calls an optional plugin call when offered; false when it was not.
  bool call_if_offered(const std::string& call, const pf::Json& args = pf::Json::array(), pf::Json* result = nullptr);
  // The native bridge when this module may route through it: no plugin, and
  // `toviraLib` offers the table's bridge operation.
  std::shared_ptr<pf::Extension> bridge() const;
  // Sends a command through the bridge operation and gives back what the
  // call returned (null without a bridge).
  pf::Json bridge_call(const pf::Json& args, const pf::ExtensionCallback& callback = {});
  // A callback that is dropped once the module is gone (for plugin calls
  // that answer later).
  pf::ExtensionCallback guarded(pf::ExtensionCallback callback) const;
  // The setting of that key, or null.
  pf::Json setting(const std::string& key) const;
  std::string store() const;
  void debug(const std::string& text) const;
  void dump(const pf::Json& value, const std::string& title) const;
  void log(const std::string& action) const;
  void dispatch(const pf::Json& event) const;
  // A bus listener of the module's own (not handling), removed when it goes;
  // listening again under the same name replaces the former one.
  void listen(const std::string& event_name, std::function<void(const pf::Json&)> fn);
  // A hook as the record its operations read: the document's element with
  // the typed ids over it.
  static pf::Json params_of(const Hook& hook);
  // The field of a parameter record, or null when it is absent or null.
  static pf::Json field(const pf::Json& params, const std::string& key);

 private:
  void choose_plugin();
  void register_listener();
  const OperationRow* row_of(const std::string& operation) const;

  App& app_;
  LibAdsUtils& utils_;
  NetworkTable table_;
  std::shared_ptr<pf::Extension> plugin_;
  pf::ListenerId listener_ = 0;
  std::map<std::string, pf::ListenerId> own_listeners_;
  // Bridge callbacks that come back after the module is gone are dropped.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The panel button "Banner sticker: ON/OFF" of the adapters with a sticker:
// flips `auto_banner_sticker`, tells the plugin, relabels itself.
void add_banner_sticker_button(PanelBuilder& panel, NetworkAdapter& adapter);

// Makes the module of a network from its table.
ProviderLibPtr make_network_adapter(ProviderContext& ctx, NetworkTable table);

}  // namespace duster
