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
// Rewarded videos, banners and panels walk their own waterfalls
// (lib_ads_units.cpp); the debug panel and debug parameters are in
// lib_ads_debug.cpp.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/key_block.h"
#include "game/lib_ads_iface.h"
#include "lib_ads/ad_settings.h"
#include "lib_ads/lib_ads_utils.h"
#include "lib_ads/lib_cmp.h"
#include "lib_ads/simulated_ads.h"
#include "platform/core/ids.h"
#include "platform/display/node.h"
#include "platform/time/timers.h"

namespace duster {

// One ad unit's walk through its waterfall, run as a loop. A step looks at
// one position and answers the walk's result, or nothing to go on to the
// next position (a hook passed over). A walk asked for while one runs (a
// provider that answers inside its load call, and the answer walks on) is
// run after the current step instead of inside it. Neither passed-over
// hooks nor such answers nest, so the stack stays flat whatever the number
// of hooks; `steps` counts on across both, for the walk's own bound.
class WalkLoop {
 public:
  using Step = std::function<std::optional<bool>(int steps)>;
  // The answer of the step that ended the walk; false for a walk put off
  // until the current step returns (whose answer nobody waits for).
  bool run(Step step);

 private:
  bool running_ = false;
  std::optional<Step> pending_;
};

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

  // --- rewarded videos ---
  void preload_video();
  // Shows the loaded video; the outcome comes as `rewarded_video_event`.
  void show_video(const std::string& hook_name = "");
  struct VideoReady {
    bool ready = false;
    std::string reason;
  };
  VideoReady is_video_ready(const std::string& hook_name = "", bool check_only = false);
  bool check_is_video_ready(const std::string& hook_name = "") { return is_video_ready(hook_name, true).ready; }
  // The data file's category of the per-name view logs, apart from the
  // library's own keys so that no hook name can clash with them.
  static constexpr const char* kVideoViews = "rewarded_video_views";

  // --- banners and panels ---
  bool show_banner(bool next = false, bool keep_state = false);
  void hide_banner(bool destroy = false, bool keep_state = false);
  void show_admob_banner(bool flag) { flag ? void(show_banner()) : hide_banner(); }
  // The in-house banner: switched off for good (answers false).
  bool show_tovira_banner(bool flag);
  void show_banner_border(bool show, const Hook* hook = nullptr, bool remove = false);
  void preload_panel(bool next = false);
  bool show_panel(bool hide = false, bool keep_state = false);
  bool load_kidoz_panel(bool hide = false, bool keep_state = false) { return show_panel(hide, keep_state); }
  void hide_panel(bool keep_state = false);
  void hide_kidoz_panel(bool keep_state = false) { hide_panel(keep_state); }

  // --- debug tools ---
  // The panel of buttons that drives every public operation, at (x, y).
  pf::GroupPtr test(double x = 0, double y = 0);
  // Debug builds only: shortens timings and switches fetches and the
  // simulator check (keys as named in lib_ads_debug.cpp).
  void set_debug_params(const pf::Json& params);
  // Debug builds only: after `delay` ms raises "<unit>_event".
  void dispatch_test_event(const std::string& unit, const pf::Json& params);
  // Debug builds with forced simulated ads only; nothing calls it. Replaces
  // four operations of a provider module with fakes driven by hand: each
  // load asks in an alert whether it filled, each show is a yellow screen
  // with `provider` on it that a touch ends (a rewarded video then asks in
  // an alert whether it was watched).
  void inject_simulated_ads(const std::string& provider, ProviderLib& lib);
  std::function<void(const pf::Json&)> on_interstitial_event_test;
  // Debug builds with forced simulated ads: the fake providers, which
  // stand in for every provider but the in-house one.
  std::shared_ptr<SimulatedAds> simulated;
  // What the simulated ads put in place of three operations while loaded.
  std::function<VideoReady(const std::string&, bool)> is_video_ready_override;
  std::function<bool(const std::string&)> ad_unit_enabled_override;
  std::function<void(const std::string&)> show_video_override;
  bool get_remote_settings_disabled = false;
  bool skip_simulator_check = false;
  std::optional<std::string> download_settings_url;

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
  bool first_open_checked_banner = false;
  bool tovira_banner_disabled = true;
  bool rewarded_video_success = false;
  bool auto_load_video = true;
  bool banner_border_enabled = false;
  bool destroy_banner_on_no_fill = false;
  std::function<bool()> check_allow_video_ads;
  pf::NodePtr banner_bg;
  pf::NodePtr ad_loading_screen;

 private:
  void continue_init();
  void cancel_all_timers();
  void dispatch_state(const std::string& phase, const std::string& result = "", const std::string& info = "");
  void on_system_event(const std::string& type);
  bool on_interstitial_event(const pf::Json& e);
  void on_video_event(const pf::Json& e);
  void on_banner_event(const pf::Json& e);
  void on_panel_event(const pf::Json& e);
  RoadMap* unit_map(const std::string& unit);
  ProviderLibPtr lib_of(const Hook& hook);
  // The next position of a banner or panel walk; nullopt at the pass end.
  std::optional<int> next_position(RoadMap& rm);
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
  pf::ListenerId video_listener_ = 0, banner_listener_ = 0, panel_listener_ = 0;
  std::vector<pf::ListenerId> panel_ui_listeners_;
  pf::TimerHandle test_dispatch_;
  // The yellow screen of an injected show, while it is up.
  void show_injected_ad(const std::string& provider, const std::string& kind, std::function<void()> on_touch);
  void close_injected_ad();
  pf::GroupPtr injected_view_;
  KeyClaim injected_keys_;
  // The walks' steps (WalkLoop); `steps`: how many the walk took before.
  std::optional<bool> interstitial_step(int steps);
  std::optional<bool> video_step(int steps);
  std::optional<bool> banner_step(bool next, bool keep_state, int steps);
  std::optional<bool> panel_step(bool next, int steps);
  WalkLoop interstitial_walk_, video_walk_, banner_walk_, panel_walk_;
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
