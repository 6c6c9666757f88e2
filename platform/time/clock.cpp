#include "platform/time/clock.h"

#include <cstring>

namespace pf {

void Clock::set_zone_name(const char* name) {
  if (!name) {
    zone_[0] = 0;
    return;
  }
  std::strncpy(zone_, name, sizeof zone_ - 1);
  zone_[sizeof zone_ - 1] = 0;
}

}  // namespace pf
