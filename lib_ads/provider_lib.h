#pragma once
// The contract between the ad library and its providers (the in-house ad
// server and one adapter per ad network).
//
// - A provider module (`ProviderLib`) offers any subset of the operations
//   below; an operation is offered when its function is set. The library
//   asks `offers` before every call and skips what is missing.
// - Providers answer only through `ad_result_event` records on the bus
//   ("interstitial_event", "video_event", "banner_event", "panel_event",
//   "native_ad_event") with `provider` (the hook's `p`), `action` and, for
//   "preload", "show" and "playback_ended", `success`. An answer may come
//   during the call itself: the library sets its state before it calls.
// - Every operation but `init` and `onSystemEvent` gets the library's copy
//   of the hook it is made for; providers read it and never change it.
// - Modules are made from a `ProviderCatalog` (module name -> factory) when
//   the settings first name their key, and live for the rest of the app.
//   The catalogue of this build is `default_provider_catalog()`
//   (lib_ads/providers/catalog.cpp): the in-house provider registers its
//   factory there, and the network adapters come from one adapter engine
//   fed by one table per network (lib_ads/providers/networks/<network>.cpp),
//   each registered under "lib_ads.lib_ads_<network>".
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/runtime/event_bus.h"

namespace duster {

class App;
class LibAdsUtils;
class LibCmp;

// The library's copy of one placement of the ad settings document.
struct Hook {
  // The element as the document gave it, with the provider key rewritten
  // and the keys of its `par` merged in (never over a key it already had).
  pf::Json record = pf::Json::object();
  std::string p;    // provider key
  std::string ty;   // "interstitial", "interstitial_video", "banner", ...
  std::string pid, sid, tid;
  std::optional<std::string> p_orig;  // the document's key when rewritten
  double pr = 0;    // priority, ascending
  // Run-time fields of the current waterfall cycle.
  int displayed = 0;
  std::optional<bool> success;      // outcome of the last load answer
  std::optional<double> last_try;   // epoch seconds of that answer

  // `cap` as a number (1 when absent or not numeric).
  double cap() const;
  // `mid` (0 when absent): hooks of one unit with the same non-zero value
  // share their display count.
  double mid() const;
  // `fpe` is the number 1: never this provider twice in a row.
  bool fpe() const;
  // `s` reads as 1: the first interstitial attempt of a run may show it.
  bool initial_show() const;
};

class ProviderLib {
 public:
  using HookOp = std::function<void(const Hook&)>;
  virtual ~ProviderLib() = default;

  std::function<void(const pf::Json& init_params)> init;
  HookOp load_interstitial, load_video, show_interstitial, show_video;
  HookOp load_rewarded_video, show_rewarded_video;
  std::function<bool(const Hook&)> is_rewarded_video_ready;
  HookOp load_banner, hide_banner, destroy_banner;
  HookOp load_panel, show_panel, hide_panel;
  // "applicationStart", "applicationExit", "applicationSuspend",
  // "applicationResume".
  std::function<void(const std::string& type)> onSystemEvent;

  // True when the module has the operation of that name.
  bool offers(const std::string& operation) const;
};
using ProviderLibPtr = std::shared_ptr<ProviderLib>;

// What a provider module is made with.
struct ProviderContext {
  App& app;
  LibAdsUtils& utils;
  std::string key;  // the provider key it is made for
  // The library's consent-platform wrapper; null where a module is made
  // without the library (a module that asks it then goes without).
  LibCmp* cmp = nullptr;
};
using ProviderFactory = std::function<ProviderLibPtr(ProviderContext&)>;
// Module name ("lib_ads.lib_ads_admob") -> factory.
using ProviderCatalog = std::map<std::string, ProviderFactory>;

// The modules of this build.
ProviderCatalog default_provider_catalog();

// A module for a provider whose SDK this build cannot reach: it accepts
// `init` and leaves every load unanswered, with a debug line (as an adapter
// without its native extension does); the waterfall then waits at its
// position until the next request moves it on.
ProviderLibPtr make_unavailable_provider(ProviderContext& ctx, const std::string& tag);

}  // namespace duster
