#pragma once
// Step animations that any display node can wear: `bounce`, the step-wise
// scale animation behind every press and every popup's pop-in, its position
// and opacity cousins, the rotation wobbles `add_shake_effect` and `shake`,
// `arc_transition` and `hint_bounce`.
//
// An effect keeps its running tween on the node it animates, in the field
// named by its `name` ("transition" is the node's main tween, so the owning
// object's cancel_transition, destroy_item, destroy and pause act on it).
// Callbacks of bounce, bouncexy, bounce_alpha and of a stopped shake arrive
// through 0 ms timers that no object records: they run on a later frame,
// even when the node's owner was destroyed in between (they then see a
// removed node, never freed memory).
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/display/node.h"

namespace duster {

class App;

struct BounceParams {
  std::string name = "bounce";
  std::vector<double> times;  // ms per step; required to start
  std::vector<double> scales;
  std::optional<std::vector<double>> scales_x, scales_y;  // default: scales
  std::optional<double> start_scale_x, start_scale_y;     // default: current
  double end_scale_x = 1, end_scale_y = 1;                // set by "stop"
  double flipped = 1;  // factor of every x target (-1 for mirrored nodes)
  bool loop = false;
  std::string action = "start";
  std::function<void()> callback;
  // step_callbacks[i] runs when step i (1-based) completes, but the last.
  std::map<int, std::function<void()>> step_callbacks;
  std::map<int, std::string> easings;  // curve names by step; absent: linear
  bool x_fixed = false, y_fixed = false;
};
void bounce(App& app, const pf::NodePtr& node, const BounceParams& params);

// The press feedbacks that recur among the callers.
BounceParams strong_press();  // 100,50,50,50,50 ms to 1.2,0.9,1.1,0.95,1
BounceParams light_press(double own_scale = 1);  // 75,75,75,50,50 to 1.1,0.9,1.05,0.95,1 (x own scale)
BounceParams pop_in();        // 200,200,50,50,50,50 to 0.0001,1.2,0.9,1.1,0.95,1

struct BounceXYParams {
  std::string name = "bounce";
  std::vector<double> times, offsets_x, offsets_y;
  bool loop = false;
  std::string action = "start";
  std::function<void()> callback;
  bool fixed = false;  // offsets are absolute positions
  std::map<int, std::string> easings;
  std::map<int, std::function<void()>> step_callbacks;
};
void bouncexy(App& app, const pf::NodePtr& node, const BounceXYParams& params);

struct BounceAlphaParams {
  std::string name = "bounce";
  std::vector<double> times, values;
  bool loop = false;
  std::string action = "start";
  std::function<void()> callback;
  std::map<int, std::function<void()>> step_callbacks;
  std::map<int, std::string> easings;
};
void bounce_alpha(App& app, const pf::NodePtr& node, const BounceAlphaParams& params);

struct ShakeParams {
  double angle = 10;
  double time_min = 500;
  std::optional<double> time_max;  // default time_min
  std::optional<int> loops;        // cycles per run; absent: endless
  std::string name = "shake";
  double xReference_offset = 0, yReference_offset = 0;
  std::function<void()> callback;
  std::map<int, std::function<void()>> step_callbacks;  // by step 1..3
};

// The state `add_shake_effect` keeps on its node (`shake_params`).
struct ShakeState {
  double angle = 10, time_min = 500, time_max = 500, time = 0;
  std::optional<int> loops;
  std::optional<int> loop_cnt;  // cycles of the active run; absent: no run
  double orig_angle = 0;
  int step = 1;
  double orig_xReference = 0.5, orig_yReference = 0.5;
  double xReference_offset = 0, yReference_offset = 0;
  std::function<void()> callback;
  std::map<int, std::function<void()>> step_callbacks;
  std::string shake_effect_name = "shake";
};
// Gives the node `shake_params` and its start_shake / stop_shake.
void add_shake_effect(App& app, const pf::NodePtr& node, const ShakeParams& params);
// The node's shake state, or null when add_shake_effect was never applied.
ShakeState* shake_params(pf::Node& node);
void start_shake(App& app, const pf::NodePtr& node);
void stop_shake(App& app, const pf::NodePtr& node, bool keep_pose = false);

struct TimedShakeParams {
  std::string name = "shake";
  std::optional<std::string> loop_timer_name;  // default name + "_timer"
  double angle = 10;
  double time_min = 500;
  std::optional<double> time_max;
  std::optional<int> loops;
  double xReference_offset = 0, yReference_offset = 0;
  std::string action = "start";
  std::function<void()> callback;
  bool half_shake = false;
  double angle_decrease_factor = 0;
};
// The timer-driven wobble.
void shake(App& app, const pf::NodePtr& node, const TimedShakeParams& params);

struct ArcParams {
  double time = 1000, radius = 100;
  std::optional<double> start_x, start_y;
  std::string tag = "arc_transition";
  double flatten_by = 1;
  std::function<void()> callback;
};
// Returns the tag of its tweens (empty without a node).
std::string arc_transition(App& app, const pf::NodePtr& node, const ArcParams& params);

void hint_bounce(App& app, const pf::NodePtr& node, double scale = 1, std::function<void(pf::Node&)> callback = {},
                 double strength = 1, double delay = 0);

}  // namespace duster
