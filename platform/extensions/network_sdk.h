#pragma once
// The stand-in of one ad network's SDK behind its native extension, for the
// adapters and their tests. Configured with the network's vocabulary (its
// event name, provider word, statuses and operations), it keeps one ad per
// ad type and reports on it as the network would:
//
// - a load operation answers after `latency_ms` (kDuringCall: inside the
//   call) with the loaded status when `fill` is on, else the no-fill status
//   with `noads_info`; a loaded ad makes the type ready;
// - a show operation of a ready type uses the ad up and reports the type's
//   show statuses in order, `show_step_ms` apart, the first on the next frame
//   ("opened", "closed"; or "show_video_started", "show_video_finished"); a
//   show of a type that is not ready reports nothing;
// - a readiness operation answers whether its type is ready (or `ready` when
//   a test forces it), and hands the answer to the call's callback too, at
//   once, when it gives one;
// - reports go to the bus as {name, provider, type, status[, info]}, or, when
//   `listener_operation` is set, to the callback handed over by that call
//   (reports before it are dropped);
// - every other listed operation is offered and answers null.
//
//   NetworkSdkOptions o = {.event_name = "AdmobEvent", .provider = "admob",
//       .loads = {{"load_interstitial", "interstitial"}}, ...};
//   auto sdk = rt.extensions().add<NetworkSdk>("plugin.tovira.lib_ads.admob", o);
//   sdk->fill = false;
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/extensions/extensions.h"

namespace pf {

struct NetworkSdkOptions {
  std::string event_name;  // "AdmobEvent"
  std::string provider;    // the network word, "admob"
  // Operation -> the ad type it loads, shows or asks about.
  std::map<std::string, std::string> loads, shows, ready_checks;
  // Operations offered that answer null ("init", "SetDebugMode", ...).
  std::vector<std::string> others;
  std::string loaded_status = "loaded";
  std::string noads_status = "noads";
  std::string noads_info = "no fill";
  // Ad type -> what a show reports, in order.
  std::map<std::string, std::vector<std::string>> show_reports;
  // The call whose callback receives the reports; empty: the bus.
  std::string listener_operation;
};

class NetworkSdk : public Extension {
 public:
  static constexpr double kDuringCall = -1;

  NetworkSdk(std::string name, Extensions& host, NetworkSdkOptions options);

  bool fill = true;
  double latency_ms = 0;
  double show_step_ms = 100;
  // Forces every readiness answer; unset: whether the type holds an ad.
  std::optional<bool> ready;

  bool offers(const std::string& operation) const override;
  // Whether an ad of the type is loaded and not shown yet.
  bool holds(const std::string& type) const;
  void set_holds(const std::string& type, bool loaded) { loaded_[type] = loaded; }
  // Reports `status` for `type` now, as the SDK does (fields of `extra` are
  // added to the report).
  void report(const std::string& type, const std::string& status, const Json& extra = Json::object());
  // Whether reports have somewhere to go (the bus, or the listener once handed over).
  bool has_listener() const { return options_.listener_operation.empty() || static_cast<bool>(listener_); }
  const NetworkSdkOptions& options() const { return options_; }

 protected:
  Json handle(const std::string& operation, const Json& args, const ExtensionCallback& callback) override;

 private:
  NetworkSdkOptions options_;
  std::map<std::string, bool> loaded_;
  ExtensionCallback listener_;
};

// The stand-in of a native bridge whose command operations ("Chartboost",
// "Fyber") each reach one network's SDK on the native side: a call hands its
// first argument, the command, to that network's NetworkSdk as the operation
// and the rest as its arguments, and returns what the SDK returned (so a
// readiness command answers at once). Reports go where the SDK's go, in the
// same form as the network's plugin would send them.
//
//   auto bridge = rt.extensions().add<BridgeSdk>("toviraLib");
//   auto fyber = bridge->route("Fyber", {.event_name = "FyberEvent", .provider = "fyber", ...});
//   bridge->call("Fyber", {"load_interstitial"});  // fyber->calls_of("load_interstitial")
class BridgeSdk : public Extension {
 public:
  using Extension::Extension;
  ~BridgeSdk() override;

  // Serves `operation` with a network SDK of those options (replacing one).
  std::shared_ptr<NetworkSdk> route(const std::string& operation, NetworkSdkOptions options);
  // The SDK behind `operation`, or nothing.
  std::shared_ptr<NetworkSdk> sdk(const std::string& operation) const;

  bool offers(const std::string& operation) const override { return routes_.contains(operation); }

 protected:
  Json handle(const std::string& operation, const Json& args, const ExtensionCallback& callback) override;

 private:
  std::map<std::string, std::shared_ptr<NetworkSdk>> routes_;
};

}  // namespace pf
