#pragma once
// Development tools drawn over the app: the on-screen console (a scrolling
// log that the error handler writes to in debug builds), the frame-rate
// meter and the floating labels of `osd`. None of them shows anything to a
// player of a release build.
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/ids.h"
#include "platform/data/json.h"
#include "platform/display/node.h"
#include "platform/time/timers.h"
#include "platform/tween/tweens.h"

namespace duster {

class App;

// Megabytes of the distinct textures that nodes under `root` show.
double texture_memory_mb(const pf::Node& root);

// The display tree under `root`, for a scripted run to aim by (the game
// binary's script action "dump"). Each node: "kind", "names" (its debug
// name and the item, group or layer names under which an enclosing object
// keeps it), "image" or "text", "x" and "y" (in its parent), "at" (its
// origin in content points), "bounds" (content points: left, top, right,
// bottom), "xScale", "yScale", "rotation", "alpha", "visible", "fill" and an
// object's "data" where they differ from the defaults, and "children" in
// drawing order.
pf::Json display_tree(const pf::Node& root);

struct ConsoleParams {
  std::optional<double> height;  // console_height
  std::optional<std::array<double, 3>> font_color;
  std::optional<double> font_size;
  std::optional<bool> terminal;
};

class Console {
 public:
  explicit Console(App& app);
  ~Console();
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  // Takes the given params, then stops and starts empty and enabled.
  void start(const ConsoleParams& params = {});
  // Disables and removes every line and the group.
  void stop();
  // Adds the line "> " + text (wrapped to the visible width) at the bottom
  // and scrolls older lines up; lines above console_height are dropped.
  // Nothing while disabled. `color` is three components 0..1.
  void print(const std::string& text, const std::vector<double>& color = {});
  // Prints a block of device and build properties.
  void info();

  double console_height;  // points above the visible bottom that stay shown
  bool enabled = false;
  std::array<double, 3> font_color{0, 1, 0};
  double font_size = 8;
  bool terminal = false;  // also write every line to the system log
  pf::GroupPtr group;
  std::vector<std::shared_ptr<pf::TextNode>> lines;

 private:
  App& app_;
};

// The last 30 frame rates and their minimum. A frame with the same time
// stamp as the one before it (or an earlier one) has no rate and is skipped.
class FrameRates {
 public:
  static constexpr size_t kSize = 30;
  // Takes the frame at `now_ms`; false when it had no rate.
  bool add(double now_ms);
  int rate() const { return rate_; }
  int minimum() const;

 private:
  double prev_ms_ = 0;
  std::array<int, kSize> ring_{};
  size_t count_ = 0, next_ = 0;
  int rate_ = 0;
};

class PerformanceOutput {
 public:
  // The one meter of the app, made on the first call: the text "0" at
  // (30, 0), updated every frame to "FPS: rate (min: minimum)".
  static PerformanceOutput& get(App& app);
  explicit PerformanceOutput(App& app);
  ~PerformanceOutput();
  PerformanceOutput(const PerformanceOutput&) = delete;
  PerformanceOutput& operator=(const PerformanceOutput&) = delete;

  pf::GroupPtr group;
  std::shared_ptr<pf::TextNode> framerate;

 private:
  App& app_;
  FrameRates rates_;
  pf::ListenerId listener_ = 0;
};

// What a floating label shows and how it moves.
struct OsdParams {
  std::string text = "x";
  double size = 16;
  std::string font;  // empty: the bold system font
  std::vector<double> color{1, 1, 1};  // 0..1 per channel, optional alpha
  std::string image;                   // when set: an image instead of text
  double width = 100, height = 100;    // size of the image
  double x = 0, y = 0;
  std::weak_ptr<pf::Group> group;  // parent; unset: the stage
  double delay = 0;                // ms before the label shows
  double scalein_time = 250;       // pop from scale 0.01 to 1
  double fadeout_delay = 100;      // between the pop and the fade
  double fadeout_time = 250;       // fade to transparent
  bool fixed = false;              // does not rise
  double distance = 50;            // points it rises
  int cnt = 1;                     // labels made from these params
  double cnt_delay = 0;            // ms between their starts
};

// `osd`: short labels that pop up, rise and fade where something happened.
class Osd {
 public:
  // The app's labels, made on first use.
  static Osd& get(App& app);
  explicit Osd(App& app) : app_(app) {}
  ~Osd() { destroy(); }
  Osd(const Osd&) = delete;
  Osd& operator=(const Osd&) = delete;

  // Shows `cnt` labels, the k-th (from 0) started k x cnt_delay ms from now.
  void show(const OsdParams& params);
  // Makes the lists of live and pending labels when they are missing (they
  // always exist here: nothing to do; show needs no init).
  void init() {}
  // Cancels the labels not yet started and removes the live ones at once.
  void destroy();
  size_t live_count() const { return live_.size(); }
  size_t pending_count() const { return pending_.size(); }

 private:
  struct Label {
    pf::NodePtr node;
    pf::TimerHandle timer;
    pf::TweenHandle transition1;  // the rise
    pf::TweenHandle transition;   // the pop, then the fade
  };
  void start_label(const OsdParams& params);
  void finish(const std::shared_ptr<Label>& label);
  App& app_;
  std::vector<std::shared_ptr<Label>> live_;
  std::vector<pf::TimerHandle> pending_;
};

}  // namespace duster
