#pragma once
// The two analytics extensions, which are not on this machine, stand in as
// recording extensions of the runtime's host that also append every call
// they get to "analytics.log" in the documents folder.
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

// Adds both stand-ins to the runtime's extension host, unless the host
// already has an extension of that name (a test's own).
void register_analytics_standins(pf::Runtime& rt);

}  // namespace duster
