// One frame of each built room at its busiest moment, the whole game started
// as the binary starts it, drawn off-screen at 960 x 640 pixels: a finger
// drags the room's wiping tool across its eraser every frame while the end
// sparkles of a finished mini-game fly (restarted every 2.5 s, so that they
// never die out) and the room's own characters play where it has any.
//
// Side by side in one process, on the accelerated renderer and on SDL's
// software one, per room:
//   engine/<room>/<r>  the game's frame: touch, frame listeners, timers,
//                      tweens, drawing
//   floor/<room>/<r>   the same frame's draw list as bare SDL calls: one
//                      copy per picture (its texture uploaded again where
//                      the engine changed it this frame, such as the eraser's
//                      canvas), one filled rectangle per other shape, masks
//                      left out
//   share/<room>       the engine's own work of the same frame in a twin
//                      game on the null renderer (touch, listeners, timers,
//                      tweens, the eraser's canvas), plus building the draw
//                      list of its display tree
// Each frame ends by reading one pixel back, so that queued GPU work is
// counted. After the table: engine / floor per room and renderer (wall time
// and the process's CPU time over all threads) and the share in ms.
//
// Run with --peak-memory first (or alone) for the peak resident size of a
// headless off-screen run of the whole game that visits every room, one
// child process per renderer; --visit-every-room RENDERER runs one such visit
// in this process (for a heap profiler).
//
// A room is one row of kRooms: its name, the customer's wish, and how to
// bring it to its busiest moment (the stroke the finger then follows).
#include <benchmark/benchmark.h>

#include <SDL.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/wiring.h"
#include "core/app.h"
#include "core/startup.h"
#include "game/lib_room.h"
#include "platform/anim/particles.h"
#include "platform/display/display.h"
#include "platform/input/input.h"
#include "platform/render/draw_list.h"
#include "platform/render/sdl_renderer.h"
#include "platform/runtime/runtime.h"
#include "platform/scene/scenes.h"
#include "rooms/bathroom/bath.h"
#include "rooms/garden/garden.h"
#include "rooms/kitchen/kitchen.h"
#include "rooms/room_scene.h"

namespace {

using namespace duster;
constexpr double kFrame = pf::Clock::kFrameMs;

// A started game on one renderer ("accelerated", "software" or "null").
struct Game {
  std::filesystem::path docs;
  std::unique_ptr<pf::Runtime> rt;
  std::unique_ptr<App> app;
  std::unique_ptr<Startup> startup;

  explicit Game(const std::string& renderer) {
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, renderer == "software" ? "software" : "");
    docs = std::filesystem::temp_directory_path() / ("duster_rooms_bench_" + renderer + std::to_string(getpid()));
    std::filesystem::remove_all(docs);
    std::filesystem::create_directories(docs);
    pf::RuntimeOptions o;
    o.headless = true;
    o.offscreen = renderer != "null";
    o.documents_dir = docs.string();
    o.resource_dir = DUSTER_RESOURCE_DIR;
    o.seed = 3;
    rt = std::make_unique<pf::Runtime>(o);
    app = std::make_unique<App>(*rt);
    startup = std::make_unique<Startup>(*app, game_startup_hooks(), StartupOptions{.seed_from_clock = false});
    startup->launch();
    for (int i = 0; i < 600 && rt->scenes().current_name() != "menu"; ++i) step();
  }
  ~Game() {
    startup.reset();
    app.reset();
    rt.reset();
    std::filesystem::remove_all(docs);
  }
  void step() { rt->step(kFrame); }
  void advance(double ms) {
    for (double t = 0; t < ms; t += kFrame) step();
  }
  pf::SdlRenderer* sdl() { return dynamic_cast<pf::SdlRenderer*>(&rt->renderer()); }
  Room* room(const std::string& name) {
    auto* scene = dynamic_cast<RoomScene*>(rt->scenes().scene("game_" + name));
    return scene ? dynamic_cast<Room*>(scene->get_game_handle()) : nullptr;
  }
  // Into the room as the town sends a customer there.
  Room* enter(const std::string& name, int room_id, const std::vector<int>& wished) {
    app->costumers = std::vector<Costumer>{
        {.name = "cow", .skins = {"cow_1", "eyes_1"}, .room_id = room_id, .minigames = wished, .house_id = 1}};
    app->current_costumer = 1;
    rt->scenes().go_to("game_" + name);
    advance(400);
    return room(name);
  }
};

// Where the finger grabs, and the path it then runs along, back and forth.
struct Stroke {
  pf::Point grab;
  std::vector<pf::Point> path;
};

// The tool in use of a stage, where a finger would grab it.
pf::NodePtr tool_in_use(const Stage& s) {
  if (!s.curr_tool || *s.curr_tool < 1 || *s.curr_tool > static_cast<int>(s.tools.size())) return nullptr;
  return s.tool_named(s.tools[static_cast<size_t>(*s.curr_tool - 1)]);
}
pf::Point on_screen(const pf::Node& n) { return n.parent()->localToContent(n.x, n.y); }

// Rows across the box, 12 points a frame, as a quick wipe moves.
std::vector<pf::Point> zigzag(double x0, double x1, double y0, double y1) {
  std::vector<pf::Point> p;
  bool right = true;
  for (double y = y0; y <= y1; y += 30, right = !right)
    for (double i = 0; i <= (x1 - x0); i += 12) p.push_back({right ? x0 + i : x1 - i, y});
  return p;
}

struct RoomRow {
  const char* room;
  int room_id;              // the room table's id
  std::vector<int> wished;  // the customer's two mini-games
  // From the room just entered to its busiest moment; nullopt when it
  // cannot be reached (the row is skipped with a message).
  std::function<std::optional<Stroke>(Game&, Room&)> busiest;
};

// A room-level wiping stage on the room itself (the attic's duster, the
// bedroom's tools): the tool in use over its eraser.
std::optional<Stroke> room_stage(Game& g, Room& r) {
  g.advance(1500);  // the first tool has slid in
  auto tool = tool_in_use(r);
  if (!tool) return std::nullopt;
  return Stroke{on_screen(*tool), zigzag(40, 440, 60, 300)};
}

// A room-level stage whose tool is the room's group `name` (the living
// room's towel), grabbed once it has slid in.
std::function<std::optional<Stroke>(Game&, Room&)> room_tool(const std::string& name) {
  return [name](Game& g, Room& r) -> std::optional<Stroke> {
    g.advance(1800);
    auto tool = r.tool_named(name);
    if (!tool) return std::nullopt;
    return Stroke{on_screen(*tool), zigzag(40, 440, 60, 300)};
  };
}

// Mini-game `id` opened by a tap on its area once the signs are revealed;
// false when the room has no such area.
bool open_sign(Game& g, Room& r, int id) {
  g.advance(1500);
  auto it = r.items.find(Key{"touch_" + std::to_string(id)});
  if (it == r.items.end()) return false;
  const auto c = on_screen(*it->second);
  g.rt->input().touch("began", c.x, c.y), g.rt->input().touch("ended", c.x, c.y);
  g.advance(1800);  // faded in, the first tool slid in
  return true;
}

// Mini-game `id` opened; its first tool in use over its eraser, the finger
// running over the box.
std::function<std::optional<Stroke>(Game&, Room&)> minigame_stage(int id, double x0, double x1, double y0, double y1) {
  return [=](Game& g, Room& r) -> std::optional<Stroke> {
    if (!open_sign(g, r, id)) return std::nullopt;
    auto stage = r.scene.lock();
    auto tool = stage ? tool_in_use(*stage) : nullptr;
    if (!tool) return std::nullopt;
    return Stroke{on_screen(*tool), zigzag(x0, x1, y0, y1)};
  };
}

const std::vector<RoomRow> kRooms = {
    {"attic", 1, {1, 2}, room_stage},
    {"bathroom", 2, {1, 2},
     // The bath: its trash into the bin, then the mop over the floor.
     [](Game& g, Room& r) -> std::optional<Stroke> {
       if (!open_sign(g, r, 1)) return std::nullopt;
       auto& in = g.rt->input();
       auto bath = std::dynamic_pointer_cast<BathMinigame>(r.scene.lock());
       if (!bath) return std::nullopt;
       for (int guard = 0; guard < 20 && bath->bin_progress < bath->bin_needed; ++guard) {
         pf::NodePtr piece;
         for (auto& p : bath->trash)
           if (!r.drag_state(*p).done && p->parent() != bath->bin.get()) piece = p;
         if (!piece) break;
         const auto at = on_screen(*piece);
         in.touch("began", at.x, at.y);
         g.advance(100);
         in.touch("moved", bath->bin->x, bath->bin->y - 20);
         g.step();
         in.touch("ended", bath->bin->x, bath->bin->y - 20);
         g.advance(150);
       }
       g.advance(1200);  // the bin goes, the mop comes
       if (!bath->moco) return std::nullopt;
       return Stroke{on_screen(*bath->moco), zigzag(40, 440, 150, 210)};
     }},
    {"bedroom", 7, {1, 2}, room_stage},
    // The car wash's sponge over the car's mud.
    {"garage", 3, {1, 3}, minigame_stage(3, 60, 420, 120, 240)},
    // The towel over the stains before the signs pop.
    {"livingroom", 6, {1, 2}, room_tool("towel")},
    // The sink: the sponge scrubbing the first dish, its foam growing (the
    // kitchen has no eraser; the fly flies).
    {"kitchen", 5, {2, 1},
     [](Game& g, Room& r) -> std::optional<Stroke> {
       if (!open_sign(g, r, 2)) return std::nullopt;
       auto sink = std::dynamic_pointer_cast<SinkMinigame>(r.scene.lock());
       if (!sink || !sink->sponge) return std::nullopt;
       return Stroke{on_screen(*sink->sponge), zigzag(150, 330, 150, 250)};
     }},
    // The hedgerow's rakes over the grass (an eraser) among the leaves of
    // the trimmed bush: the scissors are taken as done by one touch.
    {"garden", 4, {2, 1},
     [](Game& g, Room& r) -> std::optional<Stroke> {
       if (!open_sign(g, r, 2)) return std::nullopt;
       auto hedge = std::dynamic_pointer_cast<HedgerowMinigame>(r.scene.lock());
       if (!hedge || !hedge->scissors || !hedge->rakes) return std::nullopt;
       hedge->scissors->progress = hedge->scissors->progress_needed;
       const auto at = on_screen(*hedge->scissors);
       g.rt->input().touch("began", at.x, at.y), g.rt->input().touch("ended", at.x, at.y);
       g.advance(1500);  // the scissors go, the rakes slide in
       return Stroke{on_screen(*hedge->rakes), zigzag(40, 440, 200, 230)};
     }},
};

double process_cpu_ms() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// A game at a row's busiest moment, stepping its stroke.
struct Busy {
  Game game;
  std::optional<Stroke> stroke;
  size_t at = 0;
  int dir = 1;
  int frame = 0;

  Busy(const RoomRow& row, const std::string& renderer) : game(renderer) {
    Room* r = game.enter(row.room, row.room_id, row.wished);
    if (!r) return;
    stroke = row.busiest(game, *r);
    if (!stroke || stroke->path.empty()) return;
    game.rt->input().touch("began", stroke->grab.x, stroke->grab.y);
    game.step();
  }
  bool ready() const { return stroke && !stroke->path.empty(); }
  // The next frame's input: the finger one point on, the sparkles anew.
  void input() {
    if (frame++ % 150 == 0 && game.app->Particles) game.app->Particles->start_emitter("end_E");
    const auto& p = stroke->path;
    if (p.size() > 1) {
      if (at + 1 >= p.size()) dir = -1;
      if (at == 0) dir = 1;
      at += dir;
    }
    game.rt->input().touch("moved", p[at].x, p[at].y);
  }
};

// Reads one pixel back: the frame's GPU work is done.
void sync(SDL_Renderer* r) {
  Uint32 pixel;
  SDL_Rect one{0, 0, 1, 1};
  SDL_RenderReadPixels(r, &one, SDL_PIXELFORMAT_RGBA32, &pixel, 4);
}

// The floor: the draw list of the stage as bare SDL calls.
class Floor {
 public:
  explicit Floor(pf::SdlRenderer& r) : r_(r) {}
  // Builds the list (timed into `list_ms`) and draws it.
  void frame(pf::Display& d, double& list_ms) {
    auto t0 = std::chrono::steady_clock::now();
    list_.clear();
    build_draw_list(*d.stage(), d.content_to_window(), d.window_width(), d.window_height(), list_);
    list_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    SDL_Renderer* sdl = r_.sdl();
    SDL_SetRenderTarget(sdl, nullptr);
    SDL_RenderSetClipRect(sdl, nullptr);
    SDL_SetRenderDrawColor(sdl, 0, 0, 0, 255);
    SDL_RenderClear(sdl);
    for (const pf::DrawItem& item : list_.items) {
      if (item.kind == pf::kMaskBegin || item.kind == pf::kMaskEnd) continue;
      const pf::Bounds b = item.node->local_bounds();
      const pf::Affine& m = item.m;
      const double sx = std::hypot(m.a, m.b), sy = std::hypot(m.c, m.d);
      const pf::Point c = m.apply({(b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2});
      SDL_FRect dst{static_cast<float>(c.x - sx * b.width() / 2), static_cast<float>(c.y - sy * b.height() / 2),
                    static_cast<float>(sx * b.width()), static_cast<float>(sy * b.height())};
      auto* img = dynamic_cast<const pf::ImageNode*>(item.node);
      if (img && img->texture) {
        pf::Texture& t = *img->texture;
        SDL_Texture* tex = r_.gpu_texture(t);
        if (!tex) continue;
        // What the engine uploaded this frame, the floor uploads too.
        auto& seen = versions_[&t];
        if (seen != t.version) {
          seen = t.version;
          if (SDL_Surface* s = t.pixels_for_upload()) SDL_UpdateTexture(tex, nullptr, s->pixels, s->pitch);
        }
        SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
        SDL_SetTextureAlphaMod(tex, static_cast<Uint8>(item.alpha * 255));
        SDL_Rect src{0, 0, t.width, t.height};
        if (img->src_w > 0) src = {img->src_x, img->src_y, img->src_w, img->src_h};
        SDL_RenderCopyExF(sdl, tex, &src, &dst, std::atan2(m.b, m.a) * 180 / M_PI, nullptr, SDL_FLIP_NONE);
      } else {
        SDL_SetRenderDrawBlendMode(sdl, SDL_BLENDMODE_BLEND);
        SDL_SetRenderDrawColor(sdl, 200, 200, 200, static_cast<Uint8>(item.alpha * 128));
        SDL_RenderFillRectF(sdl, &dst);
      }
    }
    sync(sdl);
    SDL_RenderPresent(sdl);
  }
  size_t items() const { return list_.items.size(); }

 private:
  pf::SdlRenderer& r_;
  pf::DrawList list_;
  std::map<const pf::Texture*, uint64_t> versions_;
};

struct Times {
  double wall = 0, cpu = 0;
};
std::map<std::string, Times> g_engine, g_floor;
std::map<std::string, double> g_share;

void engine_and_floor(benchmark::State& state, const RoomRow& row, const std::string& renderer) {
  Busy busy(row, renderer);
  auto* sdl = busy.game.sdl();
  if (!sdl || !busy.ready()) return state.SkipWithError("room or renderer not reachable");
  state.SetLabel(sdl->name());
  Floor floor(*sdl);
  double engine_wall = 0, engine_cpu = 0, floor_wall = 0, floor_cpu = 0, list_ms = 0;
  for (auto _ : state) {
    busy.input();
    double c0 = process_cpu_ms();
    auto t0 = std::chrono::steady_clock::now();
    busy.game.step();
    sync(sdl->sdl());
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    engine_wall += ms;
    engine_cpu += process_cpu_ms() - c0;
    c0 = process_cpu_ms();
    t0 = std::chrono::steady_clock::now();
    floor.frame(busy.game.rt->display(), list_ms);
    floor_wall += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count() - list_ms;
    floor_cpu += process_cpu_ms() - c0 - list_ms;
    state.SetIterationTime(ms / 1000);
  }
  const double n = static_cast<double>(state.iterations());
  const std::string key = std::string(row.room) + "/" + renderer;
  g_engine[key] = {engine_wall / n, engine_cpu / n};
  g_floor[key] = {floor_wall / n, floor_cpu / n};
  state.counters["floor_ms"] = floor_wall / n;
  state.counters["ratio"] = engine_wall / std::max(floor_wall, 1e-9);
  state.counters["items"] = static_cast<double>(floor.items());
}

void share(benchmark::State& state, const RoomRow& row) {
  Busy busy(row, "null");
  if (!busy.ready()) return state.SkipWithError("room not reachable");
  pf::DrawList list;
  double total = 0;
  for (auto _ : state) {
    busy.input();
    auto t0 = std::chrono::steady_clock::now();
    busy.game.step();
    auto& d = busy.game.rt->display();
    list.clear();
    build_draw_list(*d.stage(), d.content_to_window(), d.window_width(), d.window_height(), list);
    benchmark::DoNotOptimize(list.items.data());
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    total += ms;
    state.SetIterationTime(ms / 1000);
  }
  g_share[row.room] = total / static_cast<double>(state.iterations());
}

void register_all() {
  for (const auto& row : kRooms) {
    for (const char* r : {"accelerated", "software"})
      benchmark::RegisterBenchmark((std::string("engine+floor/") + row.room + "/" + r).c_str(),
                                   [&row, r](benchmark::State& s) { engine_and_floor(s, row, r); })
          ->UseManualTime()
          ->Unit(benchmark::kMillisecond)
          ->MinTime(2);
    benchmark::RegisterBenchmark((std::string("share/") + row.room).c_str(),
                                 [&row](benchmark::State& s) { share(s, row); })
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->MinTime(1);
  }
}

class Table : public benchmark::ConsoleReporter {
 public:
  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\n%-10s %-12s %10s %10s %8s %8s %10s\n", "room", "renderer", "engine ms", "floor ms", "wall x",
                "cpu x", "share ms");
    for (const auto& row : kRooms)
      for (const char* r : {"accelerated", "software"}) {
        const std::string key = std::string(row.room) + "/" + r;
        if (!g_engine.count(key)) continue;
        const Times e = g_engine[key], f = g_floor[key];
        std::printf("%-10s %-12s %10.2f %10.2f %8.2f %8.2f %10.3f\n", row.room, r, e.wall, f.wall,
                    e.wall / std::max(f.wall, 1e-9), e.cpu / std::max(f.cpu, 1e-9),
                    g_share.count(row.room) ? g_share[row.room] : 0.0);
      }
  }
};

double peak_mb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss / 1024.0;
}
double resident_mb() {
  long pages = 0, resident = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return resident * (sysconf(_SC_PAGESIZE) / 1024.0) / 1024.0;
}

// The whole game through every room on one renderer: the menu, the town,
// each room at its busiest moment for three seconds, the album.
void visit_every_room(const char* r) {
  Game g(r);
  std::printf("  %s renderer, at the menu: peak %.1f MB\n", r, peak_mb());
  g.rt->scenes().go_to("game_town");
  g.advance(3000);
  std::printf("  %s renderer, in the town: peak %.1f MB\n", r, peak_mb());
  for (const auto& row : kRooms) {
    Room* room = g.enter(row.room, row.room_id, row.wished);
    if (!room) continue;
    auto stroke = row.busiest(g, *room);
    if (stroke && !stroke->path.empty()) {
      g.rt->input().touch("began", stroke->grab.x, stroke->grab.y);
      for (size_t i = 0; i < 180; ++i) {
        if (i % 150 == 0 && g.app->Particles) g.app->Particles->start_emitter("end_E");
        const auto& p = stroke->path[i % stroke->path.size()];
        g.rt->input().touch("moved", p.x, p.y);
        g.step();
      }
      g.rt->input().touch("ended", stroke->path[0].x, stroke->path[0].y);
    }
    g.rt->scenes().go_to("game_town");
    g.advance(1000);
    std::printf("  %s renderer, after the %s: peak %.1f MB, now %.1f MB\n", r, row.room, peak_mb(), resident_mb());
  }
  g.rt->scenes().go_to("game_album");
  g.advance(2000);
  std::printf("  %s renderer, in the album: peak %.1f MB\n", r, peak_mb());
}

// A child process per renderer visits every room; its peak resident size
// comes back through wait4.
void peak_memory() {
  for (const char* r : {"software", "accelerated"}) {
    std::fflush(stdout);
    pid_t child = fork();
    if (child == 0) {
      visit_every_room(r);
      std::fflush(stdout);
      _exit(0);
    }
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    std::printf("peak memory, every room, %s renderer: %.1f MB (exit %d)\n", r, usage.ru_maxrss / 1024.0,
                WIFEXITED(status) ? WEXITSTATUS(status) : -1);
  }
}

}  // namespace

int main(int argc, char** argv) {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  bool memory = false, only_memory = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--peak-memory") == 0) memory = true;
    if (std::strcmp(argv[i], "--peak-memory-only") == 0) memory = only_memory = true;
    // One renderer's visit in this process, for a heap profiler.
    if (std::strcmp(argv[i], "--visit-every-room") == 0 && i + 1 < argc) {
      visit_every_room(argv[i + 1]);
      return 0;
    }
  }
  if (memory) peak_memory();
  if (only_memory) return 0;
  benchmark::Initialize(&argc, argv);
  register_all();
  Table table;
  benchmark::RunSpecifiedBenchmarks(&table);
  benchmark::Shutdown();
  return 0;
}
