// One frame of the animation facilities at game scale: 2,000 live particles
// (a steady stream: as many are born as end every frame) and the five
// characters, updated and drawn.
//
//   AnimFrame/null       update + building the draw list (the engine's share,
//                        without rasterising)
//   AnimFrame/offscreen  update + drawing through the SDL renderer off screen
//   RawSdlFloor/plain    the same number of images drawn with raw
//                        SDL_RenderCopyEx calls, one picture, no per-image state
//   RawSdlFloor/alpha    the same with three pictures and an alpha per image
// The figure to read is AnimFrame/offscreen over the two floors.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/anim/animation_state.h"
#include "platform/anim/particles.h"
#include "platform/anim/skeleton.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/display/display.h"
#include "platform/render/draw_list.h"
#include "platform/render/renderer.h"
#include "platform/render/sdl_renderer.h"

namespace pf {
namespace {

constexpr double kFrameMs = 1000.0 / 60.0;
constexpr int kParticles = 2000;
// Species and the folder of their attachment images.
const char* kSpecies[][2] = {
    {"fox", "fox/fox/"}, {"cow", "cow/"}, {"dog", "dog/dog/"}, {"elephant", "elephant/"}, {"panda", "panda/panda/"}};

std::string resource_dir() {
#ifdef DUSTER_RESOURCE_DIR
  return DUSTER_RESOURCE_DIR;
#else
  const char* dir = std::getenv("DUSTER_RESOURCE_DIR");
  return dir ? dir : "";
#endif
}

struct Character {
  std::unique_ptr<Skeleton> skeleton;
  std::unique_ptr<AnimationState> state;
};

// The particle kit and five characters on one display.
struct Scene {
  Log log;
  Random random{1};
  Display display{log, resource_dir(), "/tmp", 960, 640};
  ParticleKit kit{log, random, display_image_maker(display)};
  std::vector<Character> characters;
  size_t character_images = 0;

  Scene() {
    auto layer = display.new_group();
    ParticleSettings s;
    s.images = {"images/particles/car_sparkle_1.png", "images/particles/car_sparkle_2.png",
                "images/particles/car_sparkle_3.png"};
    s.imageWidth = 16;
    s.imageHeight = 20;
    s.velocityStart = 40;
    s.velocityVariation = 60;
    s.directionVariation = 360;
    s.rotationVariation = 360;
    s.rotationChange = 90;
    s.scaleStart = 0.6;
    s.scaleVariation = 0.4;
    s.fadeOutSpeed = 2;
    s.fadeOutDelay = 1500;
    s.weight = 0.02;
    s.lifeTime = 2000;
    s.blendMode = BlendMode::Add;
    s.drawGroup = layer;
    kit.make_particle_type("sparkle", s);
    // Four streams of 250 a second living 2 s: 2,000 alive at any time.
    for (int i = 0; i < 4; ++i) {
      std::string name = "emitter_" + std::to_string(i);
      kit.make_emitter(name, {60.0 + 120 * i, 160, 0, EmissionShape::Disc, 40, true, layer});
      kit.attach(name, "sparkle", kParticles / 8.0, 0);
      kit.start_emitter(name);
    }
    for (int i = 0; i < 5; ++i) add_character(kSpecies[i][0], kSpecies[i][1], 60.0 + 90 * i);
    for (int i = 0; i < 125; ++i) frame();  // into the steady state
  }

  void add_character(const std::string& species, const std::string& folder, double x) {
    std::string file = resource_dir() + "/images/characters/" + species + "/" + species + ".json";
    auto data = SkeletonData::read_file(file, 0.25, log);
    if (!data || data->animations.empty()) return;
    Character c;
    c.skeleton = std::make_unique<Skeleton>(data, log);
    auto group = c.skeleton->enable_drawing(display_image_maker(display, "images/characters/" + folder, ".png"));
    display.stage()->insert(group);
    group->x = x;
    group->y = 300;
    auto mixes = std::make_shared<AnimationStateData>(data);
    c.state = std::make_unique<AnimationState>(mixes, log);
    c.state->set_animation(0, data->find_animation("walk") ? "walk" : data->animations.begin()->first, true);
    character_images += group->numChildren();
    characters.push_back(std::move(c));
  }

  void frame() {
    kit.step(kFrameMs);
    for (auto& c : characters) {
      c.state->update(kFrameMs / 1000);
      c.state->apply(*c.skeleton);
      c.skeleton->update_world_transform();
    }
  }
};

void report(benchmark::State& state, const Scene& scene) {
  state.counters["particles"] = double(scene.kit.live_count());
  state.counters["characters"] = double(scene.characters.size());
  state.counters["character_images"] = double(scene.character_images);
}

void AnimFrame(benchmark::State& state, RendererMode mode) {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  Scene scene;
  auto renderer = make_renderer({.mode = mode}, scene.display, scene.log);
  if (mode != RendererMode::Null && renderer->name() == "null") {
    state.SkipWithError("no SDL renderer");
    return;
  }
  DrawList list;
  for (auto _ : state) {
    scene.frame();
    if (mode == RendererMode::Null) {
      // The engine's own share: the draw list the SDL back end would paint.
      list.clear();
      build_draw_list(*scene.display.stage(), scene.display.content_to_window(), 960, 640, list);
      benchmark::DoNotOptimize(list.items.data());
    } else {
      renderer->frame();
    }
  }
  report(state, scene);
  if (mode == RendererMode::Null) state.counters["draw_items"] = double(list.items.size());
  state.SetLabel(renderer->name());
}

void RawSdlFloor(benchmark::State& state, bool per_sprite_alpha) {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  Scene scene;  // for the same texture and the same count of images
  SdlRenderer renderer({.mode = RendererMode::Offscreen}, scene.display, scene.log);
  if (!renderer.ok()) {
    state.SkipWithError("no SDL renderer");
    return;
  }
  // The particles' three pictures in turn; with per_sprite_alpha each sprite
  // sets its own alpha, as the engine's particles need (SDL then cannot
  // batch them).
  std::vector<std::shared_ptr<Texture>> pictures;
  std::vector<SDL_Texture*> textures;
  for (int i = 1; i <= 3; ++i) {
    auto t = scene.display.texture("images/particles/car_sparkle_" + std::to_string(i) + ".png");
    SDL_Texture* tex = t ? renderer.gpu_texture(*t) : nullptr;
    if (!tex) {
      state.SkipWithError("no particle image");
      return;
    }
    SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_ADD);
    pictures.push_back(t);
    textures.push_back(tex);
  }
  Random random(1);
  struct Sprite {
    SDL_Texture* tex;
    SDL_FRect box;
    double angle;
    Uint8 alpha;
  };
  std::vector<Sprite> sprites;
  size_t count = kParticles + scene.character_images;
  for (size_t i = 0; i < count; ++i)
    sprites.push_back({per_sprite_alpha ? textures[i % 3] : textures[0], {float(random.real(0, 940)), float(random.real(0, 620)), 19, 24},
                       random.real(0, 360), Uint8(random.range(64, 255))});
  SDL_Renderer* r = renderer.sdl();
  for (auto _ : state) {
    SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
    SDL_RenderClear(r);
    for (auto& s : sprites) {
      if (per_sprite_alpha) SDL_SetTextureAlphaMod(s.tex, s.alpha);
      SDL_RenderCopyExF(r, s.tex, nullptr, &s.box, s.angle, nullptr, SDL_FLIP_NONE);
    }
    SDL_RenderPresent(r);
  }
  state.counters["images"] = double(count);
  state.SetLabel(renderer.name());
}

BENCHMARK_CAPTURE(AnimFrame, null, RendererMode::Null)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(AnimFrame, offscreen, RendererMode::Offscreen)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RawSdlFloor, plain, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RawSdlFloor, alpha, true)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pf

BENCHMARK_MAIN();
