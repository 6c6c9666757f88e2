// The provider modules of this build, by module name: the in-house provider,
// and the network adapters, each the adapter engine over its network's
// table (Appodeal, which is not of that shape, its own class).
#include "core/app.h"
#include "lib_ads/provider_lib.h"
#include "lib_ads/providers/appodeal.h"
#include "lib_ads/providers/networks/networks.h"
#include "lib_ads/providers/tovira/lib_ads_tovira.h"
#include "platform/runtime/runtime.h"

namespace duster {

// Maps a module name to a factory and creates no provider itself. A network's table is built when
// its factory is called, so it can depend on the settings of that moment, as admob_table does when
// it picks its plugin from the target platform and the mediation setting. The names are the lookup
// keys; giving one twice would silently keep the later factory.
ProviderCatalog default_provider_catalog() {
  ProviderCatalog c;
  c["lib_ads.lib_ads_tovira"] = [](ProviderContext& ctx) { return tovira::make_tovira_provider(ctx); };
  c["lib_ads.lib_ads_admob"] = [](ProviderContext& ctx) { return make_network_adapter(ctx, admob_table(ctx)); };
  c["lib_ads.lib_ads_ironsource"] = [](ProviderContext& ctx) { return make_network_adapter(ctx, ironsource_table(ctx)); };
  c["lib_ads.lib_ads_adcolony"] = [](ProviderContext& ctx) { return make_network_adapter(ctx, adcolony_table(ctx)); };
  c["lib_ads.lib_ads_applovin"] = [](ProviderContext& ctx) { return make_network_adapter(ctx, applovin_table(ctx)); };
  c["lib_ads.lib_ads_kidoz"] = [](ProviderContext& ctx) { return make_network_adapter(ctx, kidoz_table(ctx)); };
  c["lib_ads.lib_ads_mintegral"] = [](ProviderContext& ctx) { return make_network_adapter(ctx, mintegral_table(ctx)); };
  c["lib_ads.lib_ads_mobvista"] = [](ProviderContext& ctx) { return make_network_adapter(ctx, mobvista_table(ctx)); };
  c["lib_ads.lib_ads_superawesome"] = [](ProviderContext& ctx) { return make_network_adapter(ctx, superawesome_table(ctx)); };
  c["lib_ads.lib_ads_unityads"] = [](ProviderContext& ctx) { return make_network_adapter(ctx, unityads_table(ctx)); };
  c["lib_ads.lib_ads_vungle"] = [](ProviderContext& ctx) { return make_network_adapter(ctx, vungle_table(ctx)); };
  c["lib_ads.lib_ads_avocarrot"] = [](ProviderContext& ctx) { return make_network_adapter(ctx, avocarrot_table(ctx)); };
  c["lib_ads.lib_ads_chartboost"] = [](ProviderContext& ctx) { return make_network_adapter(ctx, chartboost_table(ctx)); };
  c["lib_ads.lib_ads_fyber"] = [](ProviderContext& ctx) { return make_network_adapter(ctx, fyber_table(ctx)); };
  c["lib_ads.lib_ads_huawei"] = [](ProviderContext& ctx) { return make_network_adapter(ctx, huawei_table(ctx)); };
  c["lib_ads.lib_ads_inmobi"] = [](ProviderContext& ctx) { return make_network_adapter(ctx, inmobi_table(ctx)); };
  c["lib_ads.lib_ads_mytarget"] = [](ProviderContext& ctx) { return make_network_adapter(ctx, mytarget_table(ctx)); };
  c["lib_ads.lib_ads_onemobile"] = [](ProviderContext& ctx) { return make_network_adapter(ctx, onemobile_table(ctx)); };
  c["lib_ads.lib_ads_smaato"] = [](ProviderContext& ctx) { return make_network_adapter(ctx, smaato_table(ctx)); };
  c["lib_ads.lib_ads_startapp"] = [](ProviderContext& ctx) { return make_network_adapter(ctx, startapp_table(ctx)); };
  // Takes no table: this class fills the hooks itself.
  c["lib_ads.lib_ads_appodeal"] = [](ProviderContext& ctx) { return make_appodeal_provider(ctx); };
  return c;
}

ProviderLibPtr make_unavailable_provider(ProviderContext& ctx, const std::string& tag) {
  auto lib = std::make_shared<ProviderLib>();
  // The closures keep the App's address and not the context, which they would otherwise need to
  // outlive this call. The App itself must live longer than the returned library.
  App* app = &ctx.app;
  // One shared copy of the tag serves all three closures and keeps c_str() valid after the
  // caller's string is gone.
  auto t = std::make_shared<std::string>(tag);
  lib->init = [app, t](const pf::Json&) { app->log(t->c_str(), "init: no SDK in this build"); };
  lib->load_interstitial = [app, t](const Hook&) { app->log(t->c_str(), "load_interstitial: no SDK in this build"); };
  lib->show_interstitial = [app, t](const Hook&) { app->log(t->c_str(), "show_interstitial: no SDK in this build"); };
  return lib;
}

}  // namespace duster
