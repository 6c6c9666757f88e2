#include "game/front_scenes.h"

#include "core/app.h"
#include "game/daily_bonus.h"
#include "game/menu.h"
#include "platform/display/display.h"
#include "platform/runtime/runtime.h"
#include "platform/scene/scenes.h"

namespace duster {

namespace {
constexpr const char* kTag = "FRONT";

// Until the promotion and notification services land: a more-games button
// that shows (while the settings ask for it) and does nothing, and a
// notification start that only lifts its block.
void fill_stand_ins(FrontServices& s) {
  if (!s.new_more_games_button)
    s.new_more_games_button = [](App& app) {
      auto button = new_object(app);
      const auto e = screen_edges(app);
      auto img = app.rt.display().new_image(button.get(), "cross_v3/more_games.png", 88, 83);
      img->add_touch_listener([](pf::TouchEvent&) { return true; });
      button->items[key("image")] = img;
      button->x = e.right - 44, button->y = e.bottom - 41.5;
      button->isVisible = app.setting("more_tovira_games");
      return button;
    };
  if (!s.notifications_init)
    s.notifications_init = [](App& app) {
      app.log(kTag, "notifications: not part of this build");
      app.notifications_init_blocked = false;
    };
}
}  // namespace

void register_front_scenes(App& app, FrontServices services) {
  install_daily_bonus(app);
  fill_stand_ins(services);
  // Both scenes ask the notification service only when the setting was on
  // as they were loaded.
  const bool push = app.setting("push_notifications");
  auto& scenes = app.rt.scenes();
  scenes.add("menu", [&app, services, push] { return std::make_shared<MenuScene>(app, services, push); });
  scenes.add("game_town", [&app, services, push] { return std::make_shared<GameTownScene>(app, services, push); });
}

}  // namespace duster
