#pragma once
// `simulated_ads`: fake providers for development. In a debug build with
// forced simulated ads (the settings force them in the desktop simulator)
// the ad library takes, for every provider key but the in-house one, a fake
// module that answers each load after 2000 ms and shows a plain coloured
// full-screen fake ad: an interstitial closes through its "X", a video ends
// by itself after 3 s (watched) or earlier through "X" (not watched). The
// fakes offer no banners or panels and never report "displayed".
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/key_block.h"
#include "lib_ads/provider_lib.h"
#include "platform/display/node.h"
#include "platform/display/node.h"
#include "platform/time/timers.h"

namespace duster {

class App;
class LibAdsV2;

class SimulatedAds : public std::enable_shared_from_this<SimulatedAds> {
 public:
  explicit SimulatedAds(App& app);
  ~SimulatedAds();
  SimulatedAds(const SimulatedAds&) = delete;
  SimulatedAds& operator=(const SimulatedAds&) = delete;

  bool is_simulator = false;
  bool allow_simulated_ads = false;
  std::set<std::string> keep_libraries{"tovira"};
  bool loaded = false;
  // "<kind>_ready", module-wide.
  std::map<std::string, bool> ready;

  // The module for a provider key: the real one (from `real`) for a key of
  // `keep_libraries`, else a fake.
  ProviderLibPtr get_lib_ads_simulated_plugin(ProviderContext& ctx, const ProviderCatalog& real);
  // After `delay_ms`, once: the kind's readiness becomes `success` and a
  // "preload" event goes out with every field of `extra`.
  void preload(const std::string& ad_type, bool success, double delay_ms = 2000, const pf::Json& extra = {});

  // The fake ad on screen: items as named, shapes "content_<n>" in `content`.
  struct FakeAd {
    double play_time = 3;
    std::string ad_type;
    bool is_video = false;
    int shape_cntr = 0, content_cntr = 0;
    double W = 0, H = 0;
    pf::GroupPtr view, content;
    std::shared_ptr<pf::RectNode> creative;
    std::shared_ptr<pf::TextNode> title, provider, timer, close, cntr;
    pf::TimerHandle countdown, bursts;
    KeyClaim keys;
    bool finished = false;
  };
  // Builds and shows a fake ad of the kind; `provider` is written on it.
  std::shared_ptr<FakeAd> new_simulated_ad(const std::string& ad_type, const std::string& provider = "");
  // The fake on screen, or null.
  std::shared_ptr<FakeAd> current() const { return ad_; }
  // Replaces (on) or restores the library's video readiness, unit switch
  // and video show. Debug builds only; nothing in the app calls it.
  bool load_simulated_ads(bool force = false, bool on = true);

 private:
  void finish(const std::shared_ptr<FakeAd>& ad, bool success);
  void add_shapes(FakeAd& ad, bool moving);

  App& app_;
  std::shared_ptr<FakeAd> ad_;
  std::vector<pf::TimerHandle> preloads_;
};

}  // namespace duster
