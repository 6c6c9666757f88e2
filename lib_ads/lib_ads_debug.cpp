// The ad library's tools for development: the panel of buttons that drives
// every public operation by hand, the debug parameters, the delayed
// fake-event sender and the hand-driven fakes of a provider's operations.
// The game calls none of them.
#include "core/app.h"
#include "game/debug_button.h"
#include "lib_ads/lib_ads.h"
#include "platform/data/json.h"
#include "platform/display/display.h"
#include "platform/native/native.h"
#include "platform/runtime/runtime.h"
#include "platform/widget/button.h"

namespace duster {

namespace {
// Builds a column of buttons that call straight into the library, rewrites timings from a JSON
// object, and stands in for providers by raising bus events. The faked events carry the action,
// provider and success fields that the library's own handlers read, so a faked answer moves the
// walks on just as a provider's would. The parameter setter, the delayed sender and the injection
// return at once outside debug builds; the button panel makes no such check itself. An injected
// show holds one screen and one key claim, taken together and given up together.
constexpr const char* kTag = "LIB_ADS_V2";

// Takes null because the panel's listener can outlive the button it relabels.
void relabel(pf::ImageButton* b, const std::string& text) {
  if (b) relabel_debug_button(*b, text);
}

// Every field of a hook on a line of its own: "key : value".
std::string hook_lines(const Hook& hook) {
  std::string out;
  for (const auto& [key, value] : hook.record.items()) {
    if (!out.empty()) out += "\n";
    out += key + " : " + pf::to_text(value);
  }
  return out;
}
}  // namespace

// The helper `add` stacks the buttons downwards through the shared `pos`: each takes 25 units, and
// a gap adds 10 first. "Init" sits at 0, "Preload interstitial" at 25 + 10 = 35 and "Show
// interstitial" at 60, so a button inserted in between shifts all those after it.
pf::GroupPtr LibAdsV2::test(double x, double y) {
  auto& rt = app_.rt;
  auto group = rt.display().new_group();
  group->x = x, group->y = y;
  double pos = 0;
  std::weak_ptr<pf::ImageButton> video_button;
  auto add = [&](const std::string& label, std::function<void(pf::ImageButton*)> action, bool gap = false) {
    if (gap) pos += 10;
    pf::ButtonOptions o = debug_button_look(label);
    o.y = pos;
    // The action is copied into the handler, since the button is pressed long after `test` has
    // returned and its locals are gone.
    o.onEvent = [action](pf::ButtonEvent& e) {
      if (e.phase == "ended") action(e.target);
    };
    pos += 25;
    return pf::new_image_button(rt, group.get(), o);
  };
  auto keep_label = [](bool v) { return std::string("Keep banner hidden ") + (v ? "true" : "false"); };
  add("Init", [this](auto) { init(); });
  add("Preload interstitial", [this](auto) { preload_interstitial(); }, true);
  // Uses the first hook name the settings know, or "change_scene" while they name none.
  add("Show interstitial", [this](auto) {
    show_interstitial(ad_settings.hook_names.empty() ? "change_scene" : *ad_settings.hook_names.begin(), false, false,
                      false);
  });
  add("Interstitial BAD HOOK", [this](auto) { show_interstitial("i_am_a_bad_hook_name", false, false, false); });
  add("Show banner", [this](auto) { show_banner(); }, true);
  add("Hide banner", [this](auto) { hide_banner(); });
  add("Show NEXT banner", [this](auto) { show_banner(true); });
  // Flips only the flag and the label; a banner on screen stays as it is until the next show or
  // hide.
  add(keep_label(keep_banner_hidden), [this, keep_label](pf::ImageButton* b) {
    keep_banner_hidden = !keep_banner_hidden;
    relabel(b, keep_label(keep_banner_hidden));
  });
  add("Tovira banner", [this](auto) { show_tovira_banner(true); });
  add("Show Panel", [this](auto) { show_panel(); }, true);
  add("Hide Panel", [this](auto) { hide_panel(); });
  add("Load video", [this](auto) { preload_video(); }, true);
  // Readiness is checked under "hookname_1", so that name's caps apply, but `show_video` gets no
  // name and therefore adds no entry to the view log.
  video_button = add("Video not available", [this](auto) {
    if (check_is_video_ready("hookname_1")) show_video();
  });
  // Asks with `check_only` set, so looking at the state does not arm a preload as a side effect.
  add("Is video ready", [this](auto) {
    const auto r = is_video_ready("hookname_1", true);
    app_.rt.log().debug(kTag, std::string("VIDEO READY: ") + (r.ready ? "true" : "false") + " " + r.reason);
  });
  add("Change scene", [this](auto) { change_scene("change_scene"); }, true);
  // Besides the last ad time, this drops every object and list at the top level of the data file
  // and keeps plain values. `erase` already returns the following element, so the iterator is
  // advanced only for an entry that stays.
  add("Reset times", [this](auto) {
    global_last_ad_shown = 0;
    if (data.data.is_object()) {
      for (auto it = data.data.begin(); it != data.data.end();)
        it = it->is_object() || it->is_array() ? data.data.erase(it) : std::next(it);
      data.save_data_file();
    }
  });
  add("Print roadmap", [this](auto) {
    pf::Json out = pf::Json::object();
    for (const auto& [unit, rm] : ad_settings.road_map) {
      pf::Json hooks = pf::Json::array();
      // A hook's `success` has three states: null in the dump means no answer is recorded, which
      // the walks treat differently from a recent failure only through `last_try`.
      for (const auto& h : rm.hooks)
        hooks.push_back({{"p", h.p}, {"pid", h.pid}, {"ty", h.ty}, {"displayed", h.displayed},
                         {"success", h.success ? pf::Json(*h.success) : pf::Json()}});
      out[unit] = {{"counter", rm.counter}, {"hooks", hooks}};
    }
    app_.rt.log().debug(kTag, "road_map: " + out.dump());
  });
  add("Download settings", [this](auto) { ad_settings.get_remote_settings(data, [this] { on_settings_updated(); }); }, true);
  add("Loading screen", [this](auto) { show_ad_loading_screen(true); }, true);

  // One listener per panel built, for the panel's life in the app.
  panel_ui_listeners_.push_back(rt.bus().add("rewarded_video_event", [this, video_button](const pf::Json& e) {
    // Once the panel is gone the lock yields null, and the label calls below then do nothing; the
    // alerts still appear.
    auto b = video_button.lock();
    const bool ok = pf::truthy(e, "success");
    const std::string action = e.value("action", "");
    if (action == "preload") {
      relabel(b.get(), ok ? "Show video" : "Video not available");
    } else if (action == "playback_ended") {
      if (ok) app_.rt.native().show_alert("Thanks", "Thanks for watching.", {"No Problem"});
      else app_.rt.native().show_alert("Huh", "No prize for you", {"Some other time"});
      // The label depends on a fresh check, because another video may already be loaded, or may
      // not be, when playback ends.
      relabel(b.get(), check_is_video_ready("hookname_1") ? "Show video" : "Video not available");
    }
    return false;
  }));
  return group;
}

// Each key is independent, and an absent one leaves its setting alone. A timing whose value is not
// a number is ignored as well, so one bad entry does not stop the others.
void LibAdsV2::set_debug_params(const pf::Json& params) {
  if (!app_.debug() || !params.is_object()) return;
  auto num = [&](const char* key) -> std::optional<double> {
    return params.contains(key) ? pf::to_number(params[key]) : std::nullopt;
  };
  if (params.contains("download_settings_url") && params["download_settings_url"].is_string())
    ad_settings.url_override = params["download_settings_url"].get<std::string>();
  if (params.contains("get_remote_settings_disabled"))
    get_remote_settings_disabled = pf::truthy(params, "get_remote_settings_disabled");
  if (params.contains("skip_simulator_check")) skip_simulator_check = pf::truthy(params, "skip_simulator_check");
  if (auto v = num("interstitial_preload_after_time")) PRELOAD_AFTER_TIME["interstitial"] = *v;
  if (auto v = num("video_preload_after_time")) PRELOAD_AFTER_TIME["video"] = *v;
  if (auto v = num("min_time_between_ads")) MIN_TIME_BETWEEN_ADS = *v;
  // The threshold is a whole count, so a fraction is cut off: 3.9 becomes 3.
  if (auto v = num("change_scene_max_counter")) change_scene_threshold = int(*v);
  // The delays are in seconds, as they are handed to `set_preload_timer`, unlike the millisecond
  // `delay` of `dispatch_test_event`.
  if (auto v = num("interstitial_preload_delay")) PRELOAD_DELAY["interstitial"] = *v;
  if (auto v = num("video_preload_delay")) PRELOAD_DELAY["video"] = *v;
  app_.log(kTag, "debug params: " + params.dump());
}

// One timer serves all units, so a second call before the first has fired replaces it and the
// earlier event is never sent.
void LibAdsV2::dispatch_test_event(const std::string& unit, const pf::Json& params) {
  if (!app_.debug()) return;
  test_dispatch_.cancel();
  const double delay = params.is_object() && params.contains("delay") ? pf::to_number(params["delay"]).value_or(0) : 0;
  std::string provider = "undefined";
  // Without a given provider the event names the one the unit is waiting for. This matters for
  // videos: `on_video_event` drops a preload answer whose provider differs from `listen_to`.
  if (params.is_object() && params.contains("provider")) provider = pf::to_text(params["provider"]);
  else if (RoadMap* rm = unit_map(unit); rm && rm->listen_to) provider = *rm->listen_to;
  pf::Json e = {{"name", unit + "_event"}, {"provider", provider}};
  if (params.is_object()) {
    // Copied only when present, so a handler's own treatment of a missing field can be tried too.
    if (params.contains("action")) e["action"] = params["action"];
    if (params.contains("success")) e["success"] = params["success"];
  }
  test_dispatch_ = app_.rt.timers().after(delay, [this, e] { app_.rt.bus().dispatch(e); });
}

void LibAdsV2::inject_simulated_ads(const std::string& provider, ProviderLib& lib) {
  if (!app_.debug() || !app_.setting("force_simulated_ads")) return;
  // The fakes are stored in the provider module and their alerts are answered later, so either may
  // outlast the library. The weak token is tested before `this` is used.
  std::weak_ptr<bool> token = alive_;
  // An answer of the kind's event with `success` from the alert's button
  // ("Success" first); an alert closed without a button answers nothing.
  auto answer = [this, token](const std::string& event, const std::string& action, const std::string& p) {
    return [this, token, event, action, p](const pf::AlertEvent& a) {
      if (token.expired() || a.action != "clicked") return;
      // Button indexes count from 1: "Success" gives true and "Failed", index 2, gives false.
      app_.rt.bus().dispatch({{"name", event}, {"action", action}, {"provider", p}, {"success", a.index == 1}});
    };
  };
  auto load = [this, answer](const char* title, const char* event) {
    return [this, answer, title, event](const Hook& hook) {
      app_.rt.native().show_alert(title, hook_lines(hook), {"Success", "Failed"}, answer(event, "preload", hook.p));
    };
  };
  lib.load_interstitial = load("Preload INTERSTITITAL", "interstitial_event");
  lib.load_rewarded_video = load("Preload REWARDED VIDEO", "video_event");
  // `provider` is only the text on the screen. The event carries the hook's own `p`, the value
  // that a load stores in `listen_to`.
  lib.show_interstitial = [this, token, provider](const Hook& hook) {
    show_injected_ad(provider, "interstitial", [this, token, p = hook.p] {
      if (!token.expired()) app_.rt.bus().dispatch({{"name", "interstitial_event"}, {"action", "closed"}, {"provider", p}});
    });
  };
  // The touch does not end the video by itself: `playback_ended` is raised from the alert that
  // follows, with the result chosen there.
  lib.show_rewarded_video = [this, token, provider, answer](const Hook& hook) {
    show_injected_ad(provider, "rewarded video", [this, token, answer, p = hook.p] {
      if (!token.expired())
        app_.rt.native().show_alert("Playback", "REWARDED VIDEO playback ended:", {"Success", "Failed"},
                                    answer("video_event", "playback_ended", p));
    });
  };
  app_.log(kTag, "simulated ads injected into " + provider);
}

void LibAdsV2::show_injected_ad(const std::string& provider, const std::string& kind, std::function<void()> on_touch) {
  // Closes an earlier screen first; otherwise the new view would overwrite the only reference used
  // to remove it.
  close_injected_ad();
  auto& d = app_.rt.display();
  auto view = d.new_group();
  // The group stands at the centre of the content area and its children are placed around it. The
  // rectangle uses the actual content size, so it also covers the margins outside that area.
  view->x = d.contentWidth() / 2, view->y = d.contentHeight() / 2;
  auto screen = d.new_rect(view.get(), d.actualContentWidth(), d.actualContentHeight());
  screen->fill = pf::Color{1, 1, 0, 0.9f};
  auto name = d.new_text(view.get(), provider, "SystemBold.ttf", 20);
  name->fill = pf::Color{0, 0, 0, 1};
  auto what = d.new_text(view.get(), kind, "", 16);
  what->fill = pf::Color{0.5f, 0.5f, 0.5f, 1};
  what->y = 30;
  std::weak_ptr<bool> token = alive_;
  // Returns true for every phase, so touches do not reach the game underneath, while only the end
  // of a touch closes the screen.
  screen->add_touch_listener([this, token, on_touch](pf::TouchEvent& e) {
    if (e.phase == "ended" && !token.expired()) {
      // Closed before the callback runs, because the event it raises may lead to another show. In
      // the opposite order this call would take down that new screen.
      close_injected_ad();
      on_touch();
    }
    return true;
  });
  injected_view_ = view;
  injected_keys_ = app_.KEY_EVENT_BLOCKED.claim("simulated_ads");
}

// Also runs at the start of each injected show, when there may be no screen to remove.
void LibAdsV2::close_injected_ad() {
  if (injected_view_) injected_view_->removeSelf();
  injected_view_.reset();
  injected_keys_.release();
}

}  // namespace duster
