/*
 * Runs the ad library's life cycle and the interstitial waterfall. A timer calls `init`, which
 * passes its gates and goes on to `continue_init` and `on_settings_updated`; there the road maps
 * are built, the bus listeners added and one preload timer per unit armed. A walk then asks one
 * provider at a time for an ad, and the answer comes back as a bus event that either moves the
 * walk on or leaves the filled position for `show_interstitial`. The position `counter` in the
 * road map is the state that walk, answer and show share. Nothing is served for a unit until its
 * preload timer has put it into `can_serve_ads`.
 */
#include "lib_ads/lib_ads.h"

#include <cmath>

#include "core/app.h"
#include "core/sounds.h"
#include "core/utils.h"
#include "platform/anim/particles.h"
#include "platform/audio/audio.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/data/json.h"
#include "platform/display/display.h"
#include "platform/extensions/extensions.h"
#include "platform/runtime/runtime.h"

namespace duster {

namespace {
constexpr const char* kTag = "LIB_ADS_V2";
// Hooks of this provider follow their own rules below: in counted mode they are tried by slot, and
// their displays are left out of the milestones.
constexpr const char* kInHouse = "tovira";
constexpr const char* kUnits[] = {"banner", "interstitial", "video", "panel"};
// Each name is both the logged event and the flag stored in "ads_counter", so a renamed entry
// would be logged once more on installs that have already passed it.
constexpr struct {
  const char* name;
  int count;
} kMilestones[] = {{"ads_displayed_01", 1},  {"ads_displayed_05", 5},  {"ads_displayed_10", 10}, {"ads_displayed_20", 20},
                   {"ads_displayed_30", 30}, {"ads_displayed_40", 40}, {"ads_displayed_50", 50}};

// A missing key and a value that is not a number both give the fallback, so a malformed setting
// does not turn into 0.
double setting_number(const App& app, const char* key, double fallback) {
  const auto& s = app.tovira_settings;
  if (!s.contains(key)) return fallback;
  auto n = pf::to_number(s[key]);
  return n ? *n : fallback;
}
}  // namespace

// Held by `loading_` alone; its timers and touch handler keep weak pointers, so a late callback
// finds nothing instead of a closed screen.
struct LibAdsV2::LoadingScreen {
  pf::GroupPtr view;
  pf::TimerHandle add_touch, auto_close;
  pf::ListenerId close_listener = 0, video_listener = 0;
  bool touch_closes = false;
};

LibAdsV2::LibAdsV2(App& app, ProviderCatalog catalog)
    : utils(app), cmp(app), providers(app, utils, std::move(catalog), &cmp), ad_settings(app, utils, providers), data(app),
      app_(app) {
  if (app.debug() && app.setting("force_simulated_ads")) {
    simulated = std::make_shared<SimulatedAds>(app);
    std::weak_ptr<SimulatedAds> weak = simulated;
    // The weak pointer keeps the host's callback from owning the simulator object; once that is
    // gone, the callback yields no module.
    providers.module_source = [weak](ProviderContext& ctx, const ProviderCatalog& real) -> ProviderLibPtr {
      auto s = weak.lock();
      return s ? s->get_lib_ads_simulated_plugin(ctx, real) : nullptr;
    };
  }
  const bool debug = app.debug();
  const bool ironsource = app.setting("ironsource_mediation");
  // These times are in seconds, like `now()`. Debug builds shorten them so that a restart after
  // suspension and a retry after a failed load can be seen sooner.
  SUSPEND_REINIT_TIME = debug ? 600 : 3600;
  NO_FILL_RETRY_TIME = debug ? 10 : 60;
  WATERFALL_RETRY_TIME = ironsource ? 5 : 45;
  change_scene_threshold = int(setting_number(app, "change_scene_max_counter", 7));
  PRELOAD_AFTER_TIME = {{"banner", setting_number(app, "preload_time_banner", 1)},
                        {"interstitial", setting_number(app, "preload_time_interstitial", 7)},
                        {"video", setting_number(app, "preload_time_video", 5)},
                        {"panel", setting_number(app, "preload_time_panel", 5)}};
  // Assigned after the map is filled, so with this mediation on, 10 and 12 seconds win even over
  // configured preload times.
  if (ironsource) PRELOAD_AFTER_TIME["interstitial"] = 10, PRELOAD_AFTER_TIME["video"] = 12;
  PRELOAD_DELAY = {{"interstitial", 1}, {"video", ironsource ? 2.0 : 0.1}};
  // Without a string here `provider_mode` stays unset, and `init` ends with "no_provider_mode".
  if (app.tovira_settings.contains("ads_provider_mode") && app.tovira_settings["ads_provider_mode"].is_string())
    provider_mode = app.tovira_settings["ads_provider_mode"].get<std::string>();

  if (app.setting("native_plugins_enabled") && !app.device_facts().simulator && !app.setting("nativeutils_disabled")) {
    nativeutils_ = app.rt.extensions().load("plugin.tovira.nativeutils");
    if (nativeutils_ && nativeutils_->offers("set_debug_mode"))
      nativeutils_->call("set_debug_mode", pf::Json::array({debug}));
  }
  refresh_tovira_settings();
  // The start goes through a timer, so `init` runs from the timer callback and not inside the
  // constructor, before the owner has stored the object.
  autoinit(true);
}

// Timers and bus listeners capture a raw `this`, so each has to be cancelled or removed here; one
// left behind would call into a destroyed object.
LibAdsV2::~LibAdsV2() {
  cancel_all_timers();
  close_loading_screen();
  close_injected_ad();
  auto& bus = app_.rt.bus();
  if (interstitial_listener_) bus.remove(interstitial_listener_);
  if (ads_response_listener_) bus.remove(ads_response_listener_);
  for (auto id : {video_listener_, banner_listener_, panel_listener_})
    if (id) bus.remove(id);
  for (auto id : panel_ui_listeners_) bus.remove(id);
  test_dispatch_.cancel();
  if (banner_bg) banner_bg->removeSelf();
  if (system_listener_) app_.rt.remove_system_listener(system_listener_);
}

double LibAdsV2::now() const { return double(app_.rt.clock().epoch_seconds()); }

void LibAdsV2::refresh_tovira_settings() {
  banners_disabled = app_.setting("banners_disabled");
  rewarded_videos_disabled = app_.setting("rewarded_videos_disabled");
  show_rewarded = app_.setting("force_show_rewarded");
}

// Cancelling first keeps at most one automatic start pending; with `flag` false that is all it
// does.
void LibAdsV2::autoinit(bool flag, double delay_ms) {
  autoinit_timer.cancel();
  if (flag) autoinit_timer = app_.rt.timers().after(delay_ms, [this] { init(); });
}

void LibAdsV2::dispatch_state(const std::string& phase, const std::string& result, const std::string& info) {
  pf::Json e = {{"name", "lib_ads_v2_event"}, {"phase", phase}};
  if (!result.empty()) e["result"] = result;
  if (!info.empty()) e["info"] = info;
  app_.rt.bus().dispatch(e);
}

// Can be called again at any time: each gate that fails returns early, and a start that is under
// way stops at the `initialized` check. The order matters, since consent is asked for only when
// ads are on and a provider mode exists.
void LibAdsV2::init() {
  refresh_tovira_settings();
  if (!app_.setting("showAds") && !show_rewarded) {
    dispatch_state("init", "ads_disabled", "ads_disabled");
    return;
  }
  // Removing the old listener first keeps a repeated `init` from receiving every system event
  // twice. It is added before the remaining gates, so it also exists while consent is pending.
  if (system_listener_) app_.rt.remove_system_listener(system_listener_);
  system_listener_ = app_.rt.add_system_listener([this](const std::string& type) { on_system_event(type); });
  const bool forced_simulated = app_.debug() && app_.setting("force_simulated_ads");
  if (app_.device_facts().simulator && !forced_simulated && !skip_simulator_check) {
    app_.rt.log().always("WARNING: LIB_ADS NOT AVAILABLE ON SIMULATOR! EXITING ...");
    dispatch_state("init", "ads_disabled", "is_simulator");
    return;
  }
  if (!provider_mode) {
    dispatch_state("init", "ads_disabled", "no_provider_mode");
    return;
  }
  if (!cmp.can_display_ads()) {
    app_.log(kTag, "waiting for consent");
    // From now on `check_can_serve` calls `init` again whenever an ad is asked for, which is how
    // the library starts once consent is given.
    auto_reinit_mode = true;
    return;
  }
  if (initialized.value_or(false)) {
    app_.log(kTag, "lib_ads already initialized");
    return;
  }
  auto_reinit_mode = false;
  // Set before the settings are there, so that a second `init` during the asynchronous steps below
  // does not start a parallel run.
  initialized = true;
  dispatch_state("pre_init");
  audio_fix();

  // The advertising id: an id stored before this install's first start of
  // the library is dropped once; a fresh random one is stored when none is.
  if (!app_.session.is_object()) app_.session = pf::Json::object();
  if (!pf::truthy(app_.session, "adid_removed")) {
    utils.delete_adid();
    app_.session["adid_removed"] = true;
    if (app_.utils) app_.utils->saveSession();
  }
  // Read after the one-time deletion above, so a dropped id counts as missing and is replaced in
  // the same start, provided the utilities extension can make one.
  const auto stored = utils.load_adid();
  if ((!stored || stored->empty()) && nativeutils_ && nativeutils_->offers("get_random_UUID")) {
    const pf::Json uuid = nativeutils_->call("get_random_UUID");
    if (uuid.is_string() && !uuid.get<std::string>().empty()) utils.save_adid(uuid.get<std::string>(), true);
  }

  if (app_.setting("ironsource_adquality")) {
    std::shared_ptr<pf::Extension> quality;
    if (!app_.device_facts().simulator && app_.setting("native_plugins_enabled"))
      quality = app_.rt.extensions().load("plugin.tovira.ironsource.adquality");
    if (quality) {
      if (quality->offers("set_debug_mode")) quality->call("set_debug_mode", pf::Json::array({app_.debug()}));
      if (!pf::truthy(quality->call("is_initialized")) && quality->offers("init")) {
        pf::Json params = {{"app_key", app_.tovira_settings.value("ironsource_adquality_app_key", pf::Json())}};
        if (app_.debug()) params["log_level"] = "VERBOSE";
        // The callback may come after this object is destroyed; the expired token then stops it
        // from touching `this`.
        std::weak_ptr<bool> token = alive_;
        quality->call("init", pf::Json::array({params}), [this, token](const pf::Json&) {
          if (!token.expired()) continue_init();
        });
        // The start resumes in the callback above. Falling through would run `continue_init`
        // twice.
        return;
      }
    }
  }
  continue_init();
}

// Clears what an earlier start left behind. Both time stamps are set to now, so the minimum time
// between ads also counts from the start, and `can_serve_ads` is emptied to refuse requests until
// the settings are applied. The data file is loaded before the refresh rule, which reads it.
void LibAdsV2::continue_init() {
  xp_position_counter = 0;
  last_suspended = global_last_ad_shown = now();
  cancel_all_timers();
  can_serve_ads.reset();
  data.load_data_file();
  ad_settings.load_settings();
  if (ad_settings.should_update_settings(data, get_remote_settings_disabled))
    ad_settings.get_remote_settings(data, [this] { on_settings_updated(); });
  else
    on_settings_updated();
}

// Validation has to come before parsing, because it writes the priorities back as numbers. An
// invalid document returns with `can_serve_ads` still unset, so no unit is served.
void LibAdsV2::on_settings_updated() {
  if (!ad_settings.validate_settings(ad_settings.settings)) {
    app_.log(kTag, "settings not valid: nothing to serve");
    return;
  }
  // A missing, unreadable or non-positive "tba" gives 60 seconds. The app's own "time_between_ads"
  // is applied afterwards and wins when it is positive: "tba" 120 with a setting of 90 gives 90.
  const auto tba = ad_settings.settings.contains("tba") ? pf::to_number(ad_settings.settings["tba"]) : std::nullopt;
  MIN_TIME_BETWEEN_ADS = tba && *tba > 0 ? *tba : 60;
  if (app_.tovira_settings.contains("time_between_ads")) set_min_time_between_ads(app_.tovira_settings["time_between_ads"]);

  ParseSwitches sw;
  sw.banners_disabled = banners_disabled;
  sw.rewarded_videos_disabled = rewarded_videos_disabled;
  sw.show_rewarded = show_rewarded;
  ad_settings.parse_settings(sw);

  auto& bus = app_.rt.bus();
  // Old listeners go first, since this runs at every start and a second copy would handle each
  // event twice. A unit that has no road map any more ends up without a listener.
  if (interstitial_listener_) bus.remove(interstitial_listener_), interstitial_listener_ = 0;
  if (ad_settings.road_map.contains("interstitial"))
    interstitial_listener_ = bus.add("interstitial_event", [this](const pf::Json& e) {
      on_interstitial_event(e);
      if (app_.debug() && on_interstitial_event_test) on_interstitial_event_test(e);
      return false;
    });
  struct {
    const char* unit;
    const char* event;
    pf::ListenerId* id;
    void (LibAdsV2::*handler)(const pf::Json&);
  } const unit_listeners[] = {{"video", "video_event", &video_listener_, &LibAdsV2::on_video_event},
                              {"banner", "banner_event", &banner_listener_, &LibAdsV2::on_banner_event},
                              {"panel", "panel_event", &panel_listener_, &LibAdsV2::on_panel_event}};
  // Video, banner and panel differ only in names and handler, so one loop over the table serves
  // all three; the stored id is zeroed on removal to keep it from being removed again.
  for (const auto& u : unit_listeners) {
    if (*u.id) bus.remove(*u.id), *u.id = 0;
    if (ad_settings.road_map.contains(u.unit))
      *u.id = bus.add(u.event, [this, handler = u.handler](const pf::Json& e) {
        (this->*handler)(e);
        return false;
      });
  }
  if (RoadMap* banner = unit_map("banner")) show_banner_border(true, &banner->hooks.front());
  if (ads_response_listener_) bus.remove(ads_response_listener_);
  ads_response_listener_ = bus.add("ads_response", [this](const pf::Json& e) {
    app_.log(kTag, "ads_response: " + e.dump());
    return false;
  });

  if (app_.setting("showAds") || show_rewarded) {
    const auto span = providers.init_providers();
    for (auto& [unit, seconds] : PRELOAD_AFTER_TIME) seconds += span.last_delay_ms / 1000;
  }
  // Set but empty means that the settings are applied and no unit is ready yet. Each preload timer
  // checks that it is set, then adds its own unit.
  can_serve_ads = std::set<std::string>();
  for (const char* unit : kUnits) set_preload_timer(unit, PRELOAD_AFTER_TIME[unit]);
  dispatch_state("init", "initialized");
}

// Replaces the unit's timer, so at most one is pending per unit. Without a time, or for a unit
// that is off or has no hooks, the old timer is just cancelled.
void LibAdsV2::set_preload_timer(const std::string& unit, std::optional<double> seconds) {
  if (auto it = preload_timers.find(unit); it != preload_timers.end()) {
    it->second.cancel();
    preload_timers.erase(it);
  }
  if (!seconds || !ad_unit_enabled(unit)) return;
  // The state is checked again when the timer fires, because a restart or a new document may have
  // come in between.
  preload_timers[unit] = app_.rt.timers().after(*seconds * 1000, [this, unit] {
    auto rm = ad_settings.road_map.find(unit);
    if (!initialized.value_or(false) || rm == ad_settings.road_map.end() || rm->second.hooks.empty() || !can_serve_ads)
      return;
    // Must precede the preload calls: the interstitial walk starts with `check_can_serve` and
    // would end at once if the unit were not in the set.
    can_serve_ads->insert(unit);
    if (unit == "interstitial") preload_interstitial();
    else if (unit == "video") preload_video();
    else if (unit == "banner") show_banner();
    else if (unit == "panel") preload_panel();
  });
}

// The override, when set, replaces the whole rule. Otherwise video alone may run with "showAds"
// off, when rewarded ads are forced on.
bool LibAdsV2::ad_unit_enabled(const std::string& unit) const {
  if (ad_unit_enabled_override) return ad_unit_enabled_override(unit);
  const bool allowed = app_.setting("showAds") || (unit == "video" && show_rewarded);
  auto rm = ad_settings.road_map.find(unit);
  return allowed && rm != ad_settings.road_map.end() && !rm->second.hooks.empty();
}

bool LibAdsV2::check_can_serve(const std::string& unit) {
  if (!initialized.value_or(false)) {
    // The request still gets false, because this start has only begun and nothing is loaded yet;
    // the caller has to ask again later.
    if (auto_reinit_mode) init();
    return false;
  }
  const bool allowed = app_.setting("showAds") || (unit == "video" && show_rewarded);
  return allowed && can_serve_ads && can_serve_ads->contains(unit);
}

// Zero, negative and non-numeric values leave the current time unchanged.
void LibAdsV2::set_min_time_between_ads(const pf::Json& value) {
  auto n = pf::to_number(value);
  if (n && *n > 0) MIN_TIME_BETWEEN_ADS = *n;
}

void LibAdsV2::audio_fix(bool force) {
  bool mix = force;
  if (!force) {
    if (app_.tovira_settings.contains("lib_ads_apply_audio_fix"))
      mix = app_.setting("lib_ads_apply_audio_fix");
    else
      mix = app_.tovira_settings.value("targetPlatform", "") == "itunes" && providers.provider_modules.contains("ironsource");
  }
  // This platform has no audio session to put into the ambient mix mode.
  if (mix) app_.log(kTag, "audio_fix: no audio session on this platform");
}

// False silences the game for an ad; null or a true value brings the sound back. Other stores are
// left alone.
void LibAdsV2::on_ios_ads_event(const pf::Json& mode) {
  if (app_.tovira_settings.value("targetPlatform", "") != "itunes") return;
  auto& audio = app_.rt.audio();
  if (mode.is_null() || pf::truthy(mode)) {
    // The timer holds the app and not this object, so the sound comes back even if the library is
    // destroyed within that second.
    App* app = &app_;
    app_.rt.timers().after(1000, [app] {
      app->rt.audio().resume(0);
      // Runs after the general resume, so a player who has turned music off does not get it back
      // when the ad closes.
      if (app->sounds && !pf::truthy(app->session, "music"))
        if (auto ch = app->sounds->get_sound_channel("bgMusic")) app->rt.audio().pause(*ch);
      app->rt.audio().set_master_volume(1);
    });
    if (app_.Particles) app_.Particles->set_last_update_time(0);
  } else {
    audio.pause(0);
    audio.set_master_volume(0.0001);
  }
}

// The loading screen's timers are not included; `close_loading_screen` cancels those.
void LibAdsV2::cancel_all_timers() {
  autoinit_timer.cancel();
  providers.cancel_provider_init_timers();
  for (auto& [unit, t] : preload_timers) t.cancel();
  preload_timers.clear();
}

// Banner and panel are hidden while their modules still exist, and `initialized` is cleared
// because `init` would otherwise stop at its "already initialized" check.
void LibAdsV2::restart_ads() {
  cancel_all_timers();
  hide_banner(true);
  hide_panel();
  initialized = false;
  providers.forget_modules();
  init();
}

void LibAdsV2::on_system_event(const std::string& type) {
  // Providers get every event first, before a long suspension can tear the current state down.
  for (auto& [key, rec] : providers.providers_data)
    if (rec.lib && rec.lib->onSystemEvent) rec.lib->onSystemEvent(type);
  if (type == "applicationExit") {
    cancel_all_timers();
  } else if (type == "applicationSuspend") {
    last_suspended = now();
  } else if (type == "applicationResume" && (app_.setting("showAds") || show_rewarded)) {
    // Outside debug builds a suspension of 3600 seconds changes nothing and one of 3601 starts
    // again. Unlike `restart_ads`, this keeps the provider modules.
    if (now() - last_suspended > SUSPEND_REINIT_TIME) {
      app_.log(kTag, "long suspend: starting again");
      cancel_all_timers();
      hide_banner(true, true);
      hide_panel(true);
      initialized = false;
      init();
    }
  }
}

// ---------------------------------------------------------------- waterfall

RoadMap* LibAdsV2::interstitial_map() {
  // A map without hooks counts as none, so callers can rely on at least one hook.
  auto it = ad_settings.road_map.find("interstitial");
  return it == ad_settings.road_map.end() || it->second.hooks.empty() ? nullptr : &it->second;
}

// Calls `step` until it returns a value; an empty result means go on. A provider may answer inside
// its load call, and that answer may ask for another walk: queuing the request here avoids
// recursion and keeps two walks from changing `counter` at once. The caller gets the result of its
// own walk, not that of a queued one.
bool WalkLoop::run(Step step) {
  if (running_) {
    // Asked from inside the current step: it runs once that step is over.
    // Asks made meanwhile join it.
    if (!pending_) pending_ = std::move(step);
    return false;
  }
  running_ = true;
  // Clears the running mark on every way out, exceptions included; otherwise all later walks would
  // only be queued.
  struct Done {
    WalkLoop& w;
    ~Done() { w.running_ = false, w.pending_.reset(); }
  } done{*this};
  int steps = 0;
  std::optional<bool> result;
  while (!(result = step(steps++))) {}
  while (pending_) {
    Step next = std::move(*pending_);
    // Cleared before the queued walk runs, so that a request made from inside it can be queued in
    // turn. The step count carries on across queued walks, which keeps their total bounded.
    pending_.reset();
    while (!next(steps++)) {}
  }
  return *result;
}

void LibAdsV2::preload_interstitial() {
  interstitial_walk_.run([this](int steps) { return interstitial_step(steps); });
}

// Looks at one position. Empty means it was passed over and the walk goes on, true that a provider
// was chosen and its answer is awaited, false that the walk is over.
std::optional<bool> LibAdsV2::interstitial_step(int steps) {
  if (ad_settings.interstitials_disabled || !check_can_serve("interstitial")) return false;
  RoadMap* rm = interstitial_map();
  if (!rm) return false;
  // Each step visits a position at most once per pass, plus the set-aside
  // and backfill passes; the bound only guards against a broken document.
  if (steps > 4 * int(rm->hooks.size()) + 16) {
    // With 2 hooks the bound is 4 * 2 + 16 = 24.
    app_.log(kTag, "preload_interstitial: walk stopped");
    return false;
  }

  const int n = int(rm->hooks.size());
  // The position after the last one visited, wrapping round: with 2 hooks, `counter` 0 gives 1, 1
  // gives 2 and 2 gives 1 again.
  int candidate = rm->counter + 1;
  if (candidate > n) candidate = 1;
  bool from_slot = false;
  const int slot = xp_position_counter + 1;
  // In counted mode an in-house hook has its turn when the slot number reaches its position. With
  // `xp_position_counter` 2 and an in-house hook at position 3, that hook is tried next, wherever
  // the walk stands.
  if (xp_counted_mode && !xp_backfill_mode && rm->at(slot) && rm->at(slot)->p == kInHouse) {
    candidate = slot;
    from_slot = true;
  }

  // The pass is over when it returns to its first position: begun at 1 with three hooks, it visits
  // 1, 2, 3 and stops when 1 comes up again. Positions set aside on the way are then retried
  // before giving up.
  if ((rm->starting_id && candidate == *rm->starting_id) || rm->mode_skipped) {
    if (const auto skipped = rm->take_skipped()) {
      candidate = *skipped;
      from_slot = false;
    } else {
      const bool cap_reached = rm->any_cap_reached();
      // With no cap reached, the first empty pass is repeated from position 1 in backfill mode,
      // where in-house hooks may be tried without their slot.
      if (!cap_reached && !xp_backfill_mode) {
        xp_backfill_mode = true;
        rm->counter = 0;
        app_.log(kTag, "interstitial pass ended without a fill: backfill");
        return std::nullopt;
      }
      // The cap check is taken before this reset. Reached caps lead to a new walk after the short
      // delay of 1 second; when nobody had an ad, the wait is 45 seconds, or 5 with ironsource
      // mediation.
      ad_settings.reset_road_map("interstitial");
      xp_position_counter = 0;
      xp_backfill_mode = false;
      set_preload_timer("interstitial", cap_reached ? PRELOAD_DELAY["interstitial"] : WATERFALL_RETRY_TIME);
      return false;
    }
  }

  rm->counter = candidate;
  if (!rm->starting_id) rm->starting_id = candidate;
  Hook& hook = *rm->at(candidate);

  bool tried = true;
  // The order of these tests matters: a hook that is not ready must not touch the slot counter,
  // and one that is capped must not be set aside for a retry.
  if (!providers.is_provider_ready(hook.p)) {
    tried = false;
  } else if (xp_counted_mode && !xp_backfill_mode && !from_slot && hook.p == kInHouse) {
    tried = false;
  } else if (hook.displayed >= hook.cap()) {
    tried = false;
    if (hook.p == kInHouse && !xp_backfill_mode && xp_counted_mode) {
      // A capped in-house hook gives up its slot. Clearing `counter` and `starting_id` makes the
      // next step begin a fresh pass; without the new slot it would pick the same hook again.
      ++xp_position_counter;
      rm->counter = 0;
      rm->starting_id.reset();
    }
  } else if (hook.success != true && hook.last_try && now() - *hook.last_try < NO_FILL_RETRY_TIME) {
    tried = false;
  } else if (!xp_counted_mode && hook.fpe() && rm->last_provider_shown == hook.p) {
    // Keeps the same network from showing twice in a row, yet leaves it as a last resort once the
    // others have been tried.
    rm->set_aside(candidate);
    tried = false;
  }
  if (!tried) return std::nullopt;

  // Set before the call, because the provider may answer inside it and an answer from a provider
  // not listened to is ignored.
  rm->listen_to = hook.p;
  auto lib = providers.providers_data[hook.p].lib;
  const Hook copy = hook;  // the provider may answer, and the walk move on, inside the call
  app_.log(kTag, "preload interstitial " + std::to_string(candidate) + ": " + copy.p);
  if (copy.ty == "interstitial_video" && lib->load_video) lib->load_video(copy);
  else if (copy.ty == "interstitial" && lib->load_interstitial) lib->load_interstitial(copy);
  return true;
}

// Takes the providers' answers: "preload" settles the position being waited for, "displayed" does
// the counting, and "closed" starts the next round.
bool LibAdsV2::on_interstitial_event(const pf::Json& e) {
  const std::string action = e.value("action", "");
  const std::string provider = e.contains("provider") ? pf::to_text(e["provider"]) : std::string();
  RoadMap* rm = interstitial_map();
  if (action == "preload") {
    if (!rm || rm->counter == 0 || !rm->listen_to || *rm->listen_to != provider) return false;
    // One request accepts one answer; a repeated or late "preload" event no longer matches and
    // changes nothing.
    rm->listen_to.reset();
    Hook* hook = rm->at(rm->counter);
    const bool ok = pf::truthy(e, "success");
    if (hook) {
      hook->last_try = now();
      hook->success = ok;
    }
    if (auto t = preload_timers.find("interstitial"); t != preload_timers.end()) t->second.cancel();
    if (!ok) {
      if (xp_counted_mode && !xp_backfill_mode && provider == kInHouse) {
        // A failed in-house load uses up its slot, so the new pass goes on with the next one
        // instead of asking the same hook again.
        ++xp_position_counter;
        rm->counter = 0;
        rm->starting_id.reset();
      }
      preload_interstitial();
    } else {
      if (xp_counted_mode && xp_backfill_mode && provider != kInHouse) disable_xp_backfill_mode();
      // `counter` stays on the filled hook, where `show_interstitial` finds it, while the next
      // walk will count as a new pass.
      rm->starting_id.reset();
    }
  } else if (action == "displayed") {
    // Another network's display moves the slot on by one. An in-house display does not; that slot
    // is given up when its cap is reached or a load fails.
    if (xp_counted_mode && !xp_backfill_mode && provider != kInHouse) ++xp_position_counter;
    log_ads_displayed(e);
    if (provider != kInHouse) on_ios_ads_event(false);
  } else if (action == "closed") {
    // Stamped again at closing, so the minimum time runs from the end of the ad and not from its
    // start.
    global_last_ad_shown = now();
    set_preload_timer("banner", 1);
    set_preload_timer("interstitial", PRELOAD_DELAY["interstitial"]);
    raise_interstitial_close(app_);
    on_ios_ads_event(true);
  }
  return false;
}

// Another network has filled again, so display counts and slots begin anew and in-house hooks go
// back to their slots.
void LibAdsV2::disable_xp_backfill_mode() {
  if (RoadMap* rm = interstitial_map())
    for (auto& hk : rm->hooks) hk.displayed = 0;
  xp_position_counter = 0;
  xp_backfill_mode = false;
}

bool LibAdsV2::should_show_interstitial(const Hook& hook, bool check_only) {
  if (!first_open_checked_interstitial) {
    // Without a stored "first_run" the start counts as time 0, so the delay has long passed. Once
    // passed, it is not checked again by this object.
    const double first_run =
        app_.session.is_object() && app_.session.contains("first_run") ? pf::to_number(app_.session["first_run"]).value_or(0) : 0;
    if (now() - first_run < setting_number(app_, "fo_delay_interstitial", 0)) return false;
    first_open_checked_interstitial = true;
  }
  if (!was_tried_before) {
    // The first request ignores the time between ads: it is granted if the hook allows an initial
    // show and refused if not. Later requests go by the clock.
    if (hook.initial_show()) {
      if (!check_only) was_tried_before = true;
      return true;
    }
    was_tried_before = true;
    return false;
  }
  // With a minimum of 120 and the last ad at second 1000, 1119 is refused and 1120 allowed. The
  // absolute value keeps a device clock set back by hours from blocking ads until it catches up.
  return std::fabs(now() - global_last_ad_shown) >= MIN_TIME_BETWEEN_ADS;
}

// Returns true when an ad was handed to its provider or, with `check_only`, could be. `force`
// skips the timing rules only; the hook name, a loaded ad and a ready provider are still required.
bool LibAdsV2::show_interstitial(const std::string& hook_name, bool force, bool disable_panel_next, bool check_only) {
  if (ad_settings.interstitials_disabled) return false;
  if (!check_can_serve("interstitial")) return false;
  if (!ad_settings.hook_names.contains(hook_name)) return false;
  RoadMap* rm = interstitial_map();
  if (!rm) return false;
  Hook* hook = rm->at(rm->counter);
  if (!hook || hook->success != true) {
    // Nothing is loaded at this position, so a walk is started for a later request and this one is
    // refused.
    if (!check_only) preload_interstitial();
    return false;
  }
  if (!force && !should_show_interstitial(*hook, check_only)) return false;
  if (!providers.is_provider_ready(hook->p)) return false;
  if (!check_only) {
    hide_banner(false, true);
    hide_panel(true);
    panel_disabled_on_next_show = disable_panel_next;
  }
  auto lib = providers.providers_data[hook->p].lib;
  const bool video = hook->ty == "interstitial_video" && lib->show_video;
  const bool plain = hook->ty == "interstitial" && lib->show_interstitial;
  if (!video && !plain) return false;
  if (check_only) return true;

  // Book the display before the call: a provider may display and close
  // inside it, and its "closed" arms the next walk from position 1.
  const int position = rm->counter;
  // `book_show` sets `counter` to 0, and events inside the call may change the hook, so position
  // and hook are copied first.
  const Hook copy = *hook;
  rm->book_show(*hook);
  // The time of the last ad is stamped only for an ad that is really shown.
  global_last_ad_shown = now();
  // Despite its name, the key "last_suspend" receives the time of this ad.
  data.set_data("last_suspend", global_last_ad_shown);
  app_.log(kTag, "show interstitial " + std::to_string(position) + ": " + copy.p + " for " + hook_name);
  // Put up before the provider is called, so that an ad closing inside the call finds the screen
  // and its listeners in place.
  show_ad_loading_screen(true);
  if (video) lib->show_video(copy);
  else lib->show_interstitial(copy);
  return true;
}

// Tells whether an ad is loaded, not whether it may be shown now: timing and hook name are left
// out.
bool LibAdsV2::is_interstitial_available() {
  if (ad_settings.interstitials_disabled || !check_can_serve("interstitial")) return false;
  RoadMap* rm = interstitial_map();
  Hook* hook = rm ? rm->at(rm->counter) : nullptr;
  return hook && hook->success == true;
}

bool LibAdsV2::change_scene(const std::string& hook_name) {
  if (ad_settings.interstitials_disabled) return false;
  RoadMap* rm = interstitial_map();
  if (!rm || !check_can_serve("interstitial")) return false;
  // Counts scene changes while ads can be served. With the default threshold of 7, six calls are
  // refused and the seventh goes on. The count is kept when a later test refuses, so the next
  // scene change tries again.
  ++change_scene_counter;
  if (!app_.setting("showAds") || !initialized.value_or(false) || change_scene_counter < change_scene_threshold)
    return false;
  if (!ad_settings.hook_names.contains(hook_name)) return false;
  Hook* hook = rm->at(rm->counter);  // none at position 0, after a show and before the next walk
  if (!hook) {
    preload_interstitial();
    return false;
  }
  if (!should_show_interstitial(*hook, false)) return false;
  change_scene_counter = 0;
  // Forced, because the timing was checked just above and asking again could give another answer.
  return show_interstitial(hook_name, true, false, false);
}

void LibAdsV2::log_ads_displayed(const pf::Json& e) {
  if (!ads_displayed_logging || e.value("provider", "") == kInHouse) return;
  pf::Json counter = data.get_data("ads_counter");
  if (!counter.is_object()) counter = pf::Json::object();
  const double cnt = pf::to_number(counter.value("cnt", pf::Json(0))).value_or(0) + 1;
  counter["cnt"] = cnt;
  // Each milestone is logged once: the fifth display brings "ads_displayed_05" and sets its flag,
  // which is saved with the count. Comparing with >= also catches up on a milestone that was
  // jumped over.
  for (const auto& m : kMilestones)
    if (!counter.contains(m.name) && cnt >= m.count) {
      if (app_.utils) app_.utils->logEvent(m.name, pf::Json::object());
      counter[m.name] = true;
    }
  data.set_data("ads_counter", counter);
}

// ---------------------------------------------------------------- loading screen

void LibAdsV2::close_loading_screen() {
  if (!loading_) return;
  // Taken out of `loading_` first, so a nested call while the view is being removed returns at
  // once.
  auto s = std::move(loading_);
  s->add_touch.cancel();
  s->auto_close.cancel();
  auto& bus = app_.rt.bus();
  if (s->close_listener) bus.remove(s->close_listener);
  if (s->video_listener) bus.remove(s->video_listener);
  if (s->view) s->view->removeSelf();
  ad_loading_screen.reset();
}

void LibAdsV2::show_ad_loading_screen(bool show, bool force) {
  if (!app_.setting("show_ad_loading_screen") && !force) return;
  // The old screen goes before a new one is built, so two never overlap and no listener of the
  // first is left behind.
  close_loading_screen();
  if (!show) return;
  auto& d = app_.rt.display();
  auto s = std::make_shared<LoadingScreen>();
  s->view = d.new_group();
  auto black = d.new_rect(s->view.get(), d.actualContentWidth(), d.actualContentHeight());
  black->x = d.contentWidth() / 2, black->y = d.contentHeight() / 2;
  black->fill = pf::Color{0, 0, 0, 1};
  std::weak_ptr<LoadingScreen> weak = s;
  black->add_touch_listener([this, weak](pf::TouchEvent& ev) {
    auto l = weak.lock();
    if (l && l->touch_closes && ev.phase == "began") close_loading_screen();
    return true;
  });
  // Touches in the first half second do not close the screen, so a tap meant for the game does not
  // dismiss it. Without any other signal it closes after 2 seconds.
  s->add_touch = app_.rt.timers().after(500, [weak] {
    if (auto l = weak.lock()) l->touch_closes = true;
  });
  s->auto_close = app_.rt.timers().after(2000, [this, weak] {
    if (weak.lock()) close_loading_screen();
  });
  auto& bus = app_.rt.bus();
  s->close_listener = bus.add("interstitialClose", [this](const pf::Json&) {
    close_loading_screen();
    return false;
  });
  s->video_listener = bus.add("rewarded_video_event", [this](const pf::Json& e) {
    if (e.value("action", "") == "playback_ended") close_loading_screen();
    return false;
  });
  loading_ = s;
  ad_loading_screen = s->view;
}

// ---------------------------------------------------------------- start-up

void load_lib_ads(App& app) {
  auto& ext = app.rt.extensions();
  // The extension has to exist before the library is made, since the constructor loads it. One
  // that is already registered is kept.
  if (!ext.has("plugin.tovira.nativeutils")) {
    // The utilities extension is outside the app; its stand-in makes the
    // random identifier from the runtime's random source.
    auto stub = ext.add("plugin.tovira.nativeutils");
    pf::Runtime* rt = &app.rt;
    stub->offer("set_debug_mode").script("get_random_UUID", [rt](const pf::Json&, const pf::ExtensionCallback&) {
      static constexpr char kHex[] = "0123456789abcdef";
      std::string id;
      for (int i = 0; i < 32; ++i) {
        // Hyphens before digits 8, 12, 16 and 20 give the usual 8-4-4-4-12 form of a UUID.
        if (i == 8 || i == 12 || i == 16 || i == 20) id += '-';
        int v = int(rt->random().range(0, 15));
        if (i == 12) v = 4;
        // Digit 12 marks version 4, and this one keeps the variant within 8 to b: a drawn 13
        // becomes 8 + 1 = 9.
        if (i == 16) v = 8 + (v & 3);
        id += kHex[v];
      }
      return pf::Json(id);
    });
  }
  app.lib_ads = std::make_shared<LibAdsV2>(app, default_provider_catalog());
}

}  // namespace duster
