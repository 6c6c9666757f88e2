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
    const bool filled = fill;
    later(latency_ms, [this, type, filled] {
      loaded_[type] = filled;
      if (filled) report(type, options_.loaded_status);
      else report(type, options_.noads_status, {{"info", options_.noads_info}});
    });
    return nullptr;
  }
  if (auto it = options_.shows.find(operation); it != options_.shows.end()) {
    const std::string type = it->second;
    if (!(ready ? *ready : holds(type))) return nullptr;
    loaded_[type] = false;
    auto reports = options_.show_reports.find(type);
    if (reports == options_.show_reports.end()) return nullptr;
    double at = 0;
    for (const auto& status : reports->second) {
      later(at, [this, type, status] { report(type, status); });
      at += show_step_ms;
    }
    return nullptr;
  }
  if (auto it = options_.ready_checks.find(operation); it != options_.ready_checks.end())
    return ready ? *ready : holds(it->second);
  (void)args;
  return nullptr;
}

}  // namespace pf
