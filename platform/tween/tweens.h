#pragma once
// Tweens: numeric properties of a target moved over time on an easing curve.
//
// Rules the game relies on:
// - a target is held weakly; once it is gone (destroyed, or removed from the
//   display tree) its tweens drop themselves quietly: no on-complete, no
//   on-cancel;
// - a tween first moves in the runtime step after the one in which it was
//   made, so every tween, even one of 0 ms, lasts at least one frame; its
//   time counts from the moment it was made;
// - the start values are read at the tween's first move (after its delay),
//   so a delayed tween continues from wherever an earlier one left the
//   property;
// - the last step sets the end values exactly (start + delta for relative
//   moves; the start values again for "continuousLoop");
// - cancelling, pausing or resuming a handle that already ended or was
//   cancelled does nothing.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/property.h"
#include "platform/tween/easing.h"

namespace pf {

class Log;
class Tweens;

// Property name and end value (or offset, for relative moves).
using TweenProps = std::vector<std::pair<std::string, double>>;

struct TweenParams {
  double time = 500;        // ms for one run; 0 ends on the next frame
  double delay = 0;         // ms before the tween starts moving
  Easing easing = nullptr;  // nullptr: linear
  bool delta = false;       // values are offsets from the start values
  int iterations = 1;       // runs from start to end; 0 (or less): forever
  std::function<void()> onComplete = nullptr;  // after the last run
  std::function<void()> onCancel = nullptr;    // when cancelled through a handle
  // After every move, with the time fraction (0..1) of the current run.
  std::function<void(double fraction)> onStep = nullptr;
};

namespace detail {
struct TweenState {
  struct Prop {
    std::string name;
    double value;  // end value, or offset when relative
    double start = 0;
    double end = 0;
  };
  Tweens* owner = nullptr;
  std::weak_ptr<Tweenable> target;
  std::vector<Prop> props;
  TweenParams params;
  uint64_t frame_made = 0;
  double run_start = 0;  // clock time at which the current run starts
  int runs_done = 0;
  bool started = false;  // start values were read
  bool paused = false;
  double paused_at = 0;
  bool ended = false;    // completed, cancelled or dropped
};
}  // namespace detail

// A handle to a tween. Copies share the tween; an empty handle is valid and
// every operation on it does nothing.
class TweenHandle {
 public:
  TweenHandle() = default;
  explicit TweenHandle(std::shared_ptr<detail::TweenState> s) : s_(std::move(s)) {}

  // Stops the tween where it is and calls its on-cancel (once).
  void cancel();
  // Freezes the tween (its delay too); false when it had already ended.
  bool pause();
  // Continues a paused tween from where it stood; false when not paused.
  bool resume();
  // True until the tween completed, was cancelled or dropped.
  bool alive() const { return s_ && !s_->ended; }
  bool paused() const { return alive() && s_->paused; }
  explicit operator bool() const { return static_cast<bool>(s_); }
  bool operator==(const TweenHandle& o) const { return s_ == o.s_; }

 private:
  std::shared_ptr<detail::TweenState> s_;
};

class Tweens {
 public:
  // `now` is the runtime clock in ms; `log` (optional) gets the debug lines.
  explicit Tweens(std::function<double()> now, Log* log = nullptr) : now_(std::move(now)), log_(log) {}
  ~Tweens();
  Tweens(const Tweens&) = delete;
  Tweens& operator=(const Tweens&) = delete;

  // Moves the target's properties to the given values. A null target, or a
  // property the target does not have, gives a debug line; the other
  // properties still move.
  TweenHandle to(const std::shared_ptr<Tweenable>& target, TweenProps props, TweenParams params = {});

  // Marks the start of a runtime step: tweens made before it move in it.
  void begin_step() { ++frame_; }
  // Moves every running tween to the current clock time. Called once per
  // step by the runtime, after the timers.
  void update();
  // Cancels every running tween (each gets its on-cancel).
  void cancel_all();
  // Tweens that have not ended (for leak checks in tests).
  size_t live_count() const;

  // Every exception that escapes a tween callback goes here (the runtime's
  // error handler); without one it propagates.
  void set_error_sink(std::function<void(std::exception_ptr)> sink) { sink_ = std::move(sink); }

 private:
  friend class TweenHandle;
  using State = detail::TweenState;
  // Moves one tween; returns the callback to run when it completed.
  std::function<void()> advance(State& s, double now);
  void set_all(State& s, double eased, Tweenable& target);
  void call(const std::function<void()>& fn);
  void debug(const std::string& text);

  std::function<double()> now_;
  Log* log_;
  std::vector<std::shared_ptr<State>> tweens_;
  uint64_t frame_ = 0;
  std::function<void(std::exception_ptr)> sink_;
};

}  // namespace pf
