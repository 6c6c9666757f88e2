// Start-up to the first drawn frame of "menu", off-screen, against its floor:
// a runtime that draws one frame of an empty stage. The 250 ms before the
// second stage is virtual time here; on a device it is waited for in full,
// so the figure a player sees is this plus 250 ms.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "app/wiring.h"
#include "core/app.h"
#include "core/startup.h"
#include "platform/runtime/runtime.h"
#include "platform/scene/scenes.h"

namespace {

pf::RuntimeOptions options(const std::filesystem::path& docs) {
  pf::RuntimeOptions o;
  o.headless = true;
  o.offscreen = true;
  o.documents_dir = docs.string();
  return o;
}

std::filesystem::path fresh_documents() {
  auto p = std::filesystem::temp_directory_path() / "duster_startup_bench";
  std::filesystem::remove_all(p);
  std::filesystem::create_directories(p);
  return p;
}

void StartupToMenu(benchmark::State& state) {
  int frames = 0;
  for (auto _ : state) {
    const auto docs = fresh_documents();  // a first launch each time
    pf::Runtime rt(options(docs));
    duster::App app(rt);
    duster::Startup startup(app, duster::game_startup_hooks(), {.seed_from_clock = false});
    startup.launch();
    frames = 0;
    while (rt.scenes().current_name() != "menu" && frames < 1000) rt.step(pf::Clock::kFrameMs), ++frames;
    rt.step(pf::Clock::kFrameMs);  // the menu's first drawn frame
  }
  state.counters["frames"] = frames + 1;
}
BENCHMARK(StartupToMenu)->Unit(benchmark::kMillisecond);

void EmptyRuntimeFrame(benchmark::State& state) {
  for (auto _ : state) {
    const auto docs = fresh_documents();
    pf::Runtime rt(options(docs));
    rt.step(pf::Clock::kFrameMs);
  }
}
BENCHMARK(EmptyRuntimeFrame)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
