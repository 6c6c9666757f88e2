/*
 * Builds a headless Runtime around a temporary documents folder and drives it by hand: time moves
 * only as frames() steps the virtual clock, and input goes straight into the runtime's Input
 * between those steps. advance() and drag_until() both turn milliseconds into whole frames and go
 * through frames(). Errors that reach the installed handler collect in the harness, while log and
 * screenshot calls pass through to the runtime.
 */
#include "tests/support/harness.h"

#include <cmath>
#include <cstdlib>
#include <stdexcept>

#include <SDL.h>

#include "platform/input/input.h"
#include "platform/render/renderer.h"

namespace pf::test {
namespace {

std::filesystem::path make_temp_folder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "duster-test-XXXXXX").string();
  // mkdtemp overwrites the X's in place, so after this call the pattern holds the real folder
  // name.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary documents folder");
  return pattern;
}

}  // namespace

Harness::Harness(HarnessOptions options) : documents_(make_temp_folder()) {
  if (options.offscreen) {
    // SDL's software renderer, also for presenting, for the rest of the test
    // process: the same pixels on every machine, and no GL driver loaded
    // (whose leaks the sanitizers report).
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  }
  RuntimeOptions ro;
  ro.headless = true;
  ro.offscreen = options.offscreen;
  ro.width = options.width;
  ro.height = options.height;
  ro.documents_dir = documents_.string();
  ro.resource_dir = options.resource_dir;
  ro.device_profile = options.device_profile;
  ro.seed = options.seed;
  ro.debug = options.debug;
  ro.capture_log = true;
  runtime_ = std::make_unique<Runtime>(ro);
  runtime_->set_error_handler([this](const std::string& message, const std::string&) {
    errors_.push_back(message);
    return true;
  });
}

Harness::~Harness() {
  // The runtime goes first, while its documents folder still exists; the error_code overload below
  // keeps a failed removal from throwing out of the destructor.
  runtime_.reset();
  std::error_code ec;
  std::filesystem::remove_all(documents_, ec);
}

void Harness::advance(double ms) {
  // The small subtraction keeps rounding in the division from adding a frame: 100 ms is 6 frames,
  // 101 ms is 7.
  const int n = static_cast<int>(std::ceil(ms / Clock::kFrameMs - 1e-9));
  frames(n);
}

void Harness::frames(int n) {
  for (int i = 0; i < n; ++i) runtime_->step(Clock::kFrameMs);
}

void Harness::tap(double x, double y) {
  runtime_->input().touch("began", x, y);
  runtime_->input().touch("ended", x, y);
}

void Harness::drag(const std::vector<Point>& path, double duration_ms) { drag_until(path, duration_ms, nullptr); }

double Harness::drag_until(const std::vector<Point>& path, double duration_ms, const std::function<bool()>& done) {
  if (path.empty()) return 0;
  Input& in = runtime_->input();
  in.touch("began", path.front().x, path.front().y);
  const int n = std::max(1, static_cast<int>(std::ceil(duration_ms / Clock::kFrameMs - 1e-9)));
  Point p = path.front();
  int i = 1;
  for (; i <= n; ++i) {
    frames(1);
    p = point_along(path, static_cast<double>(i) / n);
    in.touch("moved", p.x, p.y);
    // A break leaves i at the frame just run, while a full loop ends with i at n + 1, hence the
    // min in the result.
    if (done && done()) break;
  }
  in.touch("ended", p.x, p.y);
  return std::min(i, n) * Clock::kFrameMs;
}

bool Harness::key(const std::string& name) {
  const bool handled = runtime_->input().key(name, "down");
  runtime_->input().key(name, "up");
  return handled;
}

const std::vector<std::string>& Harness::log_lines() const { return runtime_->log().lines(); }
bool Harness::logged(std::string_view needle) const { return runtime_->log().contains(needle); }
void Harness::clear_log() { runtime_->log().clear(); }

bool Harness::screenshot(const std::string& file) { return runtime_->renderer().screenshot(file); }

}  // namespace pf::test
