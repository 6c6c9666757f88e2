/*
 * Turns operations called by name into bus events: `handle` picks the arguments by position and
 * passes them to the matching method, which dispatches at once and keeps no state.
 */
#include "lib_ads/providers/windows_bridge.h"

#include "platform/runtime/event_bus.h"

namespace duster {

namespace {
// A missing argument, or `args` that is no array, reads as null, so the event still goes out with
// null fields.
pf::Json arg(const pf::Json& args, size_t i) { return args.is_array() && i < args.size() ? args[i] : pf::Json(); }
}  // namespace

void WindowsBridge::loadAdmob(const pf::Json& ad_unit_id, const pf::Json& ad_mode) {
  if (ad_unit_id.is_string() && ad_unit_id.get<std::string>() == "destroy") {
    removeAdmobBanner();
    return;
  }
  host().bus().dispatch({{"name", "showAdMobBanner"}, {"ad_unit_id", ad_unit_id}, {"ad_mode", ad_mode}});
}

void WindowsBridge::loadAdmobInterstitial(const pf::Json& ad_unit_id, const pf::Json& ad_mode) {
  host().bus().dispatch({{"name", "showAdMobInterstitial"}, {"ad_unit_id", ad_unit_id}, {"ad_mode", ad_mode}});
}

void WindowsBridge::removeAdmobBanner() { host().bus().dispatch({{"name", "removeAdMobBanner"}}); }

bool WindowsBridge::offers(const std::string& operation) const {
  return operation == "loadAdmob" || operation == "loadAdmobInterstitial" || operation == "removeAdmobBanner";
}

pf::Json WindowsBridge::handle(const std::string& operation, const pf::Json& args, const pf::ExtensionCallback&) {
  // A name that is neither of the two load operations ends in the banner removal. The answer is
  // null in each case.
  if (operation == "loadAdmob") loadAdmob(arg(args, 0), arg(args, 1));
  else if (operation == "loadAdmobInterstitial") loadAdmobInterstitial(arg(args, 0), arg(args, 1));
  else removeAdmobBanner();
  return nullptr;
}

}  // namespace duster
