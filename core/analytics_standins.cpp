#include "core/analytics_standins.h"

#include <algorithm>

#include "platform/storage/storage.h"

namespace duster {

bool AnalyticsStandIn::offers(const std::string& op) const {
  return std::find(ops_.begin(), ops_.end(), op) != ops_.end();
}

bool AnalyticsStandIn::call(const std::string& op, const pf::Json& args) {
  if (!offers(op)) return false;
  pf::Json entry = {{"extension", name_}, {"op", op}, {"args", args}};
  files_.append(kAnalyticsLog, entry.dump() + "\n");
  calls_.push_back({{"op", op}, {"args", args}});
  return true;
}

AnalyticsStandIns::AnalyticsStandIns(pf::Storage& files)
    : firebase(kFirebaseAnalytics, {"init", "SetDebugMode", "LogEvent", "LogEvent_typed", "LogError", "LogScreen"},
               files),
      google(kGoogleAnalytics, {"init", "logEvent", "logScreenName"}, files) {}

AnalyticsStandIn* AnalyticsStandIns::find(const std::string& name) {
  if (name == firebase.name()) return &firebase;
  if (name == google.name()) return &google;
  return nullptr;
}

}  // namespace duster
