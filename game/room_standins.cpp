/*
 * Serves the rooms that are not built yet. register_room_standins walks the room table and adds a
 * scene for each room has_room_standin lets through; the scene makes a StandInRoom, whose
 * interface arrow leads back to the town. The room object goes at hide's "will", the scene itself
 * at "did".
 */
#include "game/room_standins.h"

#include <cctype>

#include "core/app.h"
#include "core/utils.h"
#include "game/costumers.h"
#include "platform/anim/particles.h"
#include "platform/display/display.h"
#include "platform/runtime/runtime.h"
#include "platform/scene/scenes.h"

namespace duster {

void StandInRoom::create() {
  const auto e = screen_edges(app);
  auto& d = app.rt.display();
  auto bg = d.new_rect(this, e.width, e.height);
  bg->x = e.cx, bg->y = e.cy;
  bg->fill = {1.0f, 0.96f, 0.86f, 1};
  items[key("bg")] = bg;
  std::string title = room;
  for (auto& ch : title) ch = char(std::toupper(static_cast<unsigned char>(ch)));
  auto text = d.new_text(this, title, "Chalkboard-Bold.ttf", 40);
  text->x = e.cx, text->y = e.cy;
  text->fill = {0.61f, 0.36f, 0.9f, 1};
  items[key("title")] = text;
  interface = new_interface(app);
  add_item(key("interface"), interface);
  interface->game_ui();
}

void StandInRoom::on_room_exit() {
  // Set before the scene change is asked for, so the flag already stands when the town is built.
  app.room_quit = true;
  app.rt.scenes().go_to("game_town", app.effect_next, app.effect_time);
}

void StandInRoomScene::create() {
  if (app_.Particles) app_.Particles->start_auto_update(app_.rt);
  room_obj_ = std::make_shared<StandInRoom>(app_, room_);
  view()->insert(room_obj_);
  room_obj_->create();
  if (app_.utils) app_.utils->logScreen("game_" + room_);
}

void StandInRoomScene::hide(const std::string& phase) {
  if (phase == "will") {
    if (app_.Particles) app_.Particles->clear_earlier_scenes();
    if (room_obj_) room_obj_->destroy();
    room_obj_.reset();
  } else if (phase == "did") {
    app_.rt.scenes().remove("game_" + room_);
  }
}

void StandInRoomScene::onBackButtonPressed() {
  if (room_obj_ && room_obj_->interface) room_obj_->interface->onBackButtonPressed();
}

bool has_room_standin(const std::string& room) {
  // The built rooms, one a line.
  static const char* const built[] = {
      "attic",
      "bathroom",
      "bedroom",
      "garden",
      "garage",
      "livingroom",
      "kitchen",
  };
  // A name outside the list, even one the room table does not hold, gives true; "attic" gives
  // false.
  for (const char* b : built)
    if (room == b) return false;
  return true;
}

void register_room_standins(App& app) {
  // Entry 0 is passed over: the ids registered here start at 1.
  for (int id = 1; id < int(rooms_def().size()); ++id) {
    const std::string room = rooms_def()[size_t(id)].room;
    if (!has_room_standin(room)) continue;
    // The name is captured by copy because the factory runs after this loop's string is gone.
    // room_scene(id) has to equal "game_" + room, the name hide removes.
    app.rt.scenes().add(room_scene(id), [&app, room] { return std::make_shared<StandInRoomScene>(app, room); });
  }
}

}  // namespace duster
