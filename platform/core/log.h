#pragma once
// One logger for the whole app. A line is "TAG (seconds): text"; it is printed
// only while debug output is on, and tests can capture every line.
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace pf {

class Log {
 public:
  // Time source for the "(seconds)" stamp; the runtime points it at its clock.
  void set_time_source(std::function<double()> seconds) { seconds_ = std::move(seconds); }
  // Debug output on or off (the settings' debug flag). Captured lines are kept
  // either way so tests can read them.
  void set_enabled(bool on) { enabled_ = on; }
  bool enabled() const { return enabled_; }
  // Keep every line in memory (tests).
  void set_capture(bool on) { capture_ = on; }

  // A tagged debug line: "TAG (1.234): text", or "TAG: (1): text" for a tag
  // given to use_whole_seconds_form.
  void debug(std::string_view tag, std::string_view text);
  // Lines of `tag` from now on read "TAG: (12): text", the time in whole
  // seconds: the form of the modules that write theirs so.
  void use_whole_seconds_form(std::string tag) { whole_seconds_tags_.insert(std::move(tag)); }
  // A debug line without the time stamp: "TAG: text".
  void plain(std::string_view tag, std::string_view text);
  // An untagged line that is printed in every build (start banner, errors).
  void always(std::string_view text);

  const std::vector<std::string>& lines() const { return lines_; }
  void clear() { lines_.clear(); }
  // True when some captured line contains `needle`.
  bool contains(std::string_view needle) const;

 private:
  std::function<double()> seconds_;
  bool enabled_ = false;
  bool capture_ = false;
  std::vector<std::string> lines_;
  std::set<std::string, std::less<>> whole_seconds_tags_;
};

}  // namespace pf
