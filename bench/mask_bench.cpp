// One frame of a masked scene, drawn off-screen at 960 x 640 pixels (two
// per point): a 704 x 360 backdrop and 30 images of 110 x 100 points inside
// a group, on the accelerated renderer and on the software one.
//
// Cases (argument `case`):
//   0 still     the group wears a still mask
//   1 children  the 30 images move every frame under the still mask
//   2 mask      the mask moves and scales (1 to 4 times) every frame
// Every iteration draws one frame of the same scene without a mask on a
// renderer of its own, then one frame of the case, both timed, in the same
// process and interleaved; the reported time is the masked frame's, and
// the counters give the unmasked frame's time and masked / unmasked, of
// wall time (`ratio`) and of the process's CPU time over all its threads
// (`cpu_ratio`: the accelerated renderer here rasterises on threads of its
// own, and on a busy machine their CPU time is the steadier figure), and
// the median masked frame over the median unmasked one (`median_ratio`:
// a frame whose rasteriser threads waited for a busy machine's cores
// weighs no more than any other).
// Each frame ends by reading one pixel back, so that queued GPU work is
// counted.
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <chrono>
#include <cmath>
#include <algorithm>
#include <ctime>
#include <vector>

#include "platform/core/log.h"
#include "platform/display/display.h"
#include "platform/display/look.h"
#include "platform/render/sdl_renderer.h"
#include "tests/display/test_images.h"

namespace {

using namespace pf;

constexpr int kImages = 30;

struct World {
  Log log;
  testing::TempDir dir;
  std::unique_ptr<Display> display;
  std::unique_ptr<Renderer> made;
  SdlRenderer* renderer = nullptr;
  GroupPtr group;
  std::vector<std::shared_ptr<ImageNode>> images;
  int frame = 0;

  World(bool software, bool masked) {
    testing::write_png(dir.file("images/back.png"), 704, 360, [](int x, int y) {
      return Rgba{static_cast<uint8_t>(x % 256), static_cast<uint8_t>(y % 256), 160, 255};
    });
    testing::write_png(dir.file("images/item.png"), 110, 100, [](int x, int y) {
      bool inside = (x - 55) * (x - 55) + (y - 50) * (y - 50) < 48 * 48;
      return inside ? Rgba{240, 120, 40, 255} : Rgba{255, 255, 255, 0};
    });
    display = std::make_unique<Display>(log, dir.path(), dir.path(), 960, 640);
    RendererOptions o;
    o.mode = RendererMode::Offscreen;
    o.software = software;
    made = make_renderer(o, *display, log);
    renderer = dynamic_cast<SdlRenderer*>(made.get());
    auto back = display->new_image(nullptr, "images/back.png", 704, 360);
    back->x = 240, back->y = 160;
    group = display->new_group();
    group->x = 240, group->y = 160;
    for (int i = 0; i < kImages; ++i) {
      auto img = display->new_image(group.get(), "images/item.png", 110, 100);
      img->x = -240 + 80 * (i % 6) + 40, img->y = -130 + 65 * (i / 6);
      images.push_back(img);
    }
    if (masked) {
      // A soft disc: the torch light of a room.
      auto t = Texture::blank(128, 128);
      for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x) {
          double r = std::hypot(x - 63.5, y - 63.5);
          auto v = static_cast<uint8_t>(std::clamp((62 - r) / 12, 0.0, 1.0) * 255);
          t->set_pixel(x, y, {v, v, v, 255});
        }
      set_mask(*group, Mask::from_texture(*t));
      group->set_property("maskScaleX", 2.5);
      group->set_property("maskScaleY", 2.5);
    }
  }

  void update(int which) {
    ++frame;
    if (which == 1)
      for (size_t i = 0; i < images.size(); ++i) images[i]->x += std::sin(frame * 0.1 + double(i)) * 2;
    if (which == 2) {
      double s = 2.5 + 1.5 * std::sin(frame * 0.05);
      group->set_property("maskX", 60 * std::cos(frame * 0.07));
      group->set_property("maskY", 40 * std::sin(frame * 0.07));
      group->set_property("maskScaleX", s);
      group->set_property("maskScaleY", s);
    }
  }

  // One frame, timed in ms of wall time; `cpu` gets the process's CPU ms.
  double draw(double& cpu) {
    const double cpu0 = process_cpu_ms();
    auto start = std::chrono::steady_clock::now();
    renderer->begin();
    renderer->draw(*display->stage());
    Uint32 pixel;
    SDL_Rect one{0, 0, 1, 1};
    SDL_RenderReadPixels(renderer->sdl(), &one, SDL_PIXELFORMAT_RGBA32, &pixel, 4);
    renderer->present();
    const double wall = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    cpu = process_cpu_ms() - cpu0;
    return wall;
  }
  static double process_cpu_ms() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
  }
};

void masked_frame(benchmark::State& state) {
  const bool software = state.range(0) != 0;
  const int which = static_cast<int>(state.range(1));
  World plain(software, false), masked(software, true);
  if (!plain.renderer || !masked.renderer) return state.SkipWithError("no SDL renderer");
  state.SetLabel(masked.renderer->name());
  double plain_ms = 0, masked_ms = 0, plain_cpu = 0, masked_cpu = 0, cpu = 0;
  std::vector<double> plain_frames, masked_frames;
  for (auto _ : state) {
    plain.update(which == 1 ? 1 : 0);  // the reference moves its children too
    const double unmasked = plain.draw(cpu);
    plain_ms += unmasked;
    plain_cpu += cpu;
    plain_frames.push_back(unmasked);
    masked.update(which);
    double ms = masked.draw(cpu);
    masked_ms += ms;
    masked_cpu += cpu;
    masked_frames.push_back(ms);
    state.SetIterationTime(ms / 1000);
  }
  auto median = [](std::vector<double>& v) {
    if (v.empty()) return 0.0;
    std::nth_element(v.begin(), v.begin() + static_cast<ptrdiff_t>(v.size() / 2), v.end());
    return v[v.size() / 2];
  };
  const double n = static_cast<double>(state.iterations());
  state.counters["unmasked_ms"] = plain_ms / n;
  state.counters["ratio"] = masked_ms / std::max(plain_ms, 1e-9);
  state.counters["cpu_ratio"] = masked_cpu / std::max(plain_cpu, 1e-9);
  state.counters["median_ratio"] = median(masked_frames) / std::max(median(plain_frames), 1e-9);
}

BENCHMARK(masked_frame)
    ->Name("masked_frame")
    ->ArgNames({"software", "case"})
    ->ArgsProduct({{0, 1}, {0, 1, 2}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
