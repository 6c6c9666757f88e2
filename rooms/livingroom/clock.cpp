// The clock: five coloured wheels dragged from the side menu onto their
// silhouettes; then the hands and wheels turn and the clock runs.
#include <cmath>

#include "core/app.h"
#include "core/sounds.h"
#include "game/lib_interface.h"
#include "platform/display/display.h"
#include "platform/input/input.h"
#include "platform/runtime/runtime.h"
#include "platform/tween/easing.h"
#include "rooms/livingroom/game_livingroom.h"

namespace duster {

// Side of each wheel's square picture, indexed by wheel id minus 1. The same number sets the drop
// tolerance in touch_wheel and the turn angle in run_clock. The five sides add up to 375, the
// figure build uses to space the menu, so a change here must be carried over there.
const double kWheelSizes[5] = {85, 85, 71, 53, 81};
const int kWheelColors[5][3] = {{240, 20, 10}, {60, 255, 0}, {255, 20, 230}, {255, 200, 0}, {0, 100, 255}};
// Indexed by layout minus 1, then wheel id minus 1; each pair is an offset from the screen centre.
// In layout 1, wheel 1 belongs 69 to the left of the centre and 60 below it.
const double kWheelLayouts[5][5][2] = {
    {{-69, 60}, {-79, 141}, {5, 71}, {-35, 6}, {15, 142}},
    {{-83, 142}, {-18, 93}, {28, 153}, {35, 59}, {-69, 31}},
    {{-4, 33}, {-73, 152}, {-63, 78}, {39, 161}, {6, 109}},
    {{18, 97}, {-13, 22}, {-11, 166}, {-71, 148}, {-63, 84}},
    {{-41, 21}, {12, 145}, {-63, 155}, {-73, 74}, {21, 68}},
};

namespace {
constexpr double kMenuScale = 0.75;

void play(App& app, const std::string& name) {
  if (app.sounds) app.sounds->play_sound(name);
}
}  // namespace

ClockMinigame::ClockMinigame(App& app, std::weak_ptr<LivingRoom> room, std::optional<int> fixed_layout)
    : MinigameScene(app), room_(std::move(room)) {
  // A fixed layout is taken as given and must be 1 to 5, since silhouette() uses it minus 1 as an
  // index.
  layout = fixed_layout ? *fixed_layout : static_cast<int>(app.rt.random().range(1, 5));
}

std::weak_ptr<ClockMinigame> ClockMinigame::weak_self() {
  return std::static_pointer_cast<ClockMinigame>(shared_from_this());
}

pf::Point ClockMinigame::silhouette(int w) const {
  auto room = room_.lock();
  const auto& e = room->m.screen;
  return {e.cx + kWheelLayouts[layout - 1][w - 1][0], e.cy + kWheelLayouts[layout - 1][w - 1][1]};
}

// Stacks three pictures of the same size and tints just the middle one, so one set of pictures
// serves for any of the five colours. The id and colour are kept in the wheel's data so that
// place_wheel can build a matching copy. With a null parent, inserting the wheel is left to the
// caller.
std::shared_ptr<Object> ClockMinigame::new_wheel(int w, int c, pf::Group* parent) {
  auto room = room_.lock();
  auto& d = app.rt.display();
  const double side = kWheelSizes[w - 1];
  const std::string base = room->clock_folder + "wheel_" + std::to_string(w);
  auto wheel = new_object(app);
  d.new_image(wheel.get(), base + "_back.png", side, side);
  auto rgb = d.new_image(wheel.get(), base + "_rgb.png", side, side);
  rgb->fill = {kWheelColors[c - 1][0] / 255.0f, kWheelColors[c - 1][1] / 255.0f, kWheelColors[c - 1][2] / 255.0f, 1};
  d.new_image(wheel.get(), base + "_light.png", side, side);
  wheel->data["id"] = w;
  wheel->data["color"] = c;
  if (parent) parent->insert(wheel);
  return wheel;
}

void ClockMinigame::build() {
  auto room = room_.lock();
  const auto& e = room->m.screen;
  const std::string& folder = room->clock_folder;
  auto& d = app.rt.display();
  y = -20 - e.top;
  auto back = add_layer("back");
  auto wheels_layer = add_layer("wheels");
  auto front = add_layer("front");

  auto bg = d.new_image(back.get(), folder + "sceene_bg.png", 704, 360);
  bg->x = e.cx, bg->y = e.cy;
  items[key("bg")] = bg;
  for (const char* name : {"clock_shadow.png", "clock_front.png"}) {
    auto img = d.new_image(front.get(), folder + name, 283, 360);
    img->x = e.cx - 25, img->y = e.cy;
    items[Key{std::string(name)}] = img;
  }
  auto hour = d.new_image(front.get(), folder + "clock_hand_h.png", 56, 56);
  // The anchors move the pivot from the middle of the picture to the hand's axle, so the rotation
  // in run_clock swings the hand around that point.
  hour->x = e.cx - 27, hour->y = e.cy - 94, hour->anchorX = 0.12, hour->anchorY = 0.12;
  hour_hand = hour;
  items[key("hour_hand")] = hour;
  auto minute = d.new_image(front.get(), folder + "clock_hand_m.png", 17, 68);
  minute->x = e.cx - 27, minute->y = e.cy - 95, minute->anchorX = 0.38, minute->anchorY = 0.89;
  minute_hand = minute;
  items[key("minute_hand")] = minute;
  for (const char* name : {"sceene_shine_1.png", "sceene_shine_2.png"}) {
    auto img = d.new_image(front.get(), folder + name, 570, 360);
    img->x = e.cx, img->y = e.cy;
    items[Key{std::string(name)}] = img;
  }

  for (int w = 1; w <= 5; ++w) {
    const double side = kWheelSizes[w - 1];
    auto sil = d.new_image(wheels_layer.get(), folder + "wheel_" + std::to_string(w) + "_silhouette.png", side, side);
    const auto at = silhouette(w);
    sil->x = at.x, sil->y = at.y;
    items[Key{"silhouette_" + std::to_string(w)}] = sil;
  }

  // The panel is 102 wide, so 51 puts its right edge on the screen's edge at width 480. A wider
  // screen pulls it inwards by 40% of the extra width: at 580 it stands 40 further in.
  menu_x = e.right - 51 - 0.4 * (e.width - 480);
  menu = add_group("menu", front.get());
  auto panel = d.new_image(menu.get(), "images/ui/side_menu.png", 102, 360);
  panel->x = menu_x, panel->y = e.cy;
  items[key("side_menu")] = panel;
  // 375 is the sum of kWheelSizes. What the scaled wheels leave free is split into six gaps:
  // above, below and four between. At height 360 that is (360 - 281.25) / 6 = 13.125.
  const double gap = (e.height - kMenuScale * 375) / 6;
  // Six entries let the ids 1 to 5 be used as indexes directly. The loops below redraw until they
  // hit an unused id, so each wheel and each colour turns up once, paired at random.
  std::vector<bool> wheel_drawn(6, false), color_drawn(6, false);
  auto& rnd = app.rt.random();
  auto weak = weak_self();
  double prev_y = 0, prev_side = 0;
  for (int slot = 0; slot < 5; ++slot) {
    int w, c;
    do w = static_cast<int>(rnd.range(1, 5));
    while (wheel_drawn[static_cast<size_t>(w)]);
    wheel_drawn[static_cast<size_t>(w)] = true;
    do c = static_cast<int>(rnd.range(1, 5));
    while (color_drawn[static_cast<size_t>(c)]);
    color_drawn[static_cast<size_t>(c)] = true;
    auto wheel = new_wheel(w, c, nullptr);
    wheel->set_scale(kMenuScale);
    wheel->x = menu_x;
    const double side = kWheelSizes[w - 1];
    // 0.375 is half of kMenuScale, so 0.375 times a side is half the wheel's height in the menu.
    // After a wheel of 85, one of 53 is centred 31.875 + 19.875 + gap lower. The first wheel also
    // takes back the vertical shift set at the top of build.
    wheel->y = slot == 0 ? e.top + 0.375 * side + gap - y : prev_y + 0.375 * prev_side + 0.375 * side + gap;
    prev_y = wheel->y, prev_side = side;
    add_item(Key{"wheel_" + std::to_string(w)}, wheel, menu.get());
    // The listener holds the scene weakly: the scene owns the wheels, and a strong pointer here
    // would make a cycle that keeps both alive.
    wheel->add_touch_listener([weak](pf::TouchEvent& ev) {
      auto s = weak.lock();
      return s && !s->destroyed() && s->touch_wheel(ev);
    });
    wheels.push_back(wheel);
  }
}

// A press grows the wheel to full size, moves are passed to the room, and a release either hands
// it to place_wheel or glides it back to its menu slot. A wheel already placed returns false; the
// other paths return true.
bool ClockMinigame::touch_wheel(pf::TouchEvent& e) {
  auto room = room_.lock();
  if (!room || !e.target) return true;
  auto wheel = std::dynamic_pointer_cast<Object>(e.target->shared_from_this());
  if (!wheel) return true;
  auto& st = room->drag_state(*wheel);
  if (st.done) return false;
  // Keyed by the node's address, so the release below can cancel the growth begun at the press.
  const Key under{static_cast<const pf::Node*>(wheel.get())};
  if (e.phase == "began") {
    room->began(*wheel, e, {.dont_rotate = true});
    start_transition(under, wheel, {{"xScale", 1}, {"yScale", 1}}, {.time = 250, .easing = pf::easing::inSine});
    menu->toFront(wheel.get());
  } else if (e.phase == "moved") {
    if (st.isFocus) room->moved(*wheel, e);
  } else if ((e.phase == "ended" || e.phase == "cancelled") && st.isFocus) {
    app.rt.input().release_focus(wheel.get());
    st.isFocus = false;
    room->clear_active_tool();
    // The growth may still be running after a quick tap; left alone, it would drive the scale
    // against the transition that starts next.
    cancel_transition(under);
    const int w = wheel->data.value("id", 1);
    const double half = kWheelSizes[w - 1] / 2;
    const auto at = silhouette(w);
    // The wheel's position is relative to the menu group and the silhouette's is not, so the
    // menu's offset is added first. Both axes must be within half a side: for wheel 4 (side 53),
    // 20 off on each axis fits, while 27 off on one is a miss.
    if (std::abs(wheel->x + menu->x - at.x) < half && std::abs(wheel->y + menu->y - at.y) < half) {
      place_wheel(*wheel);
    } else {
      pf::TweenParams back{.time = 400, .easing = pf::easing::outSine};
      back.onComplete = [weak = weak_self()] {
        if (auto s = weak.lock(); s && !s->destroyed()) play(s->app, "hive_back");
      };
      start_transition(under, wheel,
                       {{"x", st.original_x.value_or(wheel->x)}, {"y", st.original_y.value_or(wheel->y)},
                        {"xScale", kMenuScale}, {"yScale", kMenuScale}},
                       back);
    }
  }
  return true;
}

// The dragged wheel lives in the menu group, which later slides away, so a copy in the wheels
// layer takes its place. Both glide to the silhouette together while the menu's wheel fades out,
// which hides the swap.
void ClockMinigame::place_wheel(Object& wheel) {
  auto room = room_.lock();
  room->drag_state(wheel).done = true;
  ++count;
  room->interface->bottom_progress_bar->set_progress(count / 5.0);
  const int w = wheel.data.value("id", 1), c = wheel.data.value("color", 1);
  const std::string sil = "silhouette_" + std::to_string(w);
  start_transition(Key{sil}, items[Key{sil}], {{"alpha", 0}}, {.time = 250, .easing = pf::easing::outSine});
  auto fitted = new_wheel(w, c, layers["wheels"].get());
  fitted->x = wheel.x + menu->x, fitted->y = wheel.y + menu->y;
  fitted->xScale = wheel.xScale, fitted->yScale = wheel.yScale;
  room->drag_state(*fitted).done = true;
  items[Key{"placed_" + std::to_string(w)}] = fitted;
  placed.push_back(fitted);
  const auto at = silhouette(w);
  start_transition(Key{static_cast<const pf::Node*>(&wheel)}, wheel.shared_from_this(),
                   {{"x", at.x - menu->x}, {"y", at.y - menu->y}, {"xScale", 1}, {"yScale", 1}, {"alpha", 0}},
                   {.time = 250, .easing = pf::easing::inSine});
  pf::TweenParams glide{.time = 250, .easing = pf::easing::inSine};
  glide.onComplete = [weak = weak_self()] {
    auto s = weak.lock();
    if (!s || s->destroyed()) return;
    play(s->app, "lvr_clock_sprout_0" + std::to_string(s->app.rt.random().range(1, 7)));
    // The count rises at the drop but is read when the glide ends, 250 ms later. Two wheels
    // dropped within that time can both find 5 here, so run_clock has to stand a second call.
    if (s->count < 5) return;
    auto r = s->room_.lock();
    if (!r) return;
    const auto& e = r->m.screen;
    // The slide is the panel's width plus its inset from the edge, which brings the panel's left
    // side exactly to the screen's right edge.
    s->start_transition(key("menu"), s->menu, {{"x", 102 + 0.4 * (e.width - 480)}, {"alpha", 0.75}}, {.time = 300});
    r->interface->bottom_progress_bar->set_progress(0);
    s->run_clock();
  };
  start_transition(Key{static_cast<const pf::Node*>(fitted.get())}, fitted,
                   {{"x", at.x}, {"y", at.y}, {"xScale", 1}, {"yScale", 1}}, glide);
}

void ClockMinigame::run_clock() {
  auto room = room_.lock();
  if (!room) return;
  start_transition(key("minute_hand"), minute_hand, {{"rotation", 28}}, {.time = 1500});
  start_transition(key("hour_hand"), hour_hand, {{"rotation", 227}}, {.time = 1500});
  for (const auto& wheel : placed) {
    const int w = wheel->data.value("id", 1);
    // Each wheel turns 5 degrees per unit of its side, so in the same 1500 ms wheel 4 turns 265
    // degrees and wheel 1 turns 425.
    start_transition(Key{"turn_" + std::to_string(w)}, wheel, {{"rotation", 5 * kWheelSizes[w - 1]}}, {.time = 1500});
  }
  play(app, "lvr_clock_done");
  room->close_exit_confirmation();
  room->interface->disable_touch();
  // Started again at each call, so a finale run twice ends the mini-game once.
  cancel_timer(key("end_minigame"));
  // The turning takes 1500 ms, which leaves 750 ms to look at the finished clock before the room
  // ends the mini-game.
  start_timer(key("end_minigame"), 2250, [weak = weak_self()] {
    auto s = weak.lock();
    auto r = s ? s->room_.lock() : nullptr;
    // r is also null when the scene is gone, so testing it first keeps s from being dereferenced
    // when null.
    if (!r || s->destroyed() || r->destroyed()) return;
    r->close_exit_confirmation();  // one opened since, by a tap whose press bounce ended late
    r->end_minigame(s->id);
  });
}

}  // namespace duster
