#include "game/front_scenes.h"

#include "core/app.h"
#include "game/daily_bonus.h"
#include "game/menu.h"
#include "game/room_standins.h"
#include "platform/runtime/runtime.h"
#include "platform/scene/scenes.h"

namespace duster {

void register_front_scenes(App& app, FrontServices services) {
  install_daily_bonus(app);
  // Both scenes ask the notification service only when the setting was on
  // as they were loaded.
  const bool push = app.setting("push_notifications");
  auto& scenes = app.rt.scenes();
  scenes.add("menu", [&app, services, push] { return std::make_shared<MenuScene>(app, services, push); });
  scenes.add("game_town", [&app, services, push] { return std::make_shared<GameTownScene>(app, services, push); });
  register_room_standins(app);
}

}  // namespace duster
