#pragma once
// Start-up: the launch stage at once, the second stage 250 ms later, and the
// main step ("EXECUTE_MAIN") inside it, which publishes the app's values in
// their order, loads every sound, starts the music, registers the filter
// effects, installs the overlay, goes to "menu" and, last, installs the one
// key listener that turns the back key into the current scene's
// onBackButtonPressed.
//
// The services of later parts of the game (remote configuration,
// attribution, the ad library, the progress store, the scenes) are reached
// through the hooks, whose defaults stand in for them with one debug line.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/ids.h"
#include "platform/input/input.h"
#include "platform/time/timers.h"

namespace duster {

class App;

struct StartupHooks {
  std::function<void(App&)> remote_config;     // new_config():get_config()
  std::function<void(App&)> attribution_init;  // the attribution module's init
  std::function<void(App&)> load_lib_ads;      // publishes lib_ads, starts it 1000 ms later
  std::function<void(App&)> load_stats;        // publishes stats
  std::function<void(App&)> register_scenes;   // every scene, "menu" among them
};

struct StartupOptions {
  // Seeds the random source from the wall clock (off in tests that seed it).
  bool seed_from_clock = true;
  // The platform's build identifier shown in the start banner.
  std::string build_id = "desktop";
};

class Startup {
 public:
  Startup(App& app, StartupHooks hooks = {}, StartupOptions options = {});
  ~Startup();

  // Runs the launch stage and schedules the second one.
  void launch();
  // The names of the steps done so far, in order (for tests and the log).
  const std::vector<std::string>& steps() const { return steps_; }
  // The key listener (exposed for tests that feed it keys directly).
  bool on_key(const pf::KeyEvent& e);

 private:
  void second_stage();
  void main_step();
  void step(const std::string& name) { steps_.push_back(name); }

  App& app_;
  StartupHooks hooks_;
  StartupOptions options_;
  std::vector<std::string> steps_;
  // The wait for the second stage; a start-up destroyed before it ends
  // takes its second stage with it.
  pf::TimerHandle second_stage_timer_;
  pf::ListenerId system_listener_ = 0;
  pf::ListenerId key_listener_ = 0;
};

}  // namespace duster
