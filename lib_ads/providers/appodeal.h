#pragma once
// `lib_ads_appodeal`: the Appodeal network over its own plugin for the
// engine ("plugin.appodeal"), which it runs in automatic-caching mode. So it
// is not of the adapters' common shape: it never asks the plugin to load an
// ad, answers every load at once (inside the call) from what the plugin has
// cached, and hears the plugin through the listener it hands over at the
// start, not on the bus.
//
// Plugin calls: "init" (options {appKey, testMode, autoCache,
// supportedAdTypes}, the listener); per ad type "is_<type>_loaded" and
// "show_<type>" (interstitial, banner with its y-alignment, and "video" for
// rewarded videos); "hide_banner". Reports: {type, status[, data]} with the
// types "interstitial", "banner", "rewardedVideo" and the statuses "init",
// "cached", "failed", "displayed", "closed", "clicked", "playbackBegan",
// "playbackEnded".
#include <memory>
#include <optional>
#include <string>

#include "lib_ads/provider_lib.h"
#include "platform/display/node.h"
#include "platform/extensions/extensions.h"

namespace duster {

inline constexpr const char* kAppodealPlugin = "plugin.appodeal";

class AppodealProvider : public ProviderLib {
 public:
  explicit AppodealProvider(ProviderContext& ctx);
  ~AppodealProvider() override;

  std::optional<bool> initialized;
  // The plugin caches every ad type by itself; always on.
  static constexpr bool kAutoCache = true;

  void do_init(const pf::Json& init_params);
  // The operations by name with a hook record (null: none).
  void run(const std::string& operation, const pf::Json& params = nullptr);
  bool rewarded_ready();
  // The plugin's reports.
  void on_adsRequest(const pf::Json& report);
  // The debug panel; its app key comes from the test parameters' entry
  // "appodeal" (`init_params`), never from the build.
  pf::GroupPtr test(double x = 0, double y = 0);

  const std::shared_ptr<pf::Extension>& plugin() const { return plugin_; }

 private:
  bool cached(const std::string& type, const pf::Json& y_align = nullptr);
  void debug(const std::string& text) const;
  void log(const std::string& action) const;

  App& app_;
  LibAdsUtils& utils_;
  std::shared_ptr<pf::Extension> plugin_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

ProviderLibPtr make_appodeal_provider(ProviderContext& ctx);

}  // namespace duster
