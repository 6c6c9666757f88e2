/*
 * Animates a display node as a chain of legs, where the end of one leg sets off the next. The
 * bounces and the hint pack their targets into a shared StepRun and hand it to run_step, which
 * chains through tween completions. One wobble keeps its state on the node and chains the same
 * way; the other sets a timer for each leg. The arc instead runs three tweens side by side. Tweens
 * sit in named fields of the node, so a bounce cancels whatever tween runs under its name, and two
 * that should run together need different names.
 */
#include "core/ui_effects.h"

#include <cmath>
#include <memory>

#include "core/app.h"
#include "core/lib_object.h"
#include "platform/runtime/runtime.h"
#include "platform/tween/tweens.h"

namespace duster {

namespace {

void say(pf::Runtime& rt, const std::string& text) { rt.log().plain("UI EFFECTS", text); }

// Delivers `fn` on a later frame through a 0 ms timer that no object holds.
void later(pf::Runtime& rt, std::function<void()> fn) {
  // An empty function sets no timer, so callers need not check an optional callback.
  if (fn) rt.timers().after(0, std::move(fn));
}

// A sequence of tween steps on one node, each held in the node's field
// `field`; the engine behind bounce, bouncexy and bounce_alpha.
struct StepRun {
  pf::Runtime* rt;
  std::weak_ptr<pf::Node> node;
  std::string field;
  std::vector<double> times;
  // Asked at the start of each step rather than up front, so a target can build on where the node
  // stands by then.
  std::function<pf::TweenProps(pf::Node&, size_t i)> props;  // 0-based step
  std::map<int, std::string> easings;
  std::map<int, std::function<void()>> step_callbacks;
  bool loop = false;
  std::function<void()> callback;
  double first_delay = 0;      // ms before the first step moves
  bool callback_now = false;   // call back from the last completion itself
};

// Starts step i and leaves its completion to start the next one; the pointer captured there keeps
// the run alive in between. A node that is gone or removed ends the run here, without the
// callback.
void run_step(const std::shared_ptr<StepRun>& run, size_t i) {
  auto node = run->node.lock();
  if (!node || node->removed()) return;
  auto& field = tween_field(*node, run->field);
  field.cancel();
  pf::TweenParams tp;
  tp.time = run->times[i];
  // A looping run waits this delay again each round, as a round starts at step 0.
  if (i == 0) tp.delay = run->first_delay;
  if (auto e = run->easings.find(int(i) + 1); e != run->easings.end()) tp.easing = pf::easing::by_name(e->second);
  tp.onComplete = [run, i] {
    auto n = run->node.lock();
    if (!n) return;
    const size_t steps = run->times.size();
    if (i + 1 < steps) {
      if (auto cb = run->step_callbacks.find(int(i) + 1); cb != run->step_callbacks.end() && cb->second) cb->second();
      run_step(run, i + 1);
    } else if (run->loop) {
      run_step(run, 0);
    } else {
      // Emptied before the callback runs, so that an effect the callback starts under the same
      // name is not wiped afterwards.
      tween_field(*n, run->field) = {};
      if (run->callback_now) {
        if (run->callback) run->callback();
      } else {
        later(*run->rt, run->callback);
      }
    }
  };
  field = run->rt->tweens().to(node, run->props(*node, i), std::move(tp));
}

// Cancels the tween in the node's field and clears it.
void clear_field(pf::Node& node, const std::string& name) {
  auto& f = tween_field(node, name);
  f.cancel();
  f = {};
}

// The common head of the step effects: "stop" cancels the tween in the
// field and calls back on a later frame, and only "start" goes on. True when
// the call is over.
bool stopped_or_refused(pf::Runtime& rt, pf::Node& node, const std::string& field, const std::string& action,
                        const std::function<void()>& callback) {
  if (action == "stop") {
    clear_field(node, field);
    later(rt, callback);
    return true;
  }
  if (action == "start") return false;
  say(rt, "Undefined action specified");
  return true;
}

// Starts a step run of the effect on the node.
template <class Params>
void start_steps(pf::Runtime& rt, const pf::NodePtr& node, const Params& p,
                 std::function<pf::TweenProps(pf::Node&, size_t)> props) {
  run_step(std::make_shared<StepRun>(StepRun{&rt, node, p.name, p.times, std::move(props), p.easings, p.step_callbacks,
                                             p.loop, p.callback}),
           0);
}

bool check_node(pf::Runtime& rt, const pf::NodePtr& node) {
  if (node) return true;
  say(rt, "No object!");
  return false;
}

}  // namespace

void bounce(App& app, const pf::NodePtr& node, const BounceParams& p) {
  auto& rt = app.rt;
  if (!check_node(rt, node)) return;
  // Set here so that a stop in mid-bounce does not leave the node at an in-between scale.
  if (p.action == "stop") {
    node->xScale = p.end_scale_x;
    node->yScale = p.end_scale_y;
  }
  if (stopped_or_refused(rt, *node, p.name, p.action, p.callback)) return;
  const auto& sx = p.scales_x ? *p.scales_x : p.scales;
  const auto& sy = p.scales_y ? *p.scales_y : p.scales;
  // The checks come before the node is touched, so refused input leaves its scale, visibility and
  // running tween as they were.
  if (p.times.empty()) return say(rt, "Times table not provided!");
  if (sx.empty()) return say(rt, "Scales table (x) not provided!");
  if (sy.empty()) return say(rt, "Scales table (y) not provided!");
  if (sx.size() != p.times.size() || sy.size() != p.times.size())
    return say(rt, "Lenghts of times and scales tables must match!");
  node->xScale = p.start_scale_x.value_or(node->xScale);
  node->yScale = p.start_scale_y.value_or(node->yScale);
  node->isVisible = true;
  // The tables are captured by copy, since later steps run after this call has returned. A
  // `flipped` of -1 turns an x target of 1.2 into -1.2 and leaves y alone. A fixed axis is left
  // out of the tween altogether.
  start_steps(rt, node, p, [sx, sy, flipped = p.flipped, xf = p.x_fixed, yf = p.y_fixed](pf::Node&, size_t i) {
    pf::TweenProps props;
    if (!xf) props.emplace_back("xScale", sx[i] * flipped);
    if (!yf) props.emplace_back("yScale", sy[i]);
    return props;
  });
}

BounceParams strong_press() {
  BounceParams p;
  p.times = {100, 50, 50, 50, 50};
  p.scales = {1.2, 0.9, 1.1, 0.95, 1};
  return p;
}

BounceParams light_press(double s) {
  // For a node that rests at s = 0.5 the targets are 0.55, 0.45, 0.525, 0.475 and 0.5, so it ends
  // at its own size after 325 ms.
  BounceParams p;
  p.times = {75, 75, 75, 50, 50};
  p.scales = {1.1 * s, 0.9 * s, 1.05 * s, 0.95 * s, 1 * s};
  return p;
}

BounceParams pop_in() {
  BounceParams p;
  p.times = {200, 200, 50, 50, 50, 50};
  p.scales = {0.0001, 1.2, 0.9, 1.1, 0.95, 1};
  return p;
}

void bouncexy(App& app, const pf::NodePtr& node, const BounceXYParams& p) {
  auto& rt = app.rt;
  if (!check_node(rt, node) || stopped_or_refused(rt, *node, p.name, p.action, p.callback)) return;
  if (p.times.empty()) return say(rt, "Times table not provided!");
  if (p.offsets_x.empty()) return say(rt, "Offsets x table not provided!");
  if (p.offsets_y.empty()) return say(rt, "Offsets y table not provided!");
  if (p.offsets_x.size() != p.times.size()) return say(rt, "Lenghts of times and x offsets tables must match!");
  if (p.offsets_y.size() != p.times.size()) return say(rt, "Lenghts of times and y offsets tables must match!");
  // Relative offsets add up, as each starts from the position the last step left: from x = 100,
  // offsets 10 and -10 go to 110 and back to 100. In a loop, offsets that do not sum to zero carry
  // the node further each round.
  start_steps(rt, node, p, [ox = p.offsets_x, oy = p.offsets_y, fixed = p.fixed](pf::Node& n, size_t i) {
    return pf::TweenProps{{"x", fixed ? ox[i] : n.x + ox[i]}, {"y", fixed ? oy[i] : n.y + oy[i]}};
  });
}

void bounce_alpha(App& app, const pf::NodePtr& node, const BounceAlphaParams& p) {
  auto& rt = app.rt;
  if (!check_node(rt, node) || stopped_or_refused(rt, *node, p.name, p.action, p.callback)) return;
  if (p.times.empty()) return say(rt, "Times table not provided!");
  if (p.values.empty()) return say(rt, "Scales table not provided!");
  if (p.values.size() != p.times.size()) return say(rt, "Lenghts of times and scales tables must match!");
  start_steps(rt, node, p, [v = p.values](pf::Node&, size_t i) { return pf::TweenProps{{"alpha", v[i]}}; });
}

// ---- add_shake_effect ------------------------------------------------------

namespace {
std::shared_ptr<ShakeState> shake_state(pf::Node& node) {
  return fields(node).shake;
}

// Moves the pivot by the offsets while keeping the picture in place.
void shift_pivot(pf::Node& n, const ShakeState& s, double sign) {
  const double w = n.width(), h = n.height();
  // An offset of 20 on a width of 100 takes anchorX from 0.5 to 0.7 and moves x by 20; a sign of
  // -1 takes both back. The checks avoid a division by zero.
  if (w != 0) n.anchorX += sign * s.xReference_offset / w;
  if (h != 0) n.anchorY += sign * s.yReference_offset / h;
  n.x += sign * s.xReference_offset;
  n.y += sign * s.yReference_offset;
}
}  // namespace

ShakeState* shake_params(pf::Node& node) { return shake_state(node).get(); }

// Records the settings and the present pose; nothing moves until start_shake. Call it with the
// node at rest, since stop_shake returns the rotation and anchors to what is stored here.
void add_shake_effect(App& app, const pf::NodePtr& node, const ShakeParams& p) {
  if (!check_node(app.rt, node)) return;
  auto s = std::make_shared<ShakeState>();
  s->angle = p.angle;
  s->time_min = p.time_min;
  s->time_max = p.time_max.value_or(p.time_min);
  s->loops = p.loops;
  s->orig_angle = node->rotation;
  s->step = 1;
  s->orig_xReference = node->anchorX;
  s->orig_yReference = node->anchorY;
  s->xReference_offset = p.xReference_offset;
  s->yReference_offset = p.yReference_offset;
  s->callback = p.callback;
  s->step_callbacks = p.step_callbacks;
  s->shake_effect_name = p.name;
  fields(*node).shake = s;
}

// With keep_pose the tween is cancelled but the step and cycle count survive, so start_shake takes
// up the same step again. Otherwise the pose is restored and the run is over. The callback is not
// called from here.
void stop_shake(App& app, const pf::NodePtr& node, bool keep_pose) {
  if (!node) return;
  auto s = shake_state(*node);
  if (!s) return;
  clear_field(*node, s->shake_effect_name);
  if (keep_pose) return;
  node->rotation = s->orig_angle;
  s->step = 1;
  // A set loop_cnt means that the pivot is shifted, so a second stop does not move x and y again.
  // The reset must therefore come after this test.
  if (s->loop_cnt) shift_pivot(*node, *s, -1);
  node->anchorX = s->orig_xReference;
  node->anchorY = s->orig_yReference;
  s->loop_cnt.reset();
}

void start_shake(App& app, const pf::NodePtr& node) {
  if (!node) return;
  auto s = shake_state(*node);
  if (!s) return;
  // The pivot moves once, when a run begins. This function is called again for each leg, and
  // without the test the offsets would pile up.
  if (!s->loop_cnt) {
    s->loop_cnt = 0;
    shift_pivot(*node, *s, +1);
  }
  stop_shake(app, node, true);
  double target = 0, duration = 0;
  switch (s->step) {
    case 1:
      // Drawn once a cycle, so that the three legs fit together: an angle of 10 and a time of 500
      // give 125 ms to 10, 250 ms to -10 and 125 ms back to the recorded rotation.
      s->time = s->time_min != s->time_max
                    ? double(app.rt.random().range(int64_t(std::llround(s->time_min)), int64_t(std::llround(s->time_max))))
                    : s->time_min;
      target = s->angle;
      duration = s->time / 4;
      break;
    case 2:
      target = -s->angle;
      duration = s->time / 2;
      break;
    default:
      target = s->orig_angle;
      duration = s->time / 4;
      break;
  }
  pf::TweenParams tp;
  tp.time = duration;
  std::weak_ptr<pf::Node> weak = node;
  App* a = &app;
  tp.onComplete = [weak, a] {
    auto n = weak.lock();
    if (!n) return;
    auto st = shake_state(*n);
    if (!st) return;
    if (auto cb = st->step_callbacks.find(st->step); cb != st->step_callbacks.end() && cb->second) cb->second();
    if (++st->step > 3) {
      st->step = 1;
      st->loop_cnt = st->loop_cnt.value_or(0) + 1;
    }
    // A cycle counts after its third leg, so with `loops` at 2 the run ends after the sixth. The
    // pose is restored before the callback, which may thus start the shake anew.
    if (st->loops && st->loop_cnt.value_or(0) >= *st->loops) {
      auto callback = st->callback;
      stop_shake(*a, n, false);
      if (callback) callback();
    } else {
      start_shake(*a, n);
    }
  };
  tween_field(*node, s->shake_effect_name) = app.rt.tweens().to(node, {{"rotation", target}}, std::move(tp));
}

// ---- shake (timer driven) --------------------------------------------------

namespace {
struct TimedShake {
  pf::Runtime* rt;
  std::weak_ptr<pf::Node> node;
  TimedShakeParams p;
  std::string timer_name;
  double angle;
  double rest_rotation, rest_ax, rest_ay;
  int step = 1;
  int cycles = 0;
  double cycle_time = 0;
};

pf::TimerHandle& shake_timer(pf::Node& n, const std::string& name) { return fields(n).effect_timers[name]; }

void timed_shake_finish(const std::shared_ptr<TimedShake>& t, pf::Node& n) {
  n.rotation = t->rest_rotation;
  n.anchorX = t->rest_ax;
  n.anchorY = t->rest_ay;
  // The offset is subtracted instead of restoring a stored x, so a move made elsewhere during the
  // wobble is kept.
  n.x -= t->p.xReference_offset;
  n.y -= t->p.yReference_offset;
  if (t->p.callback) t->p.callback();
}

// Plays one leg: a tween turns the node, and a timer of the same length calls this function again.
// The timer owns the state but the state holds the node weakly, so the chain ends by itself once
// the node is gone.
void timed_shake_step(const std::shared_ptr<TimedShake>& t) {
  auto n = t->node.lock();
  if (!n || n->removed()) return;
  const int steps = t->p.half_shake ? 2 : 3;
  if (t->step == 1) {
    if (t->p.loops && t->cycles >= *t->p.loops) return timed_shake_finish(t, *n);
    const double tmax = t->p.time_max.value_or(t->p.time_min);
    t->cycle_time = t->p.time_min != tmax ? double(t->rt->random().range(int64_t(t->p.time_min), int64_t(tmax)))
                                          : t->p.time_min;
  }
  double target, duration;
  if (t->p.half_shake) {
    target = t->step == 1 ? t->rest_rotation + t->angle : t->rest_rotation;
    duration = t->cycle_time / 2;
  } else if (t->step == 1) {
    target = t->rest_rotation + t->angle, duration = t->cycle_time / 4;
  } else if (t->step == 2) {
    target = t->rest_rotation - t->angle, duration = t->cycle_time / 2;
  } else {
    target = t->rest_rotation, duration = t->cycle_time / 4;
  }
  auto& tw = tween_field(*n, t->p.name);
  tw.cancel();
  pf::TweenParams tp;
  tp.time = duration;
  tw = t->rt->tweens().to(n, {{"rotation", target}}, std::move(tp));
  if (t->step == steps) {
    // The swing shrinks after each cycle: 10 with a factor of 0.2 becomes 8, then 6.4.
    t->angle *= 1 - t->p.angle_decrease_factor;
    t->cycles++;
    t->step = 1;
  } else {
    t->step++;
  }
  shake_timer(*n, t->timer_name) = t->rt->timers().after(duration, [t] { timed_shake_step(t); });
}
}  // namespace

void shake(App& app, const pf::NodePtr& node, const TimedShakeParams& p) {
  auto& rt = app.rt;
  if (!check_node(rt, node)) return;
  // "stop" must be given the same names as "start", or it looks in other fields and the wobble
  // goes on.
  const std::string timer_name = p.loop_timer_name.value_or(p.name + "_timer");
  if (p.action == "stop") {
    auto& timer = shake_timer(*node, timer_name);
    // Cancelling the tween alone would let the timer start the next leg.
    timer.cancel();
    timer = {};
    clear_field(*node, p.name);
    later(rt, p.callback);
    return;
  }
  if (p.action != "start") return say(rt, "Undefined action specified");
  // The rest pose is taken before the pivot shift below, because timed_shake_finish puts these
  // anchors back.
  auto t = std::make_shared<TimedShake>(
      TimedShake{&rt, node, p, timer_name, p.angle, node->rotation, node->anchorX, node->anchorY});
  const double w = node->width(), h = node->height();
  if (w != 0) node->anchorX += p.xReference_offset / w;
  if (h != 0) node->anchorY += p.yReference_offset / h;
  node->x += p.xReference_offset;
  node->y += p.yReference_offset;
  timed_shake_step(t);
}

// ---- arc_transition, hint_bounce ------------------------------------------

std::string arc_transition(App& app, const pf::NodePtr& node, const ArcParams& p) {
  if (!check_node(app.rt, node)) return {};
  auto& tweens = app.rt.tweens();
  // The sine curves of x and y together trace a half circle. From (50, 300) with radius 100 and
  // time 1000, x reaches 250 in 1000 ms, while y goes to 200 in the first 500 ms and back to 300
  // in the rest. With flatten_by at 0.5, y would turn at 250.
  const double sx = p.start_x.value_or(node->x), sy = p.start_y.value_or(node->y);
  pf::TweenParams tx;
  tx.time = p.time;
  tx.easing = pf::easing::inOutSine;
  // The x tween lasts the whole time, so it carries the callback.
  tx.onComplete = p.callback;
  // The returned tag is only the stem of the field names; stopping the arc takes ":x", ":y1" and
  // ":y2".
  tween_field(*node, p.tag + ":x") = tweens.to(node, {{"x", sx + 2 * p.radius}}, std::move(tx));
  pf::TweenParams up;
  up.time = p.time / 2;
  up.easing = pf::easing::outSine;
  tween_field(*node, p.tag + ":y1") = tweens.to(node, {{"y", sy - p.radius * p.flatten_by}}, std::move(up));
  pf::TweenParams down;
  down.time = p.time / 2;
  down.delay = p.time / 2;
  down.easing = pf::easing::inSine;
  tween_field(*node, p.tag + ":y2") = tweens.to(node, {{"y", sy}}, std::move(down));
  return p.tag;
}

void hint_bounce(App& app, const pf::NodePtr& node, double scale, std::function<void(pf::Node&)> callback,
                 double strength, double delay) {
  if (!node) return;
  clear_field(*node, "transition");
  node->xScale = node->yScale = scale;
  // A scale of 2 with strength 0.5 gives 2.1, 2, 2.15 and 2.
  const std::vector<double> scales{(1 + 0.1 * strength) * scale, scale, (1 + 0.15 * strength) * scale, scale};
  std::weak_ptr<pf::Node> weak = node;
  // The closing `true` makes the callback run straight from the last completion. `props` is null
  // here and must be set before run_step, which calls it.
  auto run = std::make_shared<StepRun>(StepRun{&app.rt, node, "transition", {80, 200, 200, 200}, nullptr,
                                               {{1, "outSine"}, {2, "inOutSine"}, {3, "inOutSine"}, {4, "inOutSine"}},
                                               {}, false, nullptr, delay, true});
  if (callback)
    run->callback = [weak, callback] {
      if (auto n = weak.lock()) callback(*n);
    };
  run->props = [scales](pf::Node&, size_t i) { return pf::TweenProps{{"xScale", scales[i]}, {"yScale", scales[i]}}; };
  run_step(run, 0);
}

}  // namespace duster
