#pragma once
// One-shot and repeating timers on the virtual clock.
//
// Rules the game relies on:
// - a timer fires on the first frame whose time is at or after its due time,
//   and at most once per frame (a repeating timer that fell behind catches up
//   one firing per frame);
// - a timer never fires in the runtime step in which it was made, so a 0 ms
//   timer runs on the next frame;
// - timers due in the same frame fire in the order of their due times, ties
//   in the order they were made;
// - cancelling, pausing or resuming a handle that already ran or was
//   cancelled does nothing.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace pf {

class Timers;

namespace detail {
struct TimerState {
  Timers* owner = nullptr;
  uint64_t seq = 0;
  uint64_t frame_made = 0;  // runtime step in which the timer was made
  double delay = 0;        // ms between firings
  double due = 0;          // clock time of the next firing
  int iterations = 1;      // 0: forever
  int fired = 0;
  bool cancelled = false;
  bool finished = false;
  bool paused = false;
  double remaining = 0;    // while paused: ms left until due
  std::function<void(int count)> fn;  // count: 1-based firing number
};
}  // namespace detail

// A handle to a timer. Copies share the timer. An empty handle is valid and
// every operation on it does nothing.
class TimerHandle {
 public:
  TimerHandle() = default;
  explicit TimerHandle(std::shared_ptr<detail::TimerState> s) : s_(std::move(s)) {}

  // Stops the timer for good; its function is released at once.
  void cancel();
  // Pauses; returns the ms that were left, or -1 when the timer had already
  // run out (or was cancelled, or is empty).
  double pause();
  // Resumes a paused timer with the time that was left; returns that time or
  // -1 when there was nothing to resume.
  double resume();
  // True while the timer may still fire (not cancelled, not finished).
  bool alive() const { return s_ && !s_->cancelled && !s_->finished; }
  bool paused() const { return alive() && s_->paused; }
  int fired() const { return s_ ? s_->fired : 0; }
  explicit operator bool() const { return static_cast<bool>(s_); }
  bool operator==(const TimerHandle& o) const { return s_ == o.s_; }

 private:
  std::shared_ptr<detail::TimerState> s_;
};

class Timers {
 public:
  explicit Timers(std::function<double()> now) : now_(std::move(now)) {}
  ~Timers();
  Timers(const Timers&) = delete;
  Timers& operator=(const Timers&) = delete;

  // Calls fn once after `delay_ms`.
  TimerHandle after(double delay_ms, std::function<void()> fn);
  // Calls fn every `delay_ms`, `iterations` times (0: forever). fn gets the
  // 1-based count of the firing.
  TimerHandle every(double delay_ms, int iterations, std::function<void(int count)> fn);

  // Marks the start of a runtime step: timers made before it may fire in it.
  void begin_step() { ++frame_; }
  // Runs the timers that are due at the current clock time. Called once per
  // step by the runtime, after begin_step.
  void update();
  // Timers that may still fire (for leak checks in tests).
  size_t live_count() const;
  void cancel_all();

  // Every exception that escapes a timer function goes here (the runtime's
  // error handler); without one it propagates.
  void set_error_sink(std::function<void(std::exception_ptr)> sink) { sink_ = std::move(sink); }

 private:
  friend class TimerHandle;
  std::function<double()> now_;
  std::vector<std::shared_ptr<detail::TimerState>> timers_;
  uint64_t next_seq_ = 0;
  uint64_t frame_ = 0;
  std::function<void(std::exception_ptr)> sink_;
};

}  // namespace pf
