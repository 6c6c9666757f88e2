// Rewarded videos, banners and panels: three waterfalls walked by the
// interstitial's basic rules (position, pass start, caps, no-fill pause)
// without the in-house slot.
#include <cmath>

#include "core/app.h"
#include "lib_ads/lib_ads.h"
#include "platform/data/json.h"
#include "platform/display/display.h"
#include "platform/runtime/runtime.h"

namespace duster {

namespace {
// Moves a unit's road map through its 1-based positions until a provider is asked to load, then
// records the answer on the hook at the current position. A step returns nothing to go on to the
// next position, and a value to end the walk. The answers set `success` and `last_try`, which
// later steps use for the no-fill pause and which video and panel shows need before they call a
// provider. A failed video waits for a timer before the next position, while a failed banner or
// panel walks on at once. `starting_id` marks where a pass began and is cleared when a load fills.
constexpr const char* kTag = "LIB_ADS_V2";

// Nothing means "no cap", which callers must keep apart from 0, a cap that switches the name off.
std::optional<double> cap_number(const pf::Json& caps, const char* key) {
  if (!caps.is_object() || !caps.contains(key)) return std::nullopt;
  return pf::to_number(caps[key]);
}
}  // namespace

// A map without hooks counts as no map, so callers may take `hooks.front()` unchecked. The pointer
// leads into the settings' own map and should not be kept across anything that may reload them.
RoadMap* LibAdsV2::unit_map(const std::string& unit) {
  auto it = ad_settings.road_map.find(unit);
  return it == ad_settings.road_map.end() || it->second.hooks.empty() ? nullptr : &it->second;
}

ProviderLibPtr LibAdsV2::lib_of(const Hook& hook) {
  auto rec = providers.providers_data.find(hook.p);
  return rec == providers.providers_data.end() ? nullptr : rec->second.lib;
}

// ---------------------------------------------------------------- rewarded videos

void LibAdsV2::preload_video() {
  video_walk_.run([this](int steps) { return video_step(steps); });
}

std::optional<bool> LibAdsV2::video_step(int steps) {
  if (rewarded_videos_disabled || !check_can_serve("video")) return false;
  RoadMap* rm = unit_map("video");
  if (!rm) return false;
  // With 3 hooks the bound is 4 * 3 + 16 = 28 steps, room for several rounds including positions
  // set aside, yet an end to a walk in which no hook qualifies.
  if (steps > 4 * int(rm->hooks.size()) + 16) {
    app_.log(kTag, "preload_video: walk stopped");
    return false;
  }
  const int n = int(rm->hooks.size());
  // Position 0 stands before the first hook, so a fresh map starts at 1; with 3 hooks, position 3
  // is followed by 1.
  int candidate = rm->counter + 1;
  if (candidate > n) candidate = 1;
  if (check_allow_video_ads && !check_allow_video_ads()) return false;

  // Reaching the starting position again ends the pass: started at 2 of 3, it visits 2, 3 and 1,
  // and the next candidate is 2. Positions set aside on the way get their turn before the pass is
  // given up.
  if ((rm->starting_id && candidate == *rm->starting_id) || rm->mode_skipped) {
    if (const auto skipped = rm->take_skipped()) {
      candidate = *skipped;
    } else {
      // Read before the reset, because it describes the pass that has just ended. It decides
      // whether the next pass waits for the unit's normal delay or for `WATERFALL_RETRY_TIME`.
      const bool cap_reached = rm->any_cap_reached();
      ad_settings.reset_road_map("video");
      set_preload_timer("video", cap_reached ? PRELOAD_DELAY["video"] : WATERFALL_RETRY_TIME);
      return false;
    }
  }

  rm->counter = candidate;
  if (!rm->starting_id) rm->starting_id = candidate;
  Hook& hook = *rm->at(candidate);
  bool tried = true;
  if (!providers.is_provider_ready(hook.p)) {
    tried = false;
  } else if (hook.displayed >= hook.cap()) {
    // Pauses a hook after a try that did not fill: with the default 60 seconds, a failure at 1000
    // keeps it passed over until 1060. A hook never tried has no `last_try` and goes ahead.
    tried = false;
  } else if (hook.success != true && hook.last_try && now() - *hook.last_try < NO_FILL_RETRY_TIME) {
    // Puts the position off rather than dropping it, so that another provider gets the chance
    // first; `take_skipped` can bring it back at the end of the pass.
    tried = false;
  } else if (hook.fpe() && rm->last_provider_shown == hook.p) {
    rm->set_aside(candidate);
    tried = false;
  }
  if (!tried) return std::nullopt;
  auto lib = lib_of(hook);
  if (hook.ty != "rewarded_video" || !lib || !lib->load_rewarded_video) return false;
  // Set before the load, because the provider may answer inside the call, and `on_video_event`
  // ignores an answer that nobody is listening for.
  rm->listen_to = hook.p;
  // The provider gets a copy, since an answer inside the call runs handlers that change the hook
  // and may reach the settings that own it.
  const Hook copy = hook;
  app_.log(kTag, "preload video " + std::to_string(candidate) + ": " + copy.p);
  lib->load_rewarded_video(copy);
  return true;
}

// When a condition fails it returns without raising an event, so a caller waiting for an outcome
// should ask `is_video_ready` first.
void LibAdsV2::show_video(const std::string& hook_name) {
  if (show_video_override) return show_video_override(hook_name);
  if (rewarded_videos_disabled || !check_can_serve("video")) return;
  RoadMap* rm = unit_map("video");
  if (!rm) return;
  Hook* hook = rm->at(rm->counter);
  // Relies on the recorded preload answer and does not ask the provider whether the video is still
  // there; `is_video_ready` does.
  if (!hook || hook->success != true || !providers.is_provider_ready(hook->p) || hook->ty != "rewarded_video") return;
  auto lib = lib_of(*hook);
  if (!lib || !lib->show_rewarded_video) return;
  // Both are hidden with their state kept, so the "keep hidden" flags stay as the game left them
  // and the banner timer armed after playback can bring the banner back.
  hide_banner(false, true);
  hide_panel(true);
  if (!hook_name.empty()) {
    // The view is logged when the show is requested, not when the video ends, so a video broken
    // off counts towards the name's caps too.
    pf::Json views = data.get_data(hook_name, kVideoViews);
    if (!views.is_array()) views = pf::Json::array();
    views.push_back(now());
    data.set_data(hook_name, views, kVideoViews);
  }
  // Book the show before the call: the provider may end the video inside it.
  const Hook copy = *hook;
  rm->book_show(*hook);
  app_.log(kTag, "show video: " + copy.p + (hook_name.empty() ? "" : " for " + hook_name));
  show_ad_loading_screen(true);
  lib->show_rewarded_video(copy);
}

LibAdsV2::VideoReady LibAdsV2::is_video_ready(const std::string& hook_name, bool check_only) {
  if (is_video_ready_override) return is_video_ready_override(hook_name, check_only);
  // The reason also travels with a positive answer: an ordinary ready video returns true with
  // "unknown". Callers must decide by `ready` and not by the text.
  VideoReady r{false, "unknown"};
  if (rewarded_videos_disabled) return {false, "rewarded_videos_disabled"};
  // These two cases only choose the text and do not refuse; the refusals are the early returns.
  if (!initialized.value_or(false)) r.reason = "not_initialized";
  else if (!show_rewarded) r.reason = "videos_disabled";
  if (!check_can_serve("video")) return {false, "not_initialized"};
  RoadMap* rm = unit_map("video");
  if (!rm) return {false, "bad_video_roadmap"};
  Hook* hook = rm->at(rm->counter);
  if (!hook) return {false, "bad_hook_settings_" + std::to_string(rm->counter)};
  if (!providers.is_provider_ready(hook->p)) return {false, "bad_provider"};
  if (hook->ty != "rewarded_video") return {false, "bad_type"};
  auto lib = lib_of(*hook);
  if (!lib || !lib->is_rewarded_video_ready) return {false, "missing_check_function"};
  // The provider has the last word on fill, whatever the last preload event said. On no fill, a
  // call that is not `check_only` may arm a new load in 1 second.
  if (!lib->is_rewarded_video_ready(*hook)) {
    // A handle that is held, also one that has fired (its walk is waiting
    // for a load answer), keeps the load under way from being left behind.
    if (!check_only && auto_load_video && !preload_timers.contains("video")) set_preload_timer("video", 1);
    return {false, "no_fill"};
  }
  // Caps belong to the current hook and are filed in its record under the game's name for the
  // place, so the same name can have other limits at another position.
  if (!hook_name.empty() && hook->record.contains(hook_name)) {
    const pf::Json& caps = hook->record[hook_name];
    const auto day = cap_number(caps, "shows_per_day");
    const auto hour = cap_number(caps, "shows_per_hour");
    // Without a usable cap the view log is neither read nor pruned.
    if (!day && !hour) return {true, r.reason};
    if ((day && *day <= 0) || (hour && *hour <= 0)) return {false, "hookname_disabled"};
    pf::Json views = data.get_data(hook_name, kVideoViews);
    if (!views.is_null()) {
      // A log of the wrong shape (the data file is ours, but a disk may
      // not be) holds no views: the caps stay on, and the log starts anew.
      if (!views.is_array()) {
        app_.log(kTag, "view log of " + hook_name + " is not a list: counted as no views");
        views = pf::Json::array();
      }
      const double t = now();
      pf::Json kept = pf::Json::array();
      int day_count = 0, hour_count = 0;
      for (const auto& v : views) {
        auto when = pf::to_number(v);
        // Drops entries older than a day and those that are not numbers. At t = 100000, views from
        // 13600 on are kept for the day count, and those after 96400 also count for the hour.
        if (!when || *when < t - 86400) continue;
        kept.push_back(*when);
        ++day_count;
        if (*when > t - 3600) ++hour_count;
      }
      // The pruned list is written back even for a `check_only` call, which keeps the log from
      // growing without end.
      data.set_data(hook_name, kept, kVideoViews);
      VideoReady out{true, r.reason};
      // A cap is reached when the count equals it: 3 views against a cap of 3 refuse the next. If
      // both caps are reached, the hour's reason replaces the day's.
      if (day && *day <= day_count) out = {false, "day_cap_reached"};
      if (hour && *hour <= hour_count) out = {false, "hour_cap_reached"};
      return out;
    }
  }
  return {true, r.reason};
}

void LibAdsV2::on_video_event(const pf::Json& e) {
  const std::string action = e.value("action", "");
  const std::string provider = e.contains("provider") ? pf::to_text(e["provider"]) : std::string();
  RoadMap* rm = unit_map("video");
  auto& bus = app_.rt.bus();
  if (action == "preload") {
    // Takes an answer only from the provider being waited for. Clearing `listen_to` right after
    // makes a repeated answer fall through here instead of being booked twice.
    if (!rm || rm->counter == 0 || !rm->listen_to || *rm->listen_to != provider) return;
    rm->listen_to.reset();
    const bool ok = pf::truthy(e, "success");
    if (Hook* hook = rm->at(rm->counter)) {
      hook->last_try = now();
      hook->success = ok;
    }
    bus.dispatch({{"name", "rewarded_video_event"}, {"action", "preload"}, {"success", ok}});
    set_preload_timer("video", std::nullopt);
    if (!ok) {
      // `starting_id` stays set after a failure, so the timer's walk continues the same pass at
      // the next position instead of starting a new one.
      if (auto_load_video) set_preload_timer("video", PRELOAD_DELAY["video"]);
    } else if (RoadMap* now_rm = unit_map("video")) {
      // The map is looked up again because the listeners called by the dispatch may have changed
      // the settings. Clearing the start lets the next preload open a new pass.
      now_rm->starting_id.reset();
    }
  } else if (action == "displayed") {
    // Forgets the result of the video before, so that `closed` judges this one alone.
    rewarded_video_success = false;
    log_ads_displayed(e);
    on_ios_ads_event(false);
  } else if (action == "playback_ended") {
    // Videos share this time stamp with the library's other full-screen ads, so the end of a video
    // counts as the last ad shown.
    global_last_ad_shown = now();
    was_tried_before = true;
    rewarded_video_success = pf::truthy(e, "success");
    bus.dispatch({{"name", "rewarded_video_event"}, {"action", "playback_ended"}, {"success", rewarded_video_success}});
    if (auto_load_video) set_preload_timer("video", PRELOAD_DELAY["video"]);
    // Brings back the banner that `show_video` hid, 1 second after the end.
    set_preload_timer("banner", 1);
    on_ios_ads_event(true);
  } else if (action == "closed") {
    global_last_ad_shown = now();
    // Covers a video closed without a successful end: the game gets a failed outcome and the
    // timers are armed here. After a success both have already happened, and repeating them would
    // report the reward's video twice.
    if (!rewarded_video_success) {
      bus.dispatch({{"name", "rewarded_video_event"}, {"action", "playback_ended"}, {"success", false}});
      if (auto_load_video) set_preload_timer("video", PRELOAD_DELAY["video"]);
      set_preload_timer("banner", 1);
    }
    rewarded_video_success = false;
    on_ios_ads_event(true);
  }
}

// ---------------------------------------------------------------- banners

std::optional<int> LibAdsV2::next_position(RoadMap& rm) {
  // At the end of a pass the counter stays put and only the start is cleared, so the next call
  // opens a new pass. With 3 hooks and a start at 2, the calls give 2, 3, 1, nothing, and then 2
  // again.
  int candidate = rm.counter + 1;
  if (candidate > int(rm.hooks.size())) candidate = 1;
  if (rm.starting_id && candidate == *rm.starting_id) {
    rm.starting_id.reset();
    return std::nullopt;
  }
  rm.counter = candidate;
  if (!rm.starting_id) rm.starting_id = candidate;
  return candidate;
}

bool LibAdsV2::show_banner(bool next, bool keep_state) {
  // A hook passed over walks on with the next one, keeping the state.
  return banner_walk_.run([this, next, keep_state](int steps) mutable {
    const auto answer = banner_step(next, keep_state, steps);
    next = keep_state = true;
    return answer;
  });
}

std::optional<bool> LibAdsV2::banner_step(bool next, bool keep_state, int steps) {
  if (!ad_unit_enabled("banner") || banners_disabled) return false;
  // Holds banners back for a time after the first run: with a delay of 300 and a first run at
  // 1000, nothing is shown before 1300. Once passed, the flag saves the check. A missing first run
  // counts as 0, long ago.
  if (!first_open_checked_banner) {
    const double first_run = app_.session.is_object() && app_.session.contains("first_run")
                                 ? pf::to_number(app_.session["first_run"]).value_or(0)
                                 : 0;
    const auto delay = app_.tovira_settings.contains("fo_delay_banner")
                           ? pf::to_number(app_.tovira_settings["fo_delay_banner"]).value_or(0)
                           : 0.0;
    if (now() - first_run < delay) return false;
    first_open_checked_banner = true;
  }
  // A direct request lifts an earlier hide. The walk's own later steps and the answer handler keep
  // the state, so they cannot bring back a banner the game has hidden.
  if (!keep_state) keep_banner_hidden = false;
  if (keep_banner_hidden) return false;
  RoadMap* rm = unit_map("banner");
  // The border appears before any banner has loaded and takes its edge from the first hook,
  // whichever hook is loaded in the end.
  show_banner_border(true, rm ? &rm->hooks.front() : nullptr);
  if (!check_can_serve("banner") || !rm) return false;
  if (steps > 2 * int(rm->hooks.size()) + 4) {
    app_.log(kTag, "show_banner: walk stopped");
    return false;
  }
  // At position 0 there is no current hook to load, so even a plain show has to advance.
  if (rm->counter == 0) next = true;
  if (next && !next_position(*rm)) {
    set_preload_timer("banner", WATERFALL_RETRY_TIME);
    return false;
  }
  Hook& hook = *rm->at(rm->counter);
  const bool recent_failure = hook.success != true && hook.last_try && now() - *hook.last_try < NO_FILL_RETRY_TIME;
  auto lib = lib_of(hook);
  if (recent_failure || !providers.is_provider_ready(hook.p)) return std::nullopt;
  if (hook.ty == "banner" && lib && lib->load_banner) {
    // A copy, for the same reason as in `video_step`. A failure reported inside the load asks for
    // another walk, which `WalkLoop` puts off until this step has returned.
    const Hook copy = hook;
    app_.log(kTag, "load banner " + std::to_string(rm->counter) + ": " + copy.p);
    lib->load_banner(copy);
  }
  return true;
}

// Goes through all hooks and not only the current one, since an earlier position's banner may
// still exist. A provider without a destroy function is asked to hide instead.
void LibAdsV2::hide_banner(bool destroy, bool keep_state) {
  if (!keep_state) keep_banner_hidden = true;
  if (RoadMap* rm = unit_map("banner")) {
    for (const auto& hook : rm->hooks) {
      auto lib = lib_of(hook);
      if (!lib) continue;
      if (destroy && lib->destroy_banner) lib->destroy_banner(hook);
      else if (lib->hide_banner) lib->hide_banner(hook);
    }
  }
  show_banner_border(false, nullptr, destroy);
}

bool LibAdsV2::show_tovira_banner(bool) {
  // The in-house banner is switched off for good in this build.
  return false;
}

void LibAdsV2::on_banner_event(const pf::Json& e) {
  if (e.value("action", "") != "show") return;
  RoadMap* rm = unit_map("banner");
  if (!rm) return;
  const bool ok = pf::truthy(e, "success");
  if (Hook* hook = rm->at(rm->counter)) {
    hook->last_try = now();
    hook->success = ok;
  }
  // An answer has come, so the pending retry is dropped; left armed, it would start a second walk
  // beside the one below.
  set_preload_timer("banner", std::nullopt);
  if (!ok) {
    if (destroy_banner_on_no_fill) hide_banner(true);
    show_banner(true, true);
  } else {
    rm->starting_id.reset();
    tovira_banner_disabled = true;
    PRELOAD_AFTER_TIME["banner"] = 5;
  }
}

void LibAdsV2::show_banner_border(bool show, const Hook* hook, bool remove) {
  banner_border_enabled = app_.setting("banner_border");
  if (!banner_border_enabled || banners_disabled) return;
  auto& d = app_.rt.display();
  if (show && ad_unit_enabled("banner") && !keep_banner_hidden) {
    if (!banner_bg) {
      auto frame = d.new_image(nullptr, "lib_ads/lib_ads_banner.png", 570, 60);
      // Anchored at its top edge, the frame hangs down from `y`. Turned by 180 degrees around that
      // edge it extends upwards, which is why the bottom placement needs no height in its sum.
      frame->anchorY = 0;
      frame->x = d.contentWidth() / 2;
      frame->add_touch_listener([](pf::TouchEvent&) { return true; });
      banner_bg = frame;
    }
    // In landscape the -8 moves the frame 8 units outwards at either edge: up from the visible
    // top, or down from the visible bottom.
    const double offset = app_.tovira_settings.value("orientation", std::string()) == "landscape" ? -8 : 0;
    // The type is tested before `get`, which would throw on a `yAlign` that is not a string.
    const bool bottom = hook && hook->record.value("yAlign", pf::Json()).is_string() &&
                        hook->record["yAlign"].get<std::string>() == "bottom";
    banner_bg->rotation = bottom ? 180 : 0;
    banner_bg->y = bottom ? d.visibleBottom() - offset : d.visibleTop() + offset;
  } else if (show && keep_banner_hidden) {
    return;
  }
  if (!show && remove && banner_bg) {
    banner_bg->removeSelf();
    banner_bg.reset();
  }
  if (banner_bg) banner_bg->isVisible = show;
}

// ---------------------------------------------------------------- panels

void LibAdsV2::preload_panel(bool next) {
  panel_walk_.run([this, next](int steps) mutable {
    const auto answer = panel_step(next, steps);
    next = true;
    return answer;
  });
}

std::optional<bool> LibAdsV2::panel_step(bool next, int steps) {
  if (!check_can_serve("panel")) return false;
  RoadMap* rm = unit_map("panel");
  if (!rm || steps > 2 * int(rm->hooks.size()) + 4) return false;
  if (rm->counter == 0) next = true;
  // The end of a pass arms no timer, unlike the banner's, so panels rest until something asks for
  // one again.
  if (next && !next_position(*rm)) return false;
  Hook& hook = *rm->at(rm->counter);
  const bool recent_failure = hook.success != true && hook.last_try && now() - *hook.last_try < NO_FILL_RETRY_TIME;
  if (recent_failure || !providers.is_provider_ready(hook.p)) return std::nullopt;
  auto lib = lib_of(hook);
  if (hook.ty == "panel" && lib && lib->load_panel) lib->load_panel(Hook(hook));
  return true;
}

bool LibAdsV2::show_panel(bool hide, bool keep_state) {
  // Only records the wish to stay hidden; taking down a visible panel is the work of `hide_panel`.
  if (hide) {
    keep_panel_hidden = true;
    return false;
  }
  if (!keep_state) keep_panel_hidden = false;
  if (keep_panel_hidden) return false;
  // Swallows exactly one show request and then clears itself.
  if (panel_disabled_on_next_show) {
    panel_disabled_on_next_show = false;
    return false;
  }
  RoadMap* rm = unit_map("panel");
  Hook* hook = rm ? rm->at(rm->counter) : nullptr;
  if (check_can_serve("panel") && hook && hook->success == true && providers.is_provider_ready(hook->p) &&
      hook->ty == "panel") {
    if (auto lib = lib_of(*hook); lib && lib->show_panel) {
      lib->show_panel(Hook(*hook));
      return true;
    }
  }
  // False means "not shown by this branch", not "no panel": the load started here can fill later,
  // and `on_panel_event` then shows the panel.
  preload_panel(true);
  return false;
}

void LibAdsV2::hide_panel(bool keep_state) {
  if (!keep_state) keep_panel_hidden = true;
  if (RoadMap* rm = unit_map("panel"))
    for (const auto& hook : rm->hooks)
      if (auto lib = lib_of(hook); lib && lib->hide_panel) lib->hide_panel(hook);
}

void LibAdsV2::on_panel_event(const pf::Json& e) {
  if (e.value("action", "") != "preload") return;
  RoadMap* rm = unit_map("panel");
  Hook* hook = rm ? rm->at(rm->counter) : nullptr;
  if (!hook) return;
  const bool ok = pf::truthy(e, "success");
  hook->last_try = now();
  hook->success = ok;
  if (!ok) {
    // Inside a running step this call is queued by `WalkLoop`, so a row of providers failing at
    // once does not nest.
    preload_panel(true);
  } else {
    rm->starting_id.reset();
    // Keeps the state, so a panel preloaded before the game has asked for one stays unseen:
    // `keep_panel_hidden` starts out true.
    show_panel(false, true);
  }
}

}  // namespace duster
