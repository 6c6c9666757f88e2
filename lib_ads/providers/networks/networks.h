#pragma once
// The network tables of this build, one function per network
// (lib_ads/providers/networks/<network>.cpp). Each builds its network's
// table when the module is made, from the settings of that moment; the
// catalogue (lib_ads/providers/catalog.cpp) registers them.
#include "lib_ads/providers/adapter.h"

namespace duster {

NetworkTable admob_table(ProviderContext& ctx);
NetworkTable ironsource_table(ProviderContext& ctx);
NetworkTable adcolony_table(ProviderContext& ctx);
NetworkTable applovin_table(ProviderContext& ctx);
NetworkTable kidoz_table(ProviderContext& ctx);
NetworkTable mintegral_table(ProviderContext& ctx);
NetworkTable mobvista_table(ProviderContext& ctx);
// The setting of the app key with which Mintegral and Mobvista start.
inline constexpr const char* kMintegralAppKeySetting = "mintegral_app_key";
NetworkTable superawesome_table(ProviderContext& ctx);
NetworkTable unityads_table(ProviderContext& ctx);
NetworkTable vungle_table(ProviderContext& ctx);
NetworkTable avocarrot_table(ProviderContext& ctx);
NetworkTable chartboost_table(ProviderContext& ctx);
NetworkTable fyber_table(ProviderContext& ctx);
NetworkTable huawei_table(ProviderContext& ctx);
NetworkTable inmobi_table(ProviderContext& ctx);
// Chartboost's `isLoaded` (the plugin's, else the native bridge's answer,
// else false) and its interstitial show, which answers whether it showed.
bool chartboost_is_loaded(NetworkAdapter& chartboost);
bool chartboost_show_interstitial(NetworkAdapter& chartboost);
NetworkTable mytarget_table(ProviderContext& ctx);
NetworkTable onemobile_table(ProviderContext& ctx);
NetworkTable smaato_table(ProviderContext& ctx);
NetworkTable startapp_table(ProviderContext& ctx);
// onemobile's start and its interstitial and banner operations, which
// Smaato has as they are.
InitSpec onemobile_init();
std::vector<OperationRow> onemobile_operations();
// AdMob's ad-inspector button: only in a debug build or when forced; at
// `options.x`, `options.y` (0 each), into `group` when given.
std::shared_ptr<pf::ImageButton> generate_ad_inspector_button(NetworkAdapter& admob, const pf::Json& options,
                                                              pf::Group* group = nullptr, bool force = false);

}  // namespace duster
