#pragma once
// `lib_tovira_win`: the native bridge of the "windows" store. It owns no ad
// code: each of its three operations raises one event on the bus for the
// Windows host outside the app, which shows the ads. Nobody in the app
// listens, nothing comes back, and whether a listener took the event is not
// looked at.
//
// - "loadAdmob" (ad_unit_id, ad_mode): "showAdMobBanner" with both, or only
//   "removeAdMobBanner" when ad_unit_id is "destroy";
// - "loadAdmobInterstitial" (ad_unit_id, ad_mode): "showAdMobInterstitial";
// - "removeAdmobBanner" (): "removeAdMobBanner".
// `ad_mode` is passed through unread.
//
// It offers nothing else: no network command operations (`Admob`, ...) and
// no installed-packages query, so an adapter routing through the bridge
// finds no route on "windows" and behaves as without a plugin.
#include <string>

#include "platform/extensions/extensions.h"

namespace duster {

// The name of the native bridge on the extension host.
inline constexpr const char* kNativeBridge = "toviraLib";

class WindowsBridge : public pf::Extension {
 public:
  WindowsBridge(std::string name, pf::Extensions& host) : Extension(std::move(name), host) {}

  void loadAdmob(const pf::Json& ad_unit_id, const pf::Json& ad_mode);
  void loadAdmobInterstitial(const pf::Json& ad_unit_id, const pf::Json& ad_mode);
  void removeAdmobBanner();

  bool offers(const std::string& operation) const override;

 protected:
  pf::Json handle(const std::string& operation, const pf::Json& args, const pf::ExtensionCallback& callback) override;
};

}  // namespace duster
