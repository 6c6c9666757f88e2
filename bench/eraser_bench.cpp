// One eraser stroke across a full-screen canvas: the brush stamps that the
// scratch-off eraser draws for a finger moving from the left edge to the
// right edge, each a circle with the clearing blend drawn into the canvas
// and dropped ("discard"). Arguments: brush radius in points, canvas size
// factor (1: the 480 x 320 screen; 2: four times the area, same stroke).
// Both at 2 pixels per point.
//
// The floor, in the same process: the same discs cleared by a bare loop over
// the canvas pixels, with no display nodes; compare the two lines of the
// same arguments. Cost that grows with the brush and not with the canvas
// shows as equal times for factors 1 and 2.
#include <benchmark/benchmark.h>


#include "platform/core/log.h"
#include "platform/display/display.h"
#include "platform/display/look.h"
#include "platform/display/snapshot.h"
#include "platform/render/renderer.h"

namespace {

constexpr double kScreenW = 480, kScreenH = 320, kPpp = 2;

// Stamp centres of one stroke along y = 0 in canvas points: as dense as the
// eraser stamps them (a step of r/4 + 1 points).
std::vector<pf::Point> stroke(double r) {
  std::vector<pf::Point> out;
  for (double x = -kScreenW / 2; x <= kScreenW / 2; x += r / 4 + 1) out.push_back({x, 0});
  return out;
}

std::unique_ptr<pf::Snapshot> dirty_canvas(int factor) {
  auto s = std::make_unique<pf::Snapshot>(kScreenW * factor, kScreenH * factor, kPpp);
  s->canvasMode = pf::CanvasMode::Discard;
  pf::fill_all(s->pixels(), {90, 70, 30, 255});
  return s;
}

void BM_EraserStroke(benchmark::State& state) {
  double r = static_cast<double>(state.range(0));
  auto canvas = dirty_canvas(static_cast<int>(state.range(1)));
  auto points = stroke(r);
  for (auto _ : state) {
    for (const pf::Point& p : points) {
      auto c = std::make_shared<pf::CircleNode>(r);
      c->x = p.x, c->y = p.y;
      pf::set_erase_blend(*c, true);
      canvas->canvas()->insert(c);
    }
    canvas->invalidate_canvas();
    canvas->update();
    benchmark::DoNotOptimize(canvas->pixels().row(0));
  }
  state.counters["stamps"] = static_cast<double>(points.size());
  state.counters["canvas_px"] = canvas->pixels().width * static_cast<double>(canvas->pixels().height);
}

void BM_FloorDiscs(benchmark::State& state) {
  double r = static_cast<double>(state.range(0)) * kPpp;
  auto canvas = dirty_canvas(static_cast<int>(state.range(1)));
  pf::Texture& t = canvas->pixels();
  auto points = stroke(state.range(0));
  for (auto _ : state) {
    for (const pf::Point& p : points) {
      double cx = t.width / 2.0 + p.x * kPpp, cy = t.height / 2.0 + p.y * kPpp;
      for (int y = static_cast<int>(cy - r); y <= static_cast<int>(cy + r); ++y) {
        uint8_t* row = t.row(y);
        if (!row) continue;
        for (int x = static_cast<int>(cx - r); x <= static_cast<int>(cx + r); ++x)
          if (x >= 0 && x < t.width && (x + 0.5 - cx) * (x + 0.5 - cx) + (y + 0.5 - cy) * (y + 0.5 - cy) <= r * r)
            row[4 * x + 3] = 0;
      }
    }
    benchmark::DoNotOptimize(t.row(0));
  }
}

// One frame of wiping a masked full-screen canvas (the car wash's eraser is
// masked to the car): a segment of 3 stamps, then the frame drawn with the
// software renderer at 960 x 640. Argument 1 masks the canvas, 0 does not.
void BM_MaskedCanvasFrame(benchmark::State& state) {
  pf::Log log;
  pf::Display display(log, "/nonexistent", "/nonexistent", 960, 640);
  pf::RendererOptions o;
  o.mode = pf::RendererMode::Offscreen;
  o.software = true;
  auto renderer = pf::make_renderer(o, display, log);
  auto snap = pf::new_snapshot(display, nullptr, kScreenW, kScreenH);
  snap->x = kScreenW / 2, snap->y = kScreenH / 2;
  snap->canvasMode = pf::CanvasMode::Discard;
  pf::fill_all(snap->pixels(), {90, 70, 30, 255});
  if (state.range(0)) {
    auto shape = pf::Texture::blank(240, 160);  // an oval, drawn at scale 2
    for (int y = 0; y < 160; ++y)
      for (int x = 0; x < 240; ++x) {
        double dx = (x - 120) / 110.0, dy = (y - 80) / 70.0;
        uint8_t v = dx * dx + dy * dy < 1 ? 255 : 0;
        shape->set_pixel(x, y, {v, v, v, 255});
      }
    pf::set_mask(*snap, pf::Mask::from_texture(*shape));
    snap->set_property("maskScaleX", 2);
    snap->set_property("maskScaleY", 2);
  }
  double x = -kScreenW / 2;
  for (auto _ : state) {
    for (int i = 0; i < 3; ++i, x += 6) {
      if (x > kScreenW / 2) x = -kScreenW / 2;
      auto c = std::make_shared<pf::CircleNode>(20);
      c->x = x;
      pf::set_erase_blend(*c, true);
      snap->canvas()->insert(c);
    }
    snap->invalidate_canvas();
    snap->update();
    renderer->frame();
  }
  state.SetLabel(renderer->name());
}
BENCHMARK(BM_MaskedCanvasFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void Args(benchmark::internal::Benchmark* b) {
  for (int r : {15, 20, 25, 50})
    for (int factor : {1, 2}) b->Args({r, factor});
  b->Unit(benchmark::kMicrosecond);
}

BENCHMARK(BM_EraserStroke)->Apply(Args);
BENCHMARK(BM_FloorDiscs)->Apply(Args);

}  // namespace

BENCHMARK_MAIN();
