/*
 * Builds the living room and runs it up to the opening of its mini-games. create() lays out the
 * scenery, passes stains, touch areas and mini-game factories to choose_minigames, then moves the
 * wipeable stains into a doodle and slides a towel in. Towel touches go through touch_room_towel
 * to that doodle until end_towel_stage brings the signs up. The fire's channel in fire_loop is
 * shared by create(), minigame_event and on_destroy, with 0 standing for no sound. Callbacks
 * handed out hold the room weakly and do nothing once it is gone.
 */
#include "rooms/livingroom/game_livingroom.h"

#include "core/app.h"
#include "core/sounds.h"
#include "game/lib_interface.h"
#include "platform/audio/audio.h"
#include "platform/display/display.h"
#include "platform/display/sprite.h"
#include "platform/input/input.h"
#include "platform/runtime/runtime.h"

namespace duster {

// The index of a log here is also the index of its place in the "log_offsets" points, so
// reordering moves logs as well as changing which covers which.
const int kLogOrder[5] = {1, 3, 4, 5, 2};

namespace {

constexpr const char* kFireLoop = "lvr_fireplace_loop3";

// One picture of the back layer; dx and dy are offsets from the screen centre.
struct Scenery {
  const char* image;  // null: the fire group
  double w, h;
  double dx, dy;
};

// The lists stand in the same order as the areas in create(): fireplace, clock, sofa. Row j of
// list i is looked up there as "stain_i_j", counted from 1, so moving a row changes its name.
std::vector<StainList> livingroom_stains(double W) {
  std::vector<StainList> s(3);
  s[0].rows = {{.image = "fireplace_dirt.png", .width = 204, .height = 247, .x = -163, .y = -57, .alpha = 1},
               {.image = "fireplace_web_2.png", .width = 204, .height = 247, .x = -163, .y = -56, .alpha = 1}};
  s[1].rows = {{.image = "clock_dirt.png", .width = 93, .height = 151, .x = -9, .y = -30, .alpha = 1, .always = true},
               {.image = "clock_web_1.png", .width = 93, .height = 151, .x = -9, .y = -30, .alpha = 1, .always = true}};
  // The first stain follows the screen's width W: at 570 it sits at x 251, at 480 it moves in by
  // 45 to 206. The other rows stay at fixed offsets from the centre.
  s[2].rows = {
      {.image = "sopha_ripes.png", .width = 299, .height = 168, .x = 136, .y = 19, .alpha = 0.5, .dont_doodle = true},
      {.image = "sopha_stain_1.png", .width = 68, .height = 76, .x = 251 - (570 - W) / 2, .y = -42, .alpha = 0.5},
      {.image = "sopha_stain_2.png", .width = 68, .height = 76, .x = 85, .y = 25, .alpha = 0.5},
      {.image = "sopha_stain_3.png", .width = 68, .height = 76, .x = 180, .y = 38, .alpha = 0.5},
      {.image = "sopha_stain_4.png", .width = 68, .height = 76, .x = 141, .y = -16, .alpha = 0.5}};
  return s;
}

}  // namespace

RoomSceneDef game_livingroom_def() {
  return {.room = "livingroom", .prefix = "GAME LIVINGROOM", .construct = construct_room<LivingRoom>};
}

// The folders are built from m because module has already been moved from; this needs m to stay
// declared before them in the class.
LivingRoom::LivingRoom(App& app, RoomModule module)
    : Room(app), m(std::move(module)), main_folder(m.folder + "main/"), fireplace_folder(m.folder + "fireplace/"),
      clock_folder(m.folder + "clock/"), couch_folder(m.folder + "couch/"),
      geometry(load_room_geometry(app.rt.storage(), app.rt.log(), "livingroom")) {}

// Needs a shared_ptr that already owns the room, so it can't be called from the constructor.
std::weak_ptr<LivingRoom> LivingRoom::weak_self() {
  return std::static_pointer_cast<LivingRoom>(shared_from_this());
}

// Finds n's position in kLogOrder and takes the point at that position: log 5 is at index 3 and
// gets the fourth point. An unknown n or a point list that is too short gives the fire's centre.
pf::Point LivingRoom::log_offset(int n) const {
  const auto& places = geometry.points("log_offsets");
  for (int p = 0; p < 5; ++p)
    if (kLogOrder[p] == n && static_cast<size_t>(p) < places.size()) return places[static_cast<size_t>(p)];
  return {0, 0};
}

std::shared_ptr<pf::Sprite> LivingRoom::new_fire_sprite(pf::Group* parent) {
  return make_sprite(app, fireplace_folder + "fireplace_fire.png", "images.livingroom.fireplace.fireplace_fire",
                     "burning", parent);
}

void LivingRoom::start_fire_loop(std::optional<double> volume) {
  // A loop that is still playing is left alone, so a volume passed with that call has no effect.
  if (fire_loop && app.rt.audio().is_playing(fire_loop)) return;
  fire_loop = app.sounds ? app.sounds->play_sound(kFireLoop, std::nullopt, -1).value_or(0) : 0;
  if (fire_loop && volume) app.rt.audio().set_volume(fire_loop, *volume);
}

// Both handles are zeroed after use, so a second call neither removes the listener nor stops a
// channel again.
void LivingRoom::on_destroy() {
  m.debug_log("Destroy game livingroom");
  if (bus_listener_) app.rt.bus().remove(bus_listener_);
  bus_listener_ = 0;
  if (fire_loop) app.rt.audio().stop(fire_loop);
  fire_loop = 0;
}

void LivingRoom::create() {
  const auto& e = m.screen;
  auto& d = app.rt.display();
  auto* back = layers["back"].get();
  // Rows are drawn top to bottom, which puts the fire between the fireplace and its front. Sofa
  // and chair follow the screen edges but keep a minimum distance from the centre: with the right
  // edge 320 from it the sofa sits at 170, with the edge at 240 it is held at 136.
  const Scenery scenery[] = {
      {"livingroom_sky.png", 704, 360, 0, 0},
      {"livingroom_room.png", 704, 360, 0, 0},
      {"carpet_green.png", 313, 75, 90, 120},
      {"clock_clock.png", 93, 151, -9, -30},
      {"fireplace_fireplace.png", 204, 247, -162, -56},
      {nullptr, 0, 0, -167, 12},
      {"fireplace_front.png", 204, 247, -162, -56},
      {"sopha_sopha.png", 300, 174, std::max(e.cx + 136, e.right - 150) - e.cx, 18},
      {"chair_chair.png", 289, 220, std::min(e.cx - 140, e.left + 144.5) - e.cx, 70},
      {"livingroom_light.png", 704, 360, 0, 0},
  };
  for (const auto& s : scenery) {
    if (!s.image) {
      // The fire: the logs in drawing order under the burning sprite.
      fire = add_group("fire", back);
      fire->x = e.cx + s.dx, fire->y = e.cy + s.dy;
      fire->xScale = 0.4, fire->yScale = 0.5;
      for (int n : kLogOrder) {
        const auto at = log_offset(n);
        auto log = d.new_image(fire.get(), fireplace_folder + "firewood_log_" + std::to_string(n) + ".png", 76, 79);
        log->x = at.x, log->y = at.y;
      }
      // Added after the logs so that the flame is drawn over them.
      if (auto flame = new_fire_sprite(fire.get())) {
        flame->y = -9;
        flame->play();
      }
      items[key("fire")] = fire;
      continue;
    }
    auto img = d.new_image(back, main_folder + s.image, s.w, s.h);
    img->x = e.cx + s.dx, img->y = e.cy + s.dy;
    items[Key{std::string(s.image)}] = img;
  }

  const auto lists = livingroom_stains(e.width);
  // The room owns the objects that keep these callbacks; a strong pointer in them would keep the
  // room alive for good.
  auto weak = weak_self();
  // Turns a member factory into a free callable that gives null once the room no longer exists.
  auto make = [weak](MinigameScenePtr (LivingRoom::*ctor)()) {
    return [weak, ctor]() -> MinigameScenePtr {
      auto r = weak.lock();
      return r ? ((*r).*ctor)() : nullptr;
    };
  };
  std::vector<MinigameArea> areas = {
      {.x = -150, .y = -10, .width = 150, .height = 130, .name = "fireplace",
       .scene = make(&LivingRoom::new_fireplace_minigame), .sign_x = -120, .sign_y = -10, .explosion_x = -160,
       .explosion_y = 10},
      {.x = -10, .y = -30, .width = 100, .height = 160, .name = "clock", .scene = make(&LivingRoom::new_clock_minigame),
       .sign_x = 40, .sign_y = -90, .explosion_x = 5, .explosion_y = -20},
      {.x = 165, .y = 5, .width = 250, .height = 160, .name = "sofa", .scene = make(&LivingRoom::new_couch_minigame),
       .sign_x = 200, .sign_y = -10, .explosion_x = 150, .explosion_y = 5},
  };
  // Must come before the lookups below, which search items for the touch area, stains, signs and
  // explosions by name.
  choose_minigames(lists, areas, main_folder);

  // A wished fireplace is cold and silent until its mini-game lights it.
  if (items.count(key("touch_1")))
    fire->isVisible = false;
  else
    start_fire_loop(0.5);

  bus_listener_ = app.rt.bus().add("minigame_event", [weak](const pf::Json& ev) {
    if (auto r = weak.lock(); r && !r->destroyed()) r->minigame_event(ev);
    return false;
  });

  // The towel stage: every made stain but the sofa's rips goes into the
  // eraser, above the stains and the touch areas; the signs wait for it.
  auto* front = layers["front"].get();
  auto doodle = add_item(key("doodle"), new_doodle(20), front);
  for (size_t li = 0; li < lists.size(); ++li) {
    const int i = static_cast<int>(li) + 1;
    for (size_t j = 1; j <= lists[li].rows.size(); ++j) {
      const auto& row = lists[li].rows[j - 1];
      // A stain that was not made is skipped. The rips, "stain_3_1", are marked dont_doodle and
      // stay visible as they are, since they are not dirt to wipe off.
      auto stain = item(*this, "stain_" + std::to_string(i) + "_" + std::to_string(j));
      if (!stain || row.dont_doodle) continue;
      // The doodle shows its own copy at the same place; the original would otherwise still be
      // seen where the copy is wiped away.
      stain->isVisible = false;
      doodle->add_image(main_folder, row.image, row.width, row.height, e.cx + row.x, e.cy + row.y, row.alpha);
    }
  }
  for (int i = 1; i <= 3; ++i) {
    if (auto sign = item(*this, "sign_" + std::to_string(i))) sign->isVisible = false;
    // The doodle went into the front layer last, so the explosions are raised over it again.
    if (auto boom = item(*this, "explosion_" + std::to_string(i))) front->toFront(boom.get());
  }

  towel = new_tool(app);
  auto img = d.new_image(towel.get(), "images/kitchen/fridge/towel.png", 104, 108);
  img->anchorX = 0.35, img->anchorY = 0.4;
  img->xScale = img->yScale = 0.75;
  // Starts 55 beyond the right edge and, after a second's delay, slides to 55 inside it.
  towel->x = e.right + 55, towel->y = e.cy;
  groups["towel"] = towel;
  add_item(key("towel"), towel, front);
  towel->add_touch_listener([weak](pf::TouchEvent& ev) {
    auto r = weak.lock();
    return r && !r->destroyed() && r->touch_room_towel(ev);
  });
  start_transition(key("towel_in"), towel, {{"x", e.right - 55}}, {.time = 500, .delay = 1000});

  scene = std::static_pointer_cast<Stage>(shared_from_this());
}

// Returns false once the towel is done, leaving the touch unhandled. Before that it takes each
// touch, even a move or release that no "began" preceded, but such a touch wipes nothing.
bool LivingRoom::touch_room_towel(pf::TouchEvent& e) {
  auto& t = *towel;
  if (t.done) return false;
  // This pointer keeps the doodle alive through the call: the release may run end_towel_stage,
  // which drops it from items, while the wipe below still uses it.
  auto doodle = std::dynamic_pointer_cast<Doodle>(item(*this, "doodle"));
  if (e.phase == "began") {
    cancel_transition(key("towel_in"));  // a towel caught while it slides in stays in the hand
    began(t, e);
  } else if (e.phase == "moved") {
    if (!t.isFocus) return true;
    moved(t, e);
  } else if (e.phase == "ended" || e.phase == "cancelled") {
    if (!t.isFocus) return true;
    // Counted before the release is handled, so the number logged by end_towel_stage includes this
    // one.
    ++towel_releases;
    let_go_of_wiper(*this, t, doodle.get(), [this] { end_towel_stage(); });
  } else {
    return true;
  }
  if (!doodle) return true;
  pf::TouchEvent wipe = e;
  // The wipe works on a copy of the event aimed at the towel, so the caller's event keeps its own
  // target.
  wipe.target = towel.get();
  wipe_doodle(*this, *doodle, wipe, towel_sound, {"kitchen_towel_01", "kitchen_towel_02", "kitchen_towel_03"});
  return true;
}

void LivingRoom::end_towel_stage() {
  end_wiping_stage(*this, m, *towel, key("towel_out"));
  m.debug_log("Towel stage done at release " + std::to_string(towel_releases));
}

// Open fades the loop to 0 and close to 0.5. Hide also gives 0.5, except for id 1, which stays at
// 0 until its close. Other phases leave the volume alone, and a missing id counts as 0.
void LivingRoom::minigame_event(const pf::Json& ev) {
  if (!fire_loop) return;
  const std::string phase = ev.value("phase", "");
  const int id = ev.value("id", 0);
  const double ms = ev.value("time", 0.0);
  double to;
  if (phase == "open")
    to = 0;
  else if (phase == "hide")
    to = id == 1 ? 0 : 0.5;
  else if (phase == "close")
    to = 0.5;
  else
    return;
  app.rt.audio().fade_to(fire_loop, to, ms);
}

// build() is a separate step because shared_from_this works only once make_shared has finished.
MinigameScenePtr LivingRoom::new_fireplace_minigame() {
  auto game = std::make_shared<FireplaceMinigame>(app, weak_self());
  game->build();
  return game;
}

// A fixed layout serves one game: it is cleared here, so the next clock gets an empty value.
MinigameScenePtr LivingRoom::new_clock_minigame() {
  auto game = std::make_shared<ClockMinigame>(app, weak_self(), next_clock_layout);
  next_clock_layout.reset();
  game->build();
  return game;
}

// Tear and order are cleared together after being passed on, as with the clock's layout.
MinigameScenePtr LivingRoom::new_couch_minigame() {
  auto game = std::make_shared<CouchMinigame>(app, weak_self(), next_tear, next_order);
  next_tear.reset(), next_order.reset();
  game->build();
  return game;
}

}  // namespace duster
