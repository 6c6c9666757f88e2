#include "platform/time/clock.h"

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>

namespace pf {
namespace {

// The IANA name of the local zone: TZ when it names a zone file, else the
// zone that /etc/localtime links to; "" when neither tells.
std::string system_zone_name() {
  namespace fs = std::filesystem;
  const fs::path zoneinfo = "/usr/share/zoneinfo";
  std::error_code ec;
  if (const char* tz = std::getenv("TZ"); tz && *tz) {
    std::string name = tz[0] == ':' ? tz + 1 : tz;
    if (!name.empty() && name[0] != '/' && name.find("..") == std::string::npos &&
        fs::is_regular_file(zoneinfo / name, ec))
      return name;
  }
  const std::string target = fs::read_symlink("/etc/localtime", ec).string();
  const auto at = target.find("zoneinfo/");
  return ec || at == std::string::npos ? "" : target.substr(at + 9);
}

}  // namespace

void Clock::set_zone_name(const char* name) {
  if (!name) {
    zone_[0] = 0;
    return;
  }
  std::strncpy(zone_, name, sizeof zone_ - 1);
  zone_[sizeof zone_ - 1] = 0;
}

void Clock::follow_system() {
  timespec ts{};
  if (clock_gettime(CLOCK_REALTIME, &ts) == 0) set_epoch_seconds_exact(static_cast<double>(ts.tv_sec) + ts.tv_nsec / 1e9);
}

void Clock::set_from_system() {
  const std::time_t now = std::time(nullptr);
  follow_system();
  std::tm local{};
  if (localtime_r(&now, &local)) set_utc_offset_seconds(static_cast<int32_t>(local.tm_gmtoff));
  set_zone_name(system_zone_name().c_str());
}

}  // namespace pf
