#pragma once
// Small helpers the network tables share.
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/app.h"
#include "lib_ads/lib_ads_utils.h"
#include "lib_ads/providers/adapter.h"
#include "lib_ads/providers/test_panel.h"
#include "platform/display/display.h"
#include "platform/runtime/runtime.h"
#include "platform/widget/button.h"

namespace duster::tables {

using J = pf::Json;

// The field of a parameter record, or null.
inline J F(const J& params, const char* key) { return NetworkAdapter::field(params, key); }

// A setting that is set and not false.
inline bool on(const NetworkAdapter& a, const char* key) {
  const J v = a.setting(key);
  return !v.is_null() && !(v.is_boolean() && !v.get<bool>());
}

// A number from a number or a numeric text (as hooks give sizes); nothing
// otherwise.
inline std::optional<double> number(const J& v) {
  if (v.is_number()) return v.get<double>();
  if (v.is_string()) {
    const std::string s = v.get<std::string>();
    char* end = nullptr;
    const double d = std::strtod(s.c_str(), &end);
    if (!s.empty() && end && *end == '\0') return d;
  }
  return std::nullopt;
}

// The visible width: the content width less the horizontal screen origin on
// both sides (the default width of a banner that fills the screen).
inline double visible_width(const NetworkAdapter& a) {
  const auto& d = a.app().rt.display();
  return d.contentWidth() - 2 * d.screenOriginX();
}

inline J or_default(const J& v, J fallback) { return v.is_null() ? fallback : v; }

// The arguments of a call that takes one field of the hook, or none when the
// hook has no such field.
inline J one_or_none(const J& params, const char* key) {
  const J v = F(params, key);
  return v.is_null() ? J::array() : J::array({v});
}

// The arguments of the loads that take the hook's `pid` and `sid`, in that
// order.
inline J pid_and_sid(NetworkAdapter&, const J& p) { return J::array({F(p, "pid"), F(p, "sid")}); }

// `show_rewarded_video` of the networks that show only a ready video: its
// log, then, with a plugin, the readiness; when ready the cache is cleared
// and the plugin's `show_video` called.
inline OperationRow ready_rewarded_show() {
  return {.name = "show_rewarded_video",
          .log = "rewarded_show",
          .call = "show_video",
          .ask_rewarded_ready = true,
          .clear_cache = true};
}

// One mapping row; `cache` for the rows that write the rewarded cache.
inline MappingRow row(std::string type, std::string status, std::string event, std::string action,
                      std::optional<bool> success, bool info, std::string log,
                      std::optional<bool> cache = std::nullopt) {
  return {std::move(type), std::move(status), std::move(event), std::move(action), success, info, std::move(log),
          cache, nullptr};
}

// The reports most networks map alike, by ad kind: an interstitial's
// "opened" (or the `displayed_status` a network has in its place) is its
// display, its "noads" passes the report's `info` on unless `noads_info` is
// false; a banner's load answer is the banner's "show";
// a rewarded video reports "show_video_started" and ends in one of
// "show_video_finished" (reward earned), "show_video_error" or
// "show_video_aborted". `cache`: its "loaded" and "noads" write the rewarded
// cache.
inline std::vector<MappingRow> interstitial_rows(const std::string& displayed_status = "opened",
                                                 bool noads_info = true) {
  const std::string I = "interstitial_event";
  return {
      row("interstitial", "loaded", I, "preload", true, false, "interstitial_loaded"),
      row("interstitial", "noads", I, "preload", false, noads_info, "interstitial_noads"),
      row("interstitial", "closed", I, "closed", {}, false, "interstitial_closed"),
      row("interstitial", displayed_status, I, "displayed", {}, false, "interstitial_displayed"),
      row("interstitial", "clicked", "", "", {}, false, "interstitial_clicked"),
  };
}

inline std::vector<MappingRow> banner_rows() {
  const std::string B = "banner_event";
  return {
      row("banner", "loaded", B, "show", true, false, "banner_loaded"),
      row("banner", "noads", B, "show", false, false, "banner_noads"),
      row("banner", "clicked", "", "", {}, false, "banner_clicked"),
  };
}

// The rewarded rows: "loaded" and "noads" always, then those of `statuses`
// the network reports (the common five unless told), each with the one
// meaning it has in every network ("show_video_cancelled" ends the video
// unwatched, as "show_video_aborted" does).
inline std::vector<MappingRow> rewarded_rows(bool cache,
                                             const std::vector<std::string>& statuses = {
                                                 "show_video_finished", "show_video_error", "show_video_aborted",
                                                 "show_video_started", "clicked"}) {
  const std::string V = "video_event";
  auto cached = [cache](bool v) { return cache ? std::optional<bool>(v) : std::nullopt; };
  std::vector<MappingRow> rows = {
      row("rewardedVideo", "loaded", V, "preload", true, false, "rewarded_loaded", cached(true)),
      row("rewardedVideo", "noads", V, "preload", false, false, "rewarded_noads", cached(false)),
  };
  for (const auto& s : statuses) {
    if (s == "show_video_finished") rows.push_back(row("rewardedVideo", s, V, "playback_ended", true, false, "rewarded_finished"));
    else if (s == "show_video_error") rows.push_back(row("rewardedVideo", s, V, "playback_ended", false, false, "rewarded_error"));
    else if (s == "show_video_aborted") rows.push_back(row("rewardedVideo", s, V, "playback_ended", false, false, "rewarded_aborted"));
    else if (s == "show_video_cancelled") rows.push_back(row("rewardedVideo", s, V, "playback_ended", false, false, "rewarded_cancelled"));
    else if (s == "show_video_started") rows.push_back(row("rewardedVideo", s, V, "displayed", {}, false, "rewarded_displayed"));
    else if (s == "clicked") rows.push_back(row("rewardedVideo", s, "", "", {}, false, "rewarded_clicked"));
  }
  return rows;
}

// The rows of several kinds, in the order given.
inline std::vector<MappingRow> rows_of(std::initializer_list<std::vector<MappingRow>> kinds) {
  std::vector<MappingRow> out;
  for (const auto& k : kinds) out.insert(out.end(), k.begin(), k.end());
  return out;
}

// The store's test-device list as the plugins take it.
inline J test_device_list(const LibAdsUtils& utils) {
  J list = J::array();
  if (const auto* d = utils.get_test_devices())
    for (const auto& id : *d) list.push_back(id);
  return list;
}

inline std::string flag_text(bool b) { return b ? "true" : "false"; }

// ---- panel rows that try banners by hand --------------------------------------

// "Banner pos: top": flips the position the show buttons use between "top"
// and "bottom" and relabels itself. Returns that position.
inline std::shared_ptr<std::string> add_banner_position_button(PanelBuilder& panel, NetworkAdapter& a) {
  auto position = std::make_shared<std::string>("top");
  panel.button("Banner pos: top", [&a, position](pf::ImageButton& b) {
    *position = *position == "top" ? "bottom" : "top";
    PanelBuilder::relabel(b, "Banner pos: " + *position);
    a.debug("set banner pos: " + *position);
  });
  return position;
}

// "Show banner" and its sizes LARGE, RECT, SMART and CUSTOM (of the given
// width and height): each destroys the banner and, 100 ms later, loads one
// of the `pid` and `sid` of `banner` at the position. `first_step`: the
// space above the first of them.
inline void add_banner_show_buttons(PanelBuilder& panel, NetworkAdapter& a, const J& banner,
                                    const std::shared_ptr<std::string>& position, double custom_width,
                                    double custom_height, double first_step = 25) {
  auto show = [&](const std::string& label, J extra, double step) {
    panel.step(step);
    panel.button(label, [&a, banner, extra, position](auto&) {
      a.run("destroy_banner");
      J p = {{"pid", F(banner, "pid")}, {"sid", F(banner, "sid")}, {"yAlign", *position}};
      for (const auto& [k, val] : extra.items()) p[k] = val;
      a.app().rt.timers().after(100, [&a, p] { a.run("load_banner", p); });
    });
  };
  show("Show banner", J::object(), first_step);
  show("Show banner LARGE", {{"banner_size", "LARGE"}}, 25);
  show("Show banner RECT", {{"banner_size", "RECTANGLE"}}, 25);
  show("Show banner SMART", {{"banner_size", "SMART"}}, 25);
  show("Show banner CUSTOM", {{"banner_size", "CUSTOM"}, {"banner_width", custom_width}, {"banner_height", custom_height}},
       25);
}

// The labels of a panel's three rewarded buttons and its readiness line.
struct RewardedButtons {
  std::string load = "Load Rewarded", show = "Show Rewarded", ready = "Rewarded Ready", line = "video ready: ";
  bool show_with_params = true;  // the show gets the parameters too
};

// Load, show and readiness of a rewarded video with `params`.
inline void add_rewarded_buttons(PanelBuilder& panel, NetworkAdapter& a, const J& params,
                                 const RewardedButtons& b = {}) {
  panel.button(b.load, [&a, params](auto&) { a.run("load_rewarded_video", params); });
  panel.button(b.show, [&a, params, with = b.show_with_params](auto&) {
    a.run("show_rewarded_video", with ? params : J());
  });
  panel.button(b.ready, [&a, params, line = b.line](auto&) { a.debug(line + flag_text(a.rewarded_ready(params))); });
}

// "Hide banner", "Unhide banner", "Destroy banner".
inline void add_banner_visibility_buttons(PanelBuilder& panel, NetworkAdapter& a) {
  panel.button("Hide banner", [&a](auto&) { a.run("hide_banner"); });
  panel.button("Unhide banner", [&a](auto&) { a.run("show_banner"); });
  panel.button("Destroy banner", [&a](auto&) { a.run("destroy_banner"); });
}

// The panel of the networks whose buttons only drive their own operations,
// one group per ad kind, top to bottom:
//   "Init" (`init` with `init`);
//   "Show banner" (`load_banner` with `banner`), "Hide banner";
//   "Load interstitial" (`load_interstitial` with `interstitial`),
//   "Show interstitial" (no hook), and with `interstitial_ready` "Interstitial
//   ready" (the plugin's `is_interstitial_loaded`, false without one);
//   with `video`: "Load video" (`load_video` with it), "Show video";
//   with `rewarded`: "Load Rewarded" (`load_rewarded_video` with it), "Show
//   Rewarded" (`show_rewarded_video` with it), "Rewarded Ready" (the
//   readiness for it).
// A null record calls the operation without a hook.
struct PlainPanel {
  J init, banner, interstitial;
  bool interstitial_ready = false;
  std::optional<J> video, rewarded;
};

inline void plain_panel(PanelBuilder& panel, NetworkAdapter& a, const PlainPanel& p) {
  auto text = [](const J& v) { return std::string(v.is_boolean() && v.get<bool>() ? "true" : "false"); };
  panel.button("Init", [&a, init = p.init](auto&) { a.do_init(init); });
  panel.new_group();
  panel.button("Show banner", [&a, banner = p.banner](auto&) { a.run("load_banner", banner); });
  panel.button("Hide banner", [&a](auto&) { a.run("hide_banner"); });
  panel.new_group();
  panel.button("Load interstitial", [&a, interstitial = p.interstitial](auto&) { a.run("load_interstitial", interstitial); });
  panel.button("Show interstitial", [&a](auto&) { a.run("show_interstitial"); });
  if (p.interstitial_ready)
    panel.button("Interstitial ready", [&a, text](auto&) {
      a.debug("interstitial ready: " + text(a.plugin() ? a.call("is_interstitial_loaded") : J(false)));
    });
  if (p.video) {
    panel.new_group();
    panel.button("Load video", [&a, video = *p.video](auto&) { a.run("load_video", video); });
    panel.button("Show video", [&a](auto&) { a.run("show_video"); });
  }
  if (p.rewarded) {
    panel.new_group();
    add_rewarded_buttons(panel, a, *p.rewarded);
  }
}

}  // namespace duster::tables
