#pragma once
// The test harness: a headless Runtime with a fresh temporary documents
// folder (removed with the harness), driven on the virtual clock.
//
//   pf::test::Harness h;
//   h.rt().scenes().go_to("menu");
//   h.advance(300);                // whole frames of 1000/60 ms
//   h.tap(240, 160);               // content points
//   h.drag({{10, 10}, {200, 10}}, 500);
//   EXPECT_TRUE(h.key("back"));
//   EXPECT_TRUE(h.logged("MAIN"));
//
// Input is delivered between frames, at the current virtual time. The
// harness installs an error handler that records every error (errors());
// an app that installs its own replaces it.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/display/node.h"
#include "platform/runtime/runtime.h"

namespace pf::test {

struct HarnessOptions {
  // Draw for real into an off-screen SDL renderer (SDL's software one), so
  // that screenshot() writes pixels; otherwise the null renderer draws
  // nothing.
  bool offscreen = false;
  int width = 960, height = 640;  // window pixels
  uint64_t seed = 1;
  // Print debug lines as well (they are captured either way).
  bool debug = false;
  std::string device_profile = "android-phone";
  // Empty: the source tree's resources.
  std::string resource_dir{};
};

class Harness {
 public:
  explicit Harness(HarnessOptions options = {});
  ~Harness();
  Harness(const Harness&) = delete;
  Harness& operator=(const Harness&) = delete;

  Runtime& rt() { return *runtime_; }
  // The temporary documents folder.
  const std::filesystem::path& documents() const { return documents_; }

  // Runs whole frames of 1000/60 ms until at least `ms` have passed.
  void advance(double ms);
  void frames(int n);

  // A tap at a content point: "began" and "ended" at the same point and time.
  void tap(double x, double y);
  // A drag along the polyline `path` (content points) lasting `duration_ms`:
  // "began" at the first point, then one frame and one "moved" at a time,
  // evenly along the path, and "ended" at the last point.
  void drag(const std::vector<Point>& path, double duration_ms);
  // The same drag, let go early, where the finger is, once `done` answers
  // true after a move. Answers the ms the finger was down.
  double drag_until(const std::vector<Point>& path, double duration_ms, const std::function<bool()>& done);
  // A key press: "down" then "up"; returns whether "down" was handled.
  bool key(const std::string& name);

  // Captured debug lines.
  const std::vector<std::string>& log_lines() const;
  bool logged(std::string_view needle) const;
  void clear_log();
  // "message" of every error the runtime's handler received.
  const std::vector<std::string>& errors() const { return errors_; }

  // Writes the stage as a PNG (offscreen harnesses only); false otherwise.
  bool screenshot(const std::string& file);

 private:
  std::filesystem::path documents_;
  std::unique_ptr<Runtime> runtime_;
  std::vector<std::string> errors_;
};

}  // namespace pf::test
