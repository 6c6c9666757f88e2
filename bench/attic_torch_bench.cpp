// One frame of the attic's chest mid-search: the inside view (the chest's
// floor and fifteen toys with their shadows) under the torch mask, drawn
// off-screen at 960 x 640 pixels, with the torch moving (the mask's centre
// moves every frame, so every masked picture is worked again) against the
// same frame with the torch still. Side by side in one process, on the
// accelerated renderer and on SDL's software one:
//   moving/<r>   the light chases a goal that keeps running away
//   still/<r>    the light rests where it is
// The ratio moving / still per renderer is printed after the table.
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "app/wiring.h"
#include "core/app.h"
#include "core/sounds.h"
#include "core/utils.h"
#include "game/lib_stats.h"
#include "game/shell.h"
#include "platform/anim/particles.h"
#include "platform/runtime/runtime.h"
#include "platform/scene/scenes.h"
#include "rooms/attic/attic.h"
#include "rooms/room_scene.h"

namespace {

using namespace duster;

struct ChestWorld {
  std::unique_ptr<pf::Runtime> rt;
  std::unique_ptr<App> app;
  std::shared_ptr<Chest> chest;
  double t = 0;

  explicit ChestWorld(bool software) {
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, software ? "software" : "");
    pf::RuntimeOptions o;
    o.offscreen = true;
    o.resource_dir = DUSTER_RESOURCE_DIR;
    o.documents_dir = "/tmp/attic_torch_bench_docs";
    rt = std::make_unique<pf::Runtime>(o);
    app = std::make_unique<App>(*rt);
    app->make_utils();
    app->sounds = std::make_shared<Sounds>(*app);
    load_stats(*app);
    app->Particles = std::make_unique<pf::ParticleKit>(rt->log(), rt->random());
    register_scenes(*app);
    register_room(*app, game_attic_def());
    rt->scenes().go_to("game_attic");
    auto* scene = dynamic_cast<RoomScene*>(rt->scenes().scene("game_attic"));
    auto* attic = dynamic_cast<Attic*>(scene->get_game_handle());
    chest = std::static_pointer_cast<Chest>(attic->new_chest_minigame());
    attic->layers["scenes"]->insert(chest);
    chest->open_chest();
    for (int i = 0; i < 240; ++i) step();  // opened, searching
  }
  void step() {
    rt->step(1000.0 / 60);
    t += 1000.0 / 60;
  }
};


void frame(benchmark::State& state, bool software, bool moving) {
  ChestWorld w(software);
  const auto e = screen_edges(*w.app);
  int n = 0;
  for (auto _ : state) {
    const auto s = w.chest->spot();
    // Moving: a goal 120 points away, on alternating sides every 40 frames,
    // so the light never rests; still: the goal is where the light is.
    w.chest->move_to = moving ? pf::Point{e.cx + ((n++ / 40) % 2 ? 120 : -120), e.cy + 40} : s;
    w.step();
  }
}

void BM_Moving_Accelerated(benchmark::State& s) { frame(s, false, true); }
void BM_Still_Accelerated(benchmark::State& s) { frame(s, false, false); }
void BM_Moving_Software(benchmark::State& s) { frame(s, true, true); }
void BM_Still_Software(benchmark::State& s) { frame(s, true, false); }
BENCHMARK(BM_Moving_Accelerated)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_Still_Accelerated)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_Moving_Software)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_Still_Software)->Unit(benchmark::kMillisecond)->MinTime(2);

// Prints moving / still per renderer from the runs' real times.
class Ratios : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const auto& r : runs) times_[r.benchmark_name()] = r.GetAdjustedRealTime();
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    for (const char* r : {"Accelerated", "Software"}) {
      const double m = times_[std::string("BM_Moving_") + r + "/min_time:2.000"];
      const double s = times_[std::string("BM_Still_") + r + "/min_time:2.000"];
      if (m > 0 && s > 0) std::printf("%s: moving / still = %.2f\n", r, m / s);
    }
  }

 private:
  std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  Ratios reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
}
