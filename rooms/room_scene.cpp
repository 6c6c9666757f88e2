/*
 * Wraps a room in a scene and holds the steps that rooms with a wiping stage share. create() fills
 * module_ first, because the constructor function and the later lookups in live_games depend on
 * it, then builds the room and inserts it into the view. Hiding destroys the room and then removes
 * the scene. wipe_doodle and end_wiping_stage work on the room passed to them and keep no state
 * here.
 */
#include "rooms/room_scene.h"

#include "core/app.h"
#include "core/sounds.h"
#include "core/utils.h"
#include "platform/anim/particles.h"
#include "platform/audio/audio.h"
#include "platform/runtime/runtime.h"
#include "platform/scene/scenes.h"

namespace duster {

void RoomModule::debug_log(const std::string& message) const {
  if (!app || !app->debug()) return;
  const auto secs = app->rt.clock().epoch_seconds();
  app->rt.log().plain(prefix + "(" + std::to_string(secs) + ")", message);
}

RoomScene::RoomScene(App& app, RoomSceneDef def) : app_(app), def_(std::move(def)) {}

// All names come from def_.room: "livingroom" gives the scene "game_livingroom" and the folder
// "images/livingroom/".
void RoomScene::create() {
  module_ = RoomModule{.app = &app_,
                       .room = def_.room,
                       .scene_name = "game_" + def_.room,
                       .prefix = def_.prefix,
                       .folder = "images/" + def_.room + "/",
                       .screen = screen_edges(app_)};
  if (app_.Particles) app_.Particles->start_auto_update(app_.rt);
  create_game();
  if (app_.utils) app_.utils->logScreen(module_.scene_name);
}

// The room is destroyed in "will", while the scene still exists; the scene itself goes in "did".
void RoomScene::hide(const std::string& phase) {
  if (phase == "will") {
    if (app_.Particles) app_.Particles->clear_earlier_scenes();
    destroy_game();
  } else if (phase == "did") {
    app_.rt.scenes().remove(module_.scene_name);
  }
}

void RoomScene::destroy_game() {
  auto it = live_games.find(module_.scene_name);
  if (it != live_games.end() && it->second) it->second->destroy();
  live_games.clear();
}

// The earlier game is destroyed before its successor is constructed. If construction gives null,
// no entry is stored, and the handle and back button then find no room.
void RoomScene::create_game() {
  destroy_game();
  RoomPtr room = def_.construct ? def_.construct(module_) : nullptr;
  if (!room) {
    module_.debug_log("No room from the constructor of " + module_.scene_name);
    return;
  }
  live_games[module_.scene_name] = room;
  view()->insert(room);
}

// The pointer does not own the room; it is null when there is none.
Object* RoomScene::get_game_handle() {
  auto it = live_games.find(module_.scene_name);
  return it == live_games.end() ? nullptr : it->second.get();
}

void RoomScene::onBackButtonPressed() {
  module_.debug_log("back button pressed " + module_.scene_name);
  auto it = live_games.find(module_.scene_name);
  if (it == live_games.end() || !it->second || !it->second->interface) return;
  // Keep the room while its interface acts: the action may leave the scene.
  RoomPtr room = it->second;
  room->interface->onBackButtonPressed();
}

// The definition is copied into the factory, while app is held by reference and must outlive it.
// The name has to match scene_name, which hide() uses for removal.
void register_room(App& app, RoomSceneDef def) {
  const std::string name = "game_" + def.room;
  app.rt.scenes().add(name, [&app, def] { return std::make_shared<RoomScene>(app, def); });
}

// An empty, zero or negative channel counts as silent.
bool channel_playing(App& app, const std::optional<int>& channel) {
  return channel && *channel > 0 && app.rt.audio().is_playing(*channel);
}

void wipe_doodle(Room& room, Doodle& doodle, pf::TouchEvent tip, int& channel,
                 const std::array<const char*, 3>& sounds) {
  App& app = room.app;
  // The touch is tested first, so wiping goes on while a sound plays; just the new sound is held
  // back.
  if (!doodle.touch(tip) || channel_playing(app, channel)) return;
  const auto k = static_cast<size_t>(app.rt.random().range(1, 3));
  if (app.sounds) channel = app.sounds->play_sound(sounds[k - 1]).value_or(0);
}

void end_wiping_stage(Room& room, const RoomModule& m, Tool& tool, const Key& out) {
  // Set before anything else, so the tool's handler can refuse touches while it slides out.
  tool.done = true;
  room.interface->bottom_progress_bar->set_progress(0);
  room.start_transition(out, tool.shared_from_this(), {{"x", m.screen.left - 70}}, {.time = 500});
  if (auto doodle = std::dynamic_pointer_cast<Doodle>(item(room, "doodle"))) doodle->remove();
  room.items.erase(key("doodle"));
  const std::weak_ptr<Room> weak = std::static_pointer_cast<Room>(room.shared_from_this());
  for (int i = 1; i <= 3; ++i) {
    const std::string name = "sign_" + std::to_string(i);
    auto sign = item(room, name);
    if (!sign) continue;
    // A transition still pending under this key would work against the values set next.
    room.cancel_transition(Key{name});
    sign->alpha = 0;
    sign->xScale = sign->yScale = 0.1;
    sign->isVisible = true;
    // Signs start one after another at 250, 500 and 750 ms; a missing one leaves its gap.
    pf::TweenParams show{.time = 250, .delay = 250.0 * i};
    show.onComplete = [weak] {
      if (auto r = weak.lock(); r && !r->destroyed() && r->app.sounds) r->app.sounds->play_sound("bubble_speach");
    };
    room.start_transition(Key{name}, sign, {{"alpha", 1}, {"xScale", 0.5}, {"yScale", 0.5}}, show);
  }
}

}  // namespace duster
