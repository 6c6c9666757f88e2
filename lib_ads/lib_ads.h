#pragma once
// `lib_ads`: the ad library. Made once by start-up (`load_lib_ads`), it
// starts itself 1000 ms later: consent gate, advertising id, data file and
// settings document (fetched when stale), then `on_settings_updated` parses
// the document, starts the providers 1000 ms apart and arms each ad unit's
// first preload. It keeps one interstitial loaded ahead by walking the
// interstitial waterfall, decides the game's requests under the timing rules
// and raises `interstitialClose` when an ad is over. A resume after a
// suspend longer than `SUSPEND_REINIT_TIME` starts it afresh.
//
// Rewarded videos, banners and panels have their road maps and preload
// timers here; their walks are not part of this build, so their units' steps
// only leave a debug line.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "game/lib_ads_iface.h"
#include "lib_ads/ad_settings.h"
#include "lib_ads/lib_ads_utils.h"
#include "lib_ads/lib_cmp.h"
#include "platform/core/ids.h"
#include "platform/display/node.h"
#include "platform/time/timers.h"

namespace duster {

class LibAdsV2 : public LibAds {
 public:
  LibAdsV2(App& app, ProviderCatalog catalog);
  ~LibAdsV2() override;
  LibAdsV2(const LibAdsV2&) = delete;
  LibAdsV2& operator=(const LibAdsV2&) = delete;

  // --- the game's questions ---
  bool check_will_show_interstitial(const std::string& hook_name) override {
    return check_will_show_interstitial(hook_name, false);
  }
  bool show_interstitial(const std::string& hook_name) override { return show_interstitial(hook_name, false, false, false); }

  // --- start-up and lifecycle ---
  void refresh_tovira_settings();
  void autoinit(bool flag, double delay_ms = 1000);
  void init();
  void on_settings_updated();
  // Cancels the unit's timer; with `seconds`, and the unit enabled, arms a
  // new one whose firing lets the unit serve and runs its step.
  void set_preload_timer(const std::string& unit, std::optional<double> seconds);
  bool ad_unit_enabled(const std::string& unit) const;
  bool check_can_serve(const std::string& unit);
  double get_min_time_between_ads() const { return MIN_TIME_BETWEEN_ADS; }
  void set_min_time_between_ads(const pf::Json& value);
  void audio_fix(bool force = false);
  // `mode` false: a network's full-screen ad is up; true (or null): it is gone.
  void on_ios_ads_event(const pf::Json& mode);
  void restart_ads();
  void save_data_file() const { data.save_data_file(); }
  void set_data(const std::string& key, const pf::Json& value, const std::string& category = "") {
    data.set_data(key, value, category);
  }
  pf::Json get_data(const std::string& key, const std::string& category = "") const { return data.get_data(key, category); }

  // --- interstitials ---
  void preload_interstitial();
  bool show_interstitial(const std::string& hook_name, bool force, bool disable_panel_next, bool check_only);
  bool check_will_show_interstitial(const std::string& hook_name, bool force) {
    return show_interstitial(hook_name, force, false, true);
  }
  bool is_interstitial_available();
  // The older entry point: counts calls and forces an ad at the threshold.
  bool change_scene(const std::string& hook_name);
  void show_ad_loading_screen(bool show, bool force = false);
  void set_xp_counted_mode(bool flag) { xp_counted_mode = flag; }
  bool get_xp_counted_mode() const { return xp_counted_mode; }
  void set_ads_displayed_logging(bool flag) { ads_displayed_logging = flag; }
  bool get_ads_displayed_logging() const { return ads_displayed_logging; }

  // --- banners and panels, as far as interstitials need them ---
  void hide_banner(bool destroy = false, bool keep_state = false);
  void hide_panel(bool keep_state = false);

  // --- constants and state (the library's public table) ---
  double MIN_TIME_BETWEEN_ADS = 60;
  double SUSPEND_REINIT_TIME = 3600;
  double NO_FILL_RETRY_TIME = 60;
  double WATERFALL_RETRY_TIME = 45;
  int change_scene_threshold = 7;
  std::map<std::string, double> PRELOAD_AFTER_TIME;
  std::map<std::string, double> PRELOAD_DELAY;

  LibAdsUtils utils;
  LibCmp cmp;
  ProviderHost providers;
  AdSettings ad_settings;
  AdDataFile data;

  std::optional<std::string> provider_mode;
  bool banners_disabled = false, rewarded_videos_disabled = false, show_rewarded = false;
  std::optional<bool> initialized;
  bool auto_reinit_mode = false;
  std::optional<std::set<std::string>> can_serve_ads;
  std::map<std::string, pf::TimerHandle> preload_timers;
  pf::TimerHandle autoinit_timer;
  double global_last_ad_shown = 0;
  double last_suspended = 0;
  bool was_tried_before = false;
  bool first_open_checked_interstitial = false;
  bool xp_backfill_mode = false;
  int xp_position_counter = 0;
  bool xp_counted_mode = true;
  bool ads_displayed_logging = true;
  int change_scene_counter = 0;
  bool keep_banner_hidden = false, keep_panel_hidden = true, panel_disabled_on_next_show = false;
  pf::NodePtr ad_loading_screen;

 private:
  void continue_init();
  void cancel_all_timers();
  void dispatch_state(const std::string& phase, const std::string& result = "", const std::string& info = "");
  void on_system_event(const std::string& type);
  bool on_interstitial_event(const pf::Json& e);
  bool should_show_interstitial(const Hook& hook, bool check_only);
  void disable_xp_backfill_mode();
  void log_ads_displayed(const pf::Json& e);
  void close_loading_screen();
  RoadMap* interstitial_map();
  double now() const;

  App& app_;
  std::shared_ptr<pf::Extension> nativeutils_;
  pf::ListenerId system_listener_ = 0;
  pf::ListenerId interstitial_listener_ = 0, ads_response_listener_ = 0;
  int walk_depth_ = 0;
  struct LoadingScreen;
  std::shared_ptr<LoadingScreen> loading_;
  // Native answers that arrive after the library is gone are dropped.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// Start-up's step: publishes the ad library as `app.lib_ads` (it starts
// itself 1000 ms later), over this build's provider modules. Adds the
// stand-in of the native utilities extension when the runtime has none.
void load_lib_ads(App& app);

}  // namespace duster
