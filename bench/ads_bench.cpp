// What a hostile but valid ad settings document or layout template costs,
// each against its floor in the same process:
//   ParseSettings/N         parse_settings of N hooks, every other one of
//                           a provider this build has no module for
//   DropOneByOne/N          the drop as it was done before: each such hook
//                           erased from the array at once, which moves every
//                           later hook each time
//   CopyHooks/N             the floor: one copy of the same array
//   InterstitialWalk/N      one interstitial walk past N hooks whose cap is
//                           "0" to the hook after them, which loads
//   ScanHooks/N             the floor: every hook's cap read once
//   BlurredRectFrame/B      one frame of a 320 x 200 point rectangle with a
//                           blur of B points, its picture made afresh each
//                           frame, at 2 pixels a point; B = 0 is the same
//                           frame without the blur
//   GaussianBlur/S          the blur of a 1024 x 1024 picture by a kernel
//                           S pixels wide: 64 is the widest one applied
//                           exactly, 66 the narrowest made of three boxes
//   BlurredImageFrame/P/B   one frame of a 400 x 300 point image of a
//                           picture P pixels a side, blurred by B points, its
//                           blurred picture made afresh each frame; B = 0 is
//                           the same frame without the blur
//   LayoutFrame/fixture     one frame of an in-house ad built from the test
//                           fixture's layout (16 items, one blurred glow)
//   LayoutFrame/hostile     the same with a layout of huge values: 100 items,
//                           images 4000 points wide, a rotated one scaled 40
//                           times, blurs of 2000
// The frames are drawn off-screen at 960 x 640 pixels: the rectangles on
// SDL's software renderer, the layouts on the renderer the runtime picks
// (its name is printed first; SDL_RENDER_DRIVER=software picks the software
// one).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "core/app.h"
#include "core/session.h"
#include "core/utils.h"
#include "lib_ads/lib_ads.h"
#include "lib_ads/providers/tovira/creative_view.h"
#include "platform/core/log.h"
#include "platform/display/display.h"
#include "platform/display/effects.h"
#include "platform/display/look.h"
#include "platform/render/renderer.h"
#include "platform/runtime/runtime.h"
#include "tests/display/test_images.h"

namespace {

using duster::Hook;
using pf::Json;

// N hooks of provider `p` with `cap`, then one of "admob" that loads. With
// `every`, each `every`-th of the N is an "admob" hook instead.
Json hooks_of(int n, const std::string& p, const std::string& cap, int every = 0) {
  Json hooks = Json::array();
  for (int i = 1; i <= n; ++i)
    hooks.push_back({{"p", every && i % every == 0 ? "admob" : p},
                     {"pid", "h" + std::to_string(i)},
                     {"pr", i},
                     {"ty", "interstitial"},
                     {"cap", cap}});
  hooks.push_back({{"p", "admob"}, {"pid", "last"}, {"pr", n + 1}, {"ty", "interstitial"}, {"cap", "1"}});
  return hooks;
}

Json document(Json hooks) {
  return {{"a", "dusterlings"}, {"uh", "6"}, {"h", "minigame_finished"}, {"tba", "120"}, {"s", {{"play", hooks}}}};
}

// A headless app whose ad library runs over `doc` from its cache, with a
// stand-in for every provider that loads at once; started and serving.
struct AdsWorld {
  explicit AdsWorld(const Json& doc) : rt(options(docs.path())) {
    app = std::make_unique<duster::App>(rt, duster::AppOptions{.targetPlatform = "play"});
    app->make_utils();
    duster::load_session(*app);
    app->utils->saveTable(doc, "lib_ads_settings.json");
    app->utils->saveTable({{"last_update", rt.clock().epoch_seconds()}}, "lib_ads_data.json");
    duster::ProviderCatalog catalog;
    for (const char* key : {"tovira", "admob"})
      catalog[std::string("lib_ads.lib_ads_") + key] = [this](duster::ProviderContext&) {
        auto lib = std::make_shared<duster::ProviderLib>();
        lib->init = [](const Json&) {};
        lib->load_interstitial = [this](const Hook& h) {
          rt.bus().dispatch({{"name", "interstitial_event"}, {"provider", h.p}, {"action", "preload"}, {"success", true}});
        };
        return lib;
      };
    lib = std::make_shared<duster::LibAdsV2>(*app, std::move(catalog));
    for (int i = 0; i < 60 * 12; ++i) rt.step(pf::Clock::kFrameMs);
  }
  static pf::RuntimeOptions options(const std::filesystem::path& docs) {
    pf::RuntimeOptions o;
    o.headless = true;
    o.documents_dir = docs.string();
    return o;
  }
  pf::testing::TempDir docs;
  pf::Runtime rt;
  std::unique_ptr<duster::App> app;
  std::shared_ptr<duster::LibAdsV2> lib;
};

void ParseSettings(benchmark::State& state) {
  AdsWorld w(document(hooks_of(0, "admob", "1")));  // the library, to parse with
  const Json doc = document(hooks_of(int(state.range(0)), "no_such_network", "1", 2));
  for (auto _ : state) {
    state.PauseTiming();
    w.lib->ad_settings.settings = doc;
    state.ResumeTiming();
    w.lib->ad_settings.parse_settings({});
    benchmark::DoNotOptimize(w.lib->ad_settings.road_map);
  }
}
BENCHMARK(ParseSettings)->Arg(20000)->Arg(100000)->Unit(benchmark::kMillisecond);

void DropOneByOne(benchmark::State& state) {
  const Json hooks = hooks_of(int(state.range(0)), "no_such_network", "1", 2);
  for (auto _ : state) {
    state.PauseTiming();
    Json copy = hooks;
    state.ResumeTiming();
    for (size_t n = copy.size(); n-- > 0;)
      if (copy[n]["p"] == "no_such_network") copy.erase(n);
    benchmark::DoNotOptimize(copy);
  }
}
BENCHMARK(DropOneByOne)->Arg(20000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);

void CopyHooks(benchmark::State& state) {
  const Json hooks = hooks_of(int(state.range(0)), "no_such_network", "1", 2);
  for (auto _ : state) {
    Json copy = hooks;
    benchmark::DoNotOptimize(copy);
  }
}
BENCHMARK(CopyHooks)->Arg(20000)->Arg(100000)->Unit(benchmark::kMillisecond);

void InterstitialWalk(benchmark::State& state) {
  AdsWorld w(document(hooks_of(int(state.range(0)), "admob", "0")));
  auto& rm = w.lib->ad_settings.road_map.at("interstitial");
  for (auto _ : state) {
    rm.counter = 0;
    rm.starting_id.reset();
    w.lib->preload_interstitial();
  }
  state.counters["position"] = rm.counter;
}
BENCHMARK(InterstitialWalk)->Arg(20000)->Arg(100000)->Unit(benchmark::kMillisecond);

void ScanHooks(benchmark::State& state) {
  AdsWorld w(document(hooks_of(int(state.range(0)), "admob", "0")));
  const auto& rm = w.lib->ad_settings.road_map.at("interstitial");
  for (auto _ : state) {
    double capped = 0;
    for (const Hook& h : rm.hooks) capped += h.displayed >= h.cap();
    benchmark::DoNotOptimize(capped);
  }
}
BENCHMARK(ScanHooks)->Arg(20000)->Arg(100000)->Unit(benchmark::kMillisecond);

// A display drawn off-screen on the software renderer.
struct Screen {
  Screen() : display(log, dir.path(), dir.path(), 960, 640) {
    pf::RendererOptions o;
    o.mode = pf::RendererMode::Offscreen;
    o.software = true;
    renderer = pf::make_renderer(o, display, log);
  }
  pf::Log log;
  pf::testing::TempDir dir;
  pf::Display display;
  std::unique_ptr<pf::Renderer> renderer;
};

void BlurredRectFrame(benchmark::State& state) {
  Screen s;
  for (auto _ : state) {
    auto r = s.display.new_rect(nullptr, 320, 200);
    r->x = 240, r->y = 160;
    r->fill = {1, 0.85f, 0.3f, 1};
    pf::set_blur(*r, double(state.range(0)));
    s.renderer->frame();
    r->removeSelf();
  }
}
BENCHMARK(BlurredRectFrame)->Arg(0)->Arg(24)->Arg(128)->Arg(2000)->Unit(benchmark::kMillisecond);

void GaussianBlur(benchmark::State& state) {
  auto picture = pf::Texture::blank(1024, 1024);
  for (int y = 256; y < 768; ++y)
    for (int x = 256; x < 768; ++x) picture->set_pixel(x, y, {255, 200, 80, 255});
  auto out = pf::Texture::blank(1024, 1024);
  for (auto _ : state) benchmark::DoNotOptimize(pf::gaussian_blur(*picture, double(state.range(0)), *out));
}
BENCHMARK(GaussianBlur)->Arg(24)->Arg(64)->Arg(66)->Arg(2000)->Unit(benchmark::kMillisecond);

void BlurredImageFrame(benchmark::State& state) {
  Screen s;
  const int side = int(state.range(0));
  pf::testing::write_png(s.dir.path() + "/picture.png", side, side,
                         [](int x, int y) { return pf::Rgba{uint8_t(x), uint8_t(y), 128, 255}; });
  auto img = s.display.new_image(nullptr, "picture.png", 400, 300);
  img->x = 240, img->y = 160;
  const double blur = double(state.range(1));
  bool odd = false;
  for (auto _ : state) {
    // A blur that differs a little each frame: its picture is made afresh.
    if (blur > 0) pf::set_blur(*img, blur + ((odd = !odd) ? 1e-6 : 0));
    s.renderer->frame();
  }
}
BENCHMARK(BlurredImageFrame)
    ->Args({1024, 0})
    ->Args({1024, 24})
    ->Args({4096, 0})
    ->Args({4096, 24})
    ->Unit(benchmark::kMillisecond);

// The test fixture's layout, and one of huge values.
pf::Json layout(bool hostile) {
  if (!hostile) {
    std::ifstream in(std::string(DUSTER_SOURCE_DIR) + "/tests/lib_ads_inhouse/fixtures/layout_basic.json");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return pf::parse_json(text).value_or(pf::Json());
  }
  pf::Json items = pf::Json::array();
  for (int i = 0; i < 100; ++i) {
    pf::Json item = {{"z", i}, {"w", 4000}, {"h", 4000}};
    if (i % 3 == 0) item["asset"] = "icon";
    else item["type"] = "rect", item["blur"] = 2000;
    if (i % 10 == 0) item["custom_params"] = {{"xScale", 40}, {"yScale", 40}, {"rotation", 30}};
    items.push_back(item);
  }
  return {{"layout", {{"items", items}}}};
}

void LayoutFrame(benchmark::State& state, bool hostile) {
  pf::testing::TempDir docs;
  pf::RuntimeOptions o;
  o.headless = true;
  o.offscreen = true;
  o.documents_dir = docs.path();
  pf::Runtime rt(o);
  duster::App app(rt, duster::AppOptions{.targetPlatform = "play"});
  app.make_utils();
  app.session = pf::Json::object();
  const std::filesystem::path cache = std::filesystem::path(docs.path()) / "xpcache";
  std::filesystem::create_directories(cache);
  for (const char* f : {"icon.png", "banner.png", "button.png"})
    std::filesystem::copy_file(std::filesystem::path(rt.display().resource_dir()) / "cross_v3/puddle_pals.png",
                               cache / f);
  const pf::Json creative = {{"assets", {{"icon", "http://x/icon.png"}, {"banner", "http://x/banner.png"},
                                         {"button", "http://x/button.png"}}},
                             {"rating_value", 4.5}, {"users_value", 12000}, {"rating_show", 1}, {"users_show", 1}};
  auto view = duster::tovira::new_creative_view(app, {.assets_data = creative, .template_data = layout(hostile)});
  if (!view) return state.SkipWithError("no view");
  view->x = 240, view->y = 160;
  static bool named = false;
  if (!named) std::printf("renderer: %s\n", rt.renderer().name().c_str()), named = true;
  rt.step(pf::Clock::kFrameMs);
  for (auto _ : state) rt.step(pf::Clock::kFrameMs);
}
BENCHMARK_CAPTURE(LayoutFrame, fixture, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LayoutFrame, hostile, true)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
