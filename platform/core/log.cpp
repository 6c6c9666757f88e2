/*
 * Each line is built once, then printed to stderr, stored in memory or both, as the two flags say.
 * With both off, debug and plain return before they format anything.
 */
#include "platform/core/log.h"

#include <cmath>
#include <cstdio>

namespace pf {

void Log::debug(std::string_view tag, std::string_view text) {
  if (!enabled_ && !capture_) return;
  const double seconds = seconds_ ? seconds_() : 0.0;
  char stamp[40];
  // At 12.7 seconds a tag in the set gets ": (12): " and other tags get " (12.700): ".
  if (whole_seconds_tags_.contains(tag))
    std::snprintf(stamp, sizeof stamp, ": (%lld): ", static_cast<long long>(std::floor(seconds)));
  else
    std::snprintf(stamp, sizeof stamp, " (%.3f): ", seconds);
  std::string line;
  line.reserve(tag.size() + text.size() + 16);
  line.append(tag).append(stamp).append(text);
  if (enabled_) std::fprintf(stderr, "%s\n", line.c_str());
  // The move gives the text away, so printing has to come first.
  if (capture_) lines_.push_back(std::move(line));
}

void Log::plain(std::string_view tag, std::string_view text) {
  if (!enabled_ && !capture_) return;
  std::string line;
  line.append(tag).append(": ").append(text);
  if (enabled_) std::fprintf(stderr, "%s\n", line.c_str());
  if (capture_) lines_.push_back(std::move(line));
}

void Log::always(std::string_view text) {
  // A string_view need not end in a null byte, so its length goes along as the precision.
  std::fprintf(stderr, "%.*s\n", static_cast<int>(text.size()), text.data());
  if (capture_) lines_.emplace_back(text);
}

bool Log::contains(std::string_view needle) const {
  for (const auto& l : lines_)
    if (l.find(needle) != std::string::npos) return true;
  return false;
}

}  // namespace pf
