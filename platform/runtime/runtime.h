#pragma once
// The Runtime owns every platform facility and runs one frame at a time.
// The SDL loop calls step() with real elapsed time; tests call it with
// 1000/60 ms per frame. Nothing below the game keeps global state: a test
// makes a fresh Runtime and gets a fresh world.
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/runtime/event_bus.h"
#include "platform/time/clock.h"
#include "platform/time/timers.h"

namespace pf {

class Tweens;
class Display;
class Renderer;
class Input;
class Scenes;
class Audio;
class Storage;
class Http;
class Native;
class Extensions;

struct RuntimeOptions {
  // No window. Drawing goes to the null renderer unless `offscreen` is set.
  bool headless = true;
  // Headless but drawing for real into an off-screen SDL renderer, so that
  // screenshots show pixels.
  bool offscreen = false;
  // Window (or off-screen surface) size in pixels.
  int width = 960;
  int height = 640;
  // Documents folder; empty chooses the per-user folder under XDG_DATA_HOME.
  std::string documents_dir{};
  // Read-only resource folder (images/, sounds/, ...); empty: the build's.
  std::string resource_dir{};
  // Device profile name (see platform/native): "android-phone" by default.
  std::string device_profile = "android-phone";
  // Seed of the runtime's random source.
  uint64_t seed = 1;
  // The game binary: the wall clock follows the system clock on every frame
  // (the zone is read at start and on resume) and HTTP time-outs run on real
  // elapsed time; otherwise the clock starts on its fixed date and both run
  // on the virtual clock (tests).
  bool system_time = false;
  // Try to open a real audio device (SDL_mixer); otherwise, or when it fails
  // to open, the silent back end keeps the same channel state and timing.
  bool audio_device = false;
  // Print debug lines.
  bool debug = false;
  // Keep every debug line in memory (tests).
  bool capture_log = false;
};

class Runtime {
 public:
  explicit Runtime(RuntimeOptions options = {});
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  const RuntimeOptions& options() const { return options_; }

  Clock& clock() { return clock_; }
  Timers& timers() { return timers_; }
  EventBus& bus() { return bus_; }
  Log& log() { return log_; }
  Random& random() { return random_; }

  Tweens& tweens() { return *tweens_; }
  Display& display() { return *display_; }
  Renderer& renderer() { return *renderer_; }
  Input& input() { return *input_; }
  Scenes& scenes() { return *scenes_; }
  Audio& audio() { return *audio_; }
  Storage& storage() { return *storage_; }
  Http& http() { return *http_; }
  Native& native() { return *native_; }
  Extensions& extensions() { return *extensions_; }

  // One frame: move the clock by `ms`; "applicationStart" on the first
  // frame; deliver the window's events (window mode; tests inject input
  // through input() between steps); run the polls (HTTP completions, sound
  // ends), the frame listeners, the timers and the tweens; then draw.
  void step(double ms);
  // Runs frames until quit(), or until `max_ms` of virtual time when it is
  // above 0, then raises "applicationExit". A window (or a headless run
  // without a limit) follows the real clock at 60 frames per second, each
  // step capped at 100 ms; a headless run with a limit steps 1000/60 ms
  // frames back to back. While suspended (the window lost its focus or was
  // minimised) the clock stands still. Returns the process exit code.
  int run(double max_ms = 0);
  void quit() { quit_requested_ = true; }
  bool quit_requested() const { return quit_requested_; }
  bool suspended() const { return suspended_; }
  uint64_t frame_count() const { return frame_count_; }

  // "enterFrame": fn gets the time since start in ms. Removal is safe at any
  // time, also from inside a listener.
  ListenerId add_frame_listener(std::function<void(double time_ms)> fn);
  void remove_frame_listener(ListenerId id);

  // System events: "applicationStart", "applicationSuspend",
  // "applicationResume", "applicationExit". Also raised on the bus as
  // {"name":"system","type":...}.
  ListenerId add_system_listener(std::function<void(const std::string& type)> fn);
  void remove_system_listener(ListenerId id);
  void post_system_event(const std::string& type);

  // Work to do once per frame before the frame listeners (facilities that
  // poll, such as HTTP and sound ends). Not for game code.
  ListenerId add_poll(std::function<void()> fn);
  void remove_poll(ListenerId id);

  // The app's one handler for uncaught errors: it gets the message and a
  // stack trace and answers whether it handled the error. Every exception
  // that escapes a handler, timer, tween, touch, key, system event, HTTP
  // completion or scene phase reaches it.
  using ErrorHandler = std::function<bool(const std::string& message, const std::string& trace)>;
  void set_error_handler(ErrorHandler h) { error_handler_ = std::move(h); }
  void report_error(std::exception_ptr e);
  // Runs fn, handing any exception to the error handler.
  template <class F>
  void guard(F&& fn) {
    try {
      fn();
    } catch (...) {
      report_error(std::current_exception());
    }
  }
  // Where the error sink of a facility should point.
  std::function<void(std::exception_ptr)> error_sink() {
    return [this](std::exception_ptr e) { report_error(e); };
  }

 private:
  struct Listener {
    ListenerId id;
    std::function<void(double)> frame;
    std::function<void(const std::string&)> system;
    std::function<void()> poll;
  };
  void run_listeners(std::vector<Listener>& list, const std::function<void(Listener&)>& call);
  void remove_from(std::vector<Listener>& list, ListenerId id);
  // Window mode: quit, focus and input events of SDL (the renderer follows
  // a resized window itself).
  void pump_events();
  // Focus lost or minimised: "applicationSuspend"; back: "applicationResume".
  void set_suspended(bool on);

  RuntimeOptions options_;
  Clock clock_;
  Log log_;
  Random random_;
  EventBus bus_;
  Timers timers_;

  std::unique_ptr<Tweens> tweens_;
  std::unique_ptr<Display> display_;
  std::unique_ptr<Renderer> renderer_;
  std::unique_ptr<Input> input_;
  std::unique_ptr<Scenes> scenes_;
  std::unique_ptr<Audio> audio_;
  std::unique_ptr<Storage> storage_;
  std::unique_ptr<Http> http_;
  std::unique_ptr<Native> native_;
  std::unique_ptr<Extensions> extensions_;

  std::vector<Listener> frame_listeners_;
  std::vector<Listener> system_listeners_;
  std::vector<Listener> polls_;
  ListenerId next_listener_ = 1;
  ErrorHandler error_handler_;
  bool quit_requested_ = false;
  bool started_ = false;
  bool suspended_ = false;
  uint64_t frame_count_ = 0;
};

}  // namespace pf
