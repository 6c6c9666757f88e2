// One frame of a busy scene: 2,000 rotated 64 x 64 pixel images in 20 groups,
// 200 of them moved by endless tweens, drawn off-screen at 960 x 640 pixels.
//
// Side by side, on the same SDL renderer and in the same process:
//   engine/<r>  update (tweens) + the engine's full draw of the tree
//   raw/<r>     the same 2,000 images with bare SDL_RenderCopyExF calls
//   share       update + building the draw list, nothing rasterised
// where <r> is the accelerated renderer or the software one. Each frame ends
// by reading one pixel back, so that queued GPU work is counted. The ratio
// engine / raw is printed after the table, of wall time (what a frame costs)
// and of this thread's CPU time (the accelerated renderer rasterises on
// threads of its own).
#include <benchmark/benchmark.h>

#include <SDL.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <vector>

#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/display/display.h"
#include "platform/render/draw_list.h"
#include "platform/render/sdl_renderer.h"
#include "platform/tween/tweens.h"
#include "tests/display/test_images.h"

namespace {

using namespace pf;

constexpr int kImages = 2000, kGroups = 20, kTweened = 200;
constexpr double kFrameMs = 1000.0 / 60;

// The scene, its clock and tweens, and (unless `draws` is false) an
// off-screen SDL renderer.
struct World {
  Log log;
  testing::TempDir dir;
  double now = 0;
  std::unique_ptr<Display> display;
  Tweens tweens{[this] { return now; }, &log};
  std::unique_ptr<Renderer> made;
  SdlRenderer* renderer = nullptr;  // null when no SDL renderer could be made
  std::vector<std::shared_ptr<ImageNode>> images;

  World(bool draws, bool software) {
    const Rgba colours[4] = {{230, 60, 60, 255}, {60, 200, 90, 255}, {70, 90, 230, 255}, {240, 200, 40, 255}};
    for (int i = 0; i < 4; ++i)
      testing::write_png(dir.file("images/s" + std::to_string(i) + ".png"), 64, 64, [&](int x, int y) {
        bool ring = (x - 32) * (x - 32) + (y - 32) * (y - 32) < 30 * 30;
        return ring ? colours[i] : Rgba{255, 255, 255, 128};
      });
    display = std::make_unique<Display>(log, dir.path(), dir.path(), 960, 640);
    if (draws) {
      RendererOptions o;
      o.mode = RendererMode::Offscreen;
      o.software = software;
      // As the runtime makes it, with every drawer installed.
      made = make_renderer(o, *display, log);
      renderer = dynamic_cast<SdlRenderer*>(made.get());
    }
    Random random(7);
    std::vector<GroupPtr> groups;
    for (int g = 0; g < kGroups; ++g) groups.push_back(display->new_group());
    for (int i = 0; i < kImages; ++i) {
      // 32 x 32 points at 2 pixels per point: 64 x 64 pixels on screen.
      auto img = display->new_image(groups[static_cast<size_t>(i % kGroups)].get(),
                                    "images/s" + std::to_string(i % 4) + ".png", 32, 32);
      img->x = random.real(0, 480), img->y = random.real(0, 320);
      img->rotation = random.real(0, 360);
      images.push_back(img);
    }
    for (int i = 0; i < kTweened; ++i) {
      TweenParams p;
      p.time = 1000 + 10 * i;
      p.iterations = 0;
      p.easing = easing::continuousLoop;
      auto& img = images[static_cast<size_t>(i * (kImages / kTweened))];
      tweens.to(img, {{"rotation", img->rotation + 180}, {"x", img->x + 40}}, p);
    }
  }

  void update() {
    now += kFrameMs;
    tweens.begin_step();
    tweens.update();
  }

  // Waits for the frame's drawing to finish (one pixel read back).
  void sync() {
    Uint32 pixel;
    SDL_Rect one{0, 0, 1, 1};
    SDL_RenderReadPixels(renderer->sdl(), &one, SDL_PIXELFORMAT_RGBA32, &pixel, 4);
  }
};

void engine(benchmark::State& state) {
  World w(true, state.range(0) != 0);
  if (!w.renderer) return state.SkipWithError("no SDL renderer");
  state.SetLabel(w.renderer->name());
  for (auto _ : state) {
    w.update();
    w.renderer->begin();
    w.renderer->draw(*w.display->stage());
    w.sync();
    w.renderer->present();
  }
}

void raw(benchmark::State& state) {
  World w(true, state.range(0) != 0);
  if (!w.renderer) return state.SkipWithError("no SDL renderer");
  state.SetLabel(w.renderer->name());
  // The same images, where the engine puts them, as plain SDL calls.
  SDL_Renderer* r = w.renderer->sdl();
  struct Sprite {
    SDL_Texture* tex;
    SDL_FRect dst;
    double angle;
  };
  std::vector<Sprite> sprites;
  for (auto& group : w.display->stage()->children())  // in drawing order
    for (auto& node : static_cast<Group&>(*group).children()) {
      auto& img = static_cast<ImageNode&>(*node);
      Point c = w.display->content_to_window().apply({img.x, img.y});
      sprites.push_back({w.renderer->gpu_texture(*img.texture), {float(c.x - 32), float(c.y - 32), 64, 64}, img.rotation});
    }
  for (auto& s : sprites) SDL_SetTextureBlendMode(s.tex, SDL_BLENDMODE_BLEND);
  for (auto _ : state) {
    SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
    SDL_RenderClear(r);
    for (const Sprite& s : sprites) SDL_RenderCopyExF(r, s.tex, nullptr, &s.dst, s.angle, nullptr, SDL_FLIP_NONE);
    w.sync();
    SDL_RenderPresent(r);
  }
}

void share(benchmark::State& state) {
  World w(false, false);
  DrawList list;
  for (auto _ : state) {
    w.update();
    list.clear();
    build_draw_list(*w.display->stage(), w.display->content_to_window(), 960, 640, list);
    benchmark::DoNotOptimize(list.items.data());
  }
  state.counters["items"] = static_cast<double>(list.items.size());
}

BENCHMARK(engine)->Name("engine")->ArgName("software")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(raw)->Name("raw")->ArgName("software")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(share)->Name("share")->Unit(benchmark::kMillisecond);

// The console table, then engine / raw per renderer.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    // One figure per benchmark: the median when repeated, else the run.
    for (const Run& r : runs) {
      if (r.error_occurred) continue;
      bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
      if (median || r.run_type == Run::RT_Iteration)
        ms_[r.run_name.str()] = {r.GetAdjustedRealTime(), r.GetAdjustedCPUTime()};
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    for (const char* arg : {"software:0", "software:1"}) {
      auto e = ms_.find(std::string("engine/") + arg), r = ms_.find(std::string("raw/") + arg);
      if (e == ms_.end() || r == ms_.end() || r->second.wall <= 0 || r->second.cpu <= 0) continue;
      std::printf("engine / raw (%s): %.2f wall time, %.2f CPU time of this thread\n",
                  arg[9] == '1' ? "software renderer" : "accelerated renderer", e->second.wall / r->second.wall,
                  e->second.cpu / r->second.cpu);
    }
  }

 private:
  struct Times {
    double wall, cpu;
  };
  std::map<std::string, Times> ms_;
};

}  // namespace

int main(int argc, char** argv) {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
