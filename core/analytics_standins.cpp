#include "core/analytics_standins.h"

#include "platform/extensions/extensions.h"
#include "platform/runtime/runtime.h"

namespace duster {

void register_analytics_standins(pf::Runtime& rt) {
  pf::Extensions& host = rt.extensions();
  if (!host.has(kFirebaseAnalytics))
    host.add<pf::AppendingExtension>(
        kFirebaseAnalytics, rt.storage(),
        std::vector<std::string>{"init", "SetDebugMode", "LogEvent", "LogEvent_typed", "LogError", "LogScreen"},
        kAnalyticsLog);
  if (!host.has(kGoogleAnalytics))
    host.add<pf::AppendingExtension>(kGoogleAnalytics, rt.storage(),
                                     std::vector<std::string>{"init", "logEvent", "logScreenName"}, kAnalyticsLog);
}

}  // namespace duster
