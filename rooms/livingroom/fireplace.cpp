// The fireplace: five logs dragged from the side menu onto their outlines,
// a match struck on the box's strip and carried to the logs.
#include <algorithm>
#include <cmath>

#include "core/app.h"
#include "core/geometry.h"
#include "core/sounds.h"
#include "game/lib_interface.h"
#include "platform/display/display.h"
#include "platform/display/sprite.h"
#include "platform/input/input.h"
#include "platform/runtime/runtime.h"
#include "platform/tween/easing.h"
#include "rooms/livingroom/game_livingroom.h"

namespace duster {

namespace {
constexpr double kMenuScale = 0.75;
// Size of a log's picture, shared by the menu logs and the final ones; half of each is also the
// drop tolerance in touch_log.
constexpr double kLogW = 76, kLogH = 79;

void play(App& app, const std::string& name) {
  if (app.sounds) app.sounds->play_sound(name);
}
}  // namespace

FireplaceMinigame::FireplaceMinigame(App& app, std::weak_ptr<LivingRoom> room) : MinigameScene(app), room_(std::move(room)) {}

std::weak_ptr<FireplaceMinigame> FireplaceMinigame::weak_self() {
  return std::static_pointer_cast<FireplaceMinigame>(shared_from_this());
}

// The one point of the match that is tested, both against the strike strip and against the fire.
// It is read from the match's current position, so touch_match asks for it after clamping.
pf::Point FireplaceMinigame::test_point() const { return {match->x - 11, match->y - 19}; }

void FireplaceMinigame::build() {
  auto room = room_.lock();
  const auto& e = room->m.screen;
  const std::string& folder = room->fireplace_folder;
  auto& d = app.rt.display();
  // The outlines, final logs, glow and flames are all placed from fire_centre, so it is set before
  // any of them is made.
  fire_centre = {e.cx - 25, e.cy + 72};
  box_centre = {e.cx - 100, e.cy};
  light_point = {e.cx - 25, e.cy + 95};
  // The strip's outline is given relative to the box. It is shifted to where the box will come to
  // rest, though the box itself starts off screen; no strike can happen earlier, because the match
  // is made after the slide ends.
  for (const auto& p : room->geometry.polygon("strike_strip")) strike_strip.push_back({box_centre.x + p.x, box_centre.y + p.y});
  auto back = add_layer("back");
  auto middle = add_layer("middle");
  auto front = add_layer("front");

  auto bg = d.new_image(back.get(), folder + "fireplace_bg.png", 704, 360);
  bg->x = e.cx, bg->y = e.cy;
  items[key("bg")] = bg;
  auto frame = d.new_image(front.get(), folder + "fireplace_front.png", 570, 360);
  frame->x = e.cx, frame->y = e.cy;
  items[key("front")] = frame;
  glow = d.new_image(front.get(), folder + "fireplace_fireglow.png", 219, 155);
  glow->x = fire_centre.x, glow->y = fire_centre.y, glow->alpha = 0;
  items[key("glow")] = glow;
  auto shadows = d.new_image(front.get(), folder + "fireplace_shadows.png", 570, 360);
  shadows->x = e.cx, shadows->y = e.cy;
  items[key("shadows")] = shadows;

  // Each log gets an outline and an invisible final picture already standing in its proper place.
  // place_log later reads its glide target from that picture, so nothing may move it before then.
  for (int n : kLogOrder) {
    const std::string sn = std::to_string(n);
    auto outline = d.new_image(middle.get(), folder + "fireplace_log_shape_" + sn + ".png", 219, 155);
    outline->x = fire_centre.x, outline->y = fire_centre.y;
    items[Key{"log_shape_" + sn}] = outline;
    const auto at = room->log_offset(n);
    auto final_log = d.new_image(middle.get(), folder + "firewood_log_" + sn + ".png", kLogW, kLogH);
    final_log->x = fire_centre.x + at.x, final_log->y = fire_centre.y + at.y, final_log->alpha = 0;
    items[Key{"final_log_" + sn}] = final_log;
  }
  fire_sprite = room->new_fire_sprite(middle.get());
  // The flames may be missing; start_fire makes the same check, and the mini-game can still be
  // finished without them.
  if (fire_sprite) {
    fire_sprite->x = fire_centre.x, fire_sprite->y = fire_centre.y, fire_sprite->alpha = 0;
    items[key("fire")] = fire_sprite;
  }

  menu_x = e.right - 51 - 0.4 * (e.width - 480);
  menu = add_group("menu", front.get());
  auto panel = d.new_image(menu.get(), "images/ui/side_menu.png", 102, 360);
  panel->x = menu_x, panel->y = e.cy;
  items[key("side_menu")] = panel;
  // 395 is five logs of 79. At height 360 the scaled logs take 296.25, and the remaining 63.75 is
  // split into six gaps of 10.625.
  const double gap = (e.height - 395 * kMenuScale) / 6;
  // Centre of the first slot: half a scaled log plus a gap below the top, 40.25 at height 360.
  // Each further slot is 69.875 lower.
  double y = e.top + kLogH / 2 * kMenuScale + gap;
  std::vector<bool> drawn(6, false);
  auto weak = weak_self();
  for (int slot = 0; slot < 5; ++slot) {
    int n;
    // Draws again until an unused number comes up, so the five logs appear once each in random
    // order.
    do n = static_cast<int>(app.rt.random().range(1, 5));
    while (drawn[static_cast<size_t>(n)]);
    drawn[static_cast<size_t>(n)] = true;
    auto log = new_object(app);
    d.new_image(log.get(), folder + "firewood_log_" + std::to_string(n) + ".png", kLogW, kLogH);
    log->data["id"] = n;
    log->x = menu_x, log->y = y;
    log->set_scale(kMenuScale);
    add_item(Key{"log_" + std::to_string(n)}, log, menu.get());
    log->add_touch_listener([weak](pf::TouchEvent& ev) {
      auto s = weak.lock();
      return s && !s->destroyed() && s->touch_log(ev);
    });
    logs.push_back(log);
    y += kLogH * kMenuScale + gap;
  }

  box = new_object(app);
  d.new_image(box.get(), folder + "box_of_matches.png", 90, 99);
  // The box is 90 wide, so at 50 past the edge it is wholly out of sight until logs_placed slides
  // it in.
  box->x = e.right + 50, box->y = e.cy;
  add_item(key("box"), box, front.get());
}

// Handles a log's drag from press to release. Near its outline the log goes to place_log;
// elsewhere it glides back to the menu and shrinks again. A placed log returns false, so it can't
// be dragged a second time.
bool FireplaceMinigame::touch_log(pf::TouchEvent& e) {
  auto room = room_.lock();
  if (!room || !e.target) return true;
  auto log = std::dynamic_pointer_cast<Object>(e.target->shared_from_this());
  if (!log) return true;
  auto& st = room->drag_state(*log);
  if (st.done) return false;
  const Key under{static_cast<const pf::Node*>(log.get())};
  if (e.phase == "began") {
    room->began(*log, e, {.dont_rotate = true});
    start_transition(under, log, {{"xScale", 1}, {"yScale", 1}}, {.time = 250, .easing = pf::easing::inSine});
    menu->toFront(log.get());
  } else if (e.phase == "moved") {
    if (st.isFocus) room->moved(*log, e);
  } else if ((e.phase == "ended" || e.phase == "cancelled") && st.isFocus) {
    app.rt.input().release_focus(log.get());
    st.isFocus = false;
    room->clear_active_tool();
    // Stops the growth from the press, which on a quick release would still be changing the scale
    // when the next transition begins.
    cancel_transition(under);
    const int n = log->data.value("id", 0);
    const auto at = room->log_offset(n);
    const double px = fire_centre.x + at.x, py = fire_centre.y + at.y;
    // The log's position is within the menu, so the menu's offset is added before comparing. The
    // centre may be off by less than 38 across and 39.5 down.
    if (std::abs(log->x + menu->x - px) < kLogW / 2 && std::abs(log->y + menu->y - py) < kLogH / 2) {
      place_log(*log);
    } else {
      pf::TweenParams back{.time = 400, .easing = pf::easing::outSine};
      back.onComplete = [a = &app, weak = weak_self()] {
        if (auto s = weak.lock(); s && !s->destroyed()) play(*a, "hive_back");
      };
      start_transition(under, log,
                       {{"x", st.original_x.value_or(log->x)}, {"y", st.original_y.value_or(log->y)},
                        {"xScale", kMenuScale}, {"yScale", kMenuScale}},
                       back);
    }
  }
  return true;
}

// Swaps the dragged log for its final picture: the picture jumps to where the log was dropped,
// takes its scale, becomes visible and glides home. The menu's log makes the same move while
// fading, as it can't stay in a group that is about to slide away.
void FireplaceMinigame::place_log(Object& log) {
  auto room = room_.lock();
  auto& st = room->drag_state(log);
  st.done = true;
  ++count;
  room->interface->bottom_progress_bar->set_progress(count / 5.0);
  const int n = log.data.value("id", 0);
  const std::string sn = std::to_string(n);
  if (auto outline = items[Key{"log_shape_" + sn}])
    start_transition(Key{"log_shape_" + sn}, outline, {{"alpha", 0}}, {.time = 250, .easing = pf::easing::outSine});
  auto final_log = items[Key{"final_log_" + sn}];
  // Read before the next lines overwrite the position; these are the place the log has to glide
  // back to.
  const double fx = final_log->x, fy = final_log->y;
  final_log->x = log.x + menu->x, final_log->y = log.y + menu->y;
  final_log->xScale = log.xScale, final_log->yScale = log.yScale;
  final_log->alpha = 1;
  pf::TweenParams glide{.time = 250, .easing = pf::easing::inSine};
  glide.onComplete = [weak = weak_self()] {
    auto s = weak.lock();
    if (!s || s->destroyed()) return;
    play(s->app, "lvr_wood_on_place_0" + std::to_string(s->app.rt.random().range(1, 6)));
    // The count went up at the drop, but the next stage waits for the glide to end, so the last
    // log is seen to settle first.
    if (s->count == 5) s->logs_placed();
  };
  start_transition(Key{"final_log_" + sn}, final_log, {{"x", fx}, {"y", fy}, {"xScale", 1}, {"yScale", 1}}, glide);
  start_transition(Key{static_cast<const pf::Node*>(&log)}, log.shared_from_this(),
                   {{"x", fx - menu->x}, {"y", fy - menu->y}, {"xScale", 1}, {"yScale", 1}, {"alpha", 0}},
                   {.time = 250, .easing = pf::easing::inSine});
}

void FireplaceMinigame::logs_placed() {
  // Two logs placed in quick succession both end their glide at count 5:
  // the step runs once, so there is one match and one slide of the menu.
  if (logs_done) return;
  logs_done = true;
  auto room = room_.lock();
  const auto& e = room->m.screen;
  room->interface->bottom_progress_bar->set_progress(0);
  // The panel's width plus its inset from the edge: at width 580 that is 142, just enough to take
  // the panel off the screen.
  start_transition(key("menu"), menu, {{"x", 102 + 0.4 * (e.width - 480)}, {"alpha", 0.75}}, {.time = 300});
  // The menu needs 300 ms to leave; the box sets off after 250, so the two barely overlap. The
  // match is made once the box has arrived, 750 ms after the start.
  pf::TweenParams in{.time = 500, .delay = 250};
  in.onComplete = [weak = weak_self()] {
    if (auto s = weak.lock(); s && !s->destroyed()) s->new_match();
  };
  start_transition(key("box"), box, {{"x", box_centre.x}}, in);
}

// Builds the match as a stack of two still pictures and up to two sprites, and fades it in. Either
// sprite may fail to load, so their later uses are guarded.
void FireplaceMinigame::new_match() {
  auto room = room_.lock();
  const auto& e = room->m.screen;
  const std::string& folder = room->fireplace_folder;
  auto& d = app.rt.display();
  match = new_object(app);
  // The match's position is the point 40 % across and 90 % down its
  // pictures.
  const double ox = (0.5 - 0.4) * 40, oy = (0.5 - 0.9) * 77;
  for (const char* name : {"match_out.png", "match_start_1.png"}) {
    auto img = d.new_image(match.get(), folder + name, 40, 77);
    img->x = ox, img->y = oy;
    match->items[Key{std::string(name)}] = img;
  }
  strike_sprite = make_sprite(app, folder + "match_start.png", "images.livingroom.fireplace.match_start", "matchstart",
                              match.get());
  if (strike_sprite) strike_sprite->x = ox, strike_sprite->y = oy;
  flame = make_sprite(app, folder + "match_burning_fire.png", "images.livingroom.fireplace.match_burning_fire", "burn",
                      match.get());
  if (flame) flame->x = ox - 10, flame->y = oy - 17, flame->alpha = 0;
  match->x = e.cx - 20, match->y = e.cy + 40, match->alpha = 0;
  add_item(key("match"), match, layers["front"].get());
  auto weak = weak_self();
  match->add_touch_listener([weak](pf::TouchEvent& ev) {
    auto s = weak.lock();
    return s && !s->destroyed() && s->touch_match(ev);
  });
  start_transition(key("match"), match, {{"alpha", 1}}, {.time = 500});
}

// The match goes through stages: a stroke along the strip sets burning, burn() later sets lighted,
// and a lighted match brought near the logs starts the fire. The tests run on move events, so a
// match held still changes nothing.
bool FireplaceMinigame::touch_match(pf::TouchEvent& e) {
  auto room = room_.lock();
  if (!room || !match) return true;
  auto& st = room->drag_state(*match);
  if (st.done) return false;
  const auto& s = room->m.screen;
  if (e.phase == "began") {
    room->began(*match, e, {.offset = true, .dont_rotate = true});
  } else if (e.phase == "moved" && st.isFocus) {
    room->moved(*match, e);
    // Keeps the match on the screen. It comes before the tests below so that they use the position
    // really shown.
    match->x = clamp(match->x, s.left + 20, s.right - 20);
    match->y = clamp(match->y, s.top + 50, s.bottom - 10);
    const auto p = test_point();
    if (!burning) {
      if (pointInPolygon(strike_strip, p)) {
        // The start is recorded on entering the strip and kept until the match leaves it, so the
        // stroke is measured from the point of entry.
        if (!started) {
          started = true;
          strike_start = {match->x, match->y};
          room->m.debug_log("Started");
        }
      } else {
        started = false;
      }
      // Straight-line distance, not path length: scrubbing back and forth over 20 never lights it.
      // Entering at (200, 180) and reaching (220, 196) gives about 25.6, which does.
      if (started && lengthOf(pf::Point{match->x, match->y}, strike_start) > 25) {
        started = false;
        // Set before burn() so that further moves take the other branch and the strike isn't
        // repeated.
        burning = true;
        burn();
        start_transition(key("box"), box, {{"x", s.left - 50}}, {.time = 500, .delay = 500});
      }
    } else if (lighted && pointInCircle(p, light_point, 50)) {
      // From here the match moves by itself. touch_match now refuses its events, including the
      // finger's release, so the focus has to be given up by hand when the match has left the
      // screen.
      st.done = true;
      pf::TweenParams to_fire{.time = 500};
      to_fire.onComplete = [weak = weak_self()] {
        auto f = weak.lock();
        if (!f || f->destroyed()) return;
        // The fire starts when the match reaches the logs; the match then lingers for 500 ms
        // before it slides out to the left.
        f->start_fire();
        auto r = f->room_.lock();
        pf::TweenParams out{.time = 500, .delay = 500};
        out.onComplete = [weak] {
          auto g = weak.lock();
          if (g && g->match) {
            if (auto r2 = g->room_.lock()) r2->drag_state(*g->match).isFocus = false;
            g->app.rt.input().release_focus(g->match.get());
          }
        };
        f->start_transition(key("match"), f->match, {{"x", r ? r->m.screen.left - 50 : -50}}, out);
      };
      start_transition(key("match"), match, {{"x", s.cx - 25}, {"y", s.cy + 145}}, to_fire);
    }
  } else if ((e.phase == "ended" || e.phase == "cancelled") && st.isFocus) {
    app.rt.input().release_focus(match.get());
    st.isFocus = false;
    room->clear_active_tool();
  }
  return true;
}

// Plays the strike, then after 700 ms brings in the flame, and sets lighted when it has grown,
// about 1050 ms after the stroke.
void FireplaceMinigame::burn() {
  if (strike_sprite) strike_sprite->play();
  play(app, "lvr_match_strike");
  start_timer(key("burn"), 700, [weak = weak_self()] {
    auto s = weak.lock();
    if (!s || s->destroyed()) return;
    if (s->strike_sprite) s->start_transition(key("strike"), s->strike_sprite, {{"alpha", 0}}, {.time = 250, .delay = 100});
    // Without a flame sprite there is no growth to wait for, so the match counts as lit at once
    // and the player isn't stuck.
    if (!s->flame) {
      s->lighted = true;
      return;
    }
    s->flame->xScale = s->flame->yScale = 0.1;
    s->flame->play();
    pf::TweenParams grow{.time = 350};
    grow.onComplete = [weak] {
      auto t = weak.lock();
      if (!t || t->destroyed()) return;
      t->lighted = true;
      // Fading the unburnt picture uncovers match_out.png, which was put into the match before it.
      if (auto fresh = t->match->items[Key{std::string("match_start_1.png")}])
        t->start_transition(key("fresh"), fresh, {{"alpha", 0}}, {.time = 1000});
    };
    s->start_transition(key("flame"), s->flame, {{"alpha", 1}, {"xScale", 1}, {"yScale", 1}}, grow);
  });
}

// The fire flares up to 1.1, settles at 0.99 and then pulses towards 1.01, each step started by
// the one before. The ending runs on its own timer and doesn't wait for that chain, so it also
// works without the fire sprite.
void FireplaceMinigame::start_fire() {
  auto room = room_.lock();
  if (!room) return;
  if (fire_sprite) {
    fire_sprite->xScale = fire_sprite->yScale = 0.1;
    fire_sprite->play();
    pf::TweenParams up{.time = 500, .easing = pf::easing::inSine};
    up.onComplete = [weak = weak_self()] {
      auto s = weak.lock();
      if (!s || s->destroyed()) return;
      pf::TweenParams settle{.time = 250, .easing = pf::easing::outSine};
      settle.onComplete = [weak] {
        auto t = weak.lock();
        if (!t || t->destroyed()) return;
        t->start_transition(key("fire"), t->fire_sprite, {{"alpha", 0.98}, {"xScale", 1.01}, {"yScale", 1.01}},
                            {.time = 2000, .easing = pf::easing::continuousLoop, .iterations = 0});
      };
      s->start_transition(key("fire"), s->fire_sprite, {{"xScale", 0.99}, {"yScale", 0.99}}, settle);
    };
    start_transition(key("fire"), fire_sprite, {{"alpha", 1}, {"xScale", 1.1}, {"yScale", 1.1}}, up);
  }
  pf::TweenParams glow_in{.time = 250, .easing = pf::easing::inSine};
  glow_in.onComplete = [weak = weak_self()] {
    auto s = weak.lock();
    if (!s || s->destroyed()) return;
    s->start_transition(key("glow"), s->glow, {{"alpha", 0.75}},
                        {.time = 500, .easing = pf::easing::continuousLoop, .iterations = 0});
  };
  start_transition(key("glow"), glow, {{"alpha", 1}}, glow_in);
  // Closes an open exit question and blocks touches, so the player can't leave between the fire's
  // start and the end of the mini-game.
  room->close_exit_confirmation();
  room->interface->disable_touch();
  // Clears a timer left under this key, so a repeated start ends the mini-game once, counted from
  // the latest call.
  cancel_timer(key("end_minigame"));
  start_timer(key("end_minigame"), 1500, [weak = weak_self()] {
    auto s = weak.lock();
    auto r = s ? s->room_.lock() : nullptr;
    // A null r covers both a vanished scene and a vanished room, so s is dereferenced just when it
    // exists.
    if (!r || s->destroyed() || r->destroyed()) return;
    r->close_exit_confirmation();  // one opened since, by a tap whose press bounce ended late
    // Shown before the mini-game ends, so the room already has its fire burning when the player is
    // back in it.
    if (r->fire) r->fire->isVisible = true;
    r->end_minigame(s->id);
  });
  play(app, "lvr_fireplace_woosh");
  room->start_fire_loop(std::nullopt);
}

}  // namespace duster
