#include "platform/runtime/runtime.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <thread>

#if __has_include(<execinfo.h>)
#include <cxxabi.h>
#include <execinfo.h>
#define DUSTER_HAVE_BACKTRACE 1
#endif

#include "platform/audio/audio.h"
#include "platform/display/display.h"
#include "platform/extensions/extensions.h"
#include "platform/input/input.h"
#include "platform/native/native.h"
#include "platform/net/http.h"
#include "platform/render/renderer.h"
#include "platform/scene/scenes.h"
#include "platform/storage/storage.h"
#include "platform/tween/tweens.h"

namespace pf {
namespace {

// A stall (a debugger, a slow disk) must not fast-forward the game.
constexpr double kMaxStepMs = 100;

double real_ms() {
  using namespace std::chrono;
  return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

// The stack at the point of the call, one frame a line, names demangled.
std::string backtrace_text() {
#ifdef DUSTER_HAVE_BACKTRACE
  void* frames[48];
  const int n = backtrace(frames, 48);
  char** symbols = backtrace_symbols(frames, n);
  if (!symbols) return "";
  std::string out;
  for (int i = 1; i < n; ++i) {  // 0 is this function
    std::string line = symbols[i];
    // "binary(mangled+0x1f) [0x...]": demangle the part between ( and +.
    const auto open = line.find('('), plus = line.find('+', open);
    if (open != std::string::npos && plus != std::string::npos && plus > open + 1) {
      int status = 0;
      char* name = abi::__cxa_demangle(line.substr(open + 1, plus - open - 1).c_str(), nullptr, nullptr, &status);
      if (status == 0 && name) line = line.substr(0, open + 1) + name + line.substr(plus);
      std::free(name);
    }
    out += line + "\n";
  }
  std::free(symbols);
  return out;
#else
  return "";
#endif
}

std::string message_of(std::exception_ptr e) {
  try {
    std::rethrow_exception(e);
  } catch (const std::exception& ex) {
    return ex.what();
  } catch (const std::string& s) {
    return s;
  } catch (const char* s) {
    return s ? s : "unknown error";
  } catch (...) {
    return "unknown error";
  }
}

}  // namespace

Runtime::Runtime(RuntimeOptions options)
    : options_(std::move(options)), random_(options_.seed), timers_([this] { return clock_.now_ms(); }) {
  if (options_.system_time) clock_.set_from_system();
  log_.set_time_source([this] { return clock_.now_seconds(); });
  log_.set_enabled(options_.debug);
  log_.set_capture(options_.capture_log);
  bus_.set_error_sink(error_sink());
  timers_.set_error_sink(error_sink());
  const auto now = [this] { return clock_.now_ms(); };
  if (!options_.headless) SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);

  // Under a file-size limit a write past it raises SIGXFSZ, whose default
  // ends the process; ignored, the write fails (EFBIG) like on a full disk
  // and the game goes on with the old file whole.
  std::signal(SIGXFSZ, SIG_IGN);
  // Storage first: it settles the documents and resource folders that the
  // display reads images and fonts from.
  storage_ = std::make_unique<Storage>(options_.documents_dir, options_.resource_dir, log_);

  tweens_ = std::make_unique<Tweens>(now, &log_);
  tweens_->set_error_sink(error_sink());
  display_ = std::make_unique<Display>(log_, storage_->resource_dir().string(), storage_->documents_dir().string(),
                                       options_.width, options_.height);
  RendererOptions ro;
  ro.mode = !options_.headless ? RendererMode::Window : options_.offscreen ? RendererMode::Offscreen : RendererMode::Null;
  ro.title = "Dusterlings";
  ro.vsync = !options_.headless;
  renderer_ = make_renderer(ro, *display_, log_);
  input_ = std::make_unique<Input>(display_->stage(), now);
  input_->set_window_mapping([this](double wx, double wy) { return display_->window_to_content(wx, wy); });
  input_->set_error_sink(error_sink());
  // Scene views sit at the bottom of the stage: whatever the app adds
  // later (overlays, letterbox bars) lies above every scene.
  scenes_ = std::make_unique<Scenes>(display_->stage(), *tweens_, &log_);
  scenes_->set_error_sink(error_sink());

  // ---- Facilities of other owners (audio, http, native, extensions) ----
  http_ = std::make_unique<Http>(clock_, *storage_, log_);
  http_->set_error_sink(error_sink());
  // The game binary's requests wait for real time, however fast frames go.
  if (options_.system_time) http_->set_time_source(real_ms);
  add_poll([this] { http_->poll(); });
  extensions_ = std::make_unique<Extensions>(clock_, timers_, bus_, log_);
  audio_ = make_audio(options_.audio_device, log_, clock_, storage_->resource_dir().string());
  audio_->set_error_sink(error_sink());
  add_poll([this] { audio_->update(); });
  native_ = std::make_unique<Native>(NativeOptions{options_.device_profile, !options_.headless}, log_, clock_, timers_,
                                     bus_, *storage_, [this] { quit(); });
  native_->attach_view(*display_, *input_);
  add_poll([this] { native_->update(); });
}

Runtime::~Runtime() {
  // Game content first: scenes hold nodes, timers and tweens that may call
  // into other facilities while they go.
  scenes_.reset();
  timers_.cancel_all();
  tweens_.reset();
  native_.reset();  // its alert view listens to input
  input_.reset();
  renderer_.reset();
  if (!options_.headless) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

void Runtime::step(double ms) {
  clock_.advance(std::max(0.0, ms));
  // The date follows the system even where the step was capped.
  if (options_.system_time) clock_.follow_system();
  ++frame_count_;
  timers_.begin_step();
  tweens_->begin_step();
  if (!started_) {
    started_ = true;
    post_system_event("applicationStart");
  }
  if (!options_.headless) pump_events();
  run_listeners(polls_, [](Listener& l) { l.poll(); });
  const double t = clock_.now_ms();
  run_listeners(frame_listeners_, [t](Listener& l) { l.frame(t); });
  timers_.update();
  tweens_->update();
  renderer_->running_time = clock_.now_seconds();
  renderer_->frame();
}

void Runtime::pump_events() {
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    if (e.type == SDL_QUIT) {
      quit();
    } else if (e.type == SDL_WINDOWEVENT) {
      switch (e.window.event) {
        case SDL_WINDOWEVENT_FOCUS_LOST:
        case SDL_WINDOWEVENT_MINIMIZED:
          set_suspended(true);
          break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
        case SDL_WINDOWEVENT_RESTORED:
          set_suspended(false);
          break;
        default:
          break;
      }
    } else {
      input_->handle_sdl_event(e);
    }
  }
}

void Runtime::set_suspended(bool on) {
  if (on == suspended_) return;
  suspended_ = on;
  if (on) input_->cancel_touch();  // the finger is gone with the focus
  // The game's clock stood still while suspended; the date did not.
  if (!on && options_.system_time) clock_.set_from_system();
  post_system_event(on ? "applicationSuspend" : "applicationResume");
}

int Runtime::run(double max_ms) {
  // Headless with a limit runs virtual frames back to back; everything else
  // follows the real clock at 60 frames per second.
  const bool paced = !options_.headless || max_ms <= 0;
  double last = real_ms() - Clock::kFrameMs;
  while (!quit_requested_ && (max_ms <= 0 || clock_.now_ms() + 1e-9 < max_ms)) {
    if (!paced) {
      step(Clock::kFrameMs);
      continue;
    }
    const double now = real_ms();
    const double elapsed = std::min(now - last, kMaxStepMs);
    last = now;
    if (suspended_)
      pump_events();  // the game stands still until it is resumed
    else
      step(elapsed);
    const double spent = real_ms() - now;
    if (spent < Clock::kFrameMs)
      std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(Clock::kFrameMs - spent));
  }
  post_system_event("applicationExit");
  return 0;
}

ListenerId Runtime::add_frame_listener(std::function<void(double)> fn) {
  frame_listeners_.push_back({next_listener_, std::move(fn), nullptr, nullptr});
  return next_listener_++;
}
void Runtime::remove_frame_listener(ListenerId id) { remove_from(frame_listeners_, id); }

ListenerId Runtime::add_system_listener(std::function<void(const std::string&)> fn) {
  system_listeners_.push_back({next_listener_, nullptr, std::move(fn), nullptr});
  return next_listener_++;
}
void Runtime::remove_system_listener(ListenerId id) { remove_from(system_listeners_, id); }

ListenerId Runtime::add_poll(std::function<void()> fn) {
  polls_.push_back({next_listener_, nullptr, nullptr, std::move(fn)});
  return next_listener_++;
}
void Runtime::remove_poll(ListenerId id) { remove_from(polls_, id); }

void Runtime::post_system_event(const std::string& type) {
  run_listeners(system_listeners_, [&type](Listener& l) { l.system(type); });
  bus_.dispatch({{"name", "system"}, {"type", type}});
}

void Runtime::run_listeners(std::vector<Listener>& list, const std::function<void(Listener&)>& call) {
  // Listeners added during the run wait for the next one; removed ones are
  // skipped. Each runs on a copy, so it may remove itself.
  std::vector<ListenerId> ids;
  ids.reserve(list.size());
  for (const auto& l : list) ids.push_back(l.id);
  for (ListenerId id : ids) {
    auto it = std::find_if(list.begin(), list.end(), [id](const Listener& l) { return l.id == id; });
    if (it == list.end()) continue;
    Listener copy = *it;
    guard([&] { call(copy); });
  }
}

void Runtime::remove_from(std::vector<Listener>& list, ListenerId id) {
  std::erase_if(list, [id](const Listener& l) { return l.id == id; });
}

void Runtime::report_error(std::exception_ptr e) {
  const std::string message = message_of(e);
  const std::string trace = backtrace_text();
  bool handled = false;
  if (error_handler_) {
    try {
      handled = error_handler_(message, trace);
    } catch (...) {
      log_.always("Runtime error in the error handler: " + message_of(std::current_exception()));
    }
  }
  if (!handled) log_.always("Runtime error: " + message + "\n" + trace);
}

}  // namespace pf
