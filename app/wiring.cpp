#include "app/wiring.h"

#include "core/app.h"
#include "game/front_scenes.h"
#include "game/neighbours.h"
#include "game/shell.h"
#include "lib_ads/lib_ads.h"
#include "lib_ads/lib_gdpr_notice.h"
#include "rooms/rooms.h"
#include "services/attribution/lib_singular.h"
#include "services/more_games/lib_crosspromo_v3.h"
#include "services/notifications/lib_notification.h"
#include "services/promo/lib_crosspromo_icon.h"
#include "services/remote_config/lib_remote_config.h"

namespace duster {

StartupHooks game_startup_hooks() {
  StartupHooks hooks;
  // The run's one configuration object lives with start-up, so that a
  // pending request is cancelled before the app goes.
  hooks.remote_config = [config = std::make_shared<std::shared_ptr<RemoteConfig>>()](App& app) {
    *config = new_config(app);
    (*config)->get_config();
  };
  hooks.attribution_init = [](App& app) {
    if (!app.lib_singular) app.lib_singular = std::make_shared<LibSingular>(app);
    app.lib_singular->init();
  };
  hooks.load_lib_ads = load_lib_ads;
  hooks.load_stats = load_stats;
  hooks.register_scenes = [](App& app) {
    register_scenes(app);
    FrontServices services;
    services.notifications_init = [](App& app) {
      if (!app.lib_notification) app.lib_notification = std::make_shared<LibNotification>(app);
      app.lib_notification->init();
    };
    // The more-games module is loaded with the menu and lives for the run.
    auto more_games = std::make_shared<std::shared_ptr<LibCrosspromoV3>>();
    services.new_more_games_button = [more_games](App& app) -> ObjectPtr {
      if (!*more_games) *more_games = std::make_shared<LibCrosspromoV3>(app);
      return (*more_games)->new_crosspromo_button();
    };
    services.destroy_more_games = [more_games](App&) {
      if (*more_games) (*more_games)->destroy();
    };
    // The privacy notice is loaded once per run, on the first menu show.
    services.load_gdpr_notice = [notice = std::make_shared<std::shared_ptr<LibGdprNotice>>()](App& app) {
      if (*notice) return;
      *notice = std::make_shared<LibGdprNotice>(app);
      (*notice)->init();
    };
    register_front_scenes(app, std::move(services));
    // The promotion module is loaded by the first toolbar that asks for its
    // icon and lives for the run.
    auto promo = std::make_shared<std::shared_ptr<LibCrosspromoIcon>>();
    neighbours(app).new_crosspromo_button = [promo](App& app, double icon_scale) {
      if (!*promo) *promo = std::make_shared<LibCrosspromoIcon>(app);
      return (*promo)->new_crosspromo_button(icon_scale);
    };
    register_rooms(app);
  };
  return hooks;
}

}  // namespace duster
