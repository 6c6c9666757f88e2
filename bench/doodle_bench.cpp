// The scratch-off eraser's cost per touch-move event on a full-screen dirt
// layer: a doodle holding one 480 x 320 dirt picture whose coverage mask is
// dirt everywhere, wiped by a finger that moves 12 points per event in rows
// across the screen (at 2 pixels per point). Each event is what the game
// pays for it: the stroke point, the smoothed stamps, the grid wipe, the
// progress bar, and the canvas update that draws the stamps.
// Argument: brush radius in points (the rooms use 15, 20 and 25).
//
// The floor, in the same process: the same number of discs per event
// cleared by a bare loop over the canvas pixels plus the same grid windows
// tested in a bare array, with no display nodes, no smoothing and no bar;
// compare the two lines of the same radius.
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "core/app.h"
#include "game/doodle.h"
#include "game/lib_interface.h"
#include "game/lib_room.h"
#include "platform/display/display.h"
#include "platform/display/raster.h"
#include "platform/display/snapshot.h"
#include "platform/display/texture.h"
#include "platform/runtime/runtime.h"

namespace {

namespace fs = std::filesystem;
constexpr double kW = 480, kH = 320, kStep = 12;

// A resource folder with the dirt picture and its all-dirt mask.
fs::path resources() {
  const fs::path dir = fs::temp_directory_path() / "doodle_bench_res";
  fs::create_directories(dir / "images/menu");
  fs::create_directories(dir / "images/doodles");
  for (const char* f : {"images/menu/bg.png", "images/menu/bg-hd.png"})
    fs::copy_file(fs::path(DUSTER_RESOURCE_DIR) / f, dir / f, fs::copy_options::overwrite_existing);
  std::ofstream mask(dir / "images/doodles/bg");
  mask << "[";
  for (int i = 0; i <= kH / 5; ++i) {
    mask << (i ? ",[" : "[");
    for (int j = 0; j <= kW / 5; ++j) mask << (j ? ",1" : "1");
    mask << "]";
  }
  mask << "]";
  return dir;
}

// The finger's path: rows across the screen, 12 points per event.
struct Finger {
  double x = 10, y = 10, dir = 1;
  void step(double r) {
    x += dir * kStep;
    if (x > kW - 10 || x < 10) {
      dir = -dir, x += 2 * dir * kStep;
      y += r;
      if (y > kH - 10) y = 10;
    }
  }
};

void BM_DoodleMove(benchmark::State& state) {
  const double r = static_cast<double>(state.range(0));
  const auto dir = resources();
  pf::RuntimeOptions o;
  o.resource_dir = dir.string();
  o.documents_dir = (dir / "docs").string();
  pf::Runtime rt(o);
  duster::App app(rt);
  auto bar = std::make_shared<duster::BottomProgressBar>(app);
  rt.display().stage()->insert(bar);
  auto doodle = duster::new_doodle(app, r, bar);
  rt.display().stage()->insert(doodle);
  doodle->add_image("images/menu/", "bg.png", kW, kH, kW / 2, kH / 2);
  auto tool = duster::new_tool(app);
  rt.display().stage()->insert(tool);
  doodle->snapshot->update();

  Finger f;
  pf::TouchEvent e;
  e.target = tool.get();
  e.phase = "began", e.x = f.x, e.y = f.y;
  doodle->touch(e);
  e.phase = "moved";
  const size_t stamps0 = doodle->erase_history.size();
  for (auto _ : state) {
    f.step(r);
    e.x = f.x, e.y = f.y;
    doodle->touch(e);
    doodle->snapshot->update();
  }
  state.counters["stamps_per_event"] =
      static_cast<double>(doodle->erase_history.size() - stamps0) / static_cast<double>(state.iterations());
  state.counters["dirt_cells"] = doodle->dirt_cells;
}

void BM_FloorMove(benchmark::State& state) {
  const double r = static_cast<double>(state.range(0));
  const double ppp = 2, rp = r * ppp;
  auto tex = pf::Texture::blank(static_cast<int>(kW * ppp), static_cast<int>(kH * ppp));
  pf::fill_all(*tex, {90, 70, 30, 255});
  const int cols = static_cast<int>(kW / 5) + 1, rows = static_cast<int>(kH / 5) + 1;
  std::vector<uint8_t> grid(static_cast<size_t>(cols) * rows, 1);
  // Stamps per event as the eraser makes them for a 12-point move.
  const int steps = static_cast<int>(std::ceil(kStep / (r / 4 + 1)));
  const int stamps = 2 * steps + 1 + steps / 10;
  Finger f;
  long cleared = 0;
  for (auto _ : state) {
    const double x0 = f.x;
    f.step(r);
    for (int i = 1; i <= stamps; ++i) {
      const double px = x0 + (f.x - x0) * i / steps, py = f.y;
      const double cx = px * ppp, cy = py * ppp;
      for (int y = static_cast<int>(cy - rp); y <= static_cast<int>(cy + rp); ++y) {
        uint8_t* row = tex->row(y);
        if (!row) continue;
        for (int x = static_cast<int>(cx - rp); x <= static_cast<int>(cx + rp); ++x)
          if (x >= 0 && x < tex->width && (x + 0.5 - cx) * (x + 0.5 - cx) + (y + 0.5 - cy) * (y + 0.5 - cy) <= rp * rp)
            row[4 * x + 3] = 0;
      }
      for (double yy = py - r; yy <= py + r; yy += 5)
        for (double xx = px - r; xx <= px + r; xx += 5) {
          const int gr = duster::nearest(yy / 5), gc = duster::nearest(xx / 5);
          if (gr < 0 || gc < 0 || gr >= rows || gc >= cols) continue;
          auto& cell = grid[static_cast<size_t>(gr) * cols + gc];
          if (cell && std::hypot(xx - px, yy - py) <= r) cell = 0, ++cleared;
        }
    }
    benchmark::DoNotOptimize(tex->row(0));
  }
  benchmark::DoNotOptimize(cleared);
  state.counters["stamps_per_event"] = stamps;
}

BENCHMARK(BM_DoodleMove)->Arg(15)->Arg(20)->Arg(25)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FloorMove)->Arg(15)->Arg(20)->Arg(25)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
