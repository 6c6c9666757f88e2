// Start-up of the game binary. Until the game's own start-up lands it opens
// the engine with an empty scene, in a window or headless.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/render/renderer.h"
#include "platform/runtime/runtime.h"
#include "platform/scene/scenes.h"

namespace {

constexpr const char* kUsage =
    "usage: dusterlings [options]\n"
    "  --headless           no window (draws nothing unless a screenshot is asked for)\n"
    "  --run-for MS         stop after MS milliseconds of game time\n"
    "  --screenshot MS:FILE write a PNG of the screen at MS milliseconds\n"
    "  --documents DIR      documents folder (default: the per-user data folder)\n"
    "  --seed N             seed of the random source\n"
    "  --debug              print debug lines\n"
    "  --help               this text\n";

struct Args {
  pf::RuntimeOptions runtime;
  double run_for = 0;
  double shot_at = -1;
  std::string shot_file;
  bool help = false;
};

bool parse_number(const std::string& text, double& out) {
  char* end = nullptr;
  out = std::strtod(text.c_str(), &end);
  return !text.empty() && end && *end == 0 && out >= 0;
}

// False on a bad command line.
bool parse(int argc, char** argv, Args& a) {
  a.runtime.headless = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool has_value = i + 1 < argc;
    if (arg == "--headless") {
      a.runtime.headless = true;
    } else if (arg == "--debug") {
      a.runtime.debug = true;
    } else if (arg == "--help") {
      a.help = true;
    } else if (arg == "--run-for" && has_value) {
      if (!parse_number(argv[++i], a.run_for)) return false;
    } else if (arg == "--documents" && has_value) {
      a.runtime.documents_dir = argv[++i];
    } else if (arg == "--seed" && has_value) {
      double seed;
      if (!parse_number(argv[++i], seed)) return false;
      a.runtime.seed = static_cast<uint64_t>(seed);
    } else if (arg == "--screenshot" && has_value) {
      const std::string spec = argv[++i];
      const auto colon = spec.find(':');
      if (colon == std::string::npos || !parse_number(spec.substr(0, colon), a.shot_at)) return false;
      a.shot_file = spec.substr(colon + 1);
      if (a.shot_file.empty()) return false;
    } else {
      return false;
    }
  }
  // Headless screenshots need pixels: draw off-screen. A window plays sound.
  if (a.runtime.headless && a.shot_at >= 0) a.runtime.offscreen = true;
  a.runtime.audio_device = !a.runtime.headless;
  return true;
}

// The engine's empty scene, shown until the game's own scenes exist.
class EmptyScene : public pf::Scene {};

}  // namespace

int main(int argc, char** argv) {
  Args args;
  if (!parse(argc, argv, args)) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  if (args.help) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  pf::Runtime rt(args.runtime);
  rt.scenes().add<EmptyScene>("engine");
  rt.scenes().go_to("engine");
  bool shot_failed = false;
  if (args.shot_at >= 0) {
    rt.timers().after(args.shot_at, [&] {
      shot_failed = !rt.renderer().screenshot(args.shot_file);
      if (shot_failed) std::fprintf(stderr, "could not write the screenshot %s\n", args.shot_file.c_str());
    });
  }
  const int code = rt.run(args.run_for);
  return shot_failed ? 1 : code;
}
