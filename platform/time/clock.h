#pragma once
// The one virtual clock. Nothing in the app reads the system clock: the SDL
// loop feeds real elapsed time into it, tests advance it frame by frame. The
// wall clock beside it follows the system clock only where the runtime is
// told to (the game binary).
#include <cmath>
#include <cstdint>

namespace pf {

class Clock {
 public:
  static constexpr double kFrameMs = 1000.0 / 60.0;

  // Milliseconds since the runtime started.
  double now_ms() const { return now_ms_; }
  double now_seconds() const { return now_ms_ / 1000.0; }
  // Moves time forward (never backwards).
  void advance(double ms) {
    if (ms > 0) now_ms_ += ms;
  }

  // Wall clock, in epoch seconds, for date logic (daily bonus, first start
  // time). It moves with the virtual clock from the value it was last set to;
  // the game binary's runtime sets it from the system clock on every frame
  // (follow_system), tests leave it on the virtual clock.
  int64_t epoch_seconds() const { return static_cast<int64_t>(std::floor(epoch_seconds_exact())); }
  double epoch_seconds_exact() const { return epoch_base_ + (now_ms_ - epoch_set_at_ms_) / 1000.0; }
  void set_epoch_seconds(int64_t s) { set_epoch_seconds_exact(static_cast<double>(s)); }
  void set_epoch_seconds_exact(double s) {
    epoch_base_ = s;
    epoch_set_at_ms_ = now_ms_;
  }
  // Sets the wall clock to the system's, to the microsecond (the runtime
  // does so every frame in the game binary, so that a stall, which the
  // virtual clock skips, loses no date time).
  void follow_system();
  // Local time zone as an offset from UTC in seconds (east positive).
  int32_t utc_offset_seconds() const { return utc_offset_; }
  void set_utc_offset_seconds(int32_t s) { utc_offset_ = s; }
  // Name of a time zone (an IANA name such as "Europe/Berlin") for date logic
  // that must follow daylight-saving changes; empty means the fixed offset.
  const char* zone_name() const { return zone_[0] ? zone_ : nullptr; }
  void set_zone_name(const char* name);
  // Sets the wall clock, the UTC offset and the zone name from the system
  // (the game binary does this once at start; tests keep the fixed date).
  void set_from_system();

 private:
  double now_ms_ = 0;
  double epoch_base_ = 1'767'225'600;  // 2026-01-01T00:00:00Z until set
  double epoch_set_at_ms_ = 0;
  int32_t utc_offset_ = 0;
  char zone_[64] = {0};
};

}  // namespace pf
