/*
 * Turns one network's table into a working provider module. Construction picks the plugin and
 * fills the inherited function slots the table has rows for, so the ad library's calls arrive in
 * `run` or `rewarded_ready` with the hook flattened to a JSON record. Requests go out through the
 * plugin, or through the native bridge when there is no plugin. Answers come back separately, as
 * bus events that `on_adsRequest` translates into result events, and they are heard only once
 * `do_init` has registered the listener. The two directions share `rewarded_video_preloaded`:
 * reports and operations write it, and readiness questions may read it.
 */
#include "lib_ads/providers/adapter.h"

#include "core/app.h"
#include "core/utils.h"
#include "lib_ads/lib_ads_utils.h"
#include "lib_ads/providers/test_panel.h"
#include "lib_ads/providers/windows_bridge.h"
#include "platform/data/json.h"
#include "platform/runtime/runtime.h"

namespace duster {

namespace {

// The ProviderLib member that carries an operation of that name, if any.
ProviderLib::HookOp ProviderLib::*hook_member(const std::string& name) {
  // Pointers to members let the constructor fill a slot from a row's name. `init`,
  // `is_rewarded_video_ready` and `onSystemEvent` cannot be in this map because their signatures
  // differ from `HookOp`; the constructor sets them separately.
  static const std::map<std::string, ProviderLib::HookOp ProviderLib::*> members = {
      {"load_interstitial", &ProviderLib::load_interstitial},
      {"load_video", &ProviderLib::load_video},
      {"show_interstitial", &ProviderLib::show_interstitial},
      {"show_video", &ProviderLib::show_video},
      {"load_rewarded_video", &ProviderLib::load_rewarded_video},
      {"show_rewarded_video", &ProviderLib::show_rewarded_video},
      {"load_banner", &ProviderLib::load_banner},
      {"hide_banner", &ProviderLib::hide_banner},
      {"destroy_banner", &ProviderLib::destroy_banner},
      {"load_panel", &ProviderLib::load_panel},
      {"show_panel", &ProviderLib::show_panel},
      {"hide_panel", &ProviderLib::hide_panel},
  };
  auto it = members.find(name);
  return it == members.end() ? nullptr : it->second;
}

// Only null and false count as off, so a setting of 0 or "" still reads as on.
bool truthy(const pf::Json& v) { return !v.is_null() && !(v.is_boolean() && !v.get<bool>()); }

}  // namespace

// The plugin is chosen first, in the body, when `table_` is already in place: `choose_plugin`
// reads its plugin names, debug tag and debug switch.
NetworkAdapter::NetworkAdapter(ProviderContext& ctx, NetworkTable table)
    : app_(ctx.app), utils_(ctx.utils), table_(std::move(table)) {
  choose_plugin();
  if (table_.banner_sticker) {
    const pf::Json s = setting("banner_sticker");
    // A numeric setting is taken as it is and anything else gives 2. Zero is the value that
    // switches the sticker off: 0 gives image 0 and auto false, while an absent setting gives
    // image 2 and auto true.
    banner_sticker_image = s.is_number() ? s.get<double>() : 2;
    auto_banner_sticker = banner_sticker_image != 0;
  }
  init = [this](const pf::Json& p) { do_init(p); };
  for (const auto& row : table_.operations)
    if (auto member = hook_member(row.name)) {
      // The closure keeps the name, not the row, and `run` looks the row up again on each call. A
      // row whose name has no slot is skipped here but can still be reached through `run`.
      const std::string name = row.name;
      this->*member = [this, name](const Hook& h) { run(name, params_of(h)); };
    }
  if (table_.rewarded_ready)
    is_rewarded_video_ready = [this](const Hook& h) { return rewarded_ready(params_of(h)); };
  if (table_.system_events) onSystemEvent = [this](const std::string& type) { on_system_event(type); };
}

// The listeners capture `this`, so they must leave the bus before the object goes. Callbacks
// already handed to the bridge cannot be taken back; clearing the shared flag makes the `guarded`
// wrappers drop them instead.
NetworkAdapter::~NetworkAdapter() {
  *alive_ = false;
  if (listener_) app_.rt.bus().remove(listener_);
  for (const auto& [name, id] : own_listeners_) app_.rt.bus().remove(id);
}

void NetworkAdapter::listen(const std::string& event_name, std::function<void(const pf::Json&)> fn) {
  if (auto it = own_listeners_.find(event_name); it != own_listeners_.end()) app_.rt.bus().remove(it->second);
  own_listeners_[event_name] = app_.rt.bus().add(event_name, [fn = std::move(fn)](const pf::Json& e) {
    fn(e);
    // False tells the bus the event was not handled here.
    return false;
  });
}

void NetworkAdapter::choose_plugin() {
  const std::string s = store();
  const bool native = truthy(setting("native_plugins_enabled"));
  const auto& p = table_.plugins;
  std::string name;
  if (native && s == "itunes") {
    name = p.itunes;
  } else if (s == "windows" && p.windows_bridge) {
    // The bridge is shared under one name, so an adapter made later finds it present and does not
    // add a second one. `name` stays empty on this path, which leaves `plugin_` null, as
    // `bridge()` requires.
    if (!app_.rt.extensions().has(kNativeBridge)) app_.rt.extensions().add<WindowsBridge>(kNativeBridge);
  } else if (native && utils_.use_android_plugins) {
    name = p.android;
  }
  if (!name.empty()) plugin_ = app_.rt.extensions().load(name);
  if (!plugin_) return;
  debug("plugin: " + plugin_->name());
  const pf::Json args = [&] {
    // The debug flag comes first and the table's extras follow: with debug on and extras [5], the
    // plugin gets [true, 5].
    pf::Json a = pf::Json::array({app_.debug()});
    for (const auto& v : table_.debug_mode_args_after) a.push_back(v);
    return a;
  }();
  if (table_.debug_mode == DebugModeCall::always) call(table_.debug_mode_call, args);
  else if (table_.debug_mode == DebugModeCall::when_offered) call_if_offered(table_.debug_mode_call, args);
}

// ---- helpers ---------------------------------------------------------------

bool NetworkAdapter::plugin_offers(const std::string& c) const { return plugin_ && plugin_->offers(c); }

pf::Json NetworkAdapter::call(const std::string& c, const pf::Json& args) {
  return plugin_ ? plugin_->call(c, args) : pf::Json();
}

// `result` is written only when the call was made; on false the caller's value is left as it was.
bool NetworkAdapter::call_if_offered(const std::string& c, const pf::Json& args, pf::Json* result) {
  if (!plugin_offers(c)) return false;
  pf::Json r = plugin_->call(c, args);
  if (result) *result = std::move(r);
  return true;
}

std::shared_ptr<pf::Extension> NetworkAdapter::bridge() const {
  // A loaded plugin rules the bridge out even if both exist, so a request never takes both routes.
  if (plugin_ || table_.bridge_operation.empty() || !app_.rt.extensions().has(kNativeBridge)) return nullptr;
  auto b = app_.rt.extensions().load(kNativeBridge);
  return b && b->offers(table_.bridge_operation) ? b : nullptr;
}

pf::ExtensionCallback NetworkAdapter::guarded(pf::ExtensionCallback callback) const {
  if (!callback) return {};
  // The closure holds its own share of the flag, so it can still be read after the adapter is
  // destroyed. An empty callback stays empty rather than becoming a wrapper around nothing.
  return [alive = alive_, callback = std::move(callback)](const pf::Json& answer) {
    if (*alive) callback(answer);
  };
}

pf::Json NetworkAdapter::bridge_call(const pf::Json& args, const pf::ExtensionCallback& callback) {
  auto b = bridge();
  if (!b) return nullptr;
  return b->call(table_.bridge_operation, args, guarded(callback));
}

pf::Json NetworkAdapter::setting(const std::string& key) const {
  const auto& s = app_.tovira_settings;
  return s.is_object() && s.contains(key) ? s[key] : pf::Json();
}

std::string NetworkAdapter::store() const {
  const pf::Json s = setting("targetPlatform");
  return s.is_string() ? s.get<std::string>() : std::string();
}

void NetworkAdapter::debug(const std::string& text) const { app_.log(table_.tag.c_str(), text); }

void NetworkAdapter::dump(const pf::Json& value, const std::string& title) const {
  if (app_.debug() && app_.utils) app_.utils->print_r(value, title);
}

void NetworkAdapter::log(const std::string& action) const {
  utils_.log({{"category", table_.category}, {"action", action}});
}

void NetworkAdapter::dispatch(const pf::Json& event) const { app_.rt.bus().dispatch(event); }

pf::Json NetworkAdapter::params_of(const Hook& hook) {
  pf::Json p = hook.record.is_object() ? hook.record : pf::Json::object();
  const std::pair<const char*, const std::string*> ids[] = {{"p", &hook.p}, {"pid", &hook.pid}, {"sid", &hook.sid},
                                                            {"tid", &hook.tid}, {"ty", &hook.ty}};
  // A non-empty typed id wins over the record's value, which matters for a rewritten provider key.
  // An empty one leaves the record alone: with `pid` "" a "pid" in the record survives.
  for (const auto& [k, v] : ids)
    if (!v->empty()) p[k] = *v;
  return p;
}

pf::Json NetworkAdapter::field(const pf::Json& params, const std::string& key) {
  if (!params.is_object() || !params.contains(key)) return nullptr;
  return params[key];
}

void NetworkAdapter::register_listener() {
  // Removing the former registration first keeps one listener per adapter; two would dispatch each
  // result twice.
  if (listener_) app_.rt.bus().remove(listener_);
  listener_ = app_.rt.bus().add(table_.event_name, [this](const pf::Json& e) {
    on_adsRequest(e);
    return false;
  });
}

// ---- init --------------------------------------------------------------------

void NetworkAdapter::do_init(const pf::Json& params) {
  const auto& start_rule = table_.init;
  debug(start_rule.line);
  if (initialized.value_or(false)) return;
  bool complete = true;
  // Missing fields only clear `complete`; what follows from that is up to the flags below. With
  // `mark_first` on and `listener_always` off, a call lacking a needed field sets `initialized`
  // but neither starts nor listens, and the next call returns at the check above.
  for (const auto& k : start_rule.needs)
    if (field(params, k).is_null()) complete = false;
  if (start_rule.needs_plugin && !plugin_) complete = false;
  if (start_rule.log_always || complete) log("init");
  if (!complete && !start_rule.mark_first) return;
  // Set before `start` runs, so an `init` arriving from inside the start returns early.
  initialized = true;
  const bool listens = start_rule.listener_always || complete;
  if (listens && start_rule.listener_first) register_listener();
  if (complete && start_rule.start) start_rule.start(*this, params);
  if (listens && !start_rule.listener_first && (plugin_ || !start_rule.listener_needs_plugin)) register_listener();
}

// ---- operations ----------------------------------------------------------------

const OperationRow* NetworkAdapter::row_of(const std::string& operation) const {
  // The first row of a name wins. The pointer refers into `table_`, which is not changed after
  // construction.
  for (const auto& r : table_.operations)
    if (r.name == operation) return &r;
  return nullptr;
}

bool NetworkAdapter::has_operation(const std::string& operation) const { return row_of(operation) != nullptr; }

void NetworkAdapter::run(const std::string& operation, const pf::Json& params) {
  const OperationRow* row = row_of(operation);
  if (!row) {
    debug(operation + ": not offered");
    return;
  }
  if (row->custom) {
    row->custom(*this, params);
    return;
  }
  debug(row->name);
  if (row->needs_hook && params.is_null()) return;
  // The two log lines exclude each other, so an action is logged at most once. They differ when a
  // needed field is missing: this one has already logged by then, the later one is never reached.
  if (row->log_before_needs && !row->log.empty()) log(row->log);
  for (const auto& k : row->needs)
    if (field(params, k).is_null()) return;
  if (!row->log_before_needs && !row->log.empty()) log(row->log);
  if (plugin_) {
    if (row->ask_rewarded_ready && !rewarded_ready(params)) return;
    if (!row->ready_call.empty()) {
      const pf::Json ready = call(row->ready_call, row->ready_args ? row->ready_args(*this, params) : pf::Json::array());
      // Only a boolean true lets the show go on; null, 1 or "true" stops it.
      if (!(ready.is_boolean() && ready.get<bool>())) return;
    }
    // Cleared before the call, so a report that arrives during the call and sets the flag again is
    // not overwritten. It is also cleared when the row has no call or the plugin does not offer
    // it.
    if (row->clear_cache) rewarded_video_preloaded = false;
    if (row->call.empty()) return;
    // The arguments are built before the offer is checked, so an `args` function runs even when
    // the call is then skipped.
    const pf::Json args = row->args ? row->args(*this, params) : pf::Json::array();
    if (row->optional && !plugin_offers(row->call)) {
      if (!row->missing_line.empty()) debug(row->missing_line);
      return;
    }
    call(row->call, args);
  } else if (bridge()) {
    if (row->bridge) row->bridge(*this, params);
  } else if (row->optional && !row->missing_line.empty()) {
    debug(row->missing_line);
  }
}

bool NetworkAdapter::rewarded_ready(const pf::Json& params) {
  if (!table_.rewarded_ready) return false;
  const auto& rule = *table_.rewarded_ready;
  if (rule.custom) return rule.custom(*this, params);
  bool ready = false;
  bool complete = true;
  for (const auto& k : rule.needs)
    if (field(params, k).is_null()) complete = false;
  // With no plugin call, `needs` has no effect on the answer. A flag that was never written counts
  // as not ready.
  if (rule.call.empty()) {
    ready = rewarded_video_preloaded.value_or(false);
  } else if (plugin_ && !complete) {
    // `ready` stays false here even if the cached flag is true; the cache stands in only when
    // there is no plugin.
    if (!rule.missing_line.empty()) debug(rule.missing_line);
  } else if (plugin_) {
    const pf::Json r = call(rule.call, rule.args ? rule.args(*this, params) : pf::Json::array());
    ready = r.is_boolean() && r.get<bool>();
  } else if (rule.cache_fallback) {
    ready = rewarded_video_preloaded.value_or(false);
  }
  debug(rule.line + (ready ? "true" : "false"));
  return ready;
}

// ---- reports -------------------------------------------------------------------

void NetworkAdapter::on_adsRequest(const pf::Json& event) {
  // Dumped ahead of the checks, so debug output also shows reports that are then ignored.
  dump(event, table_.dump_title);
  if (!event.is_object()) return;
  if (table_.filter && (event.value("name", "") != table_.event_name || event.value("provider", "") != table_.network_word))
    return;
  const pf::Json type = field(event, "type"), status = field(event, "status");
  if (!type.is_string() || !status.is_string()) return;
  for (const auto& row : table_.rows) {
    // The first row matching both strings ends the search, so a later row with the same pair is
    // never used.
    if (row.type != type.get<std::string>() || row.status != status.get<std::string>()) continue;
    if (!row.log.empty()) log(row.log);
    // An unset `cache` leaves the flag untouched. Writing it ahead of the dispatch means a
    // listener that asks for readiness during the dispatch gets the new value.
    if (row.cache) rewarded_video_preloaded = *row.cache;
    if (row.step) row.step(*this, event);
    if (!row.event.empty()) {
      pf::Json result = {{"name", row.event}, {"provider", table_.key}, {"action", row.action}};
      // An unset `success` leaves the key out of the result instead of sending null or false.
      if (row.success) result["success"] = *row.success;
      if (row.info && event.contains("info")) result["info"] = event["info"];
      result["_event"] = event;
      dispatch(result);
    }
    return;
  }
  if (table_.unmatched) table_.unmatched(*this, event);
}

void add_banner_sticker_button(PanelBuilder& panel, NetworkAdapter& a) {
  // The label is worked out from the current flag at each call, so the same lambda serves before
  // and after the flip. It holds the adapter by reference, so the adapter must outlive the button.
  auto label = [&a] { return std::string("Banner sticker: ") + (a.auto_banner_sticker ? "ON" : "OFF"); };
  panel.button(label(), [&a, label](pf::ImageButton& b) {
    a.auto_banner_sticker = !a.auto_banner_sticker;
    if (a.plugin_offers("set_auto_banner_sticker")) {
      a.call("set_auto_banner_sticker", {a.auto_banner_sticker, a.banner_sticker_image});
      a.debug("get_auto_banner_sticker: " + a.call("get_auto_banner_sticker").dump());
      // The array is spelled out so that the single flag arrives as a list of one argument.
      a.call("show_banner_sticker", pf::Json::array({a.auto_banner_sticker}));
    }
    PanelBuilder::relabel(b, label());
  });
}

void NetworkAdapter::on_system_event(const std::string& type) {
  debug("onSystemEvent: " + type);
  // Steps get null instead of a record here, so one that reads parameters must accept that;
  // `field` does and answers null.
  if (auto it = table_.on_system.find(type); it != table_.on_system.end() && it->second) it->second(*this, nullptr);
}

pf::GroupPtr NetworkAdapter::test(double x, double y) {
  debug("Generate test buttons");
  // An empty optional means no panel, while an empty object still builds one. That is how a table
  // that does not read test parameters gets its buttons in any build.
  const auto params = table_.panel_reads_test_params ? test_params(app_, table_.key)
                                                   : std::optional<pf::Json>(pf::Json::object());
  if (!params) {
    debug("no test parameters in this build");
    return nullptr;
  }
  PanelBuilder panel(app_, x, y, table_.panel_first_y);
  if (table_.panel) table_.panel(panel, *this, *params);
  return panel.panel();
}

ProviderLibPtr make_network_adapter(ProviderContext& ctx, NetworkTable table) {
  return std::make_shared<NetworkAdapter>(ctx, std::move(table));
}

}  // namespace duster
