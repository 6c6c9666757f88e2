/*
 * Moves properties of weakly held targets along easing curves. to() records the wanted values, and
 * each update() passes the running tweens through advance(), which reads the start values on the
 * first move, writes the new ones and hands back the completion callback when the last run is
 * over. Handles share the tween's state with the list, so a tween ended anywhere is only marked,
 * and update() erases it after its loop. Callbacks go through call(), which routes exceptions to
 * the sink.
 */
#include "platform/tween/tweens.h"

#include <algorithm>

#include "platform/core/log.h"

namespace pf {
namespace {

// Frame times are sums of 1000/60, so a run of 300 ms ends on the 18th frame
// only if rounding is forgiven.
constexpr double kEps = 1e-6;

// Ends a tween and lets go of its callbacks (and what they hold).
void release(detail::TweenState& s) {
  s.ended = true;
  s.params.onComplete = nullptr;
  s.params.onCancel = nullptr;
  s.params.onStep = nullptr;
}

}  // namespace

void TweenHandle::cancel() {
  if (!alive()) return;
  // Taken out before release() clears it, and called after the tween is marked ended, so a
  // callback that cancels again does nothing.
  auto fn = std::move(s_->params.onCancel);
  release(*s_);
  if (!fn) return;
  if (s_->owner)
    s_->owner->call(fn);
  else
    fn();
}

bool TweenHandle::pause() {
  if (!alive() || !s_->owner) return false;
  if (!s_->paused) {
    s_->paused = true;
    s_->paused_at = s_->owner->now_();
  }
  return true;
}

bool TweenHandle::resume() {
  if (!alive() || !s_->paused || !s_->owner) return false;
  s_->paused = false;
  // Shifts the start by the length of the pause: started at 100, paused at 150 and resumed at 400,
  // it becomes 350, and 50 ms still count as elapsed.
  s_->run_start += s_->owner->now_() - s_->paused_at;
  return true;
}

Tweens::~Tweens() {
  for (auto& s : tweens_) {
    // Unlike cancel_all(), destruction runs no on-cancel callbacks; it only leaves surviving
    // handles dead.
    release(*s);
    s->owner = nullptr;
  }
}

TweenHandle Tweens::to(const std::shared_ptr<Tweenable>& target, TweenProps props, TweenParams params) {
  if (!target) {
    debug("tween of a missing target");
    return {};
  }
  auto s = std::make_shared<State>();
  s->owner = this;
  s->target = target;
  s->frame_made = frame_;
  params.time = std::max(0.0, params.time);
  s->run_start = now_() + std::max(0.0, params.delay);
  for (auto& [name, value] : props) {
    double current;
    // The value read here only proves that the property exists. A tween left with no properties
    // still runs its time and completes.
    if (!target->get_property(name, current)) {
      debug("no property \"" + name + "\" to tween");
      continue;
    }
    s->props.push_back({std::move(name), value});
  }
  s->params = std::move(params);
  tweens_.push_back(s);
  return TweenHandle(s);
}

void Tweens::set_all(State& s, double eased, Tweenable& target) {
  // Storing the end itself avoids the rounding error of the interpolation.
  for (const auto& p : s.props)
    target.set_property(p.name, eased == 1.0 ? p.end : p.start + (p.end - p.start) * eased);
}

std::function<void()> Tweens::advance(State& s, double now) {
  auto target = s.target.lock();
  if (!target || target->tween_target_gone()) {
    release(s);
    return nullptr;
  }
  if (now + kEps < s.run_start) return nullptr;  // still in its delay
  // Done once, not per run, so a relative tween of +10 from 5 repeats 5 to 15 and does not add up.
  if (!s.started) {
    for (auto& p : s.props) {
      target->get_property(p.name, p.start);
      p.end = s.params.delta ? p.start + p.value : p.value;
    }
    s.started = true;
  }
  const double elapsed = now - s.run_start;
  // A 0 ms run counts as over here, which keeps the division below from a zero time.
  const bool run_over = elapsed + kEps >= s.params.time;
  const double fraction = run_over ? 1.0 : elapsed / s.params.time;
  set_all(s, (s.params.easing ? s.params.easing : easing::linear)(fraction), *target);
  if (s.params.onStep) {
    auto step = s.params.onStep;  // the callback may cancel its own tween
    call([&] { step(fraction); });
    if (s.ended) return nullptr;
  }
  if (!run_over) return nullptr;
  ++s.runs_done;
  if (s.params.iterations <= 0 || s.runs_done < s.params.iterations) {
    // Carries the overshoot into the next run: one of 40 ms that ends on the frame at 50 starts
    // again from 40.
    s.run_start += s.params.time;
    return nullptr;
  }
  auto done = std::move(s.params.onComplete);
  release(s);
  return done;
}

void Tweens::update() {
  const double now = now_();
  // Tweens made by callbacks are appended and wait for the next step; only
  // this loop erases, so indices stay valid.
  const size_t n = tweens_.size();
  for (size_t i = 0; i < n; ++i) {
    // A copy of the pointer, because a callback that makes a tween may reallocate the list.
    auto s = tweens_[i];
    if (s->ended || s->paused || s->frame_made >= frame_) continue;
    if (auto done = advance(*s, now)) call(done);
  }
  std::erase_if(tweens_, [](const auto& s) { return s->ended; });
}

void Tweens::cancel_all() {
  // On-cancel callbacks may append tweens; iterating over a copy stays valid and leaves those new
  // ones running.
  const auto all = tweens_;
  for (const auto& s : all) TweenHandle(s).cancel();
}

size_t Tweens::live_count() const {
  return static_cast<size_t>(std::count_if(tweens_.begin(), tweens_.end(), [](const auto& s) { return !s->ended; }));
}

void Tweens::call(const std::function<void()>& fn) {
  try {
    fn();
  } catch (...) {
    if (!sink_) throw;
    sink_(std::current_exception());
  }
}

void Tweens::debug(const std::string& text) {
  if (log_) log_->debug("TWEEN", text);
}

}  // namespace pf
