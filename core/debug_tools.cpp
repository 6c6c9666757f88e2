#include "core/debug_tools.h"

#include <algorithm>
#include <cmath>

#include "core/app.h"
#include "platform/runtime/runtime.h"

namespace duster {

bool FrameRates::add(double now_ms) {
  const double delta = now_ms - prev_ms_;
  if (delta <= 0) return false;
  prev_ms_ = now_ms;
  rate_ = static_cast<int>(std::floor(1000.0 / delta));
  ring_[next_] = rate_;
  next_ = (next_ + 1) % kSize;
  count_ = std::min(count_ + 1, kSize);
  return true;
}

int FrameRates::minimum() const {
  if (count_ == 0) return 0;
  return *std::min_element(ring_.begin(), ring_.begin() + static_cast<std::ptrdiff_t>(count_));
}

}  // namespace duster
