#include "app/wiring.h"

#include "core/app.h"
#include "game/front_scenes.h"
#include "game/shell.h"
#include "lib_ads/lib_ads.h"
#include "lib_ads/lib_gdpr_notice.h"
#include "rooms/rooms.h"
#include "services/attribution/lib_singular.h"
#include "services/notifications/lib_notification.h"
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
    // The privacy notice is loaded once per run, on the first menu show.
    services.load_gdpr_notice = [notice = std::make_shared<std::shared_ptr<LibGdprNotice>>()](App& app) {
      if (*notice) return;
      *notice = std::make_shared<LibGdprNotice>(app);
      (*notice)->init();
    };
    register_front_scenes(app, std::move(services));
    register_rooms(app);
  };
  return hooks;
}

}  // namespace duster
