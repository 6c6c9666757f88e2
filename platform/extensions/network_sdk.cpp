/*
 * Imitates an ad network's SDK with one flag per ad type: a load settles after latency_ms and sets
 * the flag, and a show clears it and reports a series of statuses. Results go out through
 * report(), to the bus or, when a listener operation is configured, to the stored listener alone;
 * until one is stored they are dropped. BridgeSdk picks one of several such networks by operation
 * and forwards the call to it.
 */
#include "platform/extensions/network_sdk.h"

#include <algorithm>

#include "platform/runtime/event_bus.h"

namespace pf {

NetworkSdk::NetworkSdk(std::string name, Extensions& host, NetworkSdkOptions options)
    : Extension(std::move(name), host), options_(std::move(options)) {}

bool NetworkSdk::offers(const std::string& operation) const {
  const auto& o = options_;
  return o.loads.contains(operation) || o.shows.contains(operation) || o.ready_checks.contains(operation) ||
         std::find(o.others.begin(), o.others.end(), operation) != o.others.end() ||
         (!o.listener_operation.empty() && operation == o.listener_operation);
}

bool NetworkSdk::holds(const std::string& type) const {
  auto it = loaded_.find(type);
  return it != loaded_.end() && it->second;
}

void NetworkSdk::report(const std::string& type, const std::string& status, const Json& extra) {
  Json e = {{"name", options_.event_name}, {"provider", options_.provider}, {"type", type}, {"status", status}};
  for (const auto& [k, v] : extra.items()) e[k] = v;
  if (options_.listener_operation.empty()) {
    host().bus().dispatch(e);
  } else if (listener_) {
    // Copied: the listener may hand over a new one while it runs.
    const auto listener = listener_;
    listener(e);
  }
}

Json NetworkSdk::handle(const std::string& operation, const Json& args, const ExtensionCallback& callback) {
  if (operation == options_.listener_operation && callback) listener_ = callback;
  if (auto it = options_.loads.find(operation); it != options_.loads.end()) {
    const std::string type = it->second;
    // Read when the load is called, so changing fill later does not alter a load already under
    // way.
    const bool filled = fill;
    later(latency_ms, [this, type, filled] {
      // A load without fill also clears an ad still held from an earlier load of the same type.
      loaded_[type] = filled;
      if (filled) report(type, options_.loaded_status);
      else report(type, options_.noads_status, {{"info", options_.noads_info}});
    });
    return nullptr;
  }
  if (auto it = options_.shows.find(operation); it != options_.shows.end()) {
    const std::string type = it->second;
    // When `ready` is set it decides in place of loaded_; a show refused here reports nothing.
    if (!(ready ? *ready : holds(type))) return nullptr;
    loaded_[type] = false;
    auto reports = options_.show_reports.find(type);
    if (reports == options_.show_reports.end()) return nullptr;
    // With show_step_ms at 100, three statuses go out at 0, 100 and 200 ms. Even the first waits
    // for a timer, since only a delay below 0 runs inside the call.
    double at = 0;
    for (const auto& status : reports->second) {
      later(at, [this, type, status] { report(type, status); });
      at += show_step_ms;
    }
    return nullptr;
  }
  if (auto it = options_.ready_checks.find(operation); it != options_.ready_checks.end()) {
    const bool answer = ready ? *ready : holds(it->second);
    if (callback) callback(answer);
    return answer;
  }
  (void)args;
  return nullptr;
}

// ---- BridgeSdk ---------------------------------------------------------------

BridgeSdk::~BridgeSdk() {
  // The networks behind the bridge answer nothing once it is gone.
  for (auto& [operation, sdk] : routes_) sdk->cancel_pending();
}

std::shared_ptr<NetworkSdk> BridgeSdk::route(const std::string& operation, NetworkSdkOptions options) {
  auto sdk = std::make_shared<NetworkSdk>(name() + "." + operation, host(), std::move(options));
  // The replaced network may live on in a caller's hands, so its timers are cancelled explicitly.
  if (auto old = routes_.find(operation); old != routes_.end()) old->second->cancel_pending();
  routes_[operation] = sdk;
  return sdk;
}

std::shared_ptr<NetworkSdk> BridgeSdk::sdk(const std::string& operation) const {
  auto it = routes_.find(operation);
  return it == routes_.end() ? nullptr : it->second;
}

Json BridgeSdk::handle(const std::string& operation, const Json& args, const ExtensionCallback& callback) {
  if (!args.is_array() || args.empty() || !args[0].is_string()) return nullptr;
  Json rest = Json::array();
  for (size_t i = 1; i < args.size(); ++i) rest.push_back(args[i]);
  // Arguments ["load", "id"] become a call of "load" with ["id"], which the inner network records
  // as well; at() throws for an operation without a route.
  return routes_.at(operation)->call(args[0].get<std::string>(), rest, callback);
}

}  // namespace pf
