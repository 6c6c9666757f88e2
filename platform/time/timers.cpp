/*
 * Keeps a list of timers and fires those whose time has come. A handle and the list share one
 * state object, so cancelling, pausing and resuming only edit that object, and the next update()
 * pass obeys it. Each step needs begin_step() before update(), because a timer fires only once the
 * frame count has passed the one it was made in.
 */
#include "platform/time/timers.h"

#include <algorithm>

namespace pf {

void TimerHandle::cancel() {
  if (!s_ || s_->cancelled || s_->finished) return;
  s_->cancelled = true;
  s_->fn = nullptr;
}

double TimerHandle::pause() {
  if (!alive() || !s_->owner) return -1;
  if (s_->paused) return s_->remaining;
  s_->paused = true;
  s_->remaining = std::max(0.0, s_->due - s_->owner->now_());
  return s_->remaining;
}

double TimerHandle::resume() {
  if (!alive() || !s_->paused || !s_->owner) return -1;
  s_->paused = false;
  s_->due = s_->owner->now_() + s_->remaining;
  return s_->remaining;
}

Timers::~Timers() { cancel_all(); }

TimerHandle Timers::after(double delay_ms, std::function<void()> fn) {
  return every(delay_ms, 1, [f = std::move(fn)](int) { f(); });
}

TimerHandle Timers::every(double delay_ms, int iterations, std::function<void(int)> fn) {
  auto s = std::make_shared<detail::TimerState>();
  s->owner = this;
  s->seq = next_seq_++;
  s->frame_made = frame_;
  s->delay = std::max(0.0, delay_ms);
  s->due = now_() + s->delay;
  s->iterations = std::max(0, iterations);
  s->fn = std::move(fn);
  timers_.push_back(s);
  return TimerHandle(s);
}

void Timers::update() {
  const double now = now_();
  // A timer made during this step has frame_made == frame_ and waits for
  // the next one.
  constexpr double kEps = 1e-6;  // frame times are sums of 1000/60
  // Callbacks may add timers or call cancel_all(), so the pass runs over its own list, whose
  // shared pointers keep the states alive.
  std::vector<std::shared_ptr<detail::TimerState>> due;
  for (auto& t : timers_)
    if (!t->cancelled && !t->finished && !t->paused && t->frame_made < frame_ && t->due <= now + kEps) due.push_back(t);
  std::stable_sort(due.begin(), due.end(), [](const auto& a, const auto& b) {
    return a->due != b->due ? a->due < b->due : a->seq < b->seq;
  });
  for (auto& t : due) {
    // An earlier timer of this frame may have cancelled or paused this one.
    if (t->cancelled || t->finished || t->paused) continue;
    t->fired++;
    const bool last = t->iterations != 0 && t->fired >= t->iterations;
    // A repeating timer runs a copy, since its function may cancel the timer and thereby clear the
    // stored one.
    auto fn = last ? std::move(t->fn) : t->fn;
    if (last) {
      t->finished = true;
      t->fn = nullptr;
    } else {
      // Counting from the due time, not from now, avoids drift: a 40 ms timer that fires at 50 is
      // next due at 80.
      t->due += t->delay;
    }
    if (!fn) continue;
    try {
      fn(t->fired);
    } catch (...) {
      if (!sink_) throw;
      sink_(std::current_exception());
    }
  }
  std::erase_if(timers_, [](const auto& t) { return t->cancelled || t->finished; });
}

size_t Timers::live_count() const {
  return static_cast<size_t>(std::count_if(timers_.begin(), timers_.end(),
                                           [](const auto& t) { return !t->cancelled && !t->finished; }));
}

// Handles can outlive this object; the cancelled mark makes alive() false, so they stop before
// using the owner pointer.
void Timers::cancel_all() {
  for (auto& t : timers_) {
    t->cancelled = true;
    t->fn = nullptr;
  }
  timers_.clear();
}

}  // namespace pf
