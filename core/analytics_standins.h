#pragma once
// Stand-ins for the two analytics extensions, which are not on this machine:
// each records every call it gets and appends it, one JSON line per call, to
// "analytics.log" in the documents folder.
#include <string>
#include <vector>

#include "platform/runtime/event_bus.h"

namespace pf {
class Storage;
}

namespace duster {


// "plugin.firebaseAnalytics": init, SetDebugMode, LogEvent, LogEvent_typed,
// LogError, LogScreen. "plugin.googleAnalytics": init, logEvent,
// logScreenName.
inline constexpr const char* kFirebaseAnalytics = "plugin.firebaseAnalytics";
inline constexpr const char* kGoogleAnalytics = "plugin.googleAnalytics";
inline constexpr const char* kAnalyticsLog = "analytics.log";

class AnalyticsStandIn {
 public:
  AnalyticsStandIn(std::string name, std::vector<std::string> ops, pf::Storage& files)
      : name_(std::move(name)), ops_(std::move(ops)), files_(files) {}
  const std::string& name() const { return name_; }
  // True when the extension offers the operation.
  bool offers(const std::string& op) const;
  // Records the call {"op": op, "args": args} and appends it to the log.
  // False for an operation it does not offer.
  bool call(const std::string& op, const pf::Json& args);
  // Every call made so far, oldest first.
  const std::vector<pf::Json>& calls() const { return calls_; }

 private:
  std::string name_;
  std::vector<std::string> ops_;
  pf::Storage& files_;
  std::vector<pf::Json> calls_;
};

struct AnalyticsStandIns {
  explicit AnalyticsStandIns(pf::Storage& files);
  AnalyticsStandIn firebase;
  AnalyticsStandIn google;
  // The stand-in of that extension name, or null.
  AnalyticsStandIn* find(const std::string& name);
};

}  // namespace duster
