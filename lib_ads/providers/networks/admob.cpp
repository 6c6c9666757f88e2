// The AdMob network: interstitials, rewarded videos, banners and native ads
// through the maker's AdMob extension, or through the native bridge's
// `Admob` commands where the native side offers them and no plugin loads.
#include <cmath>
#include <string>

#include "core/app.h"
#include "lib_ads/lib_ads_utils.h"
#include "lib_ads/providers/networks/networks.h"
#include "lib_ads/providers/networks/table_helpers.h"
#include "lib_ads/providers/test_panel.h"
#include "platform/display/display.h"
#include "platform/native/native.h"
#include "platform/runtime/runtime.h"
#include "platform/widget/button.h"

namespace duster {

namespace {

using namespace tables;

// The bridge's arguments after the ad-unit id.
J mode(const NetworkAdapter& a) { return on(a, "ads_test_mode") ? "test" : "production"; }
// Off is null and not false: the argument keeps its place in the bridge's list but carries no
// word.
J child_directed(const NetworkAdapter& a) { return on(a, "child_directed") ? J("child_directed") : J(); }
J dff(const NetworkAdapter& a) { return on(a, "dff") ? J("dff") : J(); }
// Pads the four places after the command name in bridge questions that have no ad unit, keeping
// the five-element shape of the load commands.
const J kEmpty = "";

// The top safe-area inset in screen pixels, rounded up; 0 on "itunes".
double top_inset(NetworkAdapter& a) {
  if (a.store() == "itunes") return 0;
  const double top = a.app().rt.native().device().safe_area.top;
  // A safe area of 20.5 at a scale of 1.5 is 30.75 and becomes 31; rounding down would leave the
  // banner a fraction of a pixel inside the inset.
  return std::ceil(top * a.app().rt.display().contentScale());
}

// Joins the common rows with those for native ads. "loaded" and "noads" both become a "preload"
// event and differ in success; "closed" and "opened" leave success unset, and "clicked" names no
// event.
std::vector<MappingRow> admob_rows() {
  const std::string N = "native_ad_event";
  return rows_of({interstitial_rows(), banner_rows(), rewarded_rows(true),
                  {
                      row("native_ad", "loaded", N, "preload", true, false, ""),
                      row("native_ad", "noads", N, "preload", false, true, ""),
                      row("native_ad", "closed", N, "closed", {}, false, ""),
                      row("native_ad", "opened", N, "displayed", {}, false, ""),
                      row("native_ad", "clicked", "", "", {}, false, ""),
                  }});
}

J test_devices(const NetworkAdapter& a) { return test_device_list(a.utils()); }

void pause_admob(NetworkAdapter& a, bool flag) {
  a.debug(std::string("pause_admob ") + (flag ? "true" : "false"));
  // These commands go to the bridge even when a plugin is loaded; on "itunes" the call ends with
  // the debug line.
  if (a.store() != "itunes") a.bridge_call(J::array({flag ? "on_pause" : "on_resume"}));
}

// Refreshes the stored ready flag. The plugin answers inside the call, but the bridge answers
// later, so until then the flag keeps its old value. With neither of them it is left untouched.
void check_async(NetworkAdapter& a) {
  a.debug("is_rewarded_video_ready_check_async");
  if (a.plugin()) {
    const J r = a.call("is_video_loaded");
    a.rewarded_video_preloaded = r.is_boolean() && r.get<bool>();
  } else if (a.bridge()) {
    // The callback holds the adapter by reference, so the adapter must still exist when the answer
    // comes.
    a.bridge_call({"isVideoLoaded", kEmpty, kEmpty, kEmpty, kEmpty}, [&a](const J& answer) {
      a.rewarded_video_preloaded = answer.is_boolean() && answer.get<bool>();
    });
  }
}

// Describes each operation twice where both routes exist: call and args for the plugin, bridge for
// the native commands. A change to one route usually needs its counterpart changed too.
std::vector<OperationRow> admob_operations() {
  std::vector<OperationRow> ops;
  {
    OperationRow r{.name = "load_interstitial", .needs = {"pid"}, .log = "interstitial_load", .call = "load_interstitial"};
    r.args = [](NetworkAdapter&, const J& p) { return J::array({F(p, "pid")}); };
    r.bridge = [](NetworkAdapter& a, const J& p) {
      a.bridge_call({"load_interstitial", F(p, "pid"), mode(a), child_directed(a), dff(a)});
    };
    ops.push_back(r);
  }
  {
    OperationRow r{.name = "show_interstitial", .log = "interstitial_show", .call = "show_interstitial"};
    // The plugin route has its ready question named here; the bridge route below must ask for
    // itself and show the ad from inside the answer.
    r.ready_call = "is_interstitial_loaded";
    r.bridge = [](NetworkAdapter& a, const J&) {
      a.bridge_call({"isLoaded", kEmpty, kEmpty, kEmpty, kEmpty}, [&a](const J& answer) {
        a.debug("is loaded: " + answer.dump());
        // A missing or non-boolean answer counts as not loaded, and nothing is shown.
        if (answer.is_boolean() && answer.get<bool>()) a.bridge_call(J::array({"show_interstitial"}));
      });
    };
    ops.push_back(r);
  }
  {
    OperationRow r{.name = "load_banner", .needs = {"pid"}, .log = "banner_load", .call = "load_banner"};
    r.args = [](NetworkAdapter& a, const J& p) {
      // The record's size wins over the setting, and "BANNER" is the last resort.
      const J size = or_default(F(p, "banner_size"), or_default(a.setting("banner_size"), "BANNER"));
      const auto w = number(F(p, "banner_width"));
      const auto h = number(F(p, "banner_height"));
      // The plugin reads these ten values by position. Without a width and height in the record it
      // gets the visible width and 50; with 300 and 40 it gets those instead.
      return J::array({F(p, "pid"), a.setting("ads_test_mode"), a.setting("child_directed"), a.setting("dff"),
                       or_default(F(p, "yAlign"), "top"), or_default(a.setting("orientation"), "portrait"), size,
                       w ? *w : visible_width(a), h ? *h : 50.0, top_inset(a)});
    };
    r.bridge = [](NetworkAdapter& a, const J& p) {
      // Unlike the other loads, the banner command gets the word "no" when the setting is off, not
      // null.
      const J cd = on(a, "child_directed") ? J("child_directed") : J("no");
      if (a.store() == "itunes") {
        // On "itunes" the orientation picks the size word and the record's yAlign is not sent; the
        // other stores get the alignment, "top" by default, and no size.
        const bool landscape = a.setting("orientation") == "landscape";
        a.bridge_call({"load_banner", F(p, "pid"), mode(a), cd, landscape ? "smart_l" : "smart_p", 0, 0});
      } else {
        a.bridge_call({"load_banner", F(p, "pid"), mode(a), cd, dff(a), nullptr, or_default(F(p, "yAlign"), "top")});
      }
    };
    ops.push_back(r);
  }
  {
    OperationRow r{.name = "show_banner", .call = "show_banner"};
    r.bridge = [](NetworkAdapter& a, const J&) { a.bridge_call(J::array({"show_banner"})); };
    ops.push_back(r);
  }
  {
    OperationRow r{.name = "hide_banner", .call = "hide_banner"};
    r.bridge = [](NetworkAdapter& a, const J&) { a.bridge_call(J::array({"hide_banner"})); };
    ops.push_back(r);
  }
  // Has no bridge route, and the plugin's part is optional: the line below is for a plugin without
  // the method.
  ops.push_back({.name = "destroy_banner",
                 .call = "destroy_banner",
                 .optional = true,
                 .missing_line = "admob.destroy_banner not implemented"});
  // Only a JSON true pauses; false, null or any other value resumes.
  ops.push_back({.name = "pause_admob",
                 .custom = [](NetworkAdapter& a, const J& flag) { pause_admob(a, flag.is_boolean() && flag.get<bool>()); }});
  ops.push_back({.name = "destroy_admob", .custom = [](NetworkAdapter& a, const J&) {
                   a.debug("destroy_admob");
                   a.bridge_call(J::array({"on_destroy"}));
                 }});
  {
    OperationRow r{.name = "load_rewarded_video", .needs = {"pid"}, .log = "rewarded_load", .call = "load_video"};
    r.args = [](NetworkAdapter&, const J& p) { return J::array({F(p, "pid")}); };
    r.bridge = [](NetworkAdapter& a, const J& p) {
      // Forgets the earlier answer, so a show cannot rely on the previous video while the new one
      // loads.
      a.rewarded_video_preloaded = false;
      a.bridge_call({"load_video", F(p, "pid"), mode(a), child_directed(a), dff(a)});
    };
    ops.push_back(r);
  }
  {
    OperationRow r{.name = "show_rewarded_video", .log = "rewarded_show", .call = "show_video"};
    // These two settings have the plugin route check readiness and clear the stored flag; the
    // bridge step does the same by hand.
    r.ask_rewarded_ready = true;
    r.clear_cache = true;
    r.bridge = [](NetworkAdapter& a, const J&) {
      // An unset flag counts as not ready. On the bridge nothing is shown until the flag has been
      // set to true, for example by check_async.
      if (!a.rewarded_video_preloaded.value_or(false)) return;
      a.rewarded_video_preloaded = false;
      a.bridge_call(J::array({"show_video"}));
    };
    ops.push_back(r);
  }
  ops.push_back({.name = "is_rewarded_video_ready_check_async",
                 .custom = [](NetworkAdapter& a, const J&) { check_async(a); }});
  {
    OperationRow r{.name = "load_native_ad", .needs = {"pid"}, .log = "native_ad_load", .call = "load_native_ad"};
    // The same first six arguments, in the same order, as load_banner; size and inset are left
    // out.
    r.args = [](NetworkAdapter& a, const J& p) {
      return J::array({F(p, "pid"), a.setting("ads_test_mode"), a.setting("child_directed"), a.setting("dff"),
                       or_default(F(p, "yAlign"), "top"), or_default(a.setting("orientation"), "portrait")});
    };
    r.optional = true;
    r.missing_line = "load_native_ad: no native ads implementation";
    ops.push_back(r);
  }
  ops.push_back({.name = "show_native_ad",
                 .call = "show_native_ad",
                 .optional = true,
                 .missing_line = "show_native_ad: no native ads implementation"});
  return ops;
}

// Every button keeps the adapter by reference, so the panel must not outlive it.
void admob_panel(PanelBuilder& panel, NetworkAdapter& a, const J& params) {
  const J interstitial = F(params, "interstitial_params"), rewarded = F(params, "rewarded_video_params");
  // An object is needed even without banner parameters, because the buttons write their changes
  // into a copy of it.
  const J banner = or_default(F(params, "banner_params"), J::object());
  panel.button("Init", [&a, interstitial](auto&) { a.do_init(interstitial); });
  // Every banner button destroys the current banner and loads one of its own.
  auto banner_button = [&](const std::string& label, J changes, double width) {
    // The helper may capture by reference as it is used only within this function, but the
    // button's closure runs later and so holds its own banner and changes.
    panel.button(
        label,
        [&a, banner, changes](auto&) {
          J p = banner;  // a deep copy: the test parameters stay as they are
          for (const auto& [k, v] : changes.items()) p[k] = v;
          // Runs before the load, as the reverse order would destroy the banner just requested.
          a.run("destroy_banner");
          a.run("load_banner", p);
        },
        width);
  };
  panel.new_group();
  banner_button("Show banner top", J::object(), 150);
  banner_button("Show banner bot", {{"yAlign", "bottom"}}, 150);
  for (const char* size : {"BANNER", "LARGE_BANNER", "MEDIUM_RECTANGLE", "FULL_BANNER", "LEADERBOARD", "SMART_BANNER"})
    banner_button(std::string("Show banner (") + size + ")", {{"banner_size", size}}, PanelBuilder::kWide);
  // Width and height matter here: they replace the visible width and the height of 50 that
  // load_banner would otherwise send.
  banner_button("Show banner (CUSTOM)", {{"banner_size", "CUSTOM"}, {"banner_width", 300}, {"banner_height", 40}},
                PanelBuilder::kWide);
  banner_button("Show banner (FLUID)", {{"banner_size", "FLUID"}}, PanelBuilder::kWide);
  banner_button("Show banner (CALCULATED)", {{"banner_size", "CALCULATED"}}, PanelBuilder::kWide);
  panel.new_group();
  panel.button("Hide banner", [&a](auto&) { a.run("hide_banner"); });
  panel.button("Destroy banner", [&a](auto&) { a.run("destroy_banner"); });
  panel.button("Banner info", [&a](auto&) {
    if (a.banner_sticker) {
      // Takes the sticker off the display before the adapter drops its reference to it.
      a.banner_sticker->removeSelf();
      a.banner_sticker.reset();
    }
    if (a.plugin_offers("get_banner_info")) {
      a.plugin()->call("get_banner_info", J::array({J::object()}), [&a](const J& info) {
        a.dump(info, "");
        // An answer that is not an object is replaced by an empty one, so that the event name can
        // be set.
        J e = info.is_object() ? info : J::object();
        e["name"] = "info_event";
        a.dispatch(e);
        a.dump(e, "Banner info:");
      });
    } else {
      // Sends the same event name when the plugin cannot answer, so a listener hears back either
      // way.
      const J e = {{"name", "info_event"}, {"info", "library not available"}};
      a.dispatch(e);
      a.dump(e, "Banner info:");
    }
  });
  add_banner_sticker_button(panel, a);
  panel.new_group();
  panel.button("Load interstitial", [&a, interstitial](auto&) { a.run("load_interstitial", interstitial); });
  panel.button("Show interstitial", [&a](auto&) { a.run("show_interstitial"); });
  panel.button("Interstitial ready", [&a](auto&) {
    const J r = a.plugin() ? a.call("is_interstitial_loaded") : J(false);
    a.debug("Interstitial ready: " + r.dump());
  });
  panel.new_group();
  panel.button("Load Rewarded", [&a, rewarded](auto&) { a.run("load_rewarded_video", rewarded); });
  panel.button("Show Rewarded", [&a, rewarded](auto&) { a.run("show_rewarded_video", rewarded); });
  panel.button("Rewarded Ready", [&a, rewarded](auto&) {
    a.debug(std::string("video ready: ") + (a.rewarded_ready(rewarded) ? "true" : "false"));
  });
  panel.new_group();
  panel.button("Set Test Devices", [&a](auto&) { a.call_if_offered("set_test_devices", J::array({test_devices(a)})); });
  panel.button("List Test Devices", [&a](auto&) { a.call_if_offered("list_test_devices"); });
  // The outer array is the argument list and the inner one its single argument, an empty device
  // list that replaces the current one.
  panel.button("Clear Test Devices", [&a](auto&) { a.call_if_offered("set_test_devices", J::array({J::array()})); });
  panel.new_group();
  panel.button("Ad Inspector", [&a](auto&) {
    if (!a.call_if_offered("open_ad_inspector")) a.debug("ad inspector not available");
  });
}

}  // namespace

// Reads the settings while the table is built, so a later change of platform or mediation does not
// alter this table.
NetworkTable admob_table(ProviderContext& ctx) {
  const J store = ctx.app.tovira_settings.value("targetPlatform", J());
  const J m = ctx.app.tovira_settings.value("admob_mediation", J());
  // Mediation is on only for "play", with a setting that is neither null nor false. A missing
  // setting or false gives false, while true, an object or even 0 gives true.
  const bool mediation = store == "play" && !m.is_null() && !(m.is_boolean() && !m.get<bool>());

  NetworkTable t;
  t.key = "admob";
  t.tag = "LIB_ADS_ADMOB";
  t.category = "ads_admob";
  t.event_name = "AdmobEvent";
  t.network_word = "admob";
  t.dump_title = "ADMOB ADS EVENT:";
  t.filter = true;
  // The mediation flag chooses between two Android plugins and is also passed to init, so the
  // plugin and its argument agree.
  t.plugins = {.itunes = "plugin.tovira.lib_ads.admob",
               .windows_bridge = true,
               .android = mediation ? "plugin.tovira.lib_ads.admob_mediation" : "plugin.tovira.lib_ads.admob"};
  t.debug_mode = DebugModeCall::when_offered;
  t.bridge_operation = "Admob";
  t.banner_sticker = true;
  t.init.line = "init";
  t.init.log_always = true;
  t.init.mark_first = true;
  t.init.needs = {};
  t.init.needs_plugin = false;
  t.init.listener_always = true;
  // Captured by value, since this step runs after the function has returned.
  t.init.start = [mediation](NetworkAdapter& a, const J& params) {
    a.call_if_offered("set_init_on_background_thread", J::array({true}));
    // Sent only with an app id in "sid". A record without one skips just this call, and the
    // settings below are still sent.
    if (a.plugin_offers("init") && !F(params, "sid").is_null())
      a.call("init", {F(params, "sid"), a.utils().gdpr_consent, a.utils().gdpr_request, mediation});
    a.call_if_offered("set_test_devices", J::array({test_devices(a)}));
    a.call_if_offered("set_test_mode", J::array({or_default(a.setting("ads_test_mode"), false)}));
    // The sticker state is read back only if the plugin took the setting.
    if (a.call_if_offered("set_auto_banner_sticker", {a.auto_banner_sticker, a.banner_sticker_image}))
      a.debug("auto_banner_sticker: " + a.call("get_auto_banner_sticker").dump());
  };
  t.operations = admob_operations();
  // The bridge has no immediate answer to a ready question, so the flag kept by check_async may
  // stand in for it.
  t.rewarded_ready = ReadySpec{.call = "is_video_loaded", .args = nullptr, .cache_fallback = true};
  t.system_events = true;
  // The start event is listed without an action. Suspend and resume form a pair: each pause sent
  // to the bridge is undone on return.
  t.on_system = {
      {"applicationStart", nullptr},
      {"applicationSuspend", [](NetworkAdapter& a, const J&) { a.run("pause_admob", true); }},
      {"applicationResume",
       [](NetworkAdapter& a, const J&) {
         a.run("pause_admob", false);
         // Asks again after the resume, because the stored ready flag may be out of date by the
         // time the app returns.
         a.run("is_rewarded_video_ready_check_async");
       }},
      {"applicationExit", [](NetworkAdapter& a, const J&) { a.run("destroy_admob"); }},
  };
  t.rows = admob_rows();
  t.panel = admob_panel;
  return t;
}

// Returns null when the app is not in debug mode and force is not set, so callers must test the
// result. The button refers to the adapter, which must outlive it.
std::shared_ptr<pf::ImageButton> generate_ad_inspector_button(NetworkAdapter& a, const J& options, pf::Group* group,
                                                              bool force) {
  if (!a.app().debug() && !force) return nullptr;
  pf::ButtonOptions o = PanelBuilder::look("Ad Inspector");
  const J x = F(options, "x"), y = F(options, "y");
  // A missing or non-numeric coordinate becomes 0.
  o.x = x.is_number() ? x.get<double>() : 0;
  o.y = y.is_number() ? y.get<double>() : 0;
  o.onEvent = [&a](pf::ButtonEvent& e) {
    // The phase is tested first, so the inspector opens on release and not on the press or a move.
    if (e.phase == "ended" && !a.call_if_offered("open_ad_inspector")) a.debug("ad inspector not available");
  };
  auto button = pf::new_image_button(a.app().rt, group, o);
  return button;
}

}  // namespace duster
