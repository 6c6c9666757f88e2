#pragma once
// The in-house ad provider ("lib_ads.lib_ads_tovira", provider key
// "tovira"): interstitials from the maker's own ad server.
//
// - One address: `network_mode` + setting `tovira_xp_host` +
//   "/tovira_xp.php"; creatives, templates, stats pings and the referrer
//   ping differ only by their query.
// - A load asks for a creative, then its layout template (cached in
//   "xpcache/" by name and fetched again only for a newer version), then
//   every image that is not cached yet, one at a time, through the image
//   cache (services/image_cache): an answer of status 200 or 304 with
//   Content-Type "image/png" whose file is a whole PNG that decodes, or the
//   load ends with noads ("asset image error: " and the reason for a file
//   that is no image). Names from the server pass the cache's name rule
//   before they touch a path.
// - A show builds the creative view over a black backdrop and holds a key
//   claim while it is up; its close reports "clicked" (after the action)
//   and "closed".
// - The module answers the ad library only with `interstitial_event`
//   records; internally the interstitial object raises "ToviraAdsEvent",
//   which `on_adsRequest` maps.
// - The tokens (`aaid`, `asku`) are made from the advertising id, which is
//   never logged; when the install has none, the setting
//   `tovira_fallback_adid` stands in.
#include <deque>
#include <memory>
#include <optional>
#include <string>

#include "core/key_block.h"
#include "lib_ads/provider_lib.h"
#include "lib_ads/providers/tovira/creative_view.h"
#include "platform/net/http.h"
#include "services/image_cache/image_cache.h"

namespace duster {
class App;
class LibAdsUtils;
}

namespace duster::tovira {

class LibAdsTovira;

// The one interstitial of the module, made at the first load.
class ToviraInterstitial : public std::enable_shared_from_this<ToviraInterstitial> {
 public:
  ToviraInterstitial(LibAdsTovira& lib, std::string app_id);
  ~ToviraInterstitial();

  std::string app_id;
  std::string request_url;
  bool _is_ready = false;
  pf::HttpRequestId download_request = 0;
  struct Download {
    std::string filename, url;
  };
  std::deque<Download> download_queue;
  pf::Json creative_data;  // null when none
  pf::Json request_id;     // null before an answer
  std::string sku;
  CreativeViewPtr view;
  pf::NodePtr bg_overlay;

  void init();
  // False when the object has no app id (reported as noads).
  bool load_creative(const Hook& hook);
  void show_creative();
  bool is_ready() const { return _is_ready; }
  void notify(const std::string& status, const pf::Json& extra = pf::Json::object());
  void on_displayed();
  void notify_ad_server(const std::string& status);
  void cancel_request();
  void debug_close_creative(const pf::Json& event);
  void start(bool on);
  void destroy();
  // The completions of the creative request (then the template) and of the
  // template request (then the images); `url` is the request's.
  void on_creative(const pf::HttpResponse& r, const std::string& url);
  void on_template(const pf::HttpResponse& r, const std::string& url, const std::string& name);

 private:
  void load_template();
  void load_images();
  void next_download();
  void on_download(const ImageCache::Result& r, const Download& d);
  void noads(const std::string& info, pf::Json extra = pf::Json::object());
  void display_error(const std::string& info);
  void close_view(bool clicked);
  void remove_view();
  std::weak_ptr<ToviraInterstitial> weak() { return weak_from_this(); }

  LibAdsTovira& lib_;
  ImageCache images_;  // "xpcache/"
  KeyClaim keys_;
  pf::ListenerId debug_listener_ = 0;
};

class LibAdsTovira : public ProviderLib, public std::enable_shared_from_this<LibAdsTovira> {
 public:
  explicit LibAdsTovira(ProviderContext& ctx);
  ~LibAdsTovira() override;
  // Fills the operations of the provider table.
  void wire();

  App& app;
  LibAdsUtils& utils;

  // Fixed when the module is made.
  std::string scheme;    // `network_mode`
  std::string endpoint;
  std::string adid;          // the key text of the tokens; never logged
  std::string aaid;          // token of the id under itself
  std::string install_asku;  // token of the id and the setting `sku`
  Measures measures;
  std::string suffix;
  std::string orientation;

  bool initialized = false;
  std::shared_ptr<ToviraInterstitial> interstitial;

  void start_module(const pf::Json& init_params);
  void load(const Hook& hook);
  void show(const Hook& hook);
  bool is_interstitial_loaded();
  bool on_adsRequest(const pf::Json& event);
  void check_referrer();
  // The click token for a creative's sku.
  std::string click_asku(const std::string& creative_sku) const;
  void log_action(const std::string& action) const;
  // The debug panel: "Init", "Load interstitial", "Show interstitial",
  // "Interstitial ready", fed with the interstitial_params of the "tovira"
  // entry of the test parameters, which every provider's panel reads
  // (`test_params`, lib_ads/providers/test_panel.h); no panel without them.
  // Nothing calls it.
  pf::GroupPtr test(double x = 0, double y = 0);
  void debug(const std::string& text) const;

 private:
  pf::ListenerId listener_ = 0;
};

ProviderLibPtr make_tovira_provider(ProviderContext& ctx);

}  // namespace duster::tovira
