// What the image cache pays to trust a picture, by picture size (pixels a
// side; 1136 x 640 is a full-screen creative on a 2x phone, 2272 x 1280 the
// "-hd" one, 192 x 260 a more-games icon):
// - WholeFileCheck: `image_file_damage`, every PNG chunk and its CRC, run by
//   the first `has()` of a run for each cached picture;
// - FullDecode: `Texture::load`, the complete decode that a downloaded
//   picture passes before it is kept (its reference: the display decodes
//   the same file to draw it); it runs the whole-file check first, so the
//   check's share of every load is WholeFileCheck over FullDecode;
// - Stat: the size and time of the file, all that a later `has()` in the
//   run reads (its reference: what a bare "does it exist" costs).
// The pictures are noise over a gradient, so they compress like photos.
#include <SDL_image.h>
#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>

#include "platform/display/image_file.h"
#include "platform/display/texture.h"

namespace {

namespace fs = std::filesystem;

std::string picture(int w, int h) {
  const fs::path file = fs::temp_directory_path() / ("image_check_bench_" + std::to_string(w) + ".png");
  if (fs::exists(file)) return file.string();
  auto t = pf::Texture::blank(w, h);
  std::mt19937 rng(7);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const auto n = uint8_t(rng() % 24);
      t->set_pixel(x, y, {uint8_t(x * 255 / w + n), uint8_t(y * 255 / h + n), uint8_t(128 + n), 255});
    }
  IMG_SavePNG(t->surface, file.string().c_str());
  return file.string();
}

void BM_WholeFileCheck(benchmark::State& state) {
  const std::string file = picture(int(state.range(0)), int(state.range(1)));
  for (auto _ : state) benchmark::DoNotOptimize(pf::image_file_damage(file));
  state.counters["file_kb"] = double(fs::file_size(file)) / 1024;
}

void BM_FullDecode(benchmark::State& state) {
  const std::string file = picture(int(state.range(0)), int(state.range(1)));
  std::string error;
  for (auto _ : state) benchmark::DoNotOptimize(pf::Texture::load(file, error));
}

void BM_Stat(benchmark::State& state) {
  const std::string file = picture(int(state.range(0)), int(state.range(1)));
  for (auto _ : state) {
    std::error_code ec;
    benchmark::DoNotOptimize(fs::file_size(file, ec));
    benchmark::DoNotOptimize(fs::last_write_time(file, ec));
  }
}

void BM_Exists(benchmark::State& state) {
  const std::string file = picture(int(state.range(0)), int(state.range(1)));
  for (auto _ : state) benchmark::DoNotOptimize(fs::exists(file));
}

void sizes(benchmark::internal::Benchmark* b) {
  b->Args({192, 260})->Args({1136, 640})->Args({2272, 1280})->Unit(benchmark::kMicrosecond);
}

BENCHMARK(BM_WholeFileCheck)->Apply(sizes);
BENCHMARK(BM_FullDecode)->Apply(sizes);
BENCHMARK(BM_Stat)->Apply(sizes);
BENCHMARK(BM_Exists)->Apply(sizes);

}  // namespace

BENCHMARK_MAIN();
