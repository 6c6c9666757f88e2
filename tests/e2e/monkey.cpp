/*
 * Plays the whole game through a test harness with input drawn from one seed, and judges it after
 * every action. play() alternates random_action() with fault(), which looks at errors, log,
 * scenes, touch blocking and coins; when the game asks to quit, restart() tears it down and
 * launches it on a copy of its documents. Actions pass through note(), so that report() can add
 * the latest of them to a failure. Startup is built on app and app on the harness's runtime, so
 * they must be torn down in that order.
 */
#include "tests/e2e/monkey.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <set>
#include <sstream>

#include "app/wiring.h"
#include "core/utils.h"
#include "game/costumers.h"
#include "game/lib_interface.h"
#include "game/lib_stats.h"
#include "platform/display/display.h"
#include "platform/scene/scenes.h"
#include "platform/storage/storage.h"

namespace duster::test {
namespace {

// Each seed plays on one of the devices and window shapes (letterboxed
// both ways, and with safe-area insets).
pf::test::HarnessOptions options(uint64_t seed) {
  struct Device {
    const char* profile;
    int width, height;
  };
  static constexpr Device kDevices[] = {{"android-phone", 960, 640},      {"android-tablet-19", 1024, 768},
                                        {"iphone", 2340, 1080},           {"android-phone-33", 1280, 720},
                                        {"simulator", 640, 640},          {"android-phone", 1920, 1080}};
  // Seeds count from 1 and wrap round the table: seed 1 takes the 960 x 640 phone, seed 6 the 1920
  // x 1080 one, and seed 7 the first again.
  const Device& d = kDevices[(seed - 1) % std::size(kDevices)];
  pf::test::HarnessOptions o;
  o.device_profile = d.profile;
  o.width = d.width;
  o.height = d.height;
  o.seed = seed;
  o.resource_dir = DUSTER_RESOURCE_DIR;
  return o;
}

const std::set<std::string>& known_scenes() {
  static const std::set<std::string> names = [] {
    std::set<std::string> s{"menu", "game_town", "game_album"};
    for (int id = 1; id <= 7; ++id) s.insert(room_scene(id));
    return s;
  }();
  return names;
}

// Every node under `n` that listens to touches and would take one now.
void touchable(const pf::NodePtr& n, std::vector<pf::NodePtr>& out) {
  // A removed node hides its whole subtree, but a group that takes no touches itself is still
  // searched, since its children may.
  if (!n || n->removed()) return;
  if (n->has_touch_listeners() && n->takes_touches()) out.push_back(n);
  if (auto g = std::dynamic_pointer_cast<pf::Group>(n))
    for (const auto& c : g->children()) touchable(c, out);
}

// True when an interface under `n` blocks touches.
bool interface_blocked(const pf::NodePtr& n) {
  if (auto i = std::dynamic_pointer_cast<Interface>(n); i && i->touch_blocked()) return true;
  if (auto g = std::dynamic_pointer_cast<pf::Group>(n))
    for (const auto& c : g->children())
      if (interface_blocked(c)) return true;
  return false;
}

std::string fmt(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f", v);
  return buf;
}

}  // namespace

// The generator lives outside the harness, so a restart goes on with the random sequence instead
// of replaying it.
Monkey::Monkey(uint64_t seed, bool base_rooms)
    : seed_(seed),
      base_rooms_(base_rooms),
      harness_(std::make_unique<pf::test::Harness>(options(seed))),
      rnd_(seed * 7919 + 17),
      trace_(std::getenv("MONKEY_TRACE") != nullptr) {
  start();
}

void Monkey::start() {
  app = std::make_unique<App>(h().rt());
  startup = std::make_unique<Startup>(*app, game_startup_hooks(), StartupOptions{.seed_from_clock = false});
  startup->launch();
  for (int id = 1; base_rooms_ && id <= 7; ++id) {
    const std::string name = room_scene(id);
    h().rt().scenes().add(name, [this, name] { return std::make_shared<FixtureScene>(*app, counts_, name); });
  }
  // After a restart the clock is another harness's, so earlier times mean nothing. With
  // changing_to_ empty, fault() sets changing_since_ afresh at its first look.
  changing_to_.clear();
  blocked_since_ = 0;
  note("launch");
  h().advance(700);  // start-up until the menu shows
}

Monkey::~Monkey() {
  // app and startup are declared before harness_, and members are destroyed in reverse order:
  // without these resets the runtime would go first, under an app still built on it.
  startup.reset();
  app.reset();
}

// Called before the action is carried out, so the line shows the time and scene the action met,
// and a traced run that dies has already printed it.
void Monkey::note(const std::string& action) {
  const std::string line = "t=" + fmt(h().rt().clock().now_ms()) + " [" + h().rt().scenes().current_name() + "] " + action;
  if (trace_) std::fprintf(stderr, "monkey %llu: %s\n", static_cast<unsigned long long>(seed_), line.c_str());
  trail_.push_back(line);
  if (trail_.size() > 20) trail_.pop_front();
}

std::string Monkey::report(const std::string& what) const {
  std::ostringstream out;
  out << what << "\n  seed " << seed_ << ", the last actions:";
  for (const auto& a : trail_) out << "\n    " << a;
  return out.str();
}

void Monkey::tap(double x, double y) {
  note("tap " + fmt(x) + " " + fmt(y));
  h().tap(x, y);
}

void Monkey::drag(const std::vector<pf::Point>& path, double duration_ms) {
  std::string text = "drag";
  for (const auto& p : path) text += " " + fmt(p.x) + "," + fmt(p.y);
  note(text + " in " + fmt(duration_ms) + " ms");
  h().drag(path, duration_ms);
}

void Monkey::back() {
  note("back");
  h().key("back");
}

// The event in `during` falls midway: with frames = 10 the finger rests 10 frames, the event
// comes, it rests 10 more, then moves and is lifted a frame later, 21 frames in all. A suspend is
// resumed before the move, so that the lift comes after the resume.
void Monkey::hold(pf::Point from, pf::Point to, int frames, const std::string& during) {
  note("hold " + fmt(from.x) + "," + fmt(from.y) + " for " + std::to_string(frames) + " frames" +
       (during.empty() ? "" : " with " + during) + ", lift at " + fmt(to.x) + "," + fmt(to.y));
  auto& in = h().rt().input();
  in.touch("began", from.x, from.y);
  h().frames(frames);
  if (during == "back") h().key("back");
  if (during == "suspend") h().rt().post_system_event("applicationSuspend");
  h().frames(frames);
  if (during == "suspend") h().rt().post_system_event("applicationResume");
  in.touch("moved", to.x, to.y);
  h().frames(1);
  in.touch("ended", to.x, to.y);
}

void Monkey::suspend_resume(double away_ms) {
  note("suspend for " + fmt(away_ms) + " ms");
  h().rt().post_system_event("applicationSuspend");
  h().advance(away_ms);
  h().rt().post_system_event("applicationResume");
}

void Monkey::wait(int frames) {
  note("wait " + std::to_string(frames) + " frames");
  h().frames(frames);
}

pf::Point Monkey::random_point() {
  const auto& d = h().rt().display();
  // Half of the points aim at something that listens: buttons, customers,
  // popups. A listener's bounds are clipped to the screen.
  if (rnd_.fraction() < 0.5) {
    std::vector<pf::NodePtr> nodes;
    touchable(d.stage(), nodes);
    std::vector<pf::Bounds> areas;
    for (const auto& n : nodes) {
      pf::Bounds b = n->contentBounds();
      b.xMin = std::max(b.xMin, d.visibleLeft());
      b.yMin = std::max(b.yMin, d.visibleTop());
      b.xMax = std::min(b.xMax, d.visibleRight());
      b.yMax = std::min(b.yMax, d.visibleBottom());
      if (b.xMax > b.xMin && b.yMax > b.yMin) areas.push_back(b);
    }
    if (!areas.empty()) {
      // Each listener is equally likely whatever its size, so a small button is aimed at as often
      // as a large area.
      const auto& b = areas[size_t(rnd_.range(0, int64_t(areas.size()) - 1))];
      return {rnd_.real(b.xMin, b.xMax), rnd_.real(b.yMin, b.yMax)};
    }
  }
  return {rnd_.real(d.visibleLeft(), d.visibleRight()), rnd_.real(d.visibleTop(), d.visibleBottom())};
}

void Monkey::random_action() {
  int64_t pick = rnd_.range(1, 100);
  // In the rooms of the room base the child mostly plays: drags in place of
  // taps and back presses, so that tools meet their stains.
  const std::string& scene = h().rt().scenes().current_name();
  // Redraws 1 to 84 as 55 to 75, which leaves only drags (up to 70) and holds: a pick of 30 is no
  // longer a tap, while 86 remains a suspend.
  if (base_rooms_ && scene != "menu" && scene != "game_town" && scene != "game_album" && pick <= 84)
    pick = rnd_.range(55, 75);
  if (pick <= 50) {
    const auto p = random_point();
    tap(p.x, p.y);
  } else if (pick <= 54) {
    const auto p = random_point();
    tap(p.x, p.y);
    tap(p.x, p.y);
  } else if (pick <= 62) {
    drag({random_point(), random_point()}, rnd_.real(50, 400));
  } else if (pick <= 70) {
    std::vector<pf::Point> path;
    for (int64_t i = rnd_.range(3, 7); i > 0; --i) path.push_back(random_point());
    drag(path, rnd_.real(800, 3000));
  } else if (pick <= 75) {
    static constexpr const char* kDuring[] = {"", "back", "suspend"};
    hold(random_point(), random_point(), int(rnd_.range(1, 60)), kDuring[rnd_.range(0, 2)]);
  } else if (pick <= 82) {
    back();
  } else if (pick <= 84) {
    // Impatient: a tap and back presses in the same frame or the next.
    const auto p = random_point();
    tap(p.x, p.y);
    for (int64_t i = rnd_.range(1, 4); i > 0; --i) {
      back();
      h().frames(int(rnd_.range(0, 1)));
    }
  } else if (pick <= 88) {
    suspend_resume(rnd_.real(0, 3000));
  } else {
    wait(int(rnd_.range(1, 180)));
  }
  // At least one frame passes after each action: a tap or back press asks for no frames here, and
  // play() counts down by the clock.
  h().frames(int(rnd_.range(1, 20)));
}

std::string Monkey::fault() {
  if (!h().errors().empty()) return report("error: " + h().errors().front());
  for (const auto& line : h().log_lines()) {
    if (trace_) std::fprintf(stderr, "monkey %llu:   %s\n", static_cast<unsigned long long>(seed_), line.c_str());
    if (line.find("uncaught error") != std::string::npos || line.find("Runtime error") != std::string::npos)
      return report("error: " + line);
  }
  // Each line is judged and traced once. A failing line returns above, so it stays in the log and
  // a second call reports it again.
  h().clear_log();
  auto& scenes = h().rt().scenes();
  const std::string& name = scenes.current_name();
  if (!known_scenes().count(name)) return report("unknown scene \"" + name + "\"");
  if (std::find(visited.begin(), visited.end(), name) == visited.end()) visited.push_back(name);
  const double now = h().rt().clock().now_ms();
  // The timer restarts when no change is under way or the target differs from the last look. A
  // change first seen at 1000 ms is still allowed at 4000 ms and reported at 4001 ms.
  if (!scenes.changing() || name != changing_to_) {
    changing_to_ = scenes.changing() ? name : "";
    changing_since_ = now;
  } else if (now - changing_since_ > 3000) {
    return report("scene change to \"" + name + "\" under way for 3 s");
  }
  // An interface may block touches through its transitions, never for long.
  const auto* scene = scenes.current();
  // One look without a block resets the count; blocks between two looks are not seen.
  if (!scene || !interface_blocked(scene->view())) blocked_since_ = now;
  else if (now - blocked_since_ > 10000) return report("the interface has blocked touches for 10 s");
  if (app->stats && app->stats->data && app->stats->data->coins < 0)
    return report("coins went negative: " + std::to_string(app->stats->data->coins));
  return "";
}

std::string Monkey::play(double ms) {
  if (auto f = fault(); !f.empty()) return f;
  for (double left = ms; left > 0;) {
    const double before = h().rt().clock().now_ms();
    random_action();
    if (auto f = fault(); !f.empty()) return f;
    // Counted before a restart can swap the harness, as the two clocks cannot be subtracted. The
    // last action may run past `ms`.
    left -= h().rt().clock().now_ms() - before;
    if (h().rt().quit_requested())
      if (auto f = restart(); !f.empty()) return f;
  }
  return "";
}

std::string Monkey::restart() {
  const int coins = app->stats && app->stats->data ? app->stats->data->coins : -1;
  const pf::Json first_run = app->session.value("first_run", pf::Json());
  note("exit, and start again");
  // The exit event has to reach a game that is still alive; startup and app then go before
  // harness_ is replaced.
  h().rt().post_system_event("applicationExit");
  startup.reset();
  app.reset();
  // The old harness must last until its documents are copied and its clock is read, so the new one
  // waits in a local.
  auto fresh = std::make_unique<pf::test::Harness>(options(seed_));
  std::error_code ec;
  std::filesystem::copy(h().documents(), fresh->documents(),
                        std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing, ec);
  if (ec) return report("cannot copy the documents: " + ec.message());
  const int64_t later = h().rt().clock().epoch_seconds() + rnd_.range(0, 36 * 3600);
  harness_ = std::move(fresh);
  h().rt().clock().set_epoch_seconds(later);
  // Read before start(), so this judges what the ended run left, not what the new one writes.
  // Parsing without exceptions turns a missing or broken file into a value that is no object.
  const auto text = h().rt().storage().read("session.dat", pf::Folder::documents);
  const auto session = pf::Json::parse(text.value_or(""), nullptr, false);
  if (!session.is_object() || session.value("first_run", pf::Json()) != first_run)
    return report("session.dat does not load: " + text.value_or("(no file)"));
  start();
  // Looked for after start(), because a store that does not load is moved aside under this name
  // during the launch.
  if (std::filesystem::exists(h().documents() / (std::string(kStatsFile) + ".bad")))
    return report(std::string(kStatsFile) + " does not load");
  if (!app->stats || !app->stats->data || app->stats->data->coins != coins)
    return report("the coins did not come back: " + std::to_string(coins) + " before");
  return fault();
}

}  // namespace duster::test
