// The provider modules of this build, by module name. The network adapters
// are the adapter engine over each network's table; the in-house provider
// replaces its entry below with its own factory when it arrives, and until
// then its key is served by a module that cannot reach its server.
#include "core/app.h"
#include "lib_ads/provider_lib.h"
#include "lib_ads/providers/appodeal.h"
#include "lib_ads/providers/networks/networks.h"
#include "platform/runtime/runtime.h"

namespace duster {

ProviderCatalog default_provider_catalog() {
  ProviderCatalog c;
  c["lib_ads.lib_ads_tovira"] = [](ProviderContext& ctx) { return make_unavailable_provider(ctx, "LIB_ADS_TOVIRA"); };
  c["lib_ads.lib_ads_admob"] = [](ProviderContext& ctx) { return make_network_adapter(ctx, admob_table(ctx)); };
  c["lib_ads.lib_ads_ironsource"] = [](ProviderContext& ctx) { return make_network_adapter(ctx, ironsource_table(ctx)); };
  c["lib_ads.lib_ads_adcolony"] = [](ProviderContext& ctx) { return make_network_adapter(ctx, adcolony_table(ctx)); };
  c["lib_ads.lib_ads_applovin"] = [](ProviderContext& ctx) { return make_network_adapter(ctx, applovin_table(ctx)); };
  c["lib_ads.lib_ads_appodeal"] = [](ProviderContext& ctx) { return make_appodeal_provider(ctx); };
  return c;
}

ProviderLibPtr make_unavailable_provider(ProviderContext& ctx, const std::string& tag) {
  auto lib = std::make_shared<ProviderLib>();
  App* app = &ctx.app;
  auto t = std::make_shared<std::string>(tag);
  lib->init = [app, t](const pf::Json&) { app->log(t->c_str(), "init: no SDK in this build"); };
  lib->load_interstitial = [app, t](const Hook&) { app->log(t->c_str(), "load_interstitial: no SDK in this build"); };
  lib->show_interstitial = [app, t](const Hook&) { app->log(t->c_str(), "show_interstitial: no SDK in this build"); };
  return lib;
}

}  // namespace duster
