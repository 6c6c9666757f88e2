/*
 * Builds the toilet scene in layers and turns the movements of three tools into progress for the
 * room's bottom bar. A touch listener hands its event to the matching touch method, which lets the
 * room drag the tool and then works out from the tool's position which germ, clog or stain it
 * reaches. Progress gathers on the tool itself, and on the germ or the stain's alpha, so work
 * already done survives lifting the finger. Timers and listeners hold the scene weakly and do
 * nothing once it is gone. The builders use the room without a null check, so it must be alive
 * while the scene is created.
 */
#include "rooms/bathroom/toilet.h"

#include <algorithm>
#include <cmath>

#include "core/app.h"
#include "core/geometry.h"
#include "core/sounds.h"
#include "game/lib_interface.h"
#include "platform/audio/audio.h"
#include "platform/display/display.h"
#include "platform/display/sprite.h"
#include "platform/input/input.h"
#include "platform/runtime/runtime.h"
#include "rooms/bathroom/game_bathroom.h"

namespace duster {

namespace {

constexpr double kPi = 3.14159265358979323846;
// Length in ms of a germ's sequences "1" and "2", by germ number; row 0 is filler so the number
// indexes directly. Germ 1 takes 840 ms for sequence 1 and 960 ms for sequence 2.
constexpr double kSeqTime[6][2] = {{0, 0}, {840, 960}, {840, 1000}, {700, 600}, {600, 800}, {840, 500}};
// Doubles as the reach of the spray: spray_tick hits a germ when the nozzle is nearer to its
// centre than this width.
constexpr double kGermWidth[6] = {0, 64, 72, 52, 56, 68};
constexpr const char* kGermSheet[6] = {"", "germ_1.png", "germ_2.png", "germ_3.png", "germ_4.png", "germ_5.png"};
constexpr const char* kGermData[6] = {"",
                                      "images.bathroom.wc.germ_1",
                                      "images.bathroom.wc.germ_2",
                                      "images.bathroom.wc.germ_3",
                                      "images.bathroom.wc.germ_4",
                                      "images.bathroom.wc.germ_5"};

struct StainSpec {
  const char* image;
  double w, h;
};
// Indexed by stain number, with filler at 0. The sizes are used twice, for drawing and for the
// brush's hit box in scrub_at, so changing a picture's size also changes where it can be scrubbed.
constexpr StainSpec kStains[7] = {{"", 0, 0},
                                  {"wc_stain_1.png", 77, 102},
                                  {"wc_stain_2.png", 74, 66},
                                  {"wc_stain_3.png", 72, 83},
                                  {"wc_stain_4.png", 62, 47},
                                  {"wc_dirt_1.png", 222, 252},
                                  {"wc_dirt_2.png", 207, 246}};

// Uses find rather than indexing, so asking for a missing item gives null and adds no empty entry.
pf::NodePtr item_of(const Object& o, const std::string& name) {
  auto it = o.items.find(Key{name});
  return it == o.items.end() ? nullptr : it->second;
}

// An absent channel or one of 0 or below counts as silent, so a sound that never started is not
// looked up.
bool playing(App& app, const std::optional<int>& ch) { return ch && *ch > 0 && app.rt.audio().is_playing(*ch); }

}  // namespace

double germ_frame_width(int germ) { return germ >= 1 && germ <= 5 ? kGermWidth[germ] : 0; }

// Works only once a shared_ptr owns the scene, so it must not be called from the constructor.
// Callbacks stored inside the scene capture this weak pointer, because a strong one would keep the
// scene alive through itself.
std::weak_ptr<ToiletMinigame> ToiletMinigame::weak_self() {
  return std::static_pointer_cast<ToiletMinigame>(shared_from_this());
}

void ToiletMinigame::set_bar(double p) {
  auto r = room.lock();
  if (r && r->interface && r->interface->bottom_progress_bar) r->interface->bottom_progress_bar->set_progress(p);
}

// The plunger is null until create has run, hence the test before its channel is read.
void ToiletMinigame::on_destroy() {
  if (plunger && playing(app, plunger->sound)) app.rt.audio().stop(*plunger->sound);
}

// The layers must exist before the make methods run, since those insert into "middle" and "front".
// Stains go in before germs, which puts the germs above them.
void ToiletMinigame::create() {
  auto r = room.lock();
  const auto& e = r->module.screen;
  tools = {"spray", "plunger", "brush"};
  add_layer("back");
  add_layer("middle");
  add_layer("front");
  const std::string folder = r->module.folder + "wc/";
  auto bg = app.rt.display().new_image(layers["back"].get(), folder + "wc_wc_bg.png", 704, 360);
  bg->x = e.cx, bg->y = e.cy;
  items[key("bg")] = bg;
  make_stains();
  make_germs();
  make_tools();
  std::weak_ptr<ToiletMinigame> self = weak_self();
  // The first next_tool call comes from a timer, not from create itself, and is dropped if the
  // scene or the room has gone by then.
  start_timer(key("begin"), 0, [self] {
    auto s = self.lock();
    auto rm = s ? s->room.lock() : nullptr;
    if (rm) rm->next_tool();
  });
}

void ToiletMinigame::make_stains() {
  auto r = room.lock();
  const auto& e = r->module.screen;
  auto& d = app.rt.display();
  auto& rnd = app.rt.random();
  auto* middle = layers["middle"].get();
  const std::string folder = r->module.folder + "wc/";
  auto place = [&](int n, double x, double y, double rot) {
    auto img = d.new_image(middle, folder + kStains[n].image, kStains[n].w, kStains[n].h);
    img->x = x, img->y = y, img->rotation = rot;
    items[Key{"stain_" + std::to_string(n)}] = img;
  };
  // The two big dirt pictures go in first so that the small stains placed afterwards lie on top of
  // them.
  place(5, e.cx - 8, e.cy - 15, 0);
  place(6, e.cx, e.cy - 25, 0);
  // A slight tilt from -2 to 2 degrees in steps of a tenth: a draw of 13 gives 1.3.
  auto tenth = [&] { return static_cast<double>(rnd.range(-20, 20)) / 10; };
  {
    const double x = e.cx + static_cast<double>(rnd.range(-22, -4)), y = e.cy + static_cast<double>(rnd.range(-7, -3));
    place(1, x, y, tenth());
  }
  {
    const double x = e.cx + static_cast<double>(rnd.range(25, 45)), y = e.cy + static_cast<double>(rnd.range(-85, -70));
    place(2, x, y, tenth());
  }
  {
    const double x = e.cx + static_cast<double>(rnd.range(-70, -50)), y = e.cy + static_cast<double>(rnd.range(-80, -60));
    place(3, x, y, tenth());
  }
  {
    const double ox = static_cast<double>(rnd.range(-40, 30));
    // Follows the curve of the bowl: the nearer the stain is to ox = -5, the lower it sits. At ox
    // = -5 the extra is 35 / 4 = 8.75, at ox = -40 or 30 it is 0.
    const double oy = static_cast<double>(rnd.range(60, 70)) + (35 - std::abs(ox + 5)) / 4;
    place(4, e.cx + ox, e.cy + oy, tenth());
  }
  auto paper = d.new_image(middle, folder + "wc_wc_paper.png", 59, 67);
  paper->x = e.cx - 12 + static_cast<double>(rnd.range(-10, 10));
  paper->y = e.cy - 10 + static_cast<double>(rnd.range(-10, 10));
  paper->rotation = static_cast<double>(rnd.range(-15, 15));
  items[key("paper")] = paper;
  // Invisible until scrub_at fades it in after the sixth stain.
  auto shine = d.new_image(middle, folder + "wc_shine.png", 297, 322);
  shine->x = e.cx - 12, shine->y = e.cy - 10, shine->alpha = 0;
  items[key("shine")] = shine;
  auto water = d.new_image(middle, folder + "wc_wc_water.png", 160, 176);
  water->x = e.cx - 12, water->y = e.cy + 7.6, water->anchorY = 0.6, water->alpha = 0.75;
  items[key("water")] = water;
}

void ToiletMinigame::make_germs() {
  auto r = room.lock();
  const auto& e = r->module.screen;
  auto& rnd = app.rt.random();
  const std::string folder = r->module.folder + "wc/";
  const int b = static_cast<int>(rnd.range(1, 360));
  std::vector<int> drawn;
  std::weak_ptr<ToiletMinigame> self = weak_self();
  for (int i = 1; i <= 5; ++i) {
    int g = 0;
    // Draws again until the number is new, giving a random order without repeats. It ends because
    // five rounds share five numbers, which needs range to include both 1 and 5.
    do g = static_cast<int>(rnd.range(1, 5));
    while (std::find(drawn.begin(), drawn.end(), g) != drawn.end());
    drawn.push_back(g);
    auto [node, sheet] = add_image({.image = folder + kGermSheet[g],
                                    .sprite_data = kGermData[g],
                                    .sequence = "1"},
                                   layers["middle"].get());
    // Spreads the germs 72 degrees apart from a random start, with 10 degrees of play either way,
    // so neighbours stay at least 52 degrees apart. The angle counts from straight below the
    // centre: with i = 1, b = 100 and a jitter of 8 it is 180 degrees, which puts the germ at the
    // top of the ring.
    const double a = (i * 72 + b + static_cast<double>(rnd.range(-10, 10))) * kPi / 180;
    const double rx = static_cast<double>(rnd.range(65, 70)), ry = static_cast<double>(rnd.range(80, 85));
    if (node) {
      node->x = e.cx + std::sin(a) * rx - 10;
      node->y = e.cy + std::cos(a) * ry - 25;
      items[Key{"germ_" + std::to_string(g)}] = node;
    }
    // Stored even when the picture could not be made; spray_tick skips a null node.
    germs[static_cast<size_t>(g)].node = node;
    // Each germ plays its sequence two to four times, then the other one.
    auto switch_after = std::make_shared<std::function<void(int, double)>>();
    *switch_after = [self, g, weak_fn = std::weak_ptr<std::function<void(int, double)>>(switch_after)](int seq,
                                                                                                   double delay) {
      auto s = self.lock();
      if (!s) return;
      s->start_timer(Key{"germ_" + std::to_string(g)}, delay, [self, g, seq, weak_fn] {
        auto s2 = self.lock();
        auto fn = weak_fn.lock();
        if (!s2 || !fn) return;
        // Swaps between sequences 1 and 2, then re-arms with a whole number of plays: germ 1 going
        // to sequence 2 with a draw of 3 waits 960 * 3 = 2880 ms.
        const int next = seq == 1 ? 2 : 1;
        if (auto sp = std::dynamic_pointer_cast<pf::Sprite>(s2->germs[static_cast<size_t>(g)].node)) {
          sp->setSequence(std::to_string(next));
          sp->play();
        }
        (*fn)(next, kSeqTime[g][next - 1] * static_cast<double>(s2->app.rt.random().range(2, 4)));
      });
    };
    germ_switchers_.push_back(switch_after);
    (*switch_after)(1, kSeqTime[g][0] * static_cast<double>(rnd.range(2, 4)));
  }
}

void ToiletMinigame::make_tools() {
  auto r = room.lock();
  const auto& e = r->module.screen;
  auto& d = app.rt.display();
  const std::string folder = r->module.folder + "wc/";
  auto* front = layers["front"].get();
  std::weak_ptr<ToiletMinigame> self = weak_self();
  // Tools start beyond the right edge of the screen. The last argument is the progress that
  // completes the tool: 5 kills, a clog pumped to 1, or 6 stains.
  auto make = [&](const std::string& name, double x, double y, double needed) {
    auto t = std::make_shared<ToiletTool>(app);
    t->x = x, t->y = y;
    t->progress_needed = needed;
    front->insert(t);
    groups[name] = t;
    return t;
  };
  spray = make("spray", e.right + 55, e.cy, 5);
  auto can = d.new_image(spray.get(), folder + "wc_spray_can.png", 60, 121);
  can->anchorX = 0.65, can->anchorY = 0.8;
  auto cloud = d.new_image(spray.get(), folder + "wc_spray.png", 77, 105);
  // The anchor is near the cloud's lower right corner, so it grows mostly up and to the left, away
  // from the can.
  cloud->anchorX = 0.74, cloud->anchorY = 0.97;
  cloud->x = -11, cloud->y = -78, cloud->xScale = cloud->yScale = 0.01, cloud->alpha = 0;
  spray->cloud = cloud;
  spray->add_touch_listener([self](pf::TouchEvent& ev) {
    auto s = self.lock();
    return s ? s->touch_spray(ev) : false;
  });

  plunger = make("plunger", e.right + 65, e.cy + 50, 1);
  auto stick = d.new_image(plunger.get(), folder + "wc_plunger.png", 123, 213);
  // Anchored close to the bottom edge, so that when touch_plunger changes the tool's height the
  // cup stays in place and the handle moves.
  stick->anchorY = 0.975, stick->yScale = 1.1;
  plunger->image = stick;
  plunger->add_touch_listener([self](pf::TouchEvent& ev) {
    auto s = self.lock();
    return s ? s->touch_plunger(ev) : false;
  });

  brush = make("brush", e.right + 85, e.cy - 70, 6);
  auto b = d.new_image(brush.get(), folder + "wc_brush.png", 111, 235);
  b->anchorX = 0.65, b->anchorY = 0.5;
  brush->add_touch_listener([self](pf::TouchEvent& ev) {
    auto s = self.lock();
    return s ? s->touch_brush(ev) : false;
  });
}

// --- Spray ---

bool ToiletMinigame::touch_spray(pf::TouchEvent& e) {
  auto r = room.lock();
  if (!r || spray->done) return false;
  if (e.phase == "began") {
    r->began(*spray, e);
    // Without this a second "began" would leave two tick timers running and double the spraying
    // speed.
    cancel_timer(key("spray"));
    std::weak_ptr<ToiletMinigame> self = weak_self();
    // Spraying is driven by this timer and not by moves, so a finger held still keeps hitting. It
    // is kept in timers so that cancel_timer can find it on release.
    timers[key("spray")] = app.rt.timers().every(30, 0, [self](int) {
      if (auto s = self.lock()) s->spray_tick();
    });
  } else if (e.phase == "moved") {
    if (spray->isFocus) r->moved(*spray, e);
  } else if (spray->isFocus) {
    cancel_timer(key("spray"));
    r->ended(*spray, e);
  }
  return true;
}

void ToiletMinigame::spray_tick() {
  // Inside the cloud, low enough that the can held by its foot at the
  // screen's bottom still sprays the germ at the bowl's bottom.
  const Point nozzle{spray->x - 25, spray->y - 120};
  bool hit = false;
  for (int g = 1; g <= 5; ++g) {
    auto& germ = germs[static_cast<size_t>(g)];
    if (!germ.node || germ.dying) continue;
    if (lengthOf(nozzle, Point{germ.node->x, germ.node->y}) >= kGermWidth[g]) continue;
    hit = true;
    // A germ dies on its seventh hit: six give 0.9, the seventh 1.05, about 210 ms of steady
    // spray.
    germ.progress += 0.15;
    germ.node->xScale -= 0.01, germ.node->yScale -= 0.01;
    if (germ.progress >= 1 - 1e-9) {
      // The node stays in place while it fades, so this flag keeps later ticks from hitting it
      // again and counting the kill twice.
      germ.dying = true;
      start_transition(Key{"germ_die_" + std::to_string(g)}, germ.node, {{"alpha", 0}, {"xScale", 0.5}, {"yScale", 0.5}},
                       {.time = 250});
      spray->progress += 1;
      set_bar(spray->progress / 5);
    }
  }
  // A miss leaves the cloud alone, so the fade begun by the last hit runs on.
  if (!hit) return;
  if (!playing(app, spray->sound) && app.sounds) spray->sound = app.sounds->play_sound("bathroom_spray");
  // The cloud shows while the nozzle stays on live germs and fades 250 ms
  // after the last hit.
  auto cloud = spray->cloud;
  // The running fade must stop before the cloud is set to full size, or it would go on shrinking
  // it.
  cancel_transition(key("spray_cloud"));
  cloud->alpha = 1, cloud->xScale = cloud->yScale = 1;
  start_transition(key("spray_cloud"), cloud, {{"xScale", 0.01}, {"yScale", 0.01}, {"alpha", 0}},
                   {.time = 250, .delay = 250});
}

// --- Plunger ---

bool ToiletMinigame::touch_plunger(pf::TouchEvent& e) {
  auto r = room.lock();
  if (!r || plunger->done) return false;
  auto& t = *plunger;
  const auto& sc = r->module.screen;
  if (e.phase == "began") {
    t.start_scale = t.yScale;
    // A plunger already stuck in the bowl is gripped here without the room's began. Since y_start
    // is the tool's height minus the finger's, the first move starts from the current stretch
    // without a jump.
    if (t.plumbing) {
      app.rt.input().set_focus(plunger);
      r->set_active_tool(plunger);
      t.isFocus = true;
      t.x_start = t.x - e.x, t.y_start = t.y - e.y;
      t.last_x = e.x, t.last_y = e.y;
    } else {
      r->began(t, e);
    }
    return true;
  }
  if (e.phase == "moved") {
    if (!t.isFocus) return true;
    if (!t.plumbing) {
      r->moved(t, e);
      const Point snap{sc.cx - 5, sc.cy + 35};
      // Once progress has reached 1 the plunger no longer snaps in, so the finished clog cannot be
      // pumped or flushed again.
      if (t.progress < 1 && lengthOf(Point{t.x, t.y}, snap) < 25) {
        start_transition(Key{static_cast<const pf::Node*>(plunger.get())}, plunger, {{"x", snap.x}, {"y", snap.y}},
                         {.time = 250});
        t.plumbing = true;
        t.start_scale = t.yScale;
        // Offsets are taken from the snap point, not from the tool's present place, because the
        // tool is still gliding there.
        t.x_start = snap.x - e.x, t.y_start = snap.y - e.y;
        t.sound_height = e.y + t.y_start;
      }
      return true;
    }
    const double before = t.yScale;
    const double h = e.y + t.y_start;
    // A finger 60 points below the grip turns a scale of 1 into 0.94, and 100 points reach the
    // limit. Progress grows by half the change, so a full stroke from 1.1 to 0.9 adds 0.1 and ten
    // fill the bar. Pushing on at a limit adds nothing.
    t.yScale = std::clamp(t.start_scale + (t.y - h) / 1000, 0.9, 1.1);
    t.progress += std::abs(t.yScale - before) / 2;
    set_bar(std::min(1.0, t.progress));
    // Pumping sound: a turn of direction starts the other sound at once;
    // the sound stops shortly after the pumping does.
    if (std::abs(h - t.sound_height) >= 2 && t.yScale > 0.9 && t.yScale < 1.1) {
      const std::string dir = h > t.sound_height ? "in" : "out";
      if (dir != t.state || !playing(app, t.sound)) {
        if (playing(app, t.sound)) app.rt.audio().fade_out(*t.sound, 100);
        if (app.sounds) t.sound = app.sounds->play_sound(dir == "in" ? "bathroom_plung_in" : "bathroom_plung_out");
      }
      t.state = dir;
      t.sound_height = h;
    }
    std::weak_ptr<ToiletMinigame> self = weak_self();
    start_timer(key("plunger_sound"), 100, [self] {
      auto s = self.lock();
      if (s && playing(s->app, s->plunger->sound)) s->app.rt.audio().fade_out(*s->plunger->sound, 100);
    });
    if (t.progress >= 1) {
      // The finger is still down, so the offsets are taken afresh and the next move goes through
      // the room's moved, dragging the plunger on from where it stands.
      t.plumbing = false;
      t.x_start = t.x - e.x, t.y_start = t.y - e.y;
      if (auto paper = item_of(*this, "paper")) paper->isVisible = false;
      if (auto water = item_of(*this, "water"))
        start_transition(key("water"), water, {{"xScale", 0.66}, {"yScale", 0.645}}, {.time = 500});
      if (app.sounds) app.sounds->play_sound("bathroom_toilet_flush");
    }
    return true;
  }
  if (!t.isFocus) return true;
  // Lifting the finger midway leaves plumbing set and the plunger in the bowl, ready to be gripped
  // again with its progress kept.
  if (t.plumbing) {
    app.rt.input().release_focus(plunger.get());
    t.isFocus = false;
    r->clear_active_tool();
  } else {
    r->ended(t, e);
  }
  return true;
}

// --- Brush ---

bool ToiletMinigame::touch_brush(pf::TouchEvent& e) {
  auto r = room.lock();
  if (!r || brush->done) return false;
  if (e.phase == "began") {
    r->began(*brush, e);
  } else if (e.phase == "moved") {
    if (!brush->isFocus) return true;
    r->moved(*brush, e);
    // In the bristles, high enough that the brush held by the top of its
    // handle at the screen's top edge still reaches the stain under the rim.
    scrub_at({brush->x - 20, brush->y + 50});
  } else if (brush->isFocus) {
    r->ended(*brush, e);
  }
  return true;
}

void ToiletMinigame::scrub_at(Point tip) {
  // Moves per fading step, by stain number.
  static constexpr int kPeriod[7] = {0, 1, 1, 1, 1, 5, 2};
  for (int n = 1; n <= 6; ++n) {
    auto s = item_of(*this, "stain_" + std::to_string(n));
    if (!s || s->alpha <= 0.2) continue;
    // The hit box is the stain's half size plus a margin for the bristles: for stain 4, 61 points
    // sideways and 63.5 up or down. Boxes may overlap, so one move can fade several stains.
    if (std::abs(s->x - tip.x) >= kStains[n].w / 2 + 30 || std::abs(s->y - tip.y) >= kStains[n].h / 2 + 40) continue;
    auto& wait = countdown[static_cast<size_t>(n)];
    // The first move fades at once, then period - 1 moves pass idle. Stain 5 waits 4, so it fades
    // on moves 1, 6, 11; with a period of 1 the wait stays 0 and each move fades.
    if (wait == 0) {
      s->alpha -= 0.005;
      wait = kPeriod[n] - 1;
    } else {
      --wait;
    }
    if (!playing(app, brush->sound) && app.sounds) brush->sound = app.sounds->play_sound("bathroom_toilet_brush");
    // Repeated steps of 0.005 leave rounding errors, hence the small tolerance. Setting exactly
    // 0.2 makes the test at the top of the loop skip this stain from now on, so it is counted
    // once.
    if (s->alpha <= 0.2 + 1e-9) {
      s->alpha = 0.2;
      brush->progress += 1;
      start_transition(Key{"stain_fade_" + std::to_string(n)}, s, {{"alpha", 0}}, {.time = 500});
    }
  }
  set_bar(scrub_share());
  if (brush->progress >= 6 && !shine_shown) {
    shine_shown = true;
    if (auto shine = item_of(*this, "shine")) start_transition(key("shine"), shine, {{"alpha", 1}}, {.time = 500});
  }
}

double ToiletMinigame::scrub_share() const {
  double left = 0;
  for (int n = 1; n <= 6; ++n) {
    auto s = item_of(*this, "stain_" + std::to_string(n));
    // A stain scrubbed off counts as clean while it fades out.
    if (s && brush && s->alpha > 0.2) left += s->alpha - 0.2;
  }
  // A stain has 0.8 of alpha to lose, from 1 down to 0.2. With three untouched and three gone,
  // left is 2.4 and the share is 0.5.
  return 1 - left / 0.8 / 6;
}

MinigameScenePtr new_toilet_game(const std::shared_ptr<BathroomRoom>& room) {
  auto game = std::make_shared<ToiletMinigame>(room->app, room);
  // Called after make_shared because create needs weak_self, which needs an owner.
  game->create();
  return game;
}

}  // namespace duster
