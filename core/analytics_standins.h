#pragma once
// The two analytics extensions, which are not on this machine, stand in as
// recording extensions of the runtime's host that also append every call
// they get to "analytics.log" in the documents folder.
//
// Tests and debug runs keep every call (in memory and in the log). A
// release run bounds both, so that a child's long play never fills the
// device: the log rolls over to "analytics.log.1" once it would pass its
// size, and the list of calls in memory is emptied whenever it reaches its
// cap.
#include <cstddef>

namespace pf {
class Runtime;
}

namespace duster {

// Start, debug mode, events (plain and typed), error texts, screen views.
inline constexpr const char* kFirebaseAnalytics = "plugin.firebaseAnalytics";
// Start with app name and property id, events of category, action and
// label, screen names.
inline constexpr const char* kGoogleAnalytics = "plugin.googleAnalytics";
inline constexpr const char* kAnalyticsLog = "analytics.log";
// The previous log once the current one rolled over.
inline constexpr const char* kAnalyticsLogOld = "analytics.log.1";

struct AnalyticsLimits {
  bool bounded = false;             // false: keep everything
  size_t max_log_bytes = 512 * 1024;  // per file; two files at most
  size_t max_calls = 500;           // calls kept in memory per extension
};

// Adds both stand-ins to the runtime's extension host, unless the host
// already has an extension of that name (a test's own).
void register_analytics_standins(pf::Runtime& rt, const AnalyticsLimits& limits = {});

}  // namespace duster
