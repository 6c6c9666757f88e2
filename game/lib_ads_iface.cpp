/*
 * Forwards the game's ad questions to app.lib_ads, answering false while that is null, and
 * announces an interstitial's end on the app's event bus.
 */
#include "game/lib_ads_iface.h"

#include "core/app.h"
#include "platform/runtime/runtime.h"

namespace duster {

bool check_will_show_interstitial(App& app, const std::string& hook_name) {
  return app.lib_ads && app.lib_ads->check_will_show_interstitial(hook_name);
}

bool show_interstitial(App& app, const std::string& hook_name) {
  return app.lib_ads && app.lib_ads->show_interstitial(hook_name);
}

void raise_interstitial_close(App& app) { app.rt.bus().dispatch({{"name", "interstitialClose"}}); }

}  // namespace duster
