#include "core/analytics_standins.h"

#include <filesystem>
#include <system_error>

#include "platform/core/log.h"
#include "platform/extensions/extensions.h"
#include "platform/runtime/runtime.h"
#include "platform/storage/storage.h"
#include "platform/time/clock.h"

namespace duster {

namespace {

constexpr std::string_view kTag = "ANALYTICS";

// The stand-in of a release run: the same answers as the recording one, a
// log that rolls over and a call list that never grows past its cap.
class BoundedAnalytics : public pf::StubExtension {
 public:
  BoundedAnalytics(std::string name, pf::Extensions& host, pf::Runtime& rt, const std::vector<std::string>& ops,
                   AnalyticsLimits limits)
      : StubExtension(std::move(name), host, ops), rt_(rt), limits_(limits) {}

 protected:
  pf::Json handle(const std::string& operation, const pf::Json& args, const pf::ExtensionCallback& callback) override {
    if (calls().size() >= limits_.max_calls) clear_calls();
    const pf::Json line = {
        {"time_ms", rt_.clock().now_ms()}, {"extension", name()}, {"operation", operation}, {"args", args}};
    // Texts cut to a byte count may end inside a character: written mended.
    std::string text = line.dump(-1, ' ', false, pf::Json::error_handler_t::replace) + "\n";
    if (text.size() <= limits_.max_log_bytes) {
      if (log_size() + text.size() > limits_.max_log_bytes) roll_over();
      rt_.storage().append(kAnalyticsLog, text);
    }
    return StubExtension::handle(operation, args, callback);
  }

 private:
  // The log's size on disk (both stand-ins write the one file).
  size_t log_size() const {
    auto p = rt_.storage().path(kAnalyticsLog);
    std::error_code ec;
    const auto n = p ? std::filesystem::file_size(*p, ec) : 0;
    return ec ? 0 : size_t(n);
  }
  void roll_over() {
    auto& storage = rt_.storage();
    auto from = storage.path(kAnalyticsLog), to = storage.path(kAnalyticsLogOld);
    std::error_code ec;
    if (from && to) std::filesystem::rename(*from, *to, ec);
    if (!from || !to || ec) {
      rt_.log().debug(kTag, "the analytics log could not roll over; it starts again");
      storage.remove(kAnalyticsLog);
    }
  }
  pf::Runtime& rt_;
  AnalyticsLimits limits_;
};

void add(pf::Runtime& rt, const char* name, const std::vector<std::string>& ops, const AnalyticsLimits& limits) {
  pf::Extensions& host = rt.extensions();
  if (host.has(name)) return;
  if (limits.bounded)
    host.add<BoundedAnalytics>(name, rt, ops, limits);
  else
    host.add<pf::AppendingExtension>(name, rt.storage(), ops, kAnalyticsLog);
}

}  // namespace

void register_analytics_standins(pf::Runtime& rt, const AnalyticsLimits& limits) {
  add(rt, kFirebaseAnalytics, {"init", "SetDebugMode", "LogEvent", "LogEvent_typed", "LogError", "LogScreen"}, limits);
  add(rt, kGoogleAnalytics, {"init", "logEvent", "logScreenName"}, limits);
}

}  // namespace duster
